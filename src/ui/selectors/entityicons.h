#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtCore/QString>

class QLabel;
class QWidget;

// The selector draws its icons straight from their code points in the Material Icons font.
namespace tolvane::ui {

/// The one-character text of a code point.
QString entityGlyph(char32_t codePoint);
/// The icon of a code point, for buttons and line edits.
QIcon entityIcon(char32_t codePoint, int pixelSize, const QColor &colour);
/// A label showing the icon of a code point.
QLabel *entityGlyphLabel(char32_t codePoint, int pixelSize, const QColor &colour, QWidget *parent);

} // namespace tolvane::ui
