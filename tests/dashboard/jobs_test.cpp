// The start and end of every job: its own read-only database in one snapshot, the cancel flag, and the time
// conversions the jobs share.
#include "reportsfixture.h"
#include "statementcount.h"

#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/recentdatareports.h"
#include "database/daynumbers.h"
#include "database/localindexes.h"
#include "devserver/farmgenerator.h"
#include "farm/owndatabase.h"
#include "support/server/generatedfarm.h"

#include <QtCore/QRegularExpression>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <thread>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

// Checks what the dashboard jobs rely on: time conversions, runDashboardJob with its read-only
// database and cancel flag, a bounded number of statements, and an index for each frequent read.
// The job tests pass a lambda that receives a JobContext and queries the database in it, while the
// fixture's own connection stays open beside it to confirm the result. The last two tests guard
// speed without measuring time, by counting statements and by reading SQLite's query plans.
TEST(DashboardJobs, SecondsSince2020AndPackedLocalTimes)
{
    EXPECT_EQ(db::dateFromSecondsSince2020(0), QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(db::dateFromSecondsSince2020(86400), QDateTime(QDate(2020, 1, 2), QTime(0, 0), Qt::UTC));
    // The extreme values give no date instead of overflowing in the conversion.
    EXPECT_EQ(db::dateFromSecondsSince2020(std::numeric_limits<qint64>::max()), std::nullopt);
    EXPECT_EQ(db::dateFromSecondsSince2020(std::numeric_limits<qint64>::min()), std::nullopt);
    // Fractions of a second round down, also before 2020: 86400.999 gives 86400, and half a second
    // before the start gives -1, not 0.
    EXPECT_EQ(db::secondsSince2020(QDateTime(QDate(2020, 1, 2), QTime(0, 0, 0, 999), Qt::UTC)), 86400);
    EXPECT_EQ(db::secondsSince2020(QDateTime(QDate(2019, 12, 31), QTime(23, 59, 59, 500), Qt::UTC)), -1);

    const QTimeZone zone("Europe/London");
    const QDateTime midnight(QDate(2020, 1, 1), QTime(0, 0), zone);
    struct Case {
        qint64 packed;
        std::optional<QDateTime> expected;
    };
    // The last four digits hold an offset in minutes plus 1000, and the digits before them the
    // seconds since 2020. So 1060 adds 60 minutes to second 0 and gives 01:00, 1000 adds nothing,
    // and 940 takes 60 minutes from second 3600 and gives midnight. Zero and negative values mean
    // no time.
    for (const Case &c : {Case{0, std::nullopt}, Case{-5, std::nullopt},
                          Case{0 * 10000 + 1060, midnight.addSecs(3600)},
                          Case{3600LL * 10000 + 1000, midnight.addSecs(3600)},
                          Case{3600LL * 10000 + 940, midnight}}) {
        SCOPED_TRACE(c.packed);
        EXPECT_EQ(decodeOffsetTimestamp(c.packed, zone), c.expected);
    }
}

TEST(DashboardJobs, AJobReadsItsOwnDatabaseReadOnlyAndItsFailureCarriesItsText)
{
    ReportsFixture f;
    std::atomic_bool cancelled{false};
    const json farms = runDashboardJob(
        f.options(),
        [](JobContext &c) {
            return json(c.database.customSelect(u"SELECT count(*) FROM farms"_s).get().front().at(0).integer()[0]);
        },
        {}, f.now, cancelled);
    EXPECT_EQ(farms, 2);
    // The write has to surface as a DatabaseJobError that still carries SQLite's own text. If the
    // job returned normally, FAIL would end the test here.
    try {
        runDashboardJob(
            f.options(),
            [](JobContext &c) {
                c.database.customStatement(u"DELETE FROM farms"_s);
                return json();
            },
            {}, f.now, cancelled);
        FAIL() << "a job wrote";
    } catch (const farm::DatabaseJobError &e) {
        EXPECT_TRUE(e.text().contains(u"readonly"_s)) << e.what();
    }
    // Counts again through the fixture's connection, which shows that the failed delete left both
    // rows in place.
    EXPECT_EQ(f.database->customSelect(u"SELECT count(*) FROM farms"_s).get().front().at(0), db::sql::Value(2));
}

TEST(DashboardJobs, TheCancelFlagStopsALongStatement)
{
    ReportsFixture f;
    std::atomic_bool cancelled{false};
    // The delay gives the statement time to start, so the flag is meant to interrupt running SQL
    // and not a job that has yet to begin. The thread refers to a local variable and must be
    // joined before this scope ends.
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cancelled = true;
    });
    const auto started = std::chrono::steady_clock::now();
    // EXPECT_THROW lets the test go on after a failure, so the join below is reached. Destroying a
    // thread that is still joinable would terminate the whole program.
    EXPECT_THROW(runDashboardJob(
                     f.options(),
                     [](JobContext &c) {
                         // Counts to a billion unless stopped.
                         c.database
                             .customSelect(u"WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE "
                                           "x < 1000000000) SELECT count(*) FROM n"_s)
                             .get();
                         return json();
                     },
                     {}, f.now, cancelled),
                 farm::DatabaseJobError);
    canceller.join();
    // A wide bound: it only has to tell an interrupted count from one that ran through all its
    // rows, also on a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
}

TEST(DashboardJobs, TheRecentReportsJobRunsAsManyStatementsOnASmallAndALargeFarm)
{
    std::vector<int> counts;
    std::vector<std::size_t> sizes;
    // The same job runs on one building with 14 per day and on three with 140, so a statement run
    // once per report would make the two counts differ.
    for (const auto &[buildings, perDay] : {std::pair{1, 14}, std::pair{3, 140}}) {
        QTemporaryDir folder;
        db::FarmDatabase database({.directory = folder.path()});
        tolvane::test::storeGeneratedFarm(database, devserver::generateFarm(1, "77", smallFarm(buildings, perDay), 5));
        json list;
        const QDateTime now(QDate(2026, 3, 14), QTime(23, 0), Qt::UTC);
        // Only the statements run inside the lambda are counted. The list leaves it through the
        // captured variable, so its size can be compared as well.
        counts.push_back(statementsOf(database, [&] {
            list = toJson(readRecentDataReports(database, {.farmId = 1, .limit = 1000, .offset = 0, .now = now}));
        }));
        sizes.push_back(list.size());
        // Closes the database while its temporary folder still exists.
        database.close();
    }
    // Guards the next check: equal statement counts mean something only if the second farm really
    // yields far more reports, here over five times as many.
    EXPECT_GT(sizes[1], sizes[0] * 5);
    EXPECT_EQ(counts[0], counts[1]) << "no statement per report";
    EXPECT_LE(counts[0], 10);
}

TEST(DashboardJobs, EachLocalIndexServesItsRead)
{
    ReportsFixture f;
    struct Case {
        const char *index;
        QString query;
    };
    // SQLite uses an index on an expression only when the query repeats that expression, so the
    // text comes from the shared constant and is not typed again here.
    const QString saleId = QString::fromLatin1(db::kReportSaleIdExpression.data(), qsizetype(db::kReportSaleIdExpression.size()));
    const std::vector<Case> cases{
        {"local_produce_sales_by_date",
         u"SELECT sale_id FROM produce_sales WHERE farm_id = 7 AND deleted_at IS NULL ORDER BY sale_date DESC, "
         "sale_time DESC, sale_id DESC LIMIT 20"_s},
        {"local_produce_sales_by_type",
         u"SELECT sale_id FROM produce_sales WHERE farm_id = 7 AND produce_type_id = 40 AND deleted_at IS NULL "
         "ORDER BY sale_date DESC, sale_time DESC, sale_id DESC LIMIT 20"_s},
        {"local_data_reports_by_created",
         u"SELECT report_id FROM data_reports WHERE farm_id = 7 AND deleted_at IS NULL AND created_at >= 100 "
         "ORDER BY created_at DESC, report_id DESC LIMIT 5"_s},
        {"local_data_reports_by_sale",
         u"SELECT report_id FROM data_reports WHERE farm_id = 7 AND deleted_at IS NULL AND "_s + saleId +
             u" IN (1, 2, 3)"_s},
        {"local_farm_visits_by_date", u"SELECT visit_id FROM farm_visits WHERE farm_id = 7 AND visit_date >= 10"_s},
        {"local_inventories_by_created",
         u"SELECT inventory_id FROM inventories WHERE farm_id = 7 ORDER BY created_at DESC LIMIT 10"_s},
        {"local_weight_reports_by_date",
         u"SELECT report_id FROM feed_produce_weight_reports WHERE farm_id = 7 AND report_date BETWEEN 10 AND 40"_s},
        {"local_weight_reports_by_scope",
         u"SELECT report_id FROM feed_produce_weight_reports WHERE farm_id = 7 AND scope_type_id = 4 AND "
         "scope_id = 101 AND report_date BETWEEN 10 AND 40"_s},
        {"local_animal_weights_by_date",
         u"SELECT animal_id FROM animal_feed_produce_weight_directs WHERE farm_id = 7 AND report_date BETWEEN 10 "
         "AND 40"_s},
        {"local_transactions_by_day",
         u"SELECT transaction_id FROM transactions WHERE farm_id = 7 AND deleted_at IS NULL AND date BETWEEN 10 "
         "AND 11"_s},
        {"local_completions_by_date",
         u"SELECT completion_id FROM activity_completions WHERE farm_id = 7 AND completion_date BETWEEN 10 AND 40"_s},
        {"local_activities_by_date",
         u"SELECT activity_id FROM activity_masters WHERE farm_id = 7 AND expected_execution_date <= 40"_s},
    };
    // Each local index needs a case here, so a new index without a query to justify it fails the
    // test.
    ASSERT_EQ(cases.size(), db::localIndexes().size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        QStringList plan;
        // EXPLAIN QUERY PLAN describes the query without running it. Its fourth column, index 3,
        // holds the readable step, such as a SEARCH or SCAN with the index used.
        for (const db::sql::Row &row : f.database->customSelect(u"EXPLAIN QUERY PLAN "_s + c.query).get())
            plan << *row.at(3).text();
        const QString text = plan.join(u" | "_s);
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.index))) << text.toStdString();
        // The index name alone is not enough, since SQLite can also walk a whole index with SCAN.
        // Any scan therefore fails, except one over json_each, which reads a JSON array and not a
        // stored table.
        EXPECT_FALSE(text.contains(QRegularExpression(u"\\bSCAN (?!json_each)"_s))) << text.toStdString();
    }
}

} // namespace tolvane::dashboard::test
