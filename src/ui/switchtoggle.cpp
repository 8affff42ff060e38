/*
 * Paints a check box as a track and knob while QCheckBox keeps the state and input handling. The
 * size hints reserve room for the fixed-size track, paintEvent centres it in the actual widget,
 * and hitButton makes that whole area clickable. The check box's text is not drawn.
 */
#include "ui/switchtoggle.h"

#include <QtGui/QPainter>

namespace tolvane::ui {

namespace {
constexpr int kTrackWidth = 40;
constexpr int kTrackHeight = 22;
constexpr int kKnobInset = 3;
} // namespace

SwitchToggle::SwitchToggle(QWidget *parent, QColor onColour) : QCheckBox(parent), m_on(onColour)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchToggle::sizeHint() const
{
    // 44 by 26: two pixels spare on each side, so the focus outline, 1.5 wide and centred on the
    // track's edge, is not clipped.
    return {kTrackWidth + 4, kTrackHeight + 4};
}

QSize SwitchToggle::minimumSizeHint() const
{
    return sizeHint();
}

bool SwitchToggle::hitButton(const QPoint &position) const
{
    return rect().contains(position);
}

void SwitchToggle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track(QPointF((width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0),
                       QSizeF(kTrackWidth, kTrackHeight));
    const bool on = isChecked();
    QColor trackColour = on ? m_on : QColor(0x5f, 0x5f, 0x5f);
    if (!isEnabled())
        trackColour = trackColour.darker(170);
    painter.setPen(hasFocus() ? QPen(QColor(0xff, 0xff, 0xff, 150), 1.5) : Qt::NoPen);
    painter.setBrush(trackColour);
    painter.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    // The knob sits at the end when on: the right in a left-to-right layout, the left in a right-to-left one.
    const qreal knob = kTrackHeight - 2 * kKnobInset;
    // The inequality acts as an exclusive or: right-to-left layout flips the side.
    const bool atRight = on != (layoutDirection() == Qt::RightToLeft);
    // In a 44-pixel-wide widget the track runs from 2 to 42 and the knob is 16 wide, so x is 23 at
    // the right and 5 at the left.
    const qreal x = atRight ? track.right() - kKnobInset - knob : track.left() + kKnobInset;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(0xbd, 0xbd, 0xbd));
    painter.drawEllipse(QRectF(x, track.top() + kKnobInset, knob, knob));
}

} // namespace tolvane::ui
