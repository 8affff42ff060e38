#pragma once

#include "devserver/statedatabase.h"

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace google::protobuf {
class Message;
}

namespace tolvane::devserver {

class DevServer;

/// One page of a table's changed rows, in row-key order.
struct TablePage {
    /// The page's rows as the table's devserver/proto list message (repeated field 1).
    QByteArray encodedRows;
    int rowCount = 0;
    /// The row key of the page's last row: the next page starts after it. Empty when the page has no row.
    std::string lastRowKey;
    /// No changed row follows the page.
    bool last = true;
};

/// The change mark of one table of a farm: the time of its last change in milliseconds, strictly increasing.
struct TableMark {
    std::string tableKey;
    qint64 lastModified = 0;
};

/// Rows of one table to write and keys to remove, as one part of a change across tables.
struct TableChange {
    std::string tableKey;
    std::vector<const google::protobuf::Message *> put;
    std::vector<std::string> remove;
};

/// What a client is sent for one table: the rows changed since its mark and the keys the server holds.
struct TableChanges {
    /// The changed rows as the table's devserver/proto list message (repeated field 1), ready to send.
    QByteArray encodedRows;
    int rowCount = 0;
    /// "rows", "count", "isComposite": every key the server holds for the farm's table.
    nlohmann::json activeRowIds;
};

// Rows of every farm, as the farm server holds them, with per-table change marks. Rows are kept as their
// devserver/proto records, keyed by the table's key fields; every write advances the table's mark and is
// announced through changed(), which the sync module turns into "data_change_notification" for the farm's
// sessions. The sync module installs one store on the server; other modules reach it with FarmStore::of().
class FarmStore final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmStore)

public:
    explicit FarmStore(StateDatabase &db, QObject *parent = nullptr);

    /// The store installed on `server` by the sync module, or nullptr.
    static FarmStore *of(DevServer &server);

    /// Creates the tables when missing.
    void createSchema();

    /// The 26 table keys the server knows, in its order ("farms", "buildings", ..., "farm_widget_insights").
    static const std::vector<std::string> &tableKeys();
    /// Whether the store holds rows of `tableKey` ("illness_reports" is a known key without rows).
    static bool holdsRows(const std::string &tableKey);
    /// The row key of `row` in `tableKey`: the key field's decimal value or text; "<animal>|<day>" for the pair
    /// table. Throws std::invalid_argument for a table without rows or a record of another table.
    static std::string rowKeyOf(const std::string &tableKey, const google::protobuf::Message &row);

    /// Inserts or replaces one row of `tableKey` ("buildings", "staff", "inventory", ... - the server's keys)
    /// given as the table's devserver/proto record; advances the table's change mark.
    void putRow(qint64 farmId, const std::string &tableKey, const google::protobuf::Message &row);
    /// Many rows of one table in one transaction and one mark (for demo farms and benchmarks).
    void putRows(qint64 farmId, const std::string &tableKey, const std::vector<const google::protobuf::Message *> &rows);
    /// Removes one row by its key (see rowKeyOf); advances the mark when a row was removed.
    void deleteRow(qint64 farmId, const std::string &tableKey, const std::string &rowKey);
    /// Writes and removes rows of several tables in one transaction: all of it happens or none. Each table that
    /// changed gets one new mark and one changed() afterwards.
    void apply(qint64 farmId, const std::vector<TableChange> &changes);

    /// Advances the mark of every table of the farm without changing a row, and announces nothing; returns the
    /// newest mark. After it, every mark a client holds of the farm is older than the farm's.
    qint64 advanceMarks(qint64 farmId);
    /// The farm's marks, in table-key order; tables never written have none.
    std::vector<TableMark> marks(qint64 farmId);
    std::optional<qint64> lastModified(qint64 farmId, const std::string &tableKey);
    /// The marks as an encoded EntitySyncList.
    QByteArray encodedMarks(qint64 farmId);
    /// The rows of `tableKey` changed after `since` (every row when none) and the table's active keys.
    TableChanges changesSince(qint64 farmId, const std::string &tableKey, std::optional<qint64> since);
    /// A stored payload as one reader may see it; nullopt hides the row (and its key) from them.
    using RowView = std::function<std::optional<QByteArray>(const QByteArray &payload)>;
    /// As changesSince(), of the rows `view` lets through, as it gives them.
    TableChanges changesSince(qint64 farmId, const std::string &tableKey, std::optional<qint64> since,
                              const RowView &view);
    /// The rows of `tableKey` changed after `since` whose row keys lie after `afterRowKey` (from the first when
    /// empty), as `view` gives them (every row as stored without one): at least one row when any is left, then
    /// as many as fit in `maxBytes` of encoded rows and `maxRows` rows.
    TablePage pageSince(qint64 farmId, const std::string &tableKey, std::optional<qint64> since,
                        const std::string &afterRowKey, qsizetype maxBytes, int maxRows, const RowView *view = nullptr);
    /// "rows", "count", "isComposite": every key the server holds for the farm's table that `view` lets through.
    nlohmann::json activeKeys(qint64 farmId, const std::string &tableKey, const RowView *view = nullptr);
    int rowCount(qint64 farmId, const std::string &tableKey);
    /// {"entity_syncs": [{"entity_table", "last_modified", "is_high_volume", "farm_id"}, ...]} of the farm.
    nlohmann::json entitySyncsJson(qint64 farmId);

    /// The stored records of `tableKey`, in row-key order, as their encoded devserver/proto bytes.
    std::vector<QByteArray> rowPayloads(qint64 farmId, const std::string &tableKey);
    /// One stored record by its row key (see rowKeyOf); nullopt when the farm has no such row.
    std::optional<QByteArray> rowPayload(qint64 farmId, const std::string &tableKey, const std::string &rowKey);
    /// The ids of every farm the store holds a farm row of, in ascending order.
    std::vector<qint64> farmIds();
    /// Removes every row and change mark of the farm, then announces "farms" as changed.
    void deleteFarm(qint64 farmId);
    /// The next unused id of an integer-keyed table of the farm. Ids are never handed out twice, also after the
    /// row that had one was deleted, so a client's stale copy never names a newer row.
    qint64 nextId(qint64 farmId, const std::string &tableKey);
    /// A new farm id above `floor` and above every farm the store holds or has handed out.
    qint64 nextFarmId(qint64 floor);

Q_SIGNALS:
    /// A write through the store changed `tableKey` of `farmId`.
    void changed(qint64 farmId, const QString &tableKey);

private:
    qint64 advanceMark(qint64 farmId, const std::string &tableKey);
    void writeRow(qint64 farmId, const std::string &tableKey, const google::protobuf::Message &row, qint64 mark);

    StateDatabase &m_db;
};

/// Whether the user a session names (by public id, the tokens' "_id") is a member of the farm
/// (account_farm_members). Internal account numbers are not accepted.
bool isFarmMember(StateDatabase &db, const QString &userId, qint64 farmId);

/// Bytes as a websocket message carries them: {"type": "Buffer", "data": [byte, ...]}.
nlohmann::json bufferJson(const QByteArray &bytes);

/// Adds the farm rows and marks of the server's farm store (when one is installed) to an "AUTHENTICATED"
/// announcement: "farms" (the encoded farm rows of those "allFarmIds" the announced user belongs to) and "entitySync" keyed by farm id in decimal.
void addFarmDataToAnnouncement(DevServer &server, nlohmann::json &announcement);

} // namespace tolvane::devserver
