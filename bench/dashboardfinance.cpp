/*
 * Times the finance jobs against plain SELECTs on the same database file.
 * registerFinanceBenchmarks() and financeFigures() first store the options in a global, which both
 * the jobs and FinanceBareReader read, so one of them must run before printFinanceSummary(). Each
 * entry of financeCases() pairs a job, built as a request and passed to runFinanceJob(), with the
 * bare read it is compared to and an aim in milliseconds. The same table feeds the registered
 * benchmarks, the printed summary and the single run of each figure.
 */
#include "dashboardfinance.h"

#include "dashboardlists.h"
#include "signedinowner.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/financebreakdowns.h"
#include "dashboard/data/financefigures.h"
#include "dashboard/data/transactionpages.h"
#include "dashboard/data/transactiontotals.h"

#include <QtCore/QFile>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdio>
#include <string>

using namespace Qt::StringLiterals;

namespace tolvane::bench {

namespace {

db::FarmDatabaseOptions g_financeOptions;

/// The benchmark farm's newest day (its bookings end there; the farm is in UTC).
qint64 financeToday()
{
    return dashboard::dayOf(QDateTime::currentDateTimeUtc().date());
}

// Built by a lambda called on the spot, since the selected farm has to be set on the loaded state
// before it is wrapped in the general state type.
farm::FarmDataState g_farmData = [] {
    farm::FarmDataLoadedState state;
    state.selectedFarmId = kFarm;
    return farm::FarmDataState(state);
}();

dashboard::RequestContext financeContext()
{
    // Uses UTC, as financeToday() does, so the requests and the bare SELECTs agree on which day is
    // today around midnight.
    return {g_farmData, QDateTime::currentDateTimeUtc()};
}

/// A finance job as the store runs it: its own read-only database in one read transaction.
std::size_t runFinanceJob(const dashboard::DashboardRequest &request, const QStringList &keys = {})
{
    // Stays false, so the job is never cancelled. The value returned is the number of top-level
    // entries in the job's JSON, not a count of rows read; `keys` is empty unless the caller names
    // figures.
    std::atomic_bool cancelled{false};
    return dashboard::runDashboardJob(g_financeOptions, request.spec->job, request.inputs,
                                      QDateTime::currentDateTimeUtc(), cancelled, keys)
        .size();
}

std::size_t dailyCashFlow()
{
    return runFinanceJob(
        dashboard::toRequest(dashboard::RequestCashFlowChartData{kFarm, u"current_month"_s, {}}, financeContext()));
}
std::size_t monthlyCashFlow()
{
    return runFinanceJob(
        dashboard::toRequest(dashboard::RequestCashFlowChartData{kFarm, u"quarterly"_s, {}}, financeContext()));
}
std::size_t monthFigures()
{
    // Names the three figures to compute; the other finance requests here pass no keys.
    return runFinanceJob(dashboard::toRequest(dashboard::RequestFinanceDashboardData{kFarm, {}}, financeContext()),
                         {u"balanceData"_s, u"monthlyIncomeData"_s, u"monthlyExpensesData"_s});
}
std::size_t projection()
{
    return runFinanceJob(dashboard::toRequest(dashboard::RequestBalanceProjectionChartData{kFarm}, financeContext()));
}
std::size_t costBreakdown()
{
    // Read once, so both ends of the range come from the same instant and lie exactly 365 days
    // apart.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return runFinanceJob(
        dashboard::toRequest(dashboard::RequestOperatingCostsData{kFarm, now.addDays(-365), now, u"categories"_s}));
}
// The page size of 20 matches the LIMIT in FinanceBareReader::page(), so both sides fetch the same
// page; offset 10 000 is page 501. A null `search` becomes nullopt, meaning no search at all
// rather than an empty one.
std::size_t page(qint64 offset, const char *search)
{
    return runFinanceJob(dashboard::toRequest(dashboard::RequestPaginatedTransactionsData{
        .farmId = kFarm,
        .offset = offset,
        .limit = 20,
        .searchQuery = search ? std::optional(QString::fromLatin1(search)) : std::nullopt}));
}
std::size_t recent()
{
    return runFinanceJob(dashboard::toRequest(dashboard::RequestRecentTransactionsData{kFarm, 6}));
}

class FinanceBareReader {
public:
    // Opens the file named by g_financeOptions, which must be set by then, once for all the reads
    // that follow.
    FinanceBareReader()
    {
        sqlite3_open_v2(QFile::encodeName(db::farmDatabaseFilePath(g_financeOptions.directory)).constData(), &m_db,
                        SQLITE_OPEN_READONLY, nullptr);
    }
    ~FinanceBareReader() { sqlite3_close_v2(m_db); }

    // Binds `args` in order to the ? marks and `text` after them, so a text parameter must come
    // last in the SQL. Column 0 is read as a number and summed to give the loop a result to keep,
    // so it should be a numeric column.
    std::size_t rows(const char *sql, std::initializer_list<sqlite3_int64> args, const char *text = nullptr)
    {
        sqlite3_stmt *s = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &s, nullptr);
        int i = 0;
        for (const sqlite3_int64 a : args)
            sqlite3_bind_int64(s, ++i, a);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's buffer needn't outlive
        // the call.
        if (text)
            sqlite3_bind_text(s, ++i, text, -1, SQLITE_TRANSIENT);
        std::size_t n = 0;
        double sum = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            ++n;
            sum += sqlite3_column_double(s, 0);
        }
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(sum);
        return n;
    }

    /// The live bookings of a day range, unsummed.
    std::size_t bookings(qint64 firstDay, qint64 lastDay)
    {
        // Both days are included, and bookings stamped deleted are left out, which the farm has on
        // purpose.
        return rows("SELECT amount, account_id, to_account_id, record_type, date FROM transactions WHERE farm_id = ? "
                    "AND deleted_at IS NULL AND date BETWEEN ? AND ?",
                    {kFarm, firstDay, lastDay});
    }
    std::size_t accounts() { return rows("SELECT balance, currency FROM accounts WHERE farm_id = ?", {kFarm}); }
    /// A page of rows with their count: the two reads any list of pages needs.
    std::size_t page(qint64 offset, const char *search)
    {
        // The amount is searched as text, so "12" finds 12, 112 and 1250 alike. The cast and the
        // leading % rule out an index lookup on the amount, so the live bookings have to be
        // scanned.
        const std::string where = search ? " AND CAST(amount AS TEXT) LIKE ?" : "";
        // Kept in a named string because both reads below use its c_str().
        std::string like = search ? std::string("%") + search + "%" : std::string();
        // Runs only for its cost: the count comes back as a single row and the result is dropped.
        // The return value below is the rows on the page, at most 20.
        rows(("SELECT COUNT(*) FROM transactions WHERE farm_id = ? AND deleted_at IS NULL" + where).c_str(), {kFarm},
             search ? like.c_str() : nullptr);
        return rows(("SELECT amount, transaction_id, account_id, to_account_id, record_type, subcategory, date, label_id "
                     "FROM transactions WHERE farm_id = ? AND deleted_at IS NULL" +
                     where + " ORDER BY date DESC, transaction_id DESC LIMIT 20 OFFSET " + std::to_string(offset))
                        .c_str(),
                    {kFarm}, search ? like.c_str() : nullptr);
    }

private:
    sqlite3 *m_db = nullptr;
};

using FinanceCase = BenchCase<FinanceBareReader>;

// First day of the current month as a day number, by way of the calendar date: on 17 May it gives
// the number of 1 May.
qint64 monthStart()
{
    const QDate d = dashboard::dateOfDay(financeToday());
    return dashboard::dayOf(QDate(d.year(), d.month(), 1));
}

// Each entry holds a name, the job, its bare read and the aim in milliseconds. Ranges include both
// ends, so today - 29 to today is 30 days and today - 365 to today is 366. Entries with arguments
// wrap the call in a lambda that captures nothing.
const std::vector<FinanceCase> &financeCases()
{
    static const std::vector<FinanceCase> list{
        {"cash flow, 30 days", &dailyCashFlow,
         [](FinanceBareReader &r) { return r.accounts() + r.bookings(financeToday() - 29, financeToday()); }, 30},
        {"cash flow, 12 months", &monthlyCashFlow,
         [](FinanceBareReader &r) { return r.accounts() + r.bookings(financeToday() - 365, financeToday()); }, 30},
        {"month totals and balance", &monthFigures,
         [](FinanceBareReader &r) { return r.accounts() + r.bookings(monthStart(), financeToday()); }, 20},
        {"balance projection", &projection,
         [](FinanceBareReader &r) { return r.accounts() + r.bookings(financeToday() - 29, financeToday()); }, 40},
        {"cost breakdown, a year", &costBreakdown,
         [](FinanceBareReader &r) { return r.accounts() + r.bookings(financeToday() - 365, financeToday()); }, 30},
        {"transactions, page 1", [] { return page(0, nullptr); },
         [](FinanceBareReader &r) { return r.page(0, nullptr); }, 25},
        {"transactions, offset 10 000", [] { return page(10000, nullptr); },
         [](FinanceBareReader &r) { return r.page(10000, nullptr); }, 5},
        {"transactions, search \"12\"", [] { return page(0, "12"); },
         [](FinanceBareReader &r) { return r.page(0, "12"); }, 25},
        {"recent transactions (6)", &recent,
         [](FinanceBareReader &r) {
             // The same order and limit as the job's request for 6, with transaction_id settling
             // the order of bookings on one day.
             return r.rows("SELECT amount FROM transactions WHERE farm_id = ? AND deleted_at IS NULL ORDER BY date "
                           "DESC, transaction_id DESC LIMIT 6",
                           {kFarm});
         },
         5},
    };
    return list;
}

} // namespace

// Must run before printFinanceSummary(), which takes no options and relies on the ones stored
// here.
void registerFinanceBenchmarks(const db::FarmDatabaseOptions &options)
{
    g_financeOptions = options;
    registerCases("BM_Finance", financeCases());
}

void printFinanceSummary(int rounds)
{
    printCases(financeCases(), rounds);
}

std::vector<FigureRun> financeFigures(const db::FarmDatabaseOptions &options)
{
    // Set first, since the jobs and the reader that runFiguresOnce() uses both find the file
    // through it.
    g_financeOptions = options;
    return runFiguresOnce<FinanceBareReader>(financeCases());
}

} // namespace tolvane::bench
