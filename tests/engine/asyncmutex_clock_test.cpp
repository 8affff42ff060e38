#include "engine/asyncmutex.h"
#include "engine/clock.h"

#include "support/core/coro.h"
#include "support/core/fakeclock.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tolvane::engine::AsyncMutex;
using tolvane::test::FakeClock;
using tolvane::test::waitUntil;

TEST(AsyncMutex, HoldersTakeTurnsWithoutBlockingTheLoop)
{
    AsyncMutex mutex;
    QStringList log;
    auto worker = [&](QString name, int ms) -> QCoro::Task<> {
        auto guard = co_await mutex.lock();
        log << name + u" in"_s;
        co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
        log << name + u" out"_s;
    };
    worker(u"a"_s, 30);
    worker(u"b"_s, 0);
    worker(u"c"_s, 10);
    EXPECT_TRUE(mutex.isLocked());
    ASSERT_TRUE(waitUntil([&] { return log.size() == 6; }, 2s));
    // Never two inside at once.
    for (qsizetype i = 0; i < log.size(); i += 2) {
        EXPECT_TRUE(log[i].endsWith(u" in"_s));
        EXPECT_EQ(log[i].chopped(3), log[i + 1].chopped(4));
    }
    EXPECT_FALSE(mutex.isLocked());
}

TEST(AsyncMutex, ReleasesWithinOneTurnHandTheLockOnInOrderAndOnce)
{
    // Holders that never wait release one after the other before the loop runs again: every waiter must be
    // resumed exactly once, in the order it asked, and never after its frame is gone.
    AsyncMutex mutex;
    QStringList log;
    int resumed = 0;
    auto holder = [&](QString name) -> QCoro::Task<> {
        auto guard = co_await mutex.lock();
        ++resumed;
        log << name;
    };
    for (const char *name : {"a", "b", "c", "d"})
        holder(QString::fromLatin1(name));
    ASSERT_TRUE(waitUntil([&] { return log.size() == 4; }, 2s));
    tolvane::test::spin(20ms);
    EXPECT_EQ(log, (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
    EXPECT_EQ(resumed, 4);
    EXPECT_FALSE(mutex.isLocked());
}

TEST(AsyncMutex, AGuardThatOutlivesItsMutexReleasesNothing)
{
    // The frame of a coroutine whose object (and its lock) died while it held the lock unwinds later.
    auto mutex = std::make_unique<AsyncMutex>();
    std::optional<AsyncMutex::Guard> guard = tolvane::test::runTask(mutex->lock());
    ASSERT_TRUE(guard);
    EXPECT_TRUE(mutex->isLocked());
    mutex.reset();
    guard.reset(); // would release the freed mutex
}

TEST(Clock, TodayIsTheCalendarDateInTheNamedZone)
{
    // 2026-03-14 22:30 UTC is already the 15th in Sydney and still the 14th in London.
    FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(22, 30), Qt::UTC));
    EXPECT_EQ(clock.today(QTimeZone("Australia/Sydney")), QDate(2026, 3, 15));
    EXPECT_EQ(clock.today(QTimeZone("Europe/London")), QDate(2026, 3, 14));
    clock.advance(2h);
    EXPECT_EQ(clock.today(QTimeZone("Europe/London")), QDate(2026, 3, 15));
    EXPECT_EQ(clock.nowSecs(), QDateTime(QDate(2026, 3, 15), QTime(0, 30), Qt::UTC).toSecsSinceEpoch());
    EXPECT_EQ(tolvane::engine::systemClock().now().timeSpec(), Qt::UTC);
}
