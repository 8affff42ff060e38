#include "ui/icontabbar.h"

#include "engine/widgets/look.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace tolvane::ui {

namespace look = engine::look;

namespace {

constexpr int SidePadding = 4;
constexpr int VerticalPadding = 12;
constexpr int LineWidth = 2;

} // namespace

IconLabelPlacement placeIconBesideLabel(const QRect &area, int iconSize, int labelWidth, int spacing,
                                        Qt::LayoutDirection direction)
{
    const int room = std::max(0, area.width() - iconSize - spacing);
    const int label = std::min(labelWidth, room);
    const int start = area.left() + (area.width() - (iconSize + spacing + label)) / 2;
    const int iconTop = area.top() + (area.height() - iconSize) / 2;
    IconLabelPlacement placed;
    if (direction == Qt::RightToLeft) {
        placed.label = QRect(start, area.top(), label, area.height());
        placed.icon = QRect(start + label + spacing, iconTop, iconSize, iconSize);
    } else {
        placed.icon = QRect(start, iconTop, iconSize, iconSize);
        placed.label = QRect(start + iconSize + spacing, area.top(), label, area.height());
    }
    return placed;
}

IconTabBar::IconTabBar(const QColor &accent, const QColor &muted, QWidget *parent)
    : QTabBar(parent), m_accent(accent), m_muted(muted)
{
    setExpanding(true);
    setDrawBase(false);
    setElideMode(Qt::ElideRight);
    setCursor(Qt::PointingHandCursor);
}

int IconTabBar::addIconTab(const QString &iconName, const QString &label)
{
    const int index = addTab(label);
    setTabData(index, iconName);
    return index;
}

QSize IconTabBar::tabSizeHint(int index) const
{
    const QFontMetrics metrics(font());
    const int height = std::max(IconSize, metrics.height()) + 2 * VerticalPadding;
    return {IconSize + Spacing + metrics.horizontalAdvance(tabText(index)) + 3 + 2 * SidePadding, height};
}

QSize IconTabBar::minimumTabSizeHint(int index) const
{
    // The icon and a few letters: the rest of a long label is elided where the row has no room.
    const QFontMetrics metrics(font());
    return {IconSize + Spacing + 3 * metrics.averageCharWidth() + 2 * SidePadding,
            tabSizeHint(index).height()};
}

void IconTabBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetrics metrics(font());
    for (int i = 0; i < count(); ++i) {
        const QRect tab = tabRect(i); // already where it stands in the layout's direction
        const bool current = i == currentIndex();
        const QColor colour = current ? m_accent : m_muted;
        if (current)
            painter.fillRect(QRect(tab.left(), tab.bottom() - LineWidth + 1, tab.width(), LineWidth), m_accent);
        const QRect inner = tab.adjusted(SidePadding, 0, -SidePadding, -LineWidth);
        // A little more than the text's advance, which shaped text can exceed by a pixel and so be elided.
        const IconLabelPlacement placed = placeIconBesideLabel(inner, IconSize, metrics.horizontalAdvance(tabText(i)) + 3,
                                                               Spacing, layoutDirection());
        painter.setPen(colour);
        painter.setFont(look::iconFont(IconSize));
        // A name outside the glyph table is drawn by the font's ligature, as the look's icons are.
        const QString name = tabData(i).toString();
        const QString glyph = look::iconGlyph(name);
        painter.drawText(placed.icon, Qt::AlignCenter, glyph.isEmpty() ? look::directedIconName(name) : glyph);
        painter.setFont(font());
        painter.drawText(placed.label, Qt::AlignCenter,
                         metrics.elidedText(tabText(i), Qt::ElideRight, placed.label.width()));
    }
}

} // namespace tolvane::ui
