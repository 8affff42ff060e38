/*
 * Paints the waiting scene by hand, purely from the time since the view first showed. A ticker
 * that runs between show and hide only asks for repaints; each paint reads the clock and derives
 * the cycle position, the one-time growths and the typed status from it. No animation state is
 * carried from frame to frame, so a late or missed tick costs smoothness but does not shift the
 * timing.
 */
#include "app/widgets/loadingview.h"

#include "locale/translations.h"

#include "ui/painters.h"

#include "engine/widgets/look.h"

#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QRadialGradient>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

const QColor Secondary{0x66, 0xbb, 0x6a};
constexpr QSizeF SceneSize{200, 160};

qint64 toUs(engine::Duration d)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
}

QFont pixelFont(int pixels, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    QFont f = engine::look::font(12, weight, italic);
    f.setPixelSize(pixels);
    return f;
}

void paintCloud(QPainter &painter, const QRectF &rect)
{
    const QColor grey(0x9e, 0x9e, 0x9e);
    QColor shadow = grey;
    shadow.setAlphaF(0.2);
    painter.setPen(Qt::NoPen);
    // A soft shadow three pixels below, in a few widening rings.
    for (int ring = 3; ring >= 1; --ring) {
        QColor c = shadow;
        // Alpha is 0.05 for ring 3, about 0.067 for ring 2 and 0.1 for ring 1. The rings overlap,
        // so the shadow is densest inside and thins outwards.
        c.setAlphaF(0.2 / (ring + 1));
        painter.setBrush(c);
        painter.drawRoundedRect(rect.translated(0, 3).adjusted(-ring, -ring, ring, ring), 15 + ring, 15 + ring);
    }
    QColor fill = grey;
    fill.setAlphaF(0.2);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, 15, 15);
}

} // namespace

// `t` is read only here and not kept; a view in another language has to be a new one.
LoadingView::LoadingView(LoadingViewTimings timings, const locale::Translations *t, QWidget *parent)
    : QWidget(parent), m_timings(timings),
      m_tagline(locale::Translations::translateOrEnglish(t, u"appFrame.tagline"_s)),
      m_messages(loadingMessages(t ? *t : *locale::Translations::english())), m_ticker(new QTimer(this))
{
    setObjectName(u"LoadingView"_s);
    // Qt no longer clears the widget before a paint, so paintEvent must fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setLayoutDirection(Qt::LeftToRight);
    // Rounded down to whole milliseconds: 16667 microseconds give 16. The floor is 1 because a
    // zero interval would fire on every turn of the event loop.
    m_ticker->setInterval(std::max(1, static_cast<int>(toUs(m_timings.frame) / 1000)));
    connect(m_ticker, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

bool LoadingView::isAnimating() const
{
    return m_ticker->isActive();
}

// Zero before the first show. Hiding stops the ticker but not this clock, so time spent hidden
// counts too.
engine::Duration LoadingView::elapsed() const
{
    return m_shown.isValid() ? engine::Duration(std::chrono::milliseconds(m_shown.elapsed())) : engine::Duration(0);
}

LoadingFrame LoadingView::currentFrame() const
{
    // With a cycle of 2 s and 5 s elapsed, 5000000 % 2000000 leaves 1000000, so the position is
    // 0.5. The floor of 1 prevents a division by zero.
    const qint64 cycle = std::max<qint64>(1, toUs(m_timings.cycle));
    return loadingFrameAt(static_cast<double>(toUs(elapsed()) % cycle) / static_cast<double>(cycle));
}

LoadingStatus LoadingView::currentStatus() const
{
    return loadingStatusAt(elapsed(), m_messages, m_timings);
}

// A ramp from 0 to 1 that then stays at 1: for a length of 500 ms it gives 0.5 after 250 ms.
double LoadingView::once(engine::Duration length) const
{
    const qint64 total = std::max<qint64>(1, toUs(length));
    return std::min(1.0, static_cast<double>(toUs(elapsed())) / static_cast<double>(total));
}

void LoadingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts the clock; showing the view again carries on instead of replaying
    // the growths.
    if (!m_shown.isValid())
        m_shown.start();
    m_ticker->start();
}

void LoadingView::hideEvent(QHideEvent *event)
{
    m_ticker->stop();
    QWidget::hideEvent(event);
}

void LoadingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor background = palette().color(QPalette::Window);
    const QColor foreground = palette().color(QPalette::WindowText);
    painter.fillRect(rect(), background);

    const LoadingFrame frame = currentFrame();
    const QFont titleFont = pixelFont(36, QFont::Bold);
    const QFont taglineFont = pixelFont(16, QFont::Normal, true);
    const QFont statusFont = pixelFont(16);
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const qreal lineHeight = QFontMetricsF(taglineFont).height();
    // Scene, title, tagline and status with the gaps 24, 8 and 48. The steps of `y` below must use
    // the same gaps, or the block is no longer centred.
    const qreal contentHeight = SceneSize.height() + 24 + titleHeight + 8 + lineHeight + 48 + lineHeight;

    painter.save();
    painter.setOpacity(frame.fade);
    const QPointF centre = QRectF(rect()).center();
    // Scales about the centre of the view; without the two translations the content would grow
    // from the top left corner.
    painter.translate(centre);
    painter.scale(frame.scale, frame.scale);
    painter.translate(-centre);

    qreal y = centre.y() - contentHeight / 2;
    const QRectF scene(centre.x() - SceneSize.width() / 2, y, SceneSize.width(), SceneSize.height());
    paintScene(painter, scene, frame);
    y += SceneSize.height() + 24;

    QColor title = Secondary;
    // setOpacity replaces the earlier value instead of multiplying it, so the fade is included
    // again: a fade of 0.5 starts the title at 0.4.
    painter.setOpacity(frame.fade * (0.8 + 0.2 * once(m_timings.titleFade)));
    painter.setFont(titleFont);
    painter.setPen(title);
    painter.drawText(QRectF(0, y + frame.floatOffset, width(), titleHeight), Qt::AlignHCenter | Qt::AlignTop,
                     u"Tolvane"_s);
    painter.setOpacity(frame.fade);
    y += titleHeight + 8;

    QColor tagline = foreground;
    tagline.setAlphaF(0.8);
    painter.setFont(taglineFont);
    painter.setPen(tagline);
    painter.drawText(QRectF(16, y, width() - 32, lineHeight), Qt::AlignHCenter | Qt::AlignTop,
                     m_tagline);
    y += lineHeight + 48;

    QColor status = foreground;
    status.setAlphaF(0.7);
    painter.setFont(statusFont);
    painter.setPen(status);
    const QRectF statusBox(16, y, width() - 32, lineHeight);
    painter.setClipRect(statusBox);
    painter.drawText(statusBox, Qt::AlignHCenter | Qt::AlignTop, currentStatus().text());
    painter.restore();
}

void LoadingView::paintScene(QPainter &painter, const QRectF &box, const LoadingFrame &frame) const
{
    painter.save();
    painter.setClipRect(box);

    // The sun, 10 from the top and 20 from the right, growing once from 0.8 to full size.
    const double sunScale = 0.8 + 0.2 * once(m_timings.sunGrowth);
    const QPointF sunCentre(box.right() - 20 - 20, box.top() + 10 + 20);
    const qreal radius = 20 * sunScale;
    QRadialGradient glow(sunCentre, radius + 20);
    QColor glowColour = engine::look::Amber;
    glowColour.setAlphaF(0.3);
    // This stop lies on the sun's edge: 20 / 40 = 0.5 at full size, 16 / 36 or about 0.44 at the
    // start. The halo fades out from there.
    glow.setColorAt(radius / (radius + 20), glowColour);
    glowColour.setAlphaF(0);
    glow.setColorAt(1, glowColour);
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(sunCentre, radius + 20, radius + 20);
    painter.setBrush(engine::look::Amber);
    painter.drawEllipse(sunCentre, radius, radius);

    // The barn, swaying about its centre.
    painter.save();
    painter.translate(box.center());
    // The frame's angle is in radians, while QPainter rotates in degrees.
    painter.rotate(frame.barnAngle * 180.0 / M_PI);
    painter.translate(-box.center());
    painter.translate(box.topLeft());
    ui::FarmBuildingPainter{}.paint(painter, box.size());
    painter.restore();

    paintCloud(painter, QRectF(box.left() + frame.cloudOneLeft, box.top() + 30, 60, 30));
    paintCloud(painter, QRectF(box.right() - frame.cloudTwoRight - 50, box.top() + 60, 50, 25));
    painter.restore();
}

} // namespace tolvane::app
