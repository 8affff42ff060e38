/*
 * Generates sample farms and checks them in two forms: as rows sent through the wire encoding and
 * back, and as rows stored in a temporary database and queried with SQL. A fixed farm id, owner
 * and day go into the generator and come back in the expected values. Small helpers turn rows into
 * counts per table key and a query into one integer. Runs with equal and with different seeds are
 * compared byte by byte, and the benchmark shape is checked by arithmetic alone, without
 * generating it.
 */
#include "devserver/farmgenerator.h"

#include "database/sql/statements.h"
#include "support/server/generatedfarm.h"
#include "wire/entitydispatcher.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;
using namespace tolvane;
using devserver::GeneratedRow;

namespace {

// The SQL texts below repeat this id and the owner as literals (31 and '1205'), so a change here
// must be made there too.
constexpr qint64 kFarm = 31;
const std::string kOwner = "1205";
constexpr qint64 kToday = 2265;

// Pins the last report day to kToday, because the demo test expects MAX(report_date) to be exactly
// that day.
devserver::FarmShape demoShape()
{
    devserver::FarmShape shape = devserver::demoFarmShape();
    shape.lastReportDay = kToday;
    return shape;
}

// operator[] starts an unseen key at 0, so rows may come in any order. A table without rows gets
// no entry at all, so readers must look before they use at().
std::map<std::string, int> countsByKey(const std::vector<GeneratedRow> &rows)
{
    std::map<std::string, int> counts;
    for (const GeneratedRow &row : rows)
        ++counts[row.tableKey];
    return counts;
}

// Reads the first column of the first row, so the query must return a row with a non-null integer
// there. COUNT does so even for an empty table; MAX would give NULL.
qint64 scalar(db::FarmDatabase &database, const QString &sql)
{
    return *database.customSelect(sql).get().front().at(0).integer();
}

} // namespace

TEST(FarmGeneratorTest, EveryRecordDecodesAsOneRowOfItsTable)
{
    const auto rows = devserver::generateFarm(kFarm, kOwner, demoShape(), 7);
    ASSERT_FALSE(rows.empty());
    for (const GeneratedRow &row : rows) {
        // Each record is wrapped in a list of its own, so a failure names the table of the very
        // record that does not decode.
        const std::string bytes = devserver::encodeRecordList({row.record.get()});
        const auto decoded = wire::tryDecodeEntityList(QString::fromStdString(row.tableKey),
                                                       wire::Payload(QByteArray::fromStdString(bytes)));
        ASSERT_TRUE(decoded.ok()) << row.tableKey << ": " << decoded.error->what();
        ASSERT_EQ(wire::rowCount(decoded.rows), 1u) << row.tableKey;
    }
}

TEST(FarmGeneratorTest, TheDemoFarmHasWhatANewcomerShouldSee)
{
    const auto rows = devserver::generateFarm(kFarm, kOwner, demoShape(), 7);
    const auto counts = countsByKey(rows);
    const std::map<std::string, int> expected{
        {"farms", 1},         {"buildings", 2},  {"sections", 4},           {"coops", 8},
        {"paths", 15},        {"flocks", 4},     {"animals", 24},           {"staff", 6},
        {"accounts", 2},      {"transactions", 30}, {"data_reports", 21},   {"daily_health_status", 21},
        {"mortality_reports", 3}, {"daily_sanitation_status", 3},           {"farm_widget_insights", 2},
    };
    // at() throws on a missing key, so a table the generator left out is read as 0 and reported as
    // a mismatch, and the loop goes on to the other tables.
    for (const auto &[key, count] : expected)
        EXPECT_EQ(counts.count(key) ? counts.at(key) : 0, count) << key;
    EXPECT_GT(counts.at("types"), 10);

    // Declared before the database and so destroyed after it: the folder is removed once the
    // database object is gone.
    QTemporaryDir folder;
    db::FarmDatabase database({.directory = folder.path()});
    // The queries below use the database's table names, which can differ from the row keys: staff
    // is stored in staffs, daily_health_status in daily_health_statuses.
    ASSERT_EQ(test::storeGeneratedFarm(database, rows), rows.size());

    EXPECT_EQ(scalar(database, u"SELECT COUNT(DISTINCT role) FROM staffs"_s), 5);
    EXPECT_EQ(scalar(database, u"SELECT COUNT(*) FROM staffs WHERE user_id = '1205' AND role = 'FarmOwner'"_s), 1);
    EXPECT_EQ(scalar(database, u"SELECT COUNT(DISTINCT currency) FROM accounts"_s), 2);
    // The demo farm has four flocks, so four distinct types mean that no two flocks share one.
    EXPECT_EQ(scalar(database, u"SELECT COUNT(DISTINCT flock_type_id) FROM flocks"_s), 4);
    EXPECT_EQ(scalar(database, u"SELECT COUNT(*) FROM animals WHERE is_alive = 1"_s), 24);
    EXPECT_EQ(scalar(database, u"SELECT MAX(report_date) FROM daily_health_statuses"_s), kToday);
    EXPECT_EQ(scalar(database, u"SELECT COUNT(*) FROM farms WHERE farm_owner = '1205'"_s), 1);
}

TEST(FarmGeneratorTest, ReferencesPointAtRowsOfTheSameFarm)
{
    QTemporaryDir folder;
    db::FarmDatabase database({.directory = folder.path()});
    // The queries tell a place's own path by the level left empty: a building's path has no
    // section, a section's path has no coop.
    test::storeGeneratedFarm(database, devserver::generateFarm(kFarm, kOwner, devserver::benchmarkFarmShape(1), 3));

    // Each query counts rows whose reference finds nothing; every one must be 0.
    const QString dangling[] = {
        u"SELECT COUNT(*) FROM buildings b WHERE NOT EXISTS (SELECT 1 FROM paths p WHERE p.path_id = b.path_id "
        "AND p.building_id = b.building_id AND p.section_id IS NULL)"_s,
        u"SELECT COUNT(*) FROM sections s WHERE NOT EXISTS (SELECT 1 FROM paths p WHERE p.path_id = s.path_id "
        "AND p.section_id = s.section_id AND p.coop_id IS NULL)"_s,
        u"SELECT COUNT(*) FROM coops c WHERE NOT EXISTS (SELECT 1 FROM paths p WHERE p.path_id = c.path_id "
        "AND p.coop_id = c.coop_id)"_s,
        u"SELECT COUNT(*) FROM paths p WHERE p.coop_id IS NOT NULL AND NOT EXISTS "
        "(SELECT 1 FROM sections s WHERE s.section_id = p.section_id)"_s,
        u"SELECT COUNT(*) FROM animals a WHERE NOT EXISTS (SELECT 1 FROM flocks f WHERE f.flock_id = a.flock_id) "
        "OR NOT EXISTS (SELECT 1 FROM paths p WHERE p.path_id = a.path_id AND p.coop_id IS NOT NULL)"_s,
        u"SELECT COUNT(*) FROM animals a WHERE NOT EXISTS (SELECT 1 FROM types t WHERE t.type_id = a.animal_type_id "
        "AND t.type_type = 'animal_type')"_s,
        u"SELECT COUNT(*) FROM flocks f WHERE NOT EXISTS (SELECT 1 FROM types t WHERE t.type_id = f.flock_type_id "
        "AND t.type_type = 'flock_type')"_s,
        u"SELECT COUNT(*) FROM transactions t WHERE NOT EXISTS (SELECT 1 FROM accounts a "
        "WHERE a.account_id = t.account_id)"_s,
        u"SELECT COUNT(*) FROM accounts a WHERE NOT EXISTS (SELECT 1 FROM types t WHERE t.type_id = a.currency_id "
        "AND t.type_type = 'currency_type')"_s,
        u"SELECT COUNT(*) FROM flocks f WHERE current_animal_count <> (SELECT COUNT(*) FROM animals a "
        "WHERE a.flock_id = f.flock_id)"_s,
        u"SELECT COUNT(*) FROM farms WHERE farm_id <> 31"_s,
        u"SELECT COUNT(*) FROM animals WHERE farm_id <> 31"_s,
    };
    // The list also holds checks that are not references: each flock's stored animal count against
    // its counted animals, and rows of another farm.
    for (const QString &sql : dangling)
        EXPECT_EQ(scalar(database, sql), 0) << sql.toStdString();

    // The limited worker's assignments name existing rows of the first building.
    const auto limited = database.customSelect(u"SELECT assigned_building_ids, assigned_flock_ids FROM staffs "
                                               "WHERE is_whole_farm_assigned = 0 AND role = 'Worker'"_s)
                             .get();
    ASSERT_EQ(limited.size(), 1u);
    EXPECT_EQ(*limited.front().at(0).text(), u"1"_s);
    EXPECT_FALSE(limited.front().at(1).isNull());
}

TEST(FarmGeneratorTest, TheSameSeedGivesTheSameFarm)
{
    // Joins table key and serialized record in generation order, so equal strings mean the same
    // rows in the same order.
    const auto encoded = [](quint32 seed) {
        std::string all;
        for (const GeneratedRow &row : devserver::generateFarm(kFarm, kOwner, demoShape(), seed))
            all += row.tableKey + row.record->SerializeAsString();
        return all;
    };
    EXPECT_EQ(encoded(5), encoded(5));
    EXPECT_NE(encoded(5), encoded(6));
}

TEST(FarmGeneratorTest, TheBenchmarkShapeScales)
{
    const devserver::FarmShape shape = devserver::benchmarkFarmShape(10);
    EXPECT_EQ(shape.flocks * shape.animalsPerFlock, 20000);
    // The factor 2 stands for the two accounts, so each of them has 10000 transactions at this
    // scale.
    EXPECT_EQ(2 * shape.transactionsPerAccount, 20000);
    EXPECT_GE(shape.reportDays, 365);
}
