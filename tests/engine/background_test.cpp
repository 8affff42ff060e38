/*
 * Checks that work handed to the background pool runs off the calling thread and that its value or
 * exception comes back to the awaiting coroutine. runTask yields an optional, so where a test uses
 * value_or the fallback is a value that fails the expectation.
 */
#include "engine/background.h"

#include "support/core/coro.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <stdexcept>

using tolvane::engine::runInBackground;
using tolvane::test::runTask;

TEST(Background, JobRunsOffTheUiThreadAndReturnsItsValue)
{
    QThread *const uiThread = QThread::currentThread();
    auto job = [uiThread] {
        // Plain values in and out: the job reports where it ran instead of touching UI objects.
        return std::make_pair(QThread::currentThread() != uiThread, 6 * 7);
    };
    const auto result = runTask(runInBackground(job));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->first);
    EXPECT_EQ(result->second, 42);
}

TEST(Background, ManyJobsAllCompleteOnABoundedPool)
{
    auto many = []() -> QCoro::Task<int> {
        std::vector<QCoro::Task<int>> tasks;
        // Every job is created before the first await, so the 32 are outstanding together;
        // awaiting each one as it is made would run them in turn.
        for (int i = 1; i <= 32; ++i)
            tasks.push_back(runInBackground([i] {
                QThread::msleep(2);
                return i;
            }));
        int sum = 0;
        for (auto &t : tasks)
            sum += co_await t;
        co_return sum;
    };
    EXPECT_EQ(runTask(many()).value_or(-1), 32 * 33 / 2);
    EXPECT_GE(tolvane::engine::backgroundPool().maxThreadCount(), 2);
}

TEST(Background, JobFailureReachesTheAwaitingCoroutine)
{
    // The return type is spelled out because a body that only throws would deduce void.
    auto failing = []() -> int { throw std::runtime_error("disk gone"); };
    auto caught = [&]() -> QCoro::Task<bool> {
        try {
            co_await runInBackground(failing);
        } catch (...) {
            co_return true;
        }
        co_return false;
    };
    EXPECT_TRUE(runTask(caught()).value_or(false));
}
