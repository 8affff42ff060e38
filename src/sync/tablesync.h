#pragma once

// One table of a sync reply: empty it first on a second retry, write the rows the server sent, and compare the
// table's local keys with the keys the server holds, removing local rows the server no longer has. Runs in a
// background job against that job's own database object; the result is a plain map.

#include "database/farmdatabase.h"
#include "sync/synctimings.h"
#include "wire/payload.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

namespace tolvane::sync {

/// The step of one table. `activeKeys` is the table's entry of "activeRowIds" (null when absent), `payload` its
/// entry of "syncData" (null when absent). Never throws: the result record holds "success", "upsertSuccess",
/// "rowsVerified", "needsRetry", "needsFullSync", "needsTableReset", maybe "tableResetPerformed", "localCount",
/// "serverCount" and "error". A payload that fails to decode or to write fails the table.
nlohmann::json upsertAndVerifyTable(const nlohmann::json &activeKeys, db::FarmDatabase &db, qint64 farmId,
                                    int retryCount, const nlohmann::json &payload, const QString &tableKey,
                                    const SyncTimings &timings = {});

/// Writes the table's rows; 0 for a name that is not written locally or a payload without rows. Throws when
/// the payload does not decode or the batch fails (nothing is written then).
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
