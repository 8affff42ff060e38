/*
 * Draws the options button from three animated values: the cycle's colour, the icon's tilt and the
 * glow's strength. Each animation only asks for a repaint, and paintEvent combines the current
 * values. The glow repeats because its animation and the gap timer start each other in turn.
 */
#include "overview/screens/overviewoptionsbutton.h"

#include "engine/widgets/look.h"

#include <QtCore/QTimer>
#include <QtCore/QVariantAnimation>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace tolvane::overview {

namespace {

std::chrono::milliseconds ms(engine::Duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d); }

} // namespace

QColor optionsCycleColour(double progress)
{
    // The first and last stops are equal, so the endless cycle wraps without a jump in colour.
    static const std::array<QColor, 7> stops = {QColor(0x9C27B0), QColor(0x2196F3), QColor(0x4CAF50), QColor(0xFFEB3B),
                                                QColor(0xFF9800), QColor(0xF44336), QColor(0x9C27B0)};
    // Progress is spread over six segments: 0.25 gives 1.5, which is segment 1 at its half, midway
    // between blue and green.
    const double p = std::clamp(progress, 0.0, 1.0) * 6.0;
    // At progress 1.0 the floor is 6; the cap at 5 keeps step + 1 inside the array, and the
    // fraction of 1 then yields the last stop.
    const int step = std::min(5, int(std::floor(p)));
    const double f = p - step;
    const QColor &a = stops[std::size_t(step)];
    const QColor &b = stops[std::size_t(step + 1)];
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * f), float(a.greenF() + (b.greenF() - a.greenF()) * f),
                            float(a.blueF() + (b.blueF() - a.blueF()) * f));
}

OverviewOptionsButton::OverviewOptionsButton(QString label, OverviewTimings timings, QWidget *parent)
    : QAbstractButton(parent), m_timings(timings), m_cycle(new QVariantAnimation(this)),
      m_tiltAnimation(new QVariantAnimation(this)), m_pulseAnimation(new QVariantAnimation(this)),
      m_pulseGap(new QTimer(this))
{
    setObjectName(u"overviewOptionsButton"_s);
    setText(label);
    setCursor(Qt::PointingHandCursor);
    m_cycle->setStartValue(0.0);
    m_cycle->setEndValue(1.0);
    m_cycle->setDuration(int(ms(m_timings.colourCycle).count()));
    m_cycle->setLoopCount(-1);
    // The value isn't stored here; iconColour reads it from the animation when painting.
    connect(m_cycle, &QVariantAnimation::valueChanged, this, [this] { update(); });
    m_cycle->start();

    // Radians, about 14 degrees to either side. It runs once, and the icon keeps the final tilt.
    m_tiltAnimation->setStartValue(-0.25);
    m_tiltAnimation->setEndValue(0.25);
    m_tiltAnimation->setDuration(int(ms(m_timings.tilt).count()));
    connect(m_tiltAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_tilt = v.toDouble();
        update();
    });
    m_tiltAnimation->start();

    m_pulseAnimation->setStartValue(0.0);
    m_pulseAnimation->setEndValue(1.0);
    m_pulseAnimation->setDuration(int(ms(m_timings.pulse).count()));
    m_pulseAnimation->setEasingCurve(engine::look::cubic(0.42, 0, 0.58, 1));
    connect(m_pulseAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pulse = v.toDouble();
        update();
    });
    // Single-shot, so the gap is counted from the end of a glow and can't run out during one.
    m_pulseGap->setSingleShot(true);
    m_pulseGap->setInterval(ms(m_timings.pulseGap));
    connect(m_pulseGap, &QTimer::timeout, m_pulseAnimation, [this] { m_pulseAnimation->start(); });
    connect(m_pulseAnimation, &QVariantAnimation::finished, m_pulseGap, qOverload<>(&QTimer::start));
    m_pulseGap->start();
}

QColor OverviewOptionsButton::iconColour() const
{
    const QVariant value = m_cycle->currentValue();
    return value.isValid() ? optionsCycleColour(value.toDouble()) : QColor(0x9C27B0);
}

QSize OverviewOptionsButton::sizeHint() const
{
    const QFontMetrics metrics(engine::look::font(10, QFont::Medium));
    // The 44 covers the 32 and 8 that paintEvent keeps free beside the text and the 2 its inset
    // takes, with 2 to spare.
    return QSize(metrics.horizontalAdvance(text()) + 44, 36);
}

void OverviewOptionsButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the outline's stroke inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor colour = iconColour();
    // The background tint: the glow's value as its opacity.
    QColor tint = colour;
    tint.setAlphaF(0.08 + 0.22 * m_pulse);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.setBrush(tint);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // The icon leads the text: at the left, or at the right in a right-to-left language.
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    p.save();
    const QPointF centre(rightToLeft ? r.right() - 18 : r.left() + 18, r.center().y());
    // The origin moves to the icon's centre first, so the rotation turns the icon about its own
    // middle.
    p.translate(centre);
    p.rotate(m_tilt * 180.0 / std::numbers::pi);
    p.setFont(engine::look::iconFont(18));
    p.setPen(colour);
    p.drawText(QRectF(-10, -10, 20, 20), Qt::AlignCenter, engine::look::iconGlyph(u"auto_awesome"_s));
    p.restore();
    p.setFont(engine::look::font(10, QFont::Medium));
    p.setPen(Qt::white);
    // AlignAbsolute stops Qt from mirroring the alignment a second time in a right-to-left layout,
    // as the side is already chosen here.
    p.drawText(rightToLeft ? r.adjusted(8, 0, -32, 0) : r.adjusted(32, 0, -8, 0),
               Qt::AlignVCenter | Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), text());
}

} // namespace tolvane::overview
