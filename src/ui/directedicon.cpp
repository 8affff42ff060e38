#include "ui/directedicon.h"

#include "engine/widgets/look.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>

namespace tolvane::ui {

namespace look = engine::look;

QPixmap directedIconPixmap(const QString &name, int pixelSize, const QColor &colour, bool mirrored)
{
    const qreal ratio = 2.0;
    QPixmap pixmap(QSize(pixelSize, pixelSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const bool turnedByName = look::directedIconName(name) != name;
    if (mirrored && !turnedByName && QGuiApplication::layoutDirection() == Qt::RightToLeft) {
        painter.translate(pixelSize, 0);
        painter.scale(-1, 1);
    }
    painter.setFont(look::iconFont(pixelSize));
    painter.setPen(colour);
    // The font draws any of its icons from the icon's name (a ligature); the shared table only knows some.
    const QString glyph = look::iconGlyph(name);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph.isEmpty() ? look::directedIconName(name) : glyph);
    return pixmap;
}

} // namespace tolvane::ui
