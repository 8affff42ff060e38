#pragma once

#include <QtGui/QColor>
#include <QtGui/QIcon>
#include <QtCore/QString>

class QLabel;
class QWidget;

namespace tolvane::app {

/// The text that draws a Material icon in the icon font: its code point where the shared look knows it, else
/// its name, which the font turns into the icon through its ligatures.
QString iconText(const QString &name);

/// The icon as a QIcon (for buttons) and as a label.
QIcon shellIcon(const QString &name, int pixelSize, const QColor &colour);
QLabel *shellIconLabel(const QString &name, int pixelSize, const QColor &colour, QWidget *parent = nullptr);

/// Plain, word-wrapped text in the palette's text colour, so that it follows the theme of the frame it is in.
QLabel *themedLabel(const QString &text, const QFont &font, QWidget *parent = nullptr);

} // namespace tolvane::app
