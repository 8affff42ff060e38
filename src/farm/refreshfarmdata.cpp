/*
 * Notes which farm data is loaded, asks the store for a refresh, and suspends until a state change
 * shows newer data or an error, or the time-out passes. Whichever ends the wait, the coroutine
 * then sleeps out the rest of the minimum duration.
 */
#include "farm/refreshfarmdata.h"

#include "engine/completion.h"
#include "farm/farmdatastore.h"

#include <QtCore/QElapsedTimer>

#include <qcoro/qcorotimer.h>

namespace tolvane::farm {

QCoro::Task<> refreshFarmDataAndWait(FarmDataStore &store, std::optional<QString> source,
                                     PullToRefreshTimings timings)
{
    QElapsedTimer stopwatch;
    stopwatch.start();

    std::optional<QDateTime> rememberedTime;
    qint64 rememberedGeneration = -1;
    if (const FarmDataLoadedState *loaded = loadedFarmData(store.state())) {
        rememberedTime = loaded->lastUpdated;
        rememberedGeneration = loaded->generation;
    }

    // Shared with the handler below, which keeps it alive until the disconnect. The handler is
    // connected before the event is added, so a state change during that call is not missed.
    const auto done = std::make_shared<engine::Completion>();
    const QMetaObject::Connection watch = QObject::connect(
        &store, &FarmDataStore::stateChanged, done.get(), [&store, done, rememberedTime, rememberedGeneration] {
            const FarmDataState &state = store.state();
            if (const FarmDataLoadedState *loaded = loadedFarmData(state)) {
                // Newer data, by generation or by time (a clock standing still must not hide a refresh).
                if (!rememberedTime || loaded->generation > rememberedGeneration ||
                    loaded->lastUpdated > *rememberedTime)
                    done->finish();
            } else if (std::holds_alternative<FarmDataErrorState>(state)) {
                done->finish();
            }
        });

    RefreshData refresh;
    refresh.source = std::move(source);
    store.add(std::move(refresh));

    // The signal may already have fired while the event was being added; waiting for it then would
    // last the whole time-out.
    if (!done->isDone()) {
        const auto timeout = std::chrono::milliseconds(timings.timeout);
        co_await qCoro(done.get(), &engine::Completion::finished, timeout);
    }
    QObject::disconnect(watch);

    // Coarse timers may wake a little early; the indicator must not go before its minimum.
    while (std::chrono::milliseconds(stopwatch.elapsed()) < timings.minimumDuration) {
        // With a 500 ms minimum and 120 ms elapsed this sleeps 380 ms, then the loop measures
        // again.
        const auto remainder = timings.minimumDuration - std::chrono::milliseconds(stopwatch.elapsed());
        co_await QCoro::sleepFor(remainder);
    }
}

} // namespace tolvane::farm
