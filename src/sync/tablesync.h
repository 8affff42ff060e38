#pragma once

// One table of a sync reply: empty it first on a second retry, write the rows the server sent, and compare the
// table's local keys with the keys the server holds, removing local rows the server no longer has. Runs in a
// background job against that job's own database object; the result is a plain map.

#include "database/farmdatabase.h"
#include "sync/synctimings.h"
#include "sync/tablecatalogue.h"
#include "wire/payload.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

namespace tolvane::sync {

/// How the client asked for one table: the retry count of its request, and whether the table is emptied before
/// its rows are written (only a table the client itself asked for every row at the second retry).
struct TableAsk {
    int retryCount = 0;
    bool resetFirst = false;
};

/// The step of one table. `activeKeys` is the table's entry of "activeRowIds" (null when absent), `payload` its
/// entry of "syncData" (null when absent). Never throws: the result record holds "success", "upsertSuccess",
/// "rowsVerified", "needsRetry", "needsFullSync", "needsTableReset", maybe "tableResetPerformed",
/// "rowsSkipped", "localCount", "serverCount" and "error". A payload that fails to decode or to write fails the
/// table; the emptying of a reset and the rows are one transaction, so a refused batch leaves the table and its
/// mark as they were. Rows left out for a real without a stored form fail the table too (its mark does not
/// advance past them), while the rows beside them are written.
nlohmann::json upsertAndVerifyTable(const nlohmann::json &activeKeys, db::FarmDatabase &db, qint64 farmId,
                                    TableAsk ask, const nlohmann::json &payload, const QString &tableKey,
                                    const SyncTimings &timings = {});
/// The step of a table asked with `retryCount`, for every row when it is 2 or more.
nlohmann::json upsertAndVerifyTable(const nlohmann::json &activeKeys, db::FarmDatabase &db, qint64 farmId,
                                    int retryCount, const nlohmann::json &payload, const QString &tableKey,
                                    const SyncTimings &timings = {});

/// Writes the table's rows and logs each record left out; nothing for a name that is not written locally or a
/// payload without rows. Throws when the payload does not decode or the batch fails (nothing is written then).
TableWrite writeTableRows(const QString &tableKey, const nlohmann::json &payload, db::FarmDatabase &db);
/// The number of rows writeTableRows wrote.
std::size_t upsertTableRows(const QString &tableKey, const nlohmann::json &payload, db::FarmDatabase &db);

/// {"verified", "localCount", "serverCount"} and "needsCleanup", "cleanupAttempted" or "error".
nlohmann::json verifyTableRows(const QString &tableKey, const nlohmann::json &activeKeys, qint64 farmId,
                               db::FarmDatabase &db);

/// The farm's keys of the table in the JSON form of its key shape; empty for a name without local keys.
nlohmann::json localTableKeys(const QString &tableKey, qint64 farmId, db::FarmDatabase &db);

/// Deletes, in one transaction, exactly the local keys that the server's key list does not hold. Nothing to
/// delete while local keys exceed the server's count, a name the cleanup does not accept, or a failure: the
/// table is reset instead.
void cleanupTableRows(const QString &tableKey, qint64 farmId, db::FarmDatabase &db, const nlohmann::json &localKeys,
                      const nlohmann::json &serverRows);

/// Deletes the farm's rows of the table and its change mark stored under `tableKey` as given.
void resetTable(const QString &tableKey, qint64 farmId, db::FarmDatabase &db);

/// The text a key is compared by: an object's entries sorted by key as "key:value" joined by "|", a list's
/// items joined by "|", a text as it is, anything else its JSON text.
QString canonicalKeyText(const nlohmann::json &key);
/// Equal counts and equal sets of canonical texts.
bool sameRowSet(const nlohmann::json &a, const nlohmann::json &b);

/// A payload of a JSON message in the wire decoders' form: {"type": "Buffer", "data": [...]} and byte lists
/// become bytes directly, every other form goes through CBOR.
wire::Payload payloadOf(const nlohmann::json &value);

} // namespace tolvane::sync
