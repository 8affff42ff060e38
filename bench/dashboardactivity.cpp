// The activity figures on the benchmark farm (2 000 masters, about 100 000 completions a year and 50 staff at
// --scale=10), each job as the store runs it beside bare sqlite3 SELECTs of the rows it reads.

#include "dashboardactivity.h"

#include "dashboardlists.h"
#include "signedinowner.h"
#include "dashboard/data/cardrequests.h"
#include "dashboard/data/activitycharts.h"
#include "dashboard/data/activitylists.h"
#include "dashboard/data/dashboardjobs.h"

#include <QtCore/QFile>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace tolvane::bench {

namespace {

// Set by registerActivityBenchmarks() or activityFigures(). The jobs and BareActivityReader both
// read it, so one of the two must have run before printActivitySummary().
db::FarmDatabaseOptions g_activityOptions;

// A loaded state with default fields: no farm is selected in it, and each request below names
// kFarm itself.
farm::FarmDataState activityFarmData = farm::FarmDataLoadedState{};

dashboard::RequestContext activityContext()
{
    return {activityFarmData, QDateTime::currentDateTime()};
}

// Runs a request's job the way its spec offers it. A typed job gives a value whose type is found
// by trying the known ones in turn; the others give JSON, whose size is its number of top-level
// entries. The result is only the item count shown beside the times.
std::size_t runActivityJob(const dashboard::DashboardRequest &request)
{
    std::atomic_bool cancelled{false};
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (request.spec->typedJob) {
        const dashboard::TypedValue value =
            dashboard::runDashboardJob(g_activityOptions, request.spec->typedJob, request.inputs, now, cancelled);
        // get() gives null when the value holds another type, so at most one of these branches
        // returns. A case with a new typed result needs its own branch here, or its count shows as
        // 0.
        if (const auto *staff = value.get<dashboard::StaffCompletionChart>())
            return staff->staff.size();
        if (const auto *chart = value.get<dashboard::CompletionChart>())
            return chart->points.size();
        if (const auto *schedules = value.get<dashboard::ActivitySchedules>())
            return schedules->size();
        if (const auto *due = value.get<dashboard::DueActivities>())
            return due->items.size();
        return 0;
    }
    QStringList keys;
    // A JSON job is asked for all the activity figures at once, so the gauges are timed together
    // as one job.
    for (const dashboard::ActivityFigureKey &k : dashboard::activityFigureKeys())
        keys << QString::fromLatin1(k.key);
    return dashboard::runDashboardJob(g_activityOptions, request.spec->job, request.inputs, now, cancelled, keys)
        .size();
}

dashboard::DateWindow lastDays(int days)
{
    return dashboard::trailingDays(QDateTime::currentDateTime(), days);
}

std::size_t staffChart()
{
    // The 30 days here pair with the range today - 29 to today in the bare reads of
    // activityCases(); change both together or the two sides stop covering the same days.
    const dashboard::DateWindow w = lastDays(30);
    return runActivityJob(
        dashboard::toRequest(dashboard::RequestStaffCompletionChartData{kFarm, w.start, w.end}, activityContext()));
}
std::size_t activityChart()
{
    const dashboard::DateWindow w = lastDays(30);
    return runActivityJob(
        dashboard::toRequest(dashboard::RequestActivityCompletionChartData{kFarm, w.start, w.end}, activityContext()));
}
std::size_t gauges()
{
    return runActivityJob(dashboard::toRequest(
        dashboard::RequestActivityDashboardData{kFarm, QDateTime::currentDateTime()}, activityContext()));
}
std::size_t schedules()
{
    return runActivityJob(
        dashboard::toRequest(dashboard::RequestAllActiveActivitySchedulesData{kFarm}, activityContext()));
}
std::size_t dueList()
{
    return runActivityJob(dashboard::toRequest(
        dashboard::RequestAllScheduledActivitiesData{kFarm, QDateTime::currentDateTime()}, activityContext()));
}

/// Bare prepared SELECTs of the rows each job reads, stepped through without building anything.
class BareActivityReader {
public:
    // Takes the file from g_activityOptions at construction, so the options must be set first. The
    // connection then serves all the reads, and opening it isn't part of their time.
    BareActivityReader()
    {
        sqlite3_open_v2(QFile::encodeName(db::farmDatabaseFilePath(g_activityOptions.directory)).constData(), &m_db,
                        SQLITE_OPEN_READONLY, nullptr);
    }
    ~BareActivityReader() { sqlite3_close_v2(m_db); }

    // Always binds three parameters: the farm, then `a` and `b`. SELECTs that need no range carry
    // "?2 = ?2 AND ?3 = ?3", true for the default zeros, so all three parameters exist. The byte
    // count reads column 1, so a SELECT needs at least two columns.
    std::size_t rows(const char *sql, qint64 a = 0, qint64 b = 0)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        sqlite3_bind_int64(s, 1, kFarm);
        sqlite3_bind_int64(s, 2, a);
        sqlite3_bind_int64(s, 3, b);
        std::size_t n = 0, bytes = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++n;
            bytes += std::size_t(sqlite3_column_bytes(s, 1));
        }
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(bytes);
        return n;
    }
    std::size_t masters() { return rows("SELECT * FROM activity_masters WHERE farm_id = ?1 AND ?2 = ?2 AND ?3 = ?3"); }
    // Both ends are included: first = last reads a single day, and today - 29 to today reads 30.
    std::size_t completions(qint64 first, qint64 last)
    {
        return rows("SELECT parent_activity_id, completion_date, completion_percentage, completion_time FROM "
                    "activity_completions WHERE farm_id = ?1 AND completion_date BETWEEN ?2 AND ?3",
                    first, last);
    }
    // Reads the farm's types, staff and coops in full and adds up their rows, for the jobs whose
    // baseline includes names and labels.
    std::size_t lookups()
    {
        return rows("SELECT * FROM types WHERE farm_id = ?1 AND ?2 = ?2 AND ?3 = ?3") +
               rows("SELECT staff_id, name, role FROM staffs WHERE farm_id = ?1 AND ?2 = ?2 AND ?3 = ?3") +
               rows("SELECT coop_id, coop_name FROM coops WHERE farm_id = ?1 AND ?2 = ?2 AND ?3 = ?3");
    }

private:
    sqlite3 *m_db = nullptr;
};

// Days since 2020-01-01 by the machine's local date, like the local times the requests carry: 1
// February 2020 is day 31.
qint64 activityToday()
{
    return QDate(2020, 1, 1).daysTo(QDate::currentDate());
}

// Plain function pointers suffice because the lambdas in the table capture nothing. `aimMs` is
// only printed beside the result; nothing fails when a job takes longer.
struct ActivityCase {
    const char *name;
    std::size_t (*job)();
    std::size_t (*bare)(BareActivityReader &);
    double aimMs;
};

const std::vector<ActivityCase> &activityCases()
{
    // Static, so the names and pointers stay valid for the whole run and registration and summary
    // go through the same cases in the same order.
    static const std::vector<ActivityCase> all{
        {"staff chart, 30 days", staffChart,
         [](BareActivityReader &r) {
             return r.masters() + r.completions(activityToday() - 29, activityToday()) + r.lookups();
         },
         150},
        {"completion chart, 30 days", activityChart,
         [](BareActivityReader &r) { return r.masters() + r.completions(activityToday() - 29, activityToday()); }, 100},
        {"activity dashboard, 4 gauges", gauges,
         [](BareActivityReader &r) {
             // Today's completions only, a one-day range, since the gauges are asked for the
             // present moment.
             return r.masters() + r.completions(activityToday(), activityToday()) + r.lookups();
         },
         40},
        {"active schedules, all", schedules, [](BareActivityReader &r) { return r.masters() + r.lookups(); }, 150},
        {"due today, full list", dueList,
         [](BareActivityReader &r) {
             return r.masters() + r.completions(activityToday(), activityToday()) + r.lookups();
         },
         50},
    };
    return all;
}

} // namespace

// Stores the options before registering, as the jobs read them when they run. The lambda copies
// the job's pointer, and the fixed five iterations keep the slower cases from being repeated until
// a minimum time is reached.
void registerActivityBenchmarks(const db::FarmDatabaseOptions &options)
{
    g_activityOptions = options;
    for (const ActivityCase &c : activityCases()) {
        benchmark::RegisterBenchmark((std::string("BM_Activity/") + c.name).c_str(),
                                     [job = c.job](benchmark::State &state) {
                                         std::size_t n = 0;
                                         for (auto _ : state)
                                             n = job();
                                         state.counters["items"] = double(n);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    }
}

// Relies on the options stored at registration and on `rounds` being at least 1, which main()
// ensures. In each round the bare SELECTs run just before the job, so both medians come from the
// same stretch of time.
void printActivitySummary(int rounds)
{
    BareActivityReader reader;
    std::printf("activity figures (median of %d alternating rounds; aim: job at most 4x its bare SELECTs):\n", rounds);
    for (const ActivityCase &c : activityCases()) {
        std::vector<double> job, bare;
        std::size_t items = 0, rows = 0;
        for (int round = 0; round < rounds; ++round) {
            bare.push_back(secondsOf([&] { rows = c.bare(reader); }));
            job.push_back(secondsOf([&] { items = c.job(); }));
        }
        // The medians are turned from seconds into milliseconds: 0.012 becomes 12. The ratio below
        // is printed as 0.0 when the bare median is 0, which avoids a division by zero.
        const double j = median(job) * 1000, b = median(bare) * 1000;
        std::printf("  %-30s job %6.1f ms (%zu items), bare SELECT %6.1f ms (%zu rows), %.1fx (aim: at most %.0f ms)\n",
                    c.name, j, items, b, rows, b > 0 ? j / b : 0.0, c.aimMs);
    }
}

std::vector<FigureRun> activityFigures(const db::FarmDatabaseOptions &options)
{
    // Has to come before the run, because the jobs and the bare reader take the file from this
    // global.
    g_activityOptions = options;
    return runFiguresOnce<BareActivityReader>(activityCases());
}

} // namespace tolvane::bench
