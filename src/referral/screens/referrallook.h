#pragma once

#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtWidgets/QFrame>

class QLabel;
class QPushButton;
class QVBoxLayout;

// The referral screens' small building blocks: the programme's purple, cards, coloured figures and buttons.
namespace tolvane::referral::look {

inline const QColor Purple{0x7b, 0x1f, 0xa2};
inline const QColor DeepPurple{0x4a, 0x14, 0x8c};
inline const QColor Gold{0xff, 0xc1, 0x07};

/// A rounded card on the card colour, laid out vertically with `spacing`; its layout is `layoutOut` when asked.
QFrame *card(QWidget *parent, QVBoxLayout **layoutOut, int spacing = 12, const QColor &tint = QColor());
/// A label of outside text (never rich text).
QLabel *label(const QString &text, int pointSize, const QColor &colour, QFont::Weight weight = QFont::Normal,
              QWidget *parent = nullptr);
/// An icon by its Material Icons code point.
QLabel *glyph(char32_t codePoint, int pixelSize, const QColor &colour, QWidget *parent = nullptr);
QLabel *glyph(const QString &name, int pixelSize, const QColor &colour, QWidget *parent = nullptr);
/// A glyph that points a way (a "failed" or "cancelled" mark): drawn mirrored in a right-to-left layout. Arrows
/// and chevrons are turned by name instead, so they are left as they are.
QLabel *mirroredGlyph(const QString &name, int pixelSize, const QColor &colour, QWidget *parent = nullptr);
QPushButton *filledButton(const QString &text, const QColor &colour, QWidget *parent = nullptr);
QPushButton *textButton(const QString &text, const QColor &colour, QWidget *parent = nullptr);
/// A colour given as "#RRGGBB".
QColor colour(const QString &hex);
/// `colour` at `alpha` (0 to 255), as a style sheet value.
QString rgba(const QColor &colour, int alpha);

} // namespace tolvane::referral::look
