/*
 * Fills a new farm database with one small farm and a few rows of a second, then lets tests add
 * feeding reports to it. The constructor writes the base rows with plain SQL, and addReport later
 * stores reports that refer to those type and staff ids. Report times are counted back from the
 * fixture's own `now`, so they do not depend on the day the tests run.
 */
#include "reportsfixture.h"

#include "database/daynumbers.h"

using namespace Qt::StringLiterals;

namespace tolvane::dashboard::test {

// options() reads the path of `folder`, which works because `folder` is declared before `database`
// and is therefore built first and destroyed last.
ReportsFixture::ReportsFixture() : database(std::make_unique<db::FarmDatabase>(options()))
{
    db::FarmDatabase &db = *database;
    const auto exec = [&](const char *sql, std::vector<db::sql::Value> args = {}) {
        db.customStatement(QString::fromUtf8(sql), args);
    };
    exec("INSERT INTO farms (farm_id, farm_owner, farm_name, farm_type, weight_unit, volume_unit) "
         "VALUES (7, 'owner-1', 'Hillside', 'Livestock', 50, 51), (8, 'owner-1', 'Lowland', 'Livestock', 50, 51)");
    // Ids 50 and 51 are the units the farm rows above already name. A null `detail` is bound as an
    // empty Value further down.
    const struct {
        qint64 id;
        const char *name, *category, *detail;
    } types[] = {
        {kFeedingReport, "Daily Feeding", "report_type", nullptr},
        {kLayerMash, "Layer Mash", "feed_type", nullptr},
        {kEggs, "Eggs", "produce_type", "count_unit"},
        {kMilk, "Milk", "produce_type", "volume_unit"},
        {kMeat, "Meat", "produce_type", "weight_unit"},
        {50, "Kilogram", "weight_unit", "kg"},
        {51, "Litre", "volume_unit", "L"},
        {kDisease, "Disease", "mortality_cause_type", nullptr},
    };
    for (const auto &t : types) {
        exec("INSERT INTO types (type_id, type_name, type_type, detail, is_system, farm_id) VALUES (?, ?, ?, ?, 1, 7)",
             {t.id, QString::fromUtf8(t.name), QString::fromUtf8(t.category),
              t.detail ? db::sql::Value(QString::fromUtf8(t.detail)) : db::sql::Value()});
    }
    exec("INSERT INTO staffs (staff_id, name, is_whole_farm_assigned, has_finance_access, is_active, farm_id) "
         "VALUES (3, 'John Kamau', 1, 0, 1, 7), (4, 'Someone Else', 1, 0, 1, 8)");
    // Both buildings have id 1, so a query that matches building_id without farm_id would mix up
    // the two farms.
    exec("INSERT INTO buildings (building_id, building_name, primary_caretaker, farm_id) "
         "VALUES (1, 'Main barn', 3, 7), (1, 'Other barn', 4, 8)");
    exec("INSERT INTO sections (section_id, section_name, farm_id) VALUES (11, 'A wing', 7)");
    exec("INSERT INTO coops (coop_id, coop_name, farm_id) VALUES (101, 'Pen 1A1', 7)");
    exec("INSERT INTO flocks (flock_id, flock_name, initial_animal_count, farm_id) VALUES (1, 'Layers', 10, 7)");
}

void ReportsFixture::addReport(qint64 reportId, double hoursAgo, const std::optional<std::string> &rawJson,
                               const std::optional<QString> &deletionStatus, qint64 farmId,
                               std::optional<qint64> staffId)
{
    // Whole seconds, split below into a day number and a second of that day: 90000 gives day 1 and
    // time 3600.
    const qint64 created = db::secondsSince2020(now) - qint64(hoursAgo * 3600);
    database->customStatement(
        u"INSERT INTO data_reports (report_id, report_type_id, reported_by_staff_id, raw_data_json, report_date, "
        "report_time, deletion_status, farm_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
        {reportId, kFeedingReport, staffId,
         rawJson ? db::sql::Value(QString::fromStdString(*rawJson)) : db::sql::Value(), created / 86400,
         created % 86400, deletionStatus, farmId, created, created});
}

} // namespace tolvane::dashboard::test
