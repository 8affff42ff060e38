/*
 * Invokes the definition macro once for each of the header's three tables.
 */
#include "database/rows/financetables.h"

namespace tolvane::db {

TOLVANE_TABLE_DEFINE(Account, AccountsCompanion)
TOLVANE_TABLE_DEFINE(Transaction, TransactionsCompanion)
TOLVANE_TABLE_DEFINE(Staff, StaffsCompanion)

} // namespace tolvane::db
