/*
 * Computes the loading view as pure functions of time, so the caller owns the clock and can ask
 * for any moment in any order. One function maps a point of the scene's cycle to fades, offsets
 * and angles; another maps elapsed time to the typed status line. The messages for the latter come
 * from the translations and are passed in, and both the text and its cursor derive from one count
 * of typing steps.
 */
#include "app/loadinganimation.h"

#include "locale/translations.h"

#include <QtCore/QEasingCurve>
#include <QtCore/QPointF>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

QEasingCurve cubic(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The spline starts at (0, 0) by itself, so the two control points and the end (1, 1) complete
    // it.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

/// The curve's value over [begin, end] of the cycle: 0 before, 1 after.
double interval(double t, double begin, double end, const QEasingCurve &curve)
{
    // Both ends return before the division, so the curve only sees progress strictly between 0 and
    // 1.
    if (t <= begin)
        return 0;
    if (t >= end)
        return 1;
    return curve.valueForProgress((t - begin) / (end - begin));
}

} // namespace

LoadingFrame loadingFrameAt(double t)
{
    static const QEasingCurve easeIn = cubic(0.42, 0.0, 1.0, 1.0);
    static const QEasingCurve backOut = cubic(0.175, 0.885, 0.32, 1.275);
    static const QEasingCurve easeInOut = cubic(0.42, 0.0, 0.58, 1.0);
    t = std::clamp(t, 0.0, 1.0);
    LoadingFrame f;
    f.fade = interval(t, 0.0, 0.3, easeIn);
    f.scale = 0.8 + 0.2 * interval(t, 0.2, 0.5, backOut);
    const double secondHalf = interval(t, 0.5, 1.0, easeInOut);
    f.sway = 0.05 * secondHalf;
    // A triangle over the eased value: 0.25 gives 5, 0.5 gives the peak of 10, and 0.75 gives 5
    // again.
    f.floatOffset = secondHalf < 0.5 ? 20.0 * secondHalf : 20.0 * (1.0 - secondHalf);
    f.barnAngle = f.sway * std::sin(10.0 * t);
    // 2 × 3.14 rather than 2π, as the scene always had: the clouds jump a hair when the cycle restarts.
    f.cloudOneLeft = std::sin(t * 2 * 3.14) * 10 + 20;
    f.cloudTwoRight = std::sin(t * 2 * 3.14 + 1) * 8 + 40;
    return f;
}

QStringList loadingMessages(const locale::Translations &t)
{
    QStringList messages;
    for (const QString &key : {u"appFrame.settingUp"_s, u"appFrame.loadingData"_s, u"appFrame.growing"_s,
                               u"appFrame.preparingDashboard"_s})
        messages.append(t.translate(key));
    return messages;
}

LoadingStatus loadingStatusAt(engine::Duration elapsed, const QStringList &messages, const LoadingViewTimings &timings)
{
    if (messages.isEmpty())
        return {};
    // At least 1 µs, because the step is a divisor below and also keeps the typing part of the
    // round above zero for the modulo.
    const qint64 step = std::max<qint64>(1, std::chrono::duration_cast<std::chrono::microseconds>(timings.typingStep).count());
    const qint64 pause = std::chrono::duration_cast<std::chrono::microseconds>(timings.messagePause).count();
    qint64 at = std::max<qint64>(0, std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());

    qint64 round = 0;
    // Each message takes its length plus 8 steps, then the pause. With 50 ms steps, a 1000 ms
    // pause and messages of 2 and 4 characters, the slots are 1500 and 1600 ms and the round 3100
    // ms. An elapsed 4700 ms becomes 1600 ms, which is 100 ms into the second message: 2
    // characters typed.
    for (const QString &message : messages)
        round += step * (message.size() + 8) + pause;
    at %= round;

    for (int i = 0; i < messages.size(); ++i) {
        const QString &message = messages.at(i);
        const qint64 typing = step * (message.size() + 8);
        if (at < typing + pause) {
            const qint64 steps = at / step;
            LoadingStatus status;
            status.messageIndex = i;
            // Steps go on counting through the 8 extra ones and the pause, so the length caps
            // them.
            status.typed = message.left(static_cast<qsizetype>(std::min<qint64>(steps, message.size())));
            // The cursor follows the typing, then blinks (one step on, one off) while the full text stands.
            status.cursor = steps < message.size() || (steps % 2) == 0;
            return status;
        }
        at -= typing + pause;
    }
    return LoadingStatus{};
}

} // namespace tolvane::app
