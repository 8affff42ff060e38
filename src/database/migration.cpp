/*
 * Brings a stored file to the current tables and local indexes, on creation, on upgrade and when
 * indexes are found lacking. An upgrade runs its version steps in sequence: a file at version 3
 * goes through all three, one at 4 through the last two, one at 5 through the last alone. Indexes
 * follow the tables on each path, because SQLite cannot index a table that does not exist.
 */
#include "database/migration.h"

#include "database/farmdatabase.h"
#include "database/localindexes.h"

#include <array>

namespace tolvane::db {

namespace {

// Tables that files below version 4 may hold, old names included, in the order they are dropped.
constexpr std::array<std::string_view, 25> kDropBelow4 = {
    "mortality_reports",
    "farm_visits",
    "item_movements",
    "daily_sanitation_statuses",
    "medication_applications",
    "illness_reports",
    "daily_health_statuses",
    "animal_feed_produce_weight_directs",
    "feed_produce_weight_reports",
    "animal_feed_and_produce_weight_directs",
    "feed_and_produce_weight_reports",
    "activity_completions",
    "activity_masters",
    "entity_syncs",
    "inventories",
    "animals",
    "flocks",
    "staffs",
    "transactions",
    "accounts",
    "coops",
    "sections",
    "buildings",
    "paths",
    "farms",
};

// Against the list above, this one leaves out illness_reports and the two names containing
// "_and_produce_", which the step below 4 has already dropped, and adds data_reports,
// farm_widget_insights, produce_sales and types: 25 - 3 + 4 = 26.
constexpr std::array<std::string_view, 26> kDropBelow6 = {
    "data_reports",
    "farm_widget_insights",
    "mortality_reports",
    "farm_visits",
    "produce_sales",
    "item_movements",
    "daily_sanitation_statuses",
    "daily_health_statuses",
    "medication_applications",
    "animal_feed_produce_weight_directs",
    "feed_produce_weight_reports",
    "activity_completions",
    "activity_masters",
    "entity_syncs",
    "inventories",
    "animals",
    "flocks",
    "types",
    "staffs",
    "transactions",
    "accounts",
    "coops",
    "sections",
    "buildings",
    "paths",
    "farms",
};

constexpr std::string_view kInsights = "farm_widget_insights";

} // namespace

void createAllTablesOnCreate(sql::Migrator &migrator, std::span<const sql::TableBase *const> tables)
{
    migrator.createAll(tables);
    createLocalIndexes(migrator.connection());
}

void upgradeSchema(sql::Migrator &migrator, int from, int /*to: always the current version*/,
                   std::span<const sql::TableBase *const> tables)
{
    if (from < 4) {
        for (std::string_view name : kDropBelow4)
            migrator.dropTableIfExists(name);
        migrator.createAll(tables);
    }
    if (from < 5) {
        migrator.dropTableIfExists(kInsights);
        // The definition is picked from the caller's tables by SQL name; a span without it creates
        // nothing at this step.
        for (const sql::TableBase *table : tables) {
            if (table->schema().sqlName == kInsights)
                migrator.createTable(*table);
        }
    }
    if (from < 6) {
        for (std::string_view name : kDropBelow6)
            migrator.dropTableIfExists(name);
        migrator.createAll(tables);
    }
    // A rebuild above dropped its tables' local indexes with them.
    createLocalIndexes(migrator.connection());
}

void disableForeignKeysBeforeOpen(sql::Connection &connection)
{
    connection.executeScript("PRAGMA foreign_keys = OFF");
}

void addMissingLocalIndexes(sql::Connection &connection)
{
    std::size_t present = 0;
    // A bare _ in LIKE matches any character, hence the ESCAPE. An index whose name did not start
    // with local_ would never be counted, and the early return below would never be taken.
    for (const sql::Row &row :
         connection.query("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'local\\_%' ESCAPE '\\'")) {
        const QString *name = row.at(0).text();
        for (const LocalIndex &index : localIndexes()) {
            if (name && *name == QLatin1String(index.name.data(), qsizetype(index.name.size())))
                ++present;
        }
    }
    // The search index is checked separately: a full-text table and its triggers are not of type
    // 'index'.
    if (present == localIndexes().size() && hasTransactionSearch(connection))
        return;
    // The indexes only make reads faster: a file that cannot take them now (locked, full, a table missing)
    // still opens, and the next opening tries again.
    try {
        // IMMEDIATE takes the write lock at once, so a busy file fails here, before any index is
        // built.
        connection.executeScript("BEGIN IMMEDIATE;");
        createLocalIndexes(connection);
        connection.executeScript("COMMIT;");
    } catch (const std::exception &e) {
        qCWarning(lcDatabase) << "the local indexes could not be created:" << e.what();
        // After a failed BEGIN no transaction is open, and a ROLLBACK would itself fail.
        try {
            if (connection.inTransaction())
                connection.executeScript("ROLLBACK;");
        } catch (const std::exception &) {
            // the connection closes with the opening's end anyway
        }
    }
}

} // namespace tolvane::db
