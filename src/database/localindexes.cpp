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

// The texts the transactions search compares, padded (see kSearchPadding).
#define TOLVANE_SEARCH_TEXTS(row)                                                                              \
    "CAST(" row ".amount AS TEXT) || char(3, 3), CAST(" row ".transaction_id AS TEXT) || char(3, 3)"

constexpr std::array<std::string_view, 3> kSearchTriggers{
    "local_transactions_search_insert", "local_transactions_search_update", "local_transactions_search_delete"};

// Each trigger first removes what the index holds under the row's rowid, so an entry never outlives its row
// (a REPLACE that deletes the row it replaces runs the delete trigger too: the connections turn recursive
// triggers on).
constexpr std::string_view kCreateSearch =
    "DROP TABLE IF EXISTS local_transactions_search_terms;"
    "DROP TABLE IF EXISTS local_transactions_search;"
    "CREATE VIRTUAL TABLE local_transactions_search USING fts5(amount_text, id_text, "
    "tokenize = 'trigram case_sensitive 0');"
    "CREATE VIRTUAL TABLE local_transactions_search_terms USING fts5vocab(local_transactions_search, 'row');"
    "INSERT INTO local_transactions_search (rowid, amount_text, id_text) SELECT rowid, " TOLVANE_SEARCH_TEXTS(
        "transactions") " FROM transactions;"
    "CREATE TRIGGER local_transactions_search_insert AFTER INSERT ON transactions BEGIN "
    "DELETE FROM local_transactions_search WHERE rowid = NEW.rowid; "
    "INSERT INTO local_transactions_search (rowid, amount_text, id_text) VALUES (NEW.rowid, " TOLVANE_SEARCH_TEXTS(
        "NEW") "); END;"
    // Only a change of what the index holds rewrites it: a sync's upsert of an unchanged amount costs nothing.
    "CREATE TRIGGER local_transactions_search_update AFTER UPDATE ON transactions WHEN OLD.rowid <> NEW.rowid OR "
    "OLD.amount IS NOT NEW.amount OR OLD.transaction_id IS NOT NEW.transaction_id BEGIN "
    "DELETE FROM local_transactions_search WHERE rowid = OLD.rowid; "
    "DELETE FROM local_transactions_search WHERE rowid = NEW.rowid; "
    "INSERT INTO local_transactions_search (rowid, amount_text, id_text) VALUES (NEW.rowid, " TOLVANE_SEARCH_TEXTS(
        "NEW") "); END;"
    "CREATE TRIGGER local_transactions_search_delete AFTER DELETE ON transactions BEGIN "
    "DELETE FROM local_transactions_search WHERE rowid = OLD.rowid; END;";

#undef TOLVANE_SEARCH_TEXTS

std::size_t presentSearchTriggers(sql::Connection &connection)
{
    std::size_t present = 0;
    for (const sql::Row &row :
         connection.query("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'transactions'")) {
        const QString *name = row.at(0).text();
        for (std::string_view trigger : kSearchTriggers) {
            if (name && *name == QLatin1String(trigger.data(), qsizetype(trigger.size())))
                ++present;
        }
    }
    return present;
}

} // namespace

bool hasTransactionSearch(sql::Connection &connection)
{
    // The triggers go with the bookings table when an upgrade rebuilds it; the index is made with them in one
    // transaction, so they stand for it.
    return presentSearchTriggers(connection) == kSearchTriggers.size();
}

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
    // Without its triggers (a new file, or an upgrade rebuilt the bookings table and dropped them) the search
    // index is made again from the bookings themselves.
    if (!hasTransactionSearch(connection)) {
        for (std::string_view trigger : kSearchTriggers)
            connection.executeScript("DROP TRIGGER IF EXISTS " + std::string(trigger));
        connection.executeScript(std::string(kCreateSearch));
    }
}

} // namespace tolvane::db
