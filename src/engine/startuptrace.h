#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// The start-up trace: the milliseconds from the process's start to each phase of a launch, for the start-up
// benchmark. Phases are always noted (a handful of numbers, each phase once); they are written only once a
// target is set, with the phases noted before it written first, so the runner may set it after Qt is up.
namespace tolvane::engine::startup {

/// Writes the trace to `target`: "-" is stderr, anything else a file that is written anew. An empty target
/// leaves the trace off. A second call is ignored.
inline void setTarget(const QString &target);

/// Notes `phase` (a short English name) the first time it is reached; later calls of the same phase are ignored.
inline void mark(const char *phase);

/// Notes `phase` once `widget` has been painted: just after the first paint event it gets from now on, that is
/// once the event loop turns again, after the window's backing store was flushed to the screen.
inline void markAfterPaint(QObject *widget, const char *phase);

/// Milliseconds from the process's start (as the kernel accounts it) to now.
inline double sinceProcessStart();

namespace detail {

inline double bootClockMs()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The kernel's start time of this process, in milliseconds of the boot clock (field 22 of /proc/self/stat, in
// clock ticks). Ticks are 10 ms coarse; without the file the first call stands in for the start.
inline double processStartMs()
{
    static const double start = [] {
        QFile stat(QStringLiteral("/proc/self/stat"));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray text = stat.readAll();
            // The command name in parentheses may hold spaces: count fields after its closing one.
            const qsizetype close = text.lastIndexOf(')');
            if (close >= 0) {
                const QList<QByteArray> fields = text.mid(close + 2).split(' ');
                // Fields from the state (field 3) on: the start time is field 22.
                bool ok = false;
                const qulonglong ticks = fields.size() > 19 ? fields.at(19).toULongLong(&ok) : 0;
                const long perSecond = sysconf(_SC_CLK_TCK);
                if (ok && perSecond > 0)
                    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(perSecond);
            }
        }
        return bootClockMs();
    }();
    return start;
}

struct Trace {
    QMutex mutex;
    std::vector<std::pair<std::string, double>> phases;
    /// Phases a widget's next paint will note.
    std::vector<std::string> watched;
    bool targetSet = false;
    FILE *out = nullptr;
};

inline Trace &trace()
{
    static Trace t;
    return t;
}

inline void write(FILE *out, const std::string &phase, double ms)
{
    std::fprintf(out, "startup-trace %9.1f ms  %s\n", ms, phase.c_str());
    std::fflush(out);
}

inline void unwatch(Trace &t, const char *phase)
{
    std::erase(t.watched, std::string(phase));
}

class PaintWatch final : public QObject {
public:
    PaintWatch(QObject *widget, const char *phase) : QObject(widget), m_phase(phase) { widget->installEventFilter(this); }
    // A widget gone before its paint leaves the phase to the next one that asks.
    ~PaintWatch() override
    {
        Trace &t = trace();
        QMutexLocker lock(&t.mutex);
        unwatch(t, m_phase);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            watched->removeEventFilter(this);
            // The paint of this turn reaches the screen before the loop turns again.
            const char *phase = m_phase;
            QTimer::singleShot(0, this, [this, phase] {
                mark(phase);
                deleteLater();
            });
        }
        return false;
    }

private:
    const char *m_phase;
    bool m_seen = false;
};

inline bool noted(const Trace &t, const char *phase)
{
    for (const auto &[name, ms] : t.phases) {
        if (name == phase)
            return true;
    }
    return false;
}

} // namespace detail

inline double sinceProcessStart()
{
    return detail::bootClockMs() - detail::processStartMs();
}

inline void setTarget(const QString &target)
{
    detail::Trace &t = detail::trace();
    QMutexLocker lock(&t.mutex);
    if (t.targetSet || target.isEmpty())
        return;
    t.targetSet = true;
    if (target == QStringLiteral("-")) {
        t.out = stderr;
    } else {
        t.out = std::fopen(QFile::encodeName(target).constData(), "w");
        if (!t.out) {
            std::fprintf(stderr, "Tolvanix: cannot write the start-up trace to %s\n", qPrintable(target));
            return;
        }
    }
    for (const auto &[phase, ms] : t.phases)
        detail::write(t.out, phase, ms);
}

inline void mark(const char *phase)
{
    const double ms = sinceProcessStart();
    detail::Trace &t = detail::trace();
    QMutexLocker lock(&t.mutex);
    if (detail::noted(t, phase))
        return;
    detail::unwatch(t, phase);
    t.phases.emplace_back(phase, ms);
    if (t.out)
        detail::write(t.out, phase, ms);
}

inline void markAfterPaint(QObject *widget, const char *phase)
{
    if (!widget)
        return;
    {
        detail::Trace &t = detail::trace();
        QMutexLocker lock(&t.mutex);
        if (detail::noted(t, phase) || std::find(t.watched.begin(), t.watched.end(), phase) != t.watched.end())
            return;
        t.watched.emplace_back(phase);
    }
    new detail::PaintWatch(widget, phase);
}

} // namespace tolvane::engine::startup

