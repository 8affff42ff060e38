/*
 * Draws a small turning ring and puts it on buttons as a busy sign. A timer advances the angle and
 * requests a repaint, and it runs only between the show and hide events, so a hidden ring costs no
 * repaints. showButtonBusy swaps a button's text and icon for the ring and back, reusing the ring
 * it created on the first busy call.
 */
#include "ui/progressring.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {
// One frame of the turn: a twelfth of a circle every 60 ms, a turn in about 0.7 s.
constexpr int kFrameMs = 60;
constexpr int kFrameDegrees = 30;
} // namespace

ProgressRing::ProgressRing(int diameter, const QColor &colour, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_colour(colour), m_timer(new QTimer(this))
{
    setObjectName(u"progressRing"_s);
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TranslucentBackground);
    m_timer->setInterval(kFrameMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + kFrameDegrees) % 360;
        update();
    });
}

QSize ProgressRing::sizeHint() const
{
    return {m_diameter, m_diameter};
}

bool ProgressRing::isTurning() const
{
    return m_timer->isActive();
}

void ProgressRing::showEvent(QShowEvent *event)
{
    m_timer->start();
    QWidget::showEvent(event);
}

void ProgressRing::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void ProgressRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The line is a ninth of the diameter but at least 2 pixels: 18 gives 2, 45 gives 5.
    const qreal pen = qMax(2.0, m_diameter / 9.0);
    painter.setPen(QPen(m_colour, pen, Qt::SolidLine, Qt::RoundCap));
    // A stroke extends half its width beyond its path, so the box is inset by a full pen width to
    // keep the arc inside the widget. A diameter of 18 leaves a box of 14 by 14.
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Sixteenths of a degree, anticlockwise: a three-quarter arc turning clockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

// The ring and label are found again by object name, so repeated calls create them once. The
// button must have no layout of its own, as a widget holds only one. An idle call on a button that
// has not been busy just sets its text and enables it.
void showButtonBusy(QAbstractButton *button, bool busy, const QString &text, const QColor &ringColour,
                    const QString &busyText)
{
    auto *ring = button->findChild<ProgressRing *>(u"buttonBusyRing"_s, Qt::FindDirectChildrenOnly);
    auto *label = button->findChild<QLabel *>(u"buttonBusyText"_s, Qt::FindDirectChildrenOnly);
    if (busy && !ring) {
        ring = new ProgressRing(18, ringColour, button);
        ring->setObjectName(u"buttonBusyRing"_s);
        label = new QLabel(button);
        label->setObjectName(u"buttonBusyText"_s);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setStyleSheet(u"background:transparent; color:%1;"_s.arg(ringColour.name()));
        label->setFont(button->font());
        label->hide();
        auto *centre = new QHBoxLayout(button);
        centre->setContentsMargins(8, 0, 8, 0);
        centre->setSpacing(8);
        centre->addStretch(1);
        centre->addWidget(ring, 0, Qt::AlignVCenter);
        centre->addWidget(label, 0, Qt::AlignVCenter);
        centre->addStretch(1);
    }
    if (label) {
        label->setText(busyText);
        label->setVisible(busy && !busyText.isEmpty());
    }
    if (busy) {
        // Kept at its width: the button does not jump when its text gives way to the ring.
        button->setMinimumWidth(button->width());
        button->setProperty("idleIcon", button->icon());
        button->setIcon(QIcon());
        button->setText(QString());
    } else {
        button->setMinimumWidth(0);
        // The property exists only after a busy call; without it the button's current icon is left
        // alone.
        if (const QVariant icon = button->property("idleIcon"); icon.isValid())
            button->setIcon(icon.value<QIcon>());
        button->setText(text);
    }
    button->setEnabled(!busy);
    // Visibility also drives the animation, through the ring's show and hide events.
    if (ring)
        ring->setVisible(busy);
}

} // namespace tolvane::ui
