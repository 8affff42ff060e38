/*
 * Turns icon names into text in the icon font, drawn either into a QIcon or on a QLabel, and makes
 * wrapped plain-text labels. Both icon forms take their text from iconText and their font from the
 * shared look, so a name shows the same glyph in either.
 */
#include "app/widgets/shellicons.h"

#include "engine/widgets/look.h"

#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace tolvane::app {

QString iconText(const QString &name)
{
    const QString glyph = engine::look::iconGlyph(name);
    return glyph.isEmpty() ? name : glyph;
}

QIcon shellIcon(const QString &name, int pixelSize, const QColor &colour)
{
    // Twice the pixels at a ratio of 2 keep the icon sharp on dense screens while painting stays
    // in logical units: a pixelSize of 24 gives a 48 by 48 pixmap, painted as a 24 by 24
    // rectangle.
    QPixmap pixmap(pixelSize * 2, pixelSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(engine::look::iconFont(pixelSize));
    painter.setPen(colour);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, iconText(name));
    painter.end();
    return QIcon(pixmap);
}

QLabel *shellIconLabel(const QString &name, int pixelSize, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(iconText(name), parent);
    label->setObjectName(u"icon_"_s + name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(engine::look::iconFont(pixelSize));
    // HexArgb keeps the alpha of the colour, which the default name() would drop.
    label->setStyleSheet(u"color:%1; background:transparent;"_s.arg(colour.name(QColor::HexArgb)));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel *themedLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace tolvane::app
