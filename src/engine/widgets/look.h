#pragma once

#include "engine/timings.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QIcon>
#include <QtGui/QPalette>

class QApplication;
class QLabel;
class QWidget;

// The dark, Material-like look every screen shares: colours, the palette and application style sheet,
// Roboto type sizes, card, chip, button and snack-bar styles, and icons drawn from the Material Icons font.
namespace tolvane::engine::look {

inline const QColor Background{0x12, 0x12, 0x12};
inline const QColor Surface{0x1e, 0x1e, 0x1e};
inline const QColor Card{0x26, 0x26, 0x26};
inline const QColor OnSurface{0xff, 0xff, 0xff};
inline const QColor Muted{0xb3, 0xb3, 0xb3};
inline const QColor Outline{0x42, 0x42, 0x42};
/// The dark theme's error colour and the text drawn on it.
inline const QColor Error{0xcf, 0x66, 0x79};
inline const QColor OnError{0x00, 0x00, 0x00};
inline const QColor Primary{0x21, 0x96, 0xf3};
/// The dark theme's secondary colour and the text drawn on it.
inline const QColor Secondary{0x03, 0xda, 0xc6};
inline const QColor OnSecondary{0x00, 0x00, 0x00};

// The signal colours the features use for states and snack bars.
inline const QColor Red{0xf4, 0x43, 0x36};    // #F44336
inline const QColor Orange{0xff, 0x98, 0x00}; // #FF9800
inline const QColor Green{0x4c, 0xaf, 0x50};  // #4CAF50
inline const QColor Blue{0x21, 0x96, 0xf3};   // #2196F3
inline const QColor Grey{0x9e, 0x9e, 0x9e};   // #9E9E9E

// The palette shades the illustrations draw with.
inline const QColor Red700{0xd3, 0x2f, 0x2f};
inline const QColor Brown900{0x3e, 0x27, 0x23};
inline const QColor Brown300{0xa1, 0x88, 0x7f};
inline const QColor Amber{0xff, 0xc1, 0x07};
inline const QColor Purple{0x9c, 0x27, 0xb0};
inline const QColor Teal{0x00, 0x96, 0x88};
inline const QColor LightBlue200{0x90, 0xca, 0xf9};
inline const QColor Green600{0x43, 0xa0, 0x47};

/// The palette of the dark theme.
QPalette darkPalette();
/// The one application style sheet: base colours (fonts come from the application font, so widgets keep
/// the fonts they set), line edits, combo boxes, scroll bars, tool tips,
/// and the shared object names `Card`, `Chip` (with the `selected` property) and the `Filled` / `Outlined` /
/// `Text` buttons.
QString applicationStyleSheet();
/// Sets the palette, the default font and the style sheet on the application.
void applyTheme(QApplication &application);

/// Roboto at `pointSize`.
QFont font(qreal pointSize, QFont::Weight weight = QFont::Normal, bool italic = false);

/// Type sizes in pixels, so text looks the same at every screen density the window starts on.
enum class TextStyle { Headline, Title, Subtitle, Body, Label, Caption };
QFont textFont(TextStyle style);

/// The glyph of a Material icon named as the icon font names it ("lock", "info_outline", ...), drawn with
/// `iconFont`. Unknown names give an empty text. Arrows and chevrons come turned for the layout direction
/// (`directedIconName`), as from `icon` and `iconLabel`: callers name the icon as it reads left to right and do
/// not turn it themselves, which would turn it back.
QString iconGlyph(const QString &name);
/// The icon that stands for `name` in the application's layout direction: arrows and chevrons that point along
/// the reading direction swap sides right to left; every other name is itself. Only for a name shown through the
/// font's ligature directly (a button's text); the glyph and icon helpers here already apply it.
QString directedIconName(const QString &name);
/// Makes the Noto families the first fallbacks of the application's fonts, so every script of the offered
/// languages is drawn (Arabic, Devanagari, Thai, Japanese, Korean, Chinese). Idempotent.
void installScriptFallbacks();
/// The name of the icon behind a code point of the icon set the product's designs refer to (0xE33C is
/// "info"); empty when unknown.
QString iconNameForCodePoint(char32_t codePoint);
QFont iconFont(int pixelSize);
/// The icon as a QIcon, for buttons.
QIcon icon(const QString &name, int pixelSize, const QColor &colour);

/// The letter a round avatar shows for `name`: its first letter or digit, upper-cased and whole (a character
/// beyond the 16-bit range or with accents stays one), the first symbol of a name without any (an emoji), "?"
/// for a blank name.
QString initialOf(const QString &name);

/// A label showing one icon in `colour`; a name outside the glyph table is drawn by the font's ligature.
QLabel *iconLabel(const QString &name, int pixelSize, const QColor &colour, QWidget *parent = nullptr);
/// A label for text from anywhere, shown as plain text, word-wrapped.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent = nullptr);

/// Fills `host` with a scroll area on a transparent background with a slim scroll bar, and returns the
/// widget inside it, which the caller lays out.
QWidget *scrollContent(QWidget *host);
/// Style sheets of the three button kinds.
QString filledButtonStyle(const QColor &colour, const QColor &text = OnSurface);
QString outlinedButtonStyle(const QColor &colour);
QString textButtonStyle(const QColor &colour);
/// A rounded card of `objectName` on the card colour.
QString cardStyle(const QString &objectName, int radius = 12);
/// A chip: a rounded pill, tinted with `colour` when selected.
QString chipStyle(const QColor &colour, bool selected);
/// The sheet of a checkable chip button that shows its own state: the chip, tinted while checked.
QString checkableChipStyle(const QColor &colour);

/// What a snack bar says it is: the colour and how long it stays.
enum class SnackKind { Info, Success, Warning, Error };
struct SnackTimings {
    engine::Duration error{std::chrono::seconds(4)};
    engine::Duration other{std::chrono::seconds(2)};
};
QColor snackColour(SnackKind kind);
engine::Duration snackDuration(SnackKind kind, const SnackTimings &timings = {});
/// Shows `text` in the snack bar of the context's navigator, in the kind's colour for the kind's time.
/// Does nothing when the context has no navigator.
void showSnack(QWidget *context, const QString &text, SnackKind kind, const SnackTimings &timings = {});

/// The cubic Bézier easing through the control points (x1, y1) and (x2, y2), as CSS writes it.
QEasingCurve cubic(qreal x1, qreal y1, qreal x2, qreal y2);

} // namespace tolvane::engine::look
