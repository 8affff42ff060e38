#pragma once

#include "database/farmdatabase.h"
#include "devserver/farmgenerator.h"
#include "devserver/farmstore.h"

#include <vector>

namespace tolvane::test {

/// Writes a generated farm into a local database the way the synchronisation does: each table's records
/// encoded as the server's list payload, decoded by our wire decoders and upserted as one batch per table.
/// Returns the number of rows written.
std::size_t storeGeneratedFarm(db::FarmDatabase &database, const std::vector<devserver::GeneratedRow> &rows);

/// Puts a generated farm into the local farm server's store, one write per table.
void putGeneratedFarm(devserver::FarmStore &store, qint64 farmId, const std::vector<devserver::GeneratedRow> &rows);

} // namespace tolvane::test
