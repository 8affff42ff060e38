#pragma once

#include "referral/referralrecords.h"

#include <QtCore/QDate>
#include <QtCore/QMap>
#include <QtCore/QString>

#include <optional>
#include <variant>

// The referral screens' texts and the money rules behind them. Amounts are compared in whole cents: a float
// comparison lets 12.50 "exceed" an available 12.499.
namespace tolvane::locale { class Translations; }

namespace tolvane::referral {

/// The withdrawal minimum, fixed in the program (the profile's payout threshold is not used for it).
inline constexpr qint64 MinimumWithdrawalCents = 1000;

/// The amount in whole cents, rounded half away from zero.
qint64 toCents(double amount);
/// "$12.50"; negative amounts as "-$12.50".
QString formatMoney(qint64 cents);
/// "$1235" for 1234.56: rounded to whole dollars.
QString formatWholeDollars(double amount);
/// "13%" for 12.5.
QString formatPercent(double rate);

/// The amount field's text in cents: digits with at most two decimals, surrounding blanks ignored; nullopt
/// for anything else (empty, letters, a sign, "NaN", three decimals).
std::optional<qint64> parseAmountText(const QString &text);
/// Why a withdrawal of the field's text cannot go out against `availableCents`, or nullopt when it may.
std::optional<QString> withdrawalRefusal(const QString &amountText, qint64 availableCents, const locale::Translations &t);

/// A tier's name in the language of `t` ("Gold" for "gold" or "GOLD", bronze for none); a tier the program does not
/// know with its first character in upper case, the rest unchanged.
QString tierTitle(const QString &tier, const locale::Translations &t);
QString tierMedal(const QString &tier);
/// "Today", "Yesterday", "3 days ago", or the date as day/month/year, counted in calendar days of the device
/// zone from the date to `today`. A date ahead of today reads "Today".
QString formatRelativeDate(const ReferralTime &time, const QDate &today, const locale::Translations &t);
/// Whole calendar days from `today` to the date, never below 0; 0 without a date.
qint64 daysUntil(const std::optional<ReferralTime> &time, const QDate &today);

/// The label of a payout history row's method (unknown keys as they are).
QString payoutMethodLabel(const QString &method, const locale::Translations &t);
/// The label of the profile's current method ("Not Set" for none or an unknown key).
QString payoutMethodDisplayName(const std::optional<QString> &method, const locale::Translations &t);

struct PayoutStatusLook {
    QString label;
    QString colour; ///< "#RRGGBB"
    QString icon; ///< a Material Icons name
    bool mirrored;
};
PayoutStatusLook payoutStatusLook(const QString &status, const locale::Translations &t);

/// `base` + "/ref/" + the code.
QString referralLink(const QString &base, const QString &code);
/// The message a partner shares: the invitation sentence, the code, an empty line and the link.
QString referralShareText(const QString &base, const QString &code, const locale::Translations &t);

/// The details a payout method is saved with, from the sheet's fields, or the text of why they are refused.
std::variant<QMap<QString, QString>, QString> payoutDetailsFor(const QString &method, const QString &email,
                                                               const QString &wallet, const locale::Translations &t);

} // namespace tolvane::referral
