/*
 * Builds one query in which a null deletedAt marks a live row and descending ids settle the order
 * of equal dates.
 */
#include "finance/recenttransactions.h"

namespace tolvane::finance {

std::vector<db::Transaction> recentTransactions(db::FarmDatabase &db, qint64 farmId, int limit)
{
    const auto &t = db.transactions();
    return db.select(t)
        .where(t.farmId().eq(farmId) && t.deletedAt().isNull())
        .orderBy({t.date().desc(), t.transactionId().desc()})
        .limit(limit)
        .get();
}

} // namespace tolvane::finance
