#pragma once

#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QIcon>

class QLabel;
class QWidget;

// The dark, Material-like look shared by the server-access screens and dialogs.
namespace tolvane::net::look {

inline const QColor Background{0x12, 0x12, 0x12};
inline const QColor Surface{0x1e, 0x1e, 0x1e};
inline const QColor Card{0x26, 0x26, 0x26};
inline const QColor OnSurface{0xff, 0xff, 0xff};
inline const QColor Muted{0xb3, 0xb3, 0xb3};
inline const QColor Outline{0x42, 0x42, 0x42};
/// The dark theme's error colour.
inline const QColor Error{0xcf, 0x66, 0x79};
inline const QColor Primary{0x21, 0x96, 0xf3};

/// Roboto at `pointSize`.
QFont font(qreal pointSize, QFont::Weight weight = QFont::Normal, bool italic = false);

/// The glyph of a Material icon named as the icon font names it ("lock", "info_outline", ...), drawn with
/// `iconFont`. Unknown names give an empty text.
QString iconGlyph(const QString &name);
/// The name of the icon behind a code point of the icon set the product's designs refer to (0xE33C is
/// "info"); empty when unknown.
QString iconNameForCodePoint(char32_t codePoint);
QFont iconFont(int pixelSize);
/// The icon as a QIcon, for buttons.
QIcon icon(const QString &name, int pixelSize, const QColor &colour);

/// A label showing one icon in `colour`.
QLabel *iconLabel(const QString &name, int pixelSize, const QColor &colour, QWidget *parent = nullptr);
/// A label for text from anywhere, shown as plain text, word-wrapped.
QLabel *textLabel(const QString &text, const QFont &font, const QColor &colour, QWidget *parent = nullptr);

/// Fills `host` with a scroll area on a transparent background with a slim scroll bar, and returns the
/// widget inside it, which the caller lays out.
QWidget *scrollContent(QWidget *host);
/// Style sheets of the three button kinds.
QString filledButtonStyle(const QColor &colour);
QString outlinedButtonStyle(const QColor &colour);
QString textButtonStyle(const QColor &colour);

} // namespace tolvane::net::look
