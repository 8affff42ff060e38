#pragma once

#include <QtCore/QDeadlineTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <qcoro/qcorotask.h>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace tolvane::test {

using namespace std::chrono_literals;

/// A test's wait limit times TOLVANE_TEST_WAIT_SCALE (a whole number, 1 when unset): a sanitized run is several
/// times slower, and only the limits of waits that would fail grow with it.
std::chrono::milliseconds scaledWait(std::chrono::milliseconds timeout);

/// Runs the event loop until `task` completes and returns its result; fails the test (and returns nullopt)
/// when it has not completed within `timeout`. An exception of the task is rethrown here.
template<typename T>
std::optional<T> runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = 5s)
{
    std::optional<T> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto wrapper = [&](QCoro::Task<T> inner) -> QCoro::Task<> {
        try {
            result.emplace(co_await inner);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = wrapper(std::move(task));
    if (!done) {
        QTimer::singleShot(scaledWait(timeout), &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (error)
        std::rethrow_exception(error);
    if (!done)
        ADD_FAILURE() << "task did not complete within " << timeout.count() << " ms";
    return result;
}

/// Void tasks: returns whether it completed in time.
bool runTask(QCoro::Task<void> task, std::chrono::milliseconds timeout = 5s);

/// Spins the event loop until `condition` holds or `timeout` passes; returns the condition's last value.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout = 5s);

/// Spins the event loop for `duration`.
void spin(std::chrono::milliseconds duration);

} // namespace tolvane::test
