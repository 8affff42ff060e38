/*
 * Drives Qt's event loop from plain test code until a task, a condition or a duration is done.
 * Limits are stretched by one environment factor, but spin takes its duration as given. The void
 * runTask leaves scaling to the template, so its limit is stretched once.
 */
#include "support/core/coro.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

namespace tolvane::test {

bool runTask(QCoro::Task<void> task, std::chrono::milliseconds timeout)
{
    auto wrapped = [](QCoro::Task<void> inner) -> QCoro::Task<bool> {
        co_await inner;
        co_return true;
    };
    return runTask<bool>(wrapped(std::move(task)), timeout).value_or(false);
}

std::chrono::milliseconds scaledWait(std::chrono::milliseconds timeout)
{
    // Read once per process; an unset, non-numeric, zero or negative value counts as 1.
    static const int scale = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("TOLVANE_TEST_WAIT_SCALE", &ok);
        return ok && value > 1 ? value : 1;
    }();
    return timeout * scale;
}

bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    timeout = scaledWait(timeout);
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() >= timeout.count())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Deferred deletions are sent by hand because processEvents alone can leave them pending,
        // and a condition waiting on a deleteLater would then time out.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void spin(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace tolvane::test
