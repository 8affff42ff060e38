#pragma once

#include "database/farmdatabase.h"
#include "database/rows/financetables.h"

#include <vector>

namespace tolvane::finance {

/// The farm's newest transactions that are not deleted: latest day first, the latest recorded first within a
/// day, at most `limit`. Errors reach the caller.
std::vector<db::Transaction> recentTransactions(db::FarmDatabase &db, qint64 farmId, int limit);

} // namespace tolvane::finance
