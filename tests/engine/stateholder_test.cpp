/*
 * Tests StateHolder through a small holder whose handlers log their start and end and emit states
 * around an optional wait. Events go in through add, which returns a task for that one event, and
 * results show in the log, the current state and the stateChanged signal. The tests cover
 * sequential and overlapping handlers, equal states, and holders closed or destroyed while a
 * handler waits.
 */
#include "engine/stateholder.h"

#include "support/core/coro.h"

#include <QtTest/QSignalSpy>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <variant>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tolvane::engine::Concurrency;
using tolvane::engine::StateHolder;
using tolvane::test::runTask;
using tolvane::test::waitUntil;

namespace {

struct Idle {
    bool operator==(const Idle &) const = default;
};
// The defaulted comparison includes the id, so Working 1 and Working 2 are different states while
// two Working 7 are equal.
struct Working {
    int id;
    bool operator==(const Working &) const = default;
};
struct Finished {
    int id;
    bool operator==(const Finished &) const = default;
};
using State = std::variant<Idle, Working, Finished>;

struct Queued {
    int id;
    int waitMs;
};
struct Parallel {
    int id;
    int waitMs;
};
struct Repeat {
    int times;
};

class Holder final : public StateHolder<State> {
public:
    Holder() : StateHolder(Idle{})
    {
        // Registered without a mode, a handler runs one event after the other; Parallel has to ask
        // for overlap explicitly.
        on<Queued>(&Holder::onQueued);
        on<Parallel>(&Holder::onParallel, Concurrency::Overlapping);
        on<Repeat>(&Holder::onRepeat);
    }
    QStringList log;
    // Outlives the holder, so a test can see what a handler did after its holder went away.
    std::shared_ptr<QStringList> afterlife = std::make_shared<QStringList>();

private:
    QCoro::Task<> run(int id, int waitMs, Emitter &emit)
    {
        log << u"start %1"_s.arg(id);
        emit(Working{id});
        // Copied into the coroutine's frame before the wait. Afterwards the holder may be
        // destroyed, and reading the member through it would touch freed memory.
        auto afterlifeLog = afterlife;
        // With a wait of 0 the coroutine does not suspend here, so start and end are logged in one
        // go.
        if (waitMs > 0)
            co_await QCoro::sleepFor(std::chrono::milliseconds(waitMs));
        // This check must come first after the wait, before log or any other member is used.
        if (!emit.isActive()) {
            afterlifeLog->append(u"abandoned %1"_s.arg(id)); // the holder may be gone: touch nothing of it
            co_return;
        }
        log << u"end %1"_s.arg(id);
        emit(Finished{id});
    }
    QCoro::Task<> onQueued(const Queued &e, Emitter &emit) { co_await run(e.id, e.waitMs, emit); }
    QCoro::Task<> onParallel(const Parallel &e, Emitter &emit) { co_await run(e.id, e.waitMs, emit); }
    QCoro::Task<> onRepeat(const Repeat &e, Emitter &emit)
    {
        for (int i = 0; i < e.times; ++i)
            emit(Working{7});
        co_return;
    }
};

} // namespace

TEST(StateHolder, HandlersRunInOrderOrOverlapAsRegistered)
{
    struct Case {
        const char *name;
        bool overlapping;
        QStringList expected;
    };
    const Case cases[] = {
        {"sequential", false, {u"start 1"_s, u"end 1"_s, u"start 2"_s, u"end 2"_s}},
        {"overlapping", true, {u"start 1"_s, u"start 2"_s, u"end 2"_s, u"end 1"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Holder holder;
        if (c.overlapping) {
            // The first event sleeps for 40 ms while the second needs no wait. Overlapping, the
            // second starts and ends in between, which gives the order 1, 2, 2, 1.
            holder.add(Parallel{1, 40});
            holder.add(Parallel{2, 0});
        } else {
            holder.add(Queued{1, 40});
            holder.add(Queued{2, 0});
        }
        ASSERT_TRUE(waitUntil([&] { return holder.log.size() == 4; }, 2s));
        EXPECT_EQ(holder.log, c.expected);
    }
}

TEST(StateHolder, AnEqualStateIsNotEmittedAgain)
{
    Holder holder;
    QSignalSpy spy(&holder, &Holder::stateChanged);
    ASSERT_TRUE(runTask(holder.add(Repeat{3})));
    // Idle to Working 7 is the only change; the second and third emit repeat the state already
    // held and send no signal.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(holder.state(), State(Working{7}));
}

TEST(StateHolder, AddCompletesWithItsOwnEventEvenWhenOthersAreQueued)
{
    Holder holder;
    holder.add(Queued{1, 30});
    // Only this task is kept. The event runs after event 1, and its task must complete while event
    // 3 still has its 30 ms wait ahead.
    auto mine = holder.add(Queued{2, 10});
    holder.add(Queued{3, 30});
    ASSERT_TRUE(runTask(std::move(mine)));
    // Event 2 is done and event 3 has at most started: the caller sees its own outcome.
    EXPECT_TRUE(holder.log.contains(u"end 2"_s));
    EXPECT_FALSE(holder.log.contains(u"end 3"_s));
}

TEST(StateHolder, ClosedOrDestroyedHolderIgnoresLateStates)
{
    auto holder = std::make_unique<Holder>();
    QSignalSpy spy(holder.get(), &Holder::stateChanged);
    holder->add(Queued{1, 30});
    // No event loop has run since add, so the handler must already have run up to its first wait
    // within the call.
    ASSERT_EQ(holder->state(), State(Working{1}));
    holder->close();
    tolvane::test::spin(60ms);
    EXPECT_EQ(holder->state(), State(Working{1}));
    // The one signal is for Working 1; the Finished state that falls due after the close is
    // dropped.
    EXPECT_EQ(spy.count(), 1);
    // Adding to a closed holder still completes, so the caller doesn't hang, but the handler never
    // starts.
    ASSERT_TRUE(runTask(holder->add(Queued{2, 0})));
    EXPECT_FALSE(holder->log.contains(u"start 2"_s));

    // Destroyed while a handler waits: the handler finds its emitter inactive and stops.
    auto second = std::make_unique<Holder>();
    const auto afterlife = second->afterlife;
    second->add(Queued{5, 20});
    second.reset();
    ASSERT_TRUE(waitUntil([&] { return !afterlife->isEmpty(); }, 1s));
    EXPECT_EQ(*afterlife, QStringList{u"abandoned 5"_s});
}
