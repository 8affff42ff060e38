#include "database/migration.h"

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
}

void disableForeignKeysBeforeOpen(sql::Connection &connection)
{
    connection.executeScript("PRAGMA foreign_keys = OFF");
}

} // namespace tolvane::db
