#include "database/localindexes.h"

#include <array>
#include <string>

namespace tolvane::db {

namespace {

// Each serves a dashboard read that would otherwise scan the farm's whole table (see bench/dashboard).
constexpr std::array<LocalIndex, 12> kIndexes{{
    {"local_produce_sales_by_date",
     "CREATE INDEX IF NOT EXISTS local_produce_sales_by_date ON produce_sales "
     "(farm_id, sale_date DESC, sale_time DESC, sale_id DESC) WHERE deleted_at IS NULL"},
    {"local_produce_sales_by_type",
     "CREATE INDEX IF NOT EXISTS local_produce_sales_by_type ON produce_sales "
     "(farm_id, produce_type_id, sale_date DESC, sale_time DESC, sale_id DESC) WHERE deleted_at IS NULL"},
    {"local_data_reports_by_created",
     "CREATE INDEX IF NOT EXISTS local_data_reports_by_created ON data_reports (farm_id, created_at) "
     "WHERE deleted_at IS NULL"},
    {"local_data_reports_by_sale",
     "CREATE INDEX IF NOT EXISTS local_data_reports_by_sale ON data_reports (farm_id, "
     "(CASE WHEN json_valid(raw_data_json) THEN json_extract(raw_data_json, '$.saleId') END)) "
     "WHERE deleted_at IS NULL"},
    {"local_farm_visits_by_date",
     "CREATE INDEX IF NOT EXISTS local_farm_visits_by_date ON farm_visits (farm_id, visit_date)"},
    {"local_inventories_by_created",
     "CREATE INDEX IF NOT EXISTS local_inventories_by_created ON inventories (farm_id, created_at)"},
    {"local_weight_reports_by_date",
     "CREATE INDEX IF NOT EXISTS local_weight_reports_by_date ON feed_produce_weight_reports "
     "(farm_id, report_date)"},
    {"local_weight_reports_by_scope",
     "CREATE INDEX IF NOT EXISTS local_weight_reports_by_scope ON feed_produce_weight_reports "
     "(farm_id, scope_type_id, scope_id, report_date)"},
    {"local_animal_weights_by_date",
     "CREATE INDEX IF NOT EXISTS local_animal_weights_by_date ON animal_feed_produce_weight_directs "
     "(farm_id, report_date)"},
    // The live bookings (deleted_at IS NULL) in the transactions list's own order: a page far down the list skips
    // its earlier rows inside the index, and the day sums of the finance figures read a range of it.
    {"local_transactions_by_day",
     "CREATE INDEX IF NOT EXISTS local_transactions_by_day ON transactions "
     "(farm_id, deleted_at, date, transaction_id)"},
    {"local_completions_by_date",
     "CREATE INDEX IF NOT EXISTS local_completions_by_date ON activity_completions (farm_id, completion_date)"},
    {"local_activities_by_date",
     "CREATE INDEX IF NOT EXISTS local_activities_by_date ON activity_masters (farm_id, expected_execution_date)"},
}};

} // namespace

std::span<const LocalIndex> localIndexes()
{
    return kIndexes;
}

void createLocalIndexes(sql::Connection &connection)
{
    // Indexes an earlier build kept and a wider one replaced: each would only slow the writes down.
    for (const char *retired : {"local_transactions_by_date"})
        connection.executeScript("DROP INDEX IF EXISTS " + std::string(retired));
    for (const LocalIndex &index : kIndexes)
        connection.executeScript(std::string(index.create));
}

} // namespace tolvane::db
