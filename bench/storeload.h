#pragma once

// One load of a farm through a fresh farm data store, from the initialise event to the detailed state with every
// list in it, while the event loop ticks every millisecond so the longest pause of the thread is known.

#include "database/farmdatabase.h"
#include "farm/farmdatastore.h"
#include "settings/securestorage.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>

#include <algorithm>
#include <chrono>

namespace tolvane::bench {

struct StoreRun {
    double seconds = 0;
    double longestPauseMs = 0;
    std::size_t animals = 0;
};

template<typename Auth>
StoreRun loadThroughStore(Auth &auth, settings::SecureStorage &secure, db::FarmDatabase &database)
{
    farm::FarmDataStore store(auth, secure, database);
    QEventLoop loop;
    QElapsedTimer sinceTick;
    double longestPause = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        longestPause = std::max(longestPause, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    const auto complete = [&] {
        const auto *detailed = std::get_if<farm::FarmDataDetailedState>(&store.state());
        return detailed && !detailed->paths->empty() && !detailed->animals->empty();
    };
    QObject::connect(&store, &farm::FarmDataStore::stateChanged, &loop, [&] {
        if (complete())
            loop.quit();
    });
    const auto start = std::chrono::steady_clock::now();
    sinceTick.start();
    ticker.start();
    store.add(farm::FarmDataInitializeEvent{});
    if (!complete())
        loop.exec();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, longestPause, farm::farmData(store.state()).animals->size()};
}

} // namespace tolvane::bench
