#pragma once

// The app's one compact-number formatter and the change texts of the dashboard cards. Colours are 0xAARRGGBB
// so the rules test without a display.

#include <QtCore/QString>

namespace tolvane::dashboard {

/// 12.5, 250, 1.25k, 3.40M, 1.00B; in percent mode 12.5%, 150%, 2.5k%. Not-finite values show as "--".
QString formatCompactNumber(double value, bool percent = false);
/// An amount's number: below a thousand with the two decimals of a currency ("44.50", "-0.50"), from a thousand
/// up as `formatCompactNumber` shortens it ("1.25k"); money never loses its cents to a trimmed zero.
QString formatCompactMoney(double value);
/// A count of things (eggs, animals, cases): a whole number below a thousand ("10", "1,000" rounds up to
/// "1.00k"), from a thousand up as `formatCompactNumber` shortens it.
QString formatCompactCount(double value);

/// A change in percent: "0%" for 0, else "+12.5%", "-40.0%", "+150%", "+2.5k%".
QString formatChangePercent(double percent);

inline constexpr quint32 ChangeNeutral = 0xFF9E9E9E;
inline constexpr quint32 ChangeFavourable = 0xFF4CAF50;
inline constexpr quint32 ChangeUnfavourable = 0xFFF44336;

/// Grey for no change; green when the change goes the favourable way (a rise where `riseIsFavourable`, a fall
/// elsewhere); red otherwise.
quint32 changeColour(double percent, bool riseIsFavourable);

/// The text of a figure the state does not hold.
inline constexpr char16_t NoFigure[] = u"--";

} // namespace tolvane::dashboard
