#pragma once

// One sync reply applied as the app applies it: the frame's text goes through the connection manager's frame
// queue (which parses a large frame in the background) into the entity sync engine, which decodes, upserts and
// verifies each table in its background job. The UI thread only waits on its event loop, which ticks every
// millisecond; the longest gap between ticks from the frame's arrival to the reply's end is the stall a user
// would feel.

#include "database/farmdatabase.h"
#include "realtime/framequeue.h"
#include "sync/entitysyncengine.h"
#include "sync/synclink.h"
#include "stallsampler.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace tolvane::bench {

/// The session side of the engine: one farm selected, nothing sent.
class BenchLink final : public sync::SyncLink {
public:
    explicit BenchLink(qint64 farm) : m_farm(farm) {}
    std::optional<qint64> selectedFarmId() const override { return m_farm; }
    void setSelectedFarmId(qint64) override {}
    QCoro::Task<> sendSyncRequest(nlohmann::json, int, qint64) override { co_return; }
    realtime::FarmDataLink *farmData() const override { return nullptr; }

private:
    qint64 m_farm;
};

struct ReplyApplied {
    double seconds = 0;
    qint64 longestStallMs = 0;
    /// How long handing the frame's text to the queue held the UI thread.
    qint64 handOverMs = 0;
    /// When the longest stall ended, in seconds from the frame's arrival.
    double longestStallAt = 0;
    /// How long the engine's taking the parsed reply held the UI thread.
    qint64 takeOverMs = 0;
    /// Every one of `tables` applied, none failed, no error.
    bool ok = false;
    int tablesApplied = 0;
    QStringList failed;
    std::optional<QString> error;
};

/// Applies the replies `nextFrame` gives, one "sync_response" for `farm` after the other until it gives none, to
/// the database in `folder`, whose tables already exist. A frame is handed over as a socket would deliver it, on
/// the UI thread, whenever the frame queue has taken the one before it and the engine wants more (the client
/// reads a few pages ahead of its writing; what it has not applied yet waits in the engine). `tables` is the number of tables the replies finish.
inline ReplyApplied applyReplies(const QString &folder, qint64 farm, const std::function<QString()> &nextFrame,
                                 int tables)
{
    ReplyApplied outcome;
    BenchLink link(farm);
    db::FarmDatabase shared(db::FarmDatabaseOptions{.directory = folder});
    // The app's database exists, with its tables, long before a reply arrives.
    db::selectOneQuery(shared).get();
    sync::SyncTimings timings;
    timings.marksSettle = engine::Duration(0);
    sync::EntitySyncEngine engine(link, shared, timings);
    engine.start();
    int pushed = 0, answered = 0;
    bool allPushed = false;
    QObject::connect(&engine, &sync::EntitySyncEngine::replyApplied, &engine,
                     [&](const QStringList &successful, const QStringList &failed, int,
                         const std::optional<QString> &error) {
                         outcome.tablesApplied += int(successful.size());
                         outcome.failed += failed;
                         if (error)
                             outcome.error = error;
                         ++answered;
                     });
    QObject::connect(&engine, &sync::EntitySyncEngine::replyDropped, &engine, [&] { ++answered; });
    realtime::FrameQueue frames([&](nlohmann::json message) {
        QElapsedTimer taking;
        taking.start();
        engine.applySyncResponse(std::move(message));
        outcome.takeOverMs = std::max(outcome.takeOverMs, taking.elapsed());
    });

    QElapsedTimer timer;
    QElapsedTimer tick;
    QTimer ticker;
    ticker.setInterval(1);
    // BENCH_STALLS=1 records the UI thread's stack through its longest stalls.
    std::optional<StallSampler> sampler;
    if (qEnvironmentVariableIsSet("BENCH_STALLS"))
        sampler.emplace();
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        if (sampler)
            sampler->tick();
        const qint64 gap = tick.restart();
        if (gap > outcome.longestStallMs) {
            outcome.longestStallMs = gap;
            outcome.longestStallAt = double(timer.nsecsElapsed()) / 1e9;
        }
    });
    timer.start();
    tick.start();
    ticker.start();
    while (!allPushed || answered < pushed) {
        // The next page is read only once the engine holds few enough, as a socket reader that stops reading
        // would (BENCH_UNPACED=1 reads on regardless, the engine writing the surplus aside).
        const bool room = engine.wantsReplies() || qEnvironmentVariableIsSet("BENCH_UNPACED");
        if (!allPushed && frames.waiting() == 0 && room &&
            (!qEnvironmentVariableIsSet("BENCH_SERIAL") || answered == pushed)) {
            QString frame = nextFrame();
            if (frame.isNull()) {
                allPushed = true;
                continue;
            }
            QElapsedTimer handing;
            handing.start();
            frames.push(frame); // as the socket delivers it, on the UI thread
            frame.clear();
            ++pushed;
            outcome.handOverMs = std::max(outcome.handOverMs, handing.elapsed());
            QCoreApplication::processEvents();
            continue;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    outcome.seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    outcome.longestStallMs = std::max(outcome.longestStallMs, tick.elapsed());
    outcome.ok = !outcome.error && outcome.failed.isEmpty() && outcome.tablesApplied == tables;
    ticker.stop();
    if (sampler)
        sampler->print();
    shared.close();
    return outcome;
}

/// Applies `frame`, one whole "sync_response" of `tables` tables.
inline ReplyApplied applyReply(const QString &folder, qint64 farm, const QString &frame, int tables)
{
    bool given = false;
    return applyReplies(folder, farm, [&] { return std::exchange(given, true) ? QString() : frame; }, tables);
}

} // namespace tolvane::bench
