// The farm overview on the benchmark farm (20 000 living animals): the UI-thread time of one scope change of the
// overview panel (the new card with its Visual page, laid out and painted offscreen), beside the time of the
// groups alone (`visualGroups`, the display-free part) in the same run. Each scope change must stay within a
// frame (16 ms).

#include "signedinowner.h"
#include "database/farmdatabase.h"
#include "devserver/farmgenerator.h"
#include "engine/channels.h"
#include "farm/farmdatastore.h"
#include "locale/translations.h"
#include "overview/screens/overviewpanel.h"
#include "overview/visualgroups.h"
#include "settings/securestorage.h"
#include "support/core/fakeservices.h"
#include "support/server/generatedfarm.h"

#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

using bench::kFarm;
using bench::kOwner;
using bench::SignedInOwner;

/// The generated farm loaded through the store, made once.
struct Farm {
    Farm()
    {
        database = std::make_unique<db::FarmDatabase>(db::FarmDatabaseOptions{.directory = folder.path()});
        test::storeGeneratedFarm(*database, devserver::generateFarm(kFarm, kOwner, devserver::benchmarkFarmShape(10), 1));
        store = std::make_unique<farm::FarmDataStore>(auth, secure, *database);
        QEventLoop loop;
        const auto complete = [&] {
            const auto *detailed = std::get_if<farm::FarmDataDetailedState>(&store->state());
            return detailed && !detailed->paths->empty() && !detailed->animals->empty();
        };
        QObject::connect(store.get(), &farm::FarmDataStore::stateChanged, &loop, [&] {
            if (complete())
                loop.quit();
        });
        store->add(farm::FarmDataInitializeEvent{});
        if (!complete())
            loop.exec();
    }
    const farm::FarmDataLoadedState &data() const { return *farm::loadedFarmData(store->state()); }
    /// The building with the most animals: the heaviest scope below the farm.
    qint64 busiestBuilding() const
    {
        QHash<qint64, qsizetype> perBuilding;
        for (const db::Path &p : *data().paths)
            if (p.buildingId)
                perBuilding[*p.buildingId] += qsizetype(data().animalsAtPath(p.pathId).size());
        qint64 best = 0;
        qsizetype most = -1;
        for (auto it = perBuilding.cbegin(); it != perBuilding.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                best = it.key();
            }
        return best;
    }

    QTemporaryDir folder;
    std::unique_ptr<db::FarmDatabase> database;
    engine::Channels channels;
    test::FakeServices services{channels};
    settings::SecureStorage secure{channels};
    SignedInOwner auth;
    std::unique_ptr<farm::FarmDataStore> store;
};

Farm &benchFarm()
{
    static Farm instance;
    return instance;
}

/// Every scope the bench moves through, in turn: the farm (all independent animals), the busiest building,
/// the first flock.
struct Scopes {
    std::vector<std::pair<QString, qint64>> list;
};

Scopes scopes()
{
    const Farm &f = benchFarm();
    Scopes s;
    s.list.push_back({u"Building"_s, f.busiestBuilding()});
    if (!f.data().flocks->empty())
        s.list.push_back({u"Flock"_s, f.data().flocks->front().id});
    s.list.push_back({u"Farm"_s, kFarm});
    return s;
}

void BM_Groups(benchmark::State &state)
{
    const Farm &f = benchFarm();
    const Scopes s = scopes();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto &[type, id] = s.list[i++ % s.list.size()];
        benchmark::DoNotOptimize(overview::visualGroups(f.data(), type, id, std::nullopt));
    }
}
BENCHMARK(BM_Groups)->Unit(benchmark::kMillisecond);

/// One scope change after another; `paint` adds painting the whole panel (what the next frame costs).
void scopeChanges(benchmark::State &state, bool paint)
{
    Farm &f = benchFarm();
    overview::OverviewServices services{ui::SelectorServices{*f.store, locale::Translations::load(u"en"_s), nullptr, nullptr, nullptr},
                                        [&f](qint64 id) { return f.store->findAnimalRow(id); },
                                        [] { return u"FarmOwner"_s; }};
    overview::OverviewPanel panel(services);
    panel.resize(430, 900);
    panel.show();
    QApplication::processEvents();
    const Scopes s = scopes();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto &[type, id] = s.list[i++ % s.list.size()];
        panel.navigateToScope(type, id, std::nullopt);
        // Showing and laying out the new card happen in the event loop: UI-thread time too.
        QApplication::processEvents();
        if (paint)
            panel.grab();
    }
}

void BM_ScopeChange(benchmark::State &state) { scopeChanges(state, false); }
BENCHMARK(BM_ScopeChange)->Unit(benchmark::kMillisecond);

void BM_ScopeChangeAndPaint(benchmark::State &state) { scopeChanges(state, true); }
BENCHMARK(BM_ScopeChangeAndPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("animals: %zu\n", benchFarm().data().animals->size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
