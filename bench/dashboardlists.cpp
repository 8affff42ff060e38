/*
 * Times the list, stock, overview and trend figures against plain SELECTs on the same database
 * file. The entry points store the options in a global, which the jobs, farmData() and
 * ListsBareReader read, so the options must be set before any of them is used. Most cases send a
 * request through runListsJob(); the overview case instead works in memory on lists that
 * farmData() loads once. listsCases() joins each job to its baseline, and its aim also decides
 * whether a case belongs to farmHomeFigures() or analyticsFigures().
 */
#include "dashboardlists.h"

#include "signedinowner.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/farmvisits.h"
#include "dashboard/data/inventoryinfo.h"
#include "dashboard/data/overviewinfo.h"
#include "dashboard/data/producesales.h"
#include "dashboard/data/trends.h"
#include "database/daynumbers.h"

#include <QtCore/QFile>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace tolvane::bench {

namespace {

// farmData() reads this only on its first call; setting other options afterwards moves the jobs
// and the bare reads to the new file but not the lists already loaded.
db::FarmDatabaseOptions g_listsOptions;

/// A list job as the store runs it: its own read-only database in one read transaction.
std::size_t runListsJob(const dashboard::DashboardRequest &request)
{
    // Never set, so the job runs to its end. The result is the number of top-level entries in its
    // JSON, which need not equal the rows the bare SELECT steps through.
    std::atomic_bool cancelled{false};
    return dashboard::runDashboardJob(g_listsOptions, request.spec->job, request.inputs,
                                      QDateTime::currentDateTimeUtc(), cancelled)
        .size();
}

// Serves only as the state in the request contexts and holds default fields; the lists with real
// rows are in farmData().
farm::FarmDataState listsFarmData = farm::FarmDataLoadedState{};

dashboard::RequestContext listsContext()
{
    return {listsFarmData, QDateTime::currentDateTime()};
}

std::size_t salesPage()
{
    // Skips 20 rows and takes 20, so it asks for rows 21 to 40, the same page as LIMIT 20 OFFSET
    // 20 in ListsBareReader::salesPage().
    return runListsJob(
        dashboard::toRequest(dashboard::RequestProduceSalesData{.farmId = kFarm, .limit = 20, .offset = 20},
                             listsContext()));
}
std::size_t recentVisits()
{
    return runListsJob(dashboard::toRequest(dashboard::RequestFarmVisitData{kFarm, 6, {}}, listsContext()));
}
// Asks for the visits sorted by duration, while the bare SELECT orders them by date up to
// kMaxListedVisits, so the extra sorting counts as the job's own cost.
std::size_t allVisits()
{
    return runListsJob(dashboard::toRequest(
        dashboard::RequestAllFarmVisitData{.farmId = kFarm, .sortBy = u"Duration"_s}, listsContext()));
}
std::size_t inventory()
{
    return runListsJob(dashboard::toRequest(dashboard::RequestInventoryInfoData{kFarm, 50, {}}));
}

std::size_t feedWeightYear()
{
    // This trend and the two below ask for the same 12-month span, which is why their baselines
    // share the same range of days.
    return runListsJob(dashboard::toRequest(
        dashboard::RequestFeedWeightTrendData{.farmId = kFarm, .chartType = u"past_12_months"_s}, listsContext()));
}
std::size_t productionYear()
{
    return runListsJob(dashboard::toRequest(
        dashboard::RequestProductionTrendChartData{.farmId = kFarm, .chartType = u"past_12_months"_s}, listsContext()));
}
std::size_t healthYear()
{
    return runListsJob(dashboard::toRequest(
        dashboard::RequestHealthTrendChartData{.farmId = kFarm, .chartType = u"past_12_months"_s}, listsContext()));
}

/// The loaded lists the overview's info keys read, as the farm data store holds them.
const farm::FarmDataFields &farmData()
{
    // Filled on the first call and kept for the rest of the run, so whichever caller comes first
    // pays for the loading. The database object is local to the lambda and is gone once the lists
    // are built.
    static const farm::FarmDataFields fields = [] {
        db::FarmDatabase database(g_listsOptions);
        farm::FarmDataFields d;
        d.selectedFarmId = kFarm;
        // Binds kFarm as the one parameter, so each SELECT passed in must have exactly one ? for
        // the farm.
        const auto rows = [&](const char *sql) { return database.customSelect(QString::fromLatin1(sql), {kFarm}).get(); };
        // Keeps a NULL column as nullopt instead of 0, so an animal without a flock isn't taken
        // for one in flock 0.
        const auto integer = [](const db::sql::Row &r, std::size_t i) {
            return r.at(i).integer() ? std::optional<qint64>(*r.at(i).integer()) : std::nullopt;
        };
        // Fills any of the three place types, which share the fields id, name and pathId. The
        // SELECTs must therefore give the columns in that order; a NULL name becomes an empty
        // string.
        const auto places = [&]<typename T>(const char *sql, std::vector<T> &out) {
            for (const db::sql::Row &r : rows(sql)) {
                T p;
                p.id = integer(r, 0).value_or(0);
                p.name = r.at(1).text() ? *r.at(1).text() : QString();
                p.pathId = integer(r, 2);
                out.push_back(p);
            }
        };
        std::vector<farm::BuildingSummary> buildings;
        std::vector<farm::SectionSummary> sections;
        std::vector<farm::CoopSummary> coops;
        places("SELECT building_id, building_name, path_id FROM buildings WHERE farm_id = ?", buildings);
        places("SELECT section_id, section_name, path_id FROM sections WHERE farm_id = ?", sections);
        places("SELECT coop_id, coop_name, path_id FROM coops WHERE farm_id = ?", coops);
        std::vector<db::Path> paths;
        for (const db::sql::Row &r : rows("SELECT path_id, building_id, section_id, coop_id FROM paths WHERE farm_id = ?"))
            paths.push_back({.pathId = integer(r, 0).value_or(0), .buildingId = integer(r, 1),
                             .sectionId = integer(r, 2), .coopId = integer(r, 3), .farmId = kFarm});
        std::vector<farm::AnimalSummary> animals;
        // The animals are filled by position, so the columns must keep the order of
        // AnimalSummary's fields; swapping two of them would still compile.
        for (const db::sql::Row &r :
             rows("SELECT animal_id, path_id, flock_id, animal_type_id FROM animals WHERE farm_id = ?"))
            animals.push_back({integer(r, 0).value_or(0), integer(r, 1), integer(r, 2), integer(r, 3)});
        // The vectors are moved, not copied, into the immutable holders, so the local ones must
        // not be read after this.
        d.buildings = farm::Immutable(std::move(buildings));
        d.sections = farm::Immutable(std::move(sections));
        d.coops = farm::Immutable(std::move(coops));
        d.paths = farm::Immutable(std::move(paths));
        d.animals = farm::Immutable(std::move(animals));
        return d;
    }();
    return fields;
}

// Runs no database job: it computes from the loaded lists alone. printListSummary() and
// farmHomeFigures() call farmData() beforehand so that loading the lists stays out of the measured
// time.
std::size_t overviewInfo()
{
    // The farm and its first building: every animal counted and typed twice.
    const farm::FarmDataFields &d = farmData();
    return dashboard::entityInfo(u"Farm"_s, kFarm, d).size() + dashboard::entityInfo(u"Building"_s, 1, d).size();
}

class ListsBareReader {
public:
    // Opens the file in g_listsOptions once, so its opening isn't repeated in each read.
    ListsBareReader()
    {
        sqlite3_open_v2(QFile::encodeName(db::farmDatabaseFilePath(g_listsOptions.directory)).constData(), &m_db,
                        SQLITE_OPEN_READONLY, nullptr);
    }
    ~ListsBareReader() { sqlite3_close_v2(m_db); }

    // Binds `args` to the ? marks in order, so their number must match the SQL. Column 1's length
    // is summed to make the loop touch a value, so each SELECT needs at least two columns.
    std::size_t rows(const char *sql, std::initializer_list<qint64> args)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        int i = 0;
        for (const qint64 a : args)
            sqlite3_bind_int64(s, ++i, a);
        std::size_t n = 0, bytes = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++n;
            bytes += std::size_t(sqlite3_column_bytes(s, 1));
        }
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(bytes);
        return n;
    }

    std::size_t salesPage()
    {
        return rows("SELECT sale_id, sale_date, sale_time, produce_type_id, sale_quantity, seller_staff_id, "
                    "payment_status_id, paid_amount, total_amount, buyer_name, buyer_contact, transaction_ids, notes, "
                    "created_at FROM produce_sales WHERE farm_id = ? AND deleted_at IS NULL "
                    "ORDER BY sale_date DESC, sale_time DESC, sale_id DESC LIMIT 20 OFFSET 20",
                    {kFarm});
    }
    // One SELECT serves both visit cases: the card passes 6, the full list kMaxListedVisits.
    std::size_t visits(qint64 limit)
    {
        return rows("SELECT visit_id, visit_date, visitor_type_id, visitor_name, visitor_contact, purpose, "
                    "arrival_time, departure_time, created_at FROM farm_visits WHERE farm_id = ? "
                    "ORDER BY visit_date DESC LIMIT ?",
                    {kFarm, limit});
    }
    std::size_t inventory()
    {
        return rows("SELECT inventory_id, item_type_id, item_name, quantity, location, expiry_date, unit_cost, notes, "
                    "created_at FROM inventories WHERE farm_id = ? ORDER BY created_at DESC LIMIT 50",
                    {kFarm});
    }
    /// The rows a 12-month trend reads: the year's weight reports and per-animal records, or its health days.
    std::size_t yearRows(const char *reportColumns, const char *animalColumns)
    {
        // Day numbers come from the local time, as the request contexts do. The range from today -
        // 395 to today includes both ends, 396 days, so it reaches about a month further back than
        // 12 months.
        const qint64 today = db::dayNumberFromDate(QDateTime::currentDateTime());
        // The column names are pasted into the SQL, as names can't be bound as parameters. They
        // come from literals in listsCases(), and each list needs two or more columns for rows()
        // to read column 1.
        const std::string reports = std::string("SELECT ") + reportColumns +
                                    " FROM feed_produce_weight_reports WHERE farm_id = ? AND report_date BETWEEN ? AND ?";
        const std::string animals = std::string("SELECT ") + animalColumns +
                                    " FROM animal_feed_produce_weight_directs WHERE farm_id = ? AND report_date BETWEEN ? AND ?";
        return rows(reports.c_str(), {kFarm, today - 395, today}) + rows(animals.c_str(), {kFarm, today - 395, today});
    }
    // Covers the same 396 days as yearRows(). Days without ill animals are filtered out in the
    // SQL, so the row count is lower than the number of health records in the range.
    std::size_t healthYear()
    {
        const qint64 today = db::dayNumberFromDate(QDateTime::currentDateTime());
        return rows("SELECT mortality_date, total_mortality_count FROM mortality_reports WHERE farm_id = ? AND "
                    "mortality_date BETWEEN ? AND ?",
                    {kFarm, today - 395, today}) +
               rows("SELECT report_date, ill_animal_count FROM daily_health_statuses WHERE farm_id = ? AND report_date "
                    "BETWEEN ? AND ? AND ill_animal_count > 0",
                    {kFarm, today - 395, today});
    }
    // Reads the farm's animals from the file, the same four columns farmData() keeps in memory, as
    // a yardstick for the overview that walks those lists.
    std::size_t animals() { return rows("SELECT animal_id, path_id, flock_id, animal_type_id FROM animals WHERE farm_id = ?", {kFarm}); }

private:
    sqlite3 *m_db = nullptr;
};

using ListsCase = BenchCase<ListsBareReader>;

// Entries without a fourth value keep the default aim of BenchCase. The aim is more than a printed
// target: 150 or above marks a trend for analyticsFigures(), anything lower a list for
// farmHomeFigures(), so changing it across that line moves the case from one to the other.
const std::vector<ListsCase> &listsCases()
{
    static const std::vector<ListsCase> list{
        {"produce sales, page 2 of 20", &salesPage, [](ListsBareReader &r) { return r.salesPage(); }},
        {"farm visits, card (6)", &recentVisits, [](ListsBareReader &r) { return r.visits(6); }},
        {"farm visits, all by length", &allVisits,
         [](ListsBareReader &r) { return r.visits(dashboard::kMaxListedVisits); }},
        {"stock card (50)", &inventory, [](ListsBareReader &r) { return r.inventory(); }},
        {"overview info, farm and building", &overviewInfo, [](ListsBareReader &r) { return r.animals(); }},
        {"feed and weight trend, 12 months", &feedWeightYear,
         [](ListsBareReader &r) {
             return r.yearRows("report_date, feed_quantities, feed_animal_count, animal_count, avg_weight",
                               "report_date, feed_quantities, weight");
         },
         150},
        {"production trend, 12 months", &productionYear,
         [](ListsBareReader &r) {
             return r.yearRows("report_date, produce_quantities", "report_date, produce_quantities");
         },
         150},
        {"health trend, 12 months", &healthYear, [](ListsBareReader &r) { return r.healthYear(); }, 150},
    };
    return list;
}

} // namespace

void registerListBenchmarks(const db::FarmDatabaseOptions &options)
{
    // Stored before the cases are registered, for the jobs to find the file when they run and for
    // printListSummary(), which takes no options.
    g_listsOptions = options;
    registerCases("BM_List", listsCases());
}

void printListSummary(int rounds)
{
    farmData(); // loaded once, as the farm data store holds it
    printCases(listsCases(), rounds);
}

std::vector<FigureRun> farmHomeFigures(const db::FarmDatabaseOptions &options)
{
    // Must come before farmData() on the next line, whose first call opens the database these
    // options name.
    g_listsOptions = options;
    farmData(); // loaded once, as the farm data store holds it
    std::vector<ListsCase> lists;
    // Takes the cases below the 150 ms mark, leaving the trends to analyticsFigures(); with the
    // two opposite tests each case lands in exactly one of them.
    std::copy_if(listsCases().begin(), listsCases().end(), std::back_inserter(lists),
                 [](const ListsCase &c) { return c.aimMs < 150; });
    return runFiguresOnce<ListsBareReader>(lists);
}

std::vector<FigureRun> analyticsFigures(const db::FarmDatabaseOptions &options)
{
    // farmData() isn't loaded here, because the trends go through database jobs and don't use the
    // lists in memory.
    g_listsOptions = options;
    std::vector<ListsCase> trends;
    std::copy_if(listsCases().begin(), listsCases().end(), std::back_inserter(trends),
                 [](const ListsCase &c) { return c.aimMs >= 150; });
    return runFiguresOnce<ListsBareReader>(trends);
}

} // namespace tolvane::bench
