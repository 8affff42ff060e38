/*
 * Draws a form button that swaps its label for a turning ring while a request runs. setBusy
 * switches the state and starts or stops an endless animation; each animation step stores a new
 * angle and asks for a repaint, and paintEvent draws the ring from that angle. The caller must
 * call setBusy(false) on every way out of its request, or the button stays disabled.
 */
#include "account/screens/busybutton.h"

#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>

using namespace Qt::StringLiterals;

namespace tolvane::account {

namespace {
constexpr int RingSize = 18;
}

BusyButton::BusyButton(const QString &text, engine::Duration turn, QWidget *parent)
    : QPushButton(text, parent), m_idleText(text), m_spin(new QVariantAnimation(this))
{
    setObjectName(u"Primary"_s);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(44);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    // The lower bound of 1 ms keeps a zero or negative turn from giving the animation no length.
    m_spin->setDuration(std::max(1, engine::toTimerMs(turn)));
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toReal();
        update();
    });
}

void BusyButton::setBusy(bool busy, const QString &busyText)
{
    m_busy = busy;
    setEnabled(!busy);
    m_busyText = busy ? busyText : QString();
    // The button's own text is emptied while busy, so the base class paints just the background
    // and paintEvent can place the busy text beside the ring.
    setText(busy ? QString() : m_idleText);
    if (busy)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void BusyButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!m_busy)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The ring, and the busy text after it in reading order, centred together.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const int gap = m_busyText.isEmpty() ? 0 : 10;
    const int textWidth = m_busyText.isEmpty() ? 0 : fontMetrics().horizontalAdvance(m_busyText);
    // Half of what ring, gap and text leave free. With a width of 200 and a text of 52, left is
    // (200 - 18 - 10 - 52) / 2 = 60: the ring starts at 60 and the text at 88, or right to left
    // the text at 60 and the ring at 122.
    const int left = (width() - RingSize - gap - textWidth) / 2;
    const int ringLeft = rightToLeft ? left + textWidth + gap : left;
    const int textLeft = rightToLeft ? left : left + RingSize + gap;
    const QRectF ring(ringLeft, (height() - RingSize) / 2.0, RingSize, RingSize);
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
    // drawArc counts in sixteenths of a degree, counter-clockwise, so the negated angle turns the
    // ring clockwise. The span of 270 degrees leaves a quarter open, which makes the turning
    // visible.
    painter.drawArc(ring, static_cast<int>(-m_angle * 16), 270 * 16);
    if (!m_busyText.isEmpty()) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(QRect(textLeft, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignHCenter, m_busyText);
    }
}

} // namespace tolvane::account
