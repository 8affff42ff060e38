/*
 * Checks the farm loaders against the fixture's known rows: what they keep, what they filter out,
 * how they react to a failed query and how the day number is derived. Tests that read the database
 * create their own fixture, so a table renamed in one does not affect another. The loaders run
 * either directly on the fixture's database or as background tasks that are given its options.
 */
#include "farm/farmloaders.h"

#include "farmfixture.h"
#include "support/core/coro.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::farm;

TEST(FarmLoadersTest, StructureBundleReadsTheFarmsRowsOnly)
{
    test::FarmFixture fixture;
    const StructureBundle bundle = loadStructure(*fixture.database, fixture.kFarm, fixture.today());

    // Sizes are asserted before elements are indexed, so a short result ends the test instead of
    // reading past the end.
    ASSERT_EQ(bundle.buildings->size(), 2u);
    EXPECT_EQ((*bundle.buildings)[0].name, u"Barn"_s);
    EXPECT_EQ((*bundle.buildings)[0].pathId, 2);
    ASSERT_EQ(bundle.sections->size(), 3u);
    // A section without a path must still be loaded.
    EXPECT_EQ((*bundle.sections)[2].pathId, std::nullopt);
    EXPECT_EQ(bundle.coops->size(), 3u);
    EXPECT_EQ(bundle.paths->size(), 7u);

    ASSERT_EQ(bundle.accounts->size(), 1u) << "inactive accounts are left out";
    EXPECT_EQ(bundle.accounts->front().accountName, u"Main"_s);

    ASSERT_EQ(bundle.types->size(), 2u);
    const db::TypeRow &feed = (*bundle.types)[1];
    EXPECT_EQ(feed.typeName, u"Layer mash"_s);
    EXPECT_EQ(feed.typeType, u"feed_type"_s);
    EXPECT_EQ(feed.detail, u"kg"_s);
    EXPECT_EQ(feed.secondaryDetail, 2.5);
    EXPECT_FALSE(feed.isSystem);

    ASSERT_TRUE(bundle.todayHealthStatus.row);
    EXPECT_EQ(bundle.todayHealthStatus.row->illAnimalCount, 2) << "today's row, not yesterday's";
    // The fixture writes no sanitation row. An empty row with readFailed false means nothing was
    // recorded, as opposed to a query that failed.
    EXPECT_FALSE(bundle.todaySanitationStatus.row);
    EXPECT_FALSE(bundle.todaySanitationStatus.readFailed);

    // Three insight rows give two entries, because the result is keyed by widget and two rows
    // share the eggs key.
    ASSERT_EQ(bundle.insights->size(), 2);
    EXPECT_EQ(bundle.insights->value(u"eggs"_s).insightId, u"newer"_s) << "the newest insight of a widget";
}

TEST(FarmLoadersTest, LivestockKeepsLivingAnimalsAndReadsAssignments)
{
    test::FarmFixture fixture;
    const AnimalsFlocksStaffBundle bundle = loadAnimalsFlocksAndStaff(*fixture.database, fixture.kFarm);

    // Compared as a vector, so the order of the animals is checked along with the filter.
    std::vector<qint64> living;
    for (const AnimalSummary &animal : *bundle.animals)
        living.push_back(animal.id);
    EXPECT_EQ(living, (std::vector<qint64>{1, 2, 4})) << "dead animals and other farms' animals are left out";
    EXPECT_EQ((*bundle.animals)[0].typeId, 11);
    ASSERT_EQ(bundle.flocks->size(), 2u);
    EXPECT_EQ((*bundle.flocks)[0].currentCount, 2);
    EXPECT_EQ((*bundle.flocks)[1].name, std::nullopt);
    EXPECT_EQ((*bundle.flocks)[1].currentCount, 0) << "an empty count reads as 0";

    ASSERT_EQ(bundle.staff->size(), 4u);
    const StaffSummary &limited = (*bundle.staff)[3];
    EXPECT_EQ(limited.userId, u"worker-2"_s);
    EXPECT_FALSE(limited.isWholeFarmAssigned);
    EXPECT_TRUE(limited.hasFinanceAccess);
    EXPECT_EQ(limited.assigned.animalIds, (QSet<qint64>{1, 2}));
    EXPECT_EQ(limited.assigned.buildingIds, (QSet<qint64>{1}));

    // The lookups that spare screens nested scans.
    EXPECT_EQ(bundle.animalsByFlock->value(1), (std::vector<qsizetype>{0, 1}));
    // The lookups hold positions in the animals list, not ids. The list is 1, 2, 4, so animal 4 on
    // path 7 is found at position 2.
    EXPECT_EQ(bundle.animalsByPath->value(7), (std::vector<qsizetype>{2}));
}

TEST(FarmLoadersTest, FailedQueriesFallBackExceptThePaths)
{
    test::FarmFixture fixture;
    fixture.hideTable(u"buildings"_s, true);
    fixture.hideTable(u"daily_health_statuses"_s, true);
    const StructureBundle bundle = loadStructure(*fixture.database, fixture.kFarm, fixture.today());
    EXPECT_TRUE(bundle.buildings->empty());
    EXPECT_EQ(bundle.coops->size(), 3u);
    EXPECT_TRUE(bundle.todayHealthStatus.readFailed);

    // Hidden last, because a failed paths query makes the whole load throw and the fallbacks above
    // could no longer be checked.
    fixture.hideTable(u"paths"_s, true);
    EXPECT_THROW(loadStructure(*fixture.database, fixture.kFarm, fixture.today()), std::exception);
}

TEST(FarmLoadersTest, BackgroundJobsUseTheirOwnConnectionAndPassFailuresOn)
{
    test::FarmFixture fixture;
    // The result has two levels: the outer one says the task delivered a result, the inner one
    // whether the farm row exists. An unknown id such as 404 therefore gives a filled outer and an
    // empty inner value.
    const auto farm = test::runTask(loadFarmRowInBackground(fixture.options(), fixture.kFarm));
    ASSERT_TRUE(farm && *farm);
    EXPECT_EQ((*farm)->farmName, u"Hillside"_s);
    const auto missing = test::runTask(loadFarmRowInBackground(fixture.options(), 404));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);

    fixture.hideTable(u"paths"_s, true);
    try {
        test::runTask(loadStructureBundle(fixture.options(), fixture.kFarm, fixture.today()));
        // Reached only if the job does not throw. An exception of another type is not caught below
        // and fails the test as well.
        FAIL() << "a failed paths query fails the job";
    } catch (const FarmLoadError &e) {
        EXPECT_TRUE(e.text().contains(u"paths"_s)) << e.text().toStdString();
    }
}

// Days are counted from 1 January 2020 as day 0, and the number changes at midnight UTC. In the
// Sydney case, 01:30 at UTC+11 is 14:30 UTC on 14 March 2026, which is day 2264.
TEST(FarmLoadersTest, TodayIsTheUtcCalendarDay)
{
    test::FakeClock clock;
    const struct {
        QDateTime now;
        qint64 day;
    } cases[] = {
        {QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC), 0},
        {QDateTime(QDate(2020, 1, 1), QTime(23, 59, 59), Qt::UTC), 0},
        {QDateTime(QDate(2020, 1, 2), QTime(0, 0), Qt::UTC), 1},
        // 01:30 in Sydney is still the previous day in UTC.
        {QDateTime(QDate(2026, 3, 15), QTime(1, 30), QTimeZone("Australia/Sydney")),
         QDate(2026, 3, 14).toJulianDay() - QDate(2020, 1, 1).toJulianDay()},
    };
    for (const auto &c : cases) {
        clock.set(c.now);
        EXPECT_EQ(todayDayNumber(clock), c.day) << c.now.toString(Qt::ISODate).toStdString();
    }
}
