#pragma once

#include "database/sql/columnmap.h"
#include "database/sql/errors.h"
#include "database/sql/table.h"

namespace tolvane::db::sql {

/// The column map of a record or partial row about to be written, after the table's integrity check (as an
/// insert or not). A failing check throws InvalidDataError: "Sorry, <instance> cannot be used for that
/// because: " and one line per failure.
template<typename Instance>
ColumnMap checkedColumnMap(const TableBase &table, const Instance &instance, bool isInserting)
{
    ColumnMap map = instance.columnMap();
    const IntegrityReport report = table.checkIntegrity(map, isInserting);
    if (!report.isValid())
        throw InvalidDataError(report.message(instance.toString()));
    return map;
}

} // namespace tolvane::db::sql
