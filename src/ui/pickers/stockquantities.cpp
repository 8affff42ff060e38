/*
 * Sums a farm's stock per item type from the local database, with the query and the adding both
 * done in a background job.
 */
#include "ui/pickers/stockquantities.h"

#include "engine/background.h"

namespace tolvane::ui {

StockByType sumStockByType(std::span<const db::Inventory> rows)
{
    StockByType sums;
    for (const db::Inventory &row : rows) {
        if (!row.itemTypeId || *row.itemTypeId < 1 || !row.quantity)
            continue;
        // A type met for the first time starts at 0.
        sums[*row.itemTypeId] += double(*row.quantity);
    }
    return sums;
}

QCoro::Task<StockByType> loadStockQuantities(db::FarmDatabaseOptions options, qint64 farmId)
{
    // The job holds its own options and farm id, so it does not lean on the coroutine's
    // parameters.
    auto job = [options = std::move(options), farmId]() {
        db::FarmDatabase database(options);
        struct Closer {
            db::FarmDatabase &database;
            ~Closer()
            {
                // An exception leaving the destructor would end the program.
                try {
                    database.close();
                } catch (const std::exception &) {
                    // the read's own outcome says more
                }
            }
        } closer{database};
        const std::vector<db::Inventory> rows =
            database.select(database.inventories()).where(database.inventories().farmId().eq(farmId)).get();
        return sumStockByType(rows);
    };
    co_return co_await engine::runInBackground(std::move(job));
}

} // namespace tolvane::ui
