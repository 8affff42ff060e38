/*
 * Keeps the tables of each farm in SQLite as serialized protobuf records and tells a client what
 * changed after a given mark. A write through putRows, deleteRow or apply moves the table's mark
 * up and stamps the written rows with it in one transaction, then emits `changed` after the
 * commit. A reader compares marks, asks for rows newer than the mark it holds, and drops local
 * rows whose keys are no longer listed. createSchema() has to run before anything else touches
 * these tables. The free functions at the end check farm membership and put marks and farm rows
 * into a session's announcement.
 */
#include "devserver/farmstore.h"

#include "devserver/accountsstore.h"
#include "devserver/devserver.h"
#include "devserver/farmvisibility.h"
#include "devserver/proto/entitysync.pb.h"

#include <QtCore/QDateTime>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

// The constructor sets this object name and FarmStore::of() searches for it, so both must use the
// same text.
const char *const StoreName = "tolvane.farmstore";

/// How a table's rows are keyed: the fields of its row key and those of the key a client holds locally (the
/// sanitation days are stored per scope type, but the client keys them by the day alone).
struct TableKeying {
    std::string tableKey;
    // The order matters: rowKeyOf() joins the values in this order, and stored keys would no
    // longer match after a change. Empty marks a table that has a mark but no rows here.
    std::vector<std::string> rowKeyFields;
    std::vector<std::string> activeKeyFields;
    // Whether the client's key is an object of named fields instead of one bare value. It is
    // passed on to the client as `isComposite`.
    bool composite = false;
};

// The one list of known tables; its order is also the order of tableKeys() and marks(). It is
// built once and never changed, so references into it stay valid for the whole run.
const std::vector<TableKeying> &keyings()
{
    static const std::vector<TableKeying> all = {
        {"farms", {"farm_id"}, {"farm_id"}},
        {"buildings", {"building_id"}, {"building_id"}},
        {"sections", {"section_id"}, {"section_id"}},
        {"coops", {"coop_id"}, {"coop_id"}},
        {"flocks", {"flock_id"}, {"flock_id"}},
        {"animals", {"animal_id"}, {"animal_id"}},
        {"accounts", {"account_id"}, {"account_id"}},
        {"transactions", {"transaction_id"}, {"transaction_id"}},
        {"staff", {"staff_id"}, {"staff_id"}},
        {"paths", {"path_id"}, {"path_id"}},
        {"inventory", {"inventory_id"}, {"inventory_id"}},
        {"types", {"type_id"}, {"type_id"}},
        {"activities_master", {"activity_id"}, {"activity_id"}},
        {"activity_completions", {"completion_id"}, {"completion_id"}},
        {"feed_and_produce_weight_reports", {"report_id"}, {"report_id"}},
        {"animal_feed_and_produce_weight_direct", {"animal_id", "report_date"}, {"animal_id", "report_date"}, true},
        {"daily_health_status", {"report_date"}, {"report_date"}},
        {"illness_reports", {}, {}},
        {"medication_applications", {"application_id"}, {"application_id"}},
        {"daily_sanitation_status", {"sanitation_date", "scope_type_id"}, {"sanitation_date"}},
        {"item_movements", {"movement_id"}, {"movement_id"}},
        {"farm_visits", {"visit_id"}, {"visit_id"}},
        {"mortality_reports", {"mortality_date"}, {"mortality_date"}},
        {"produce_sales", {"sale_id"}, {"sale_id"}},
        {"data_reports", {"report_id"}, {"report_id"}},
        {"farm_widget_insights", {"insight_id"}, {"insight_id"}},
    };
    return all;
}

// Throws for an unknown table and also for a listed one without row key fields, such as
// illness_reports. Methods call it first, some just for this check, so that a bad table name fails
// before anything is written.
const TableKeying &keyingOf(const std::string &tableKey)
{
    for (const TableKeying &k : keyings()) {
        if (k.tableKey == tableKey && !k.rowKeyFields.empty())
            return k;
    }
    throw std::invalid_argument("the farm store holds no rows of table " + tableKey);
}

// A repeated field is refused like a missing one, because it has no single value to use as a key.
const google::protobuf::FieldDescriptor &keyField(const google::protobuf::Message &row, const std::string &name)
{
    const google::protobuf::FieldDescriptor *field = row.GetDescriptor()->FindFieldByName(name);
    if (!field || field->is_repeated())
        throw std::invalid_argument("a " + row.GetDescriptor()->name() + " record has no key field " + name);
    return *field;
}

// Reads a key field by name through reflection, whose getters must match the field's type, hence
// the switch. A field that was not set gives its default, such as 0, so a record without its id
// would be stored under that default.
json fieldValue(const google::protobuf::Message &row, const std::string &name)
{
    const google::protobuf::FieldDescriptor &field = keyField(row, name);
    const google::protobuf::Reflection &reflection = *row.GetReflection();
    switch (field.cpp_type()) {
    case google::protobuf::FieldDescriptor::CPPTYPE_INT64:
        return reflection.GetInt64(row, &field);
    case google::protobuf::FieldDescriptor::CPPTYPE_INT32:
        return reflection.GetInt32(row, &field);
    case google::protobuf::FieldDescriptor::CPPTYPE_STRING:
        return reflection.GetString(row, &field);
    default:
        throw std::invalid_argument("key field " + name + " is neither an integer nor a text");
    }
}

// Text is taken as it is, because dump() would put quotes around it; an integer 42 becomes "42".
std::string keyText(const json &value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Gives the key as the client holds it: the bare value of the first field, or for a composite
// table an object with one entry per field. front() relies on keyingOf() having refused tables
// without key fields.
json activeKeyOf(const TableKeying &keying, const google::protobuf::Message &row)
{
    if (!keying.composite)
        return fieldValue(row, keying.activeKeyFields.front());
    json key = json::object();
    for (const std::string &name : keying.activeKeyFields)
        key[name] = fieldValue(row, name);
    return key;
}

// Writes one entry of a list message by hand, so stored payloads are copied without being parsed.
// An item of 300 bytes takes one tag byte, two length bytes and the payload, 303 bytes in all.
void appendListItem(google::protobuf::io::CodedOutputStream &out, const QByteArray &item)
{
    // The tag is the field number shifted left by three, plus wire type 2: 1 * 8 + 2 = 10.
    out.WriteTag(10); // field 1, length-delimited
    out.WriteVarint32(static_cast<google::protobuf::uint32>(item.size()));
    out.WriteRaw(item.constData(), static_cast<int>(item.size()));
}

/// BEGIN IMMEDIATE .. COMMIT around `fn`, rolled back when it throws.
template<typename Fn>
void inTransaction(StateDatabase &db, Fn &&fn)
{
    // IMMEDIATE takes the write lock at once, so a mark or counter read inside `fn` cannot be
    // changed by another connection before it is written back. SQLite does not nest BEGIN, so `fn`
    // must not call anything that opens a transaction itself.
    db.exec("BEGIN IMMEDIATE");
    try {
        fn();
        db.exec("COMMIT");
    } catch (...) {
        // A failing COMMIT also ends up here, not just an exception from `fn`.
        db.exec("ROLLBACK");
        throw;
    }
}

} // namespace

FarmStore::FarmStore(StateDatabase &db, QObject *parent) : QObject(parent), m_db(db)
{
    setObjectName(QString::fromLatin1(StoreName));
}

// Looks among the server's direct children, so the store is found only when it was created with
// the server as its parent. Null when there is none.
FarmStore *FarmStore::of(DevServer &server)
{
    return server.findChild<FarmStore *>(QString::fromLatin1(StoreName), Qt::FindDirectChildrenOnly);
}

// Can run again on an existing database, since each statement leaves alone what is already there.
void FarmStore::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS farm_rows ("
              " farm_id INTEGER NOT NULL, table_key TEXT NOT NULL, row_key TEXT NOT NULL, active_key TEXT NOT NULL,"
              " payload BLOB NOT NULL, modified INTEGER NOT NULL, PRIMARY KEY (farm_id, table_key, row_key))");
    // Serves the `modified > ?` condition of pageSince().
    m_db.exec("CREATE INDEX IF NOT EXISTS farm_rows_modified ON farm_rows (farm_id, table_key, modified)");
    // Marks have their own table because a deletion must move the mark too, and the deleted row
    // can no longer carry it.
    m_db.exec("CREATE TABLE IF NOT EXISTS farm_table_marks ("
              " farm_id INTEGER NOT NULL, table_key TEXT NOT NULL, last_modified INTEGER NOT NULL,"
              " PRIMARY KEY (farm_id, table_key))");
    // Holds the last id given out per farm and table, so an id is not reused after its row is
    // deleted. Farm 0 holds the counter for farm ids themselves.
    m_db.exec("CREATE TABLE IF NOT EXISTS farm_id_counters ("
              " farm_id INTEGER NOT NULL, table_key TEXT NOT NULL, last_id INTEGER NOT NULL,"
              " PRIMARY KEY (farm_id, table_key))");
}

// Lists every table in the keying list, including one that holds no rows; use holdsRows() to tell
// them apart.
const std::vector<std::string> &FarmStore::tableKeys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out;
        for (const TableKeying &k : keyings())
            out.push_back(k.tableKey);
        return out;
    }();
    return keys;
}

bool FarmStore::holdsRows(const std::string &tableKey)
{
    return std::any_of(keyings().begin(), keyings().end(), [&](const TableKeying &k) {
        return k.tableKey == tableKey && !k.rowKeyFields.empty();
    });
}

// Builds the text a row is stored under, and the form deleteRow() and rowPayload() expect. Key
// fields of 5 and 12 give "5|12"; a single id 5 gives "5".
std::string FarmStore::rowKeyOf(const std::string &tableKey, const google::protobuf::Message &row)
{
    const TableKeying &keying = keyingOf(tableKey);
    std::string key;
    for (const std::string &name : keying.rowKeyFields) {
        if (!key.empty())
            key += '|';
        key += keyText(fieldValue(row, name));
    }
    return key;
}

// Moves the table's mark and returns the new one. It opens no transaction: putRows, deleteRow and
// apply call it inside theirs, so the mark and the rows are committed together.
qint64 FarmStore::advanceMark(qint64 farmId, const std::string &tableKey)
{
    const QString table = QString::fromStdString(tableKey);
    const std::optional<qint64> previous = lastModified(farmId, tableKey);
    // A mark must rise with each write, even for two writes in one millisecond or after the clock
    // was set back, or clients would miss the later one. With a previous mark of 5000 and a clock
    // at 4200, the new mark is 5001.
    const qint64 mark = std::max(QDateTime::currentMSecsSinceEpoch(), previous.value_or(0) + 1);
    m_db.exec("INSERT INTO farm_table_marks (farm_id, table_key, last_modified) VALUES (?, ?, ?)"
              " ON CONFLICT (farm_id, table_key) DO UPDATE SET last_modified = excluded.last_modified",
              {farmId, table, mark});
    return mark;
}

// Gives every table a new mark without touching rows, including tables that are empty or had no
// mark yet. It emits no signal, and returns the largest of the new marks.
qint64 FarmStore::advanceMarks(qint64 farmId)
{
    qint64 newest = 0;
    for (const std::string &table : tableKeys())
        newest = std::max(newest, advanceMark(farmId, table));
    return newest;
}

// Inserts the row or replaces the one with the same key. The caller passes the mark from
// advanceMark() and holds the transaction.
void FarmStore::writeRow(qint64 farmId, const std::string &tableKey, const google::protobuf::Message &row, qint64 mark)
{
    const TableKeying &keying = keyingOf(tableKey);
    const std::string rowKey = rowKeyOf(tableKey, row);
    const std::string bytes = row.SerializeAsString();
    // The active key is stored as JSON text, so a text key keeps its quotes and activeKeys() gets
    // the original type back when it parses it.
    m_db.exec("INSERT INTO farm_rows (farm_id, table_key, row_key, active_key, payload, modified)"
              " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (farm_id, table_key, row_key) DO UPDATE SET"
              " active_key = excluded.active_key, payload = excluded.payload, modified = excluded.modified",
              {farmId, QString::fromStdString(tableKey), QString::fromStdString(rowKey),
               QString::fromStdString(activeKeyOf(keying, row).dump()),
               QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), mark});
}

void FarmStore::putRow(qint64 farmId, const std::string &tableKey, const google::protobuf::Message &row)
{
    putRows(farmId, tableKey, {&row});
}

// All rows share one mark, and either all are stored or none. An empty list still moves the mark
// and emits `changed`.
void FarmStore::putRows(qint64 farmId, const std::string &tableKey,
                        const std::vector<const google::protobuf::Message *> &rows)
{
    keyingOf(tableKey);
    inTransaction(m_db, [&] {
        const qint64 mark = advanceMark(farmId, tableKey);
        for (const google::protobuf::Message *row : rows)
            writeRow(farmId, tableKey, *row, mark);
    });
    // Emitted after the commit, so a directly connected listener reads the new rows and may write
    // to the store itself.
    Q_EMIT changed(farmId, QString::fromStdString(tableKey));
}

// Takes the key in the form rowKeyOf() gives. Deleting a row that is not there moves no mark and
// emits nothing, so clients are not made to sync for it.
void FarmStore::deleteRow(qint64 farmId, const std::string &tableKey, const std::string &rowKey)
{
    keyingOf(tableKey);
    int removed = 0;
    inTransaction(m_db, [&] {
        removed = m_db.exec("DELETE FROM farm_rows WHERE farm_id = ? AND table_key = ? AND row_key = ?",
                            {farmId, QString::fromStdString(tableKey), QString::fromStdString(rowKey)});
        if (removed > 0)
            advanceMark(farmId, tableKey);
    });
    if (removed > 0)
        Q_EMIT changed(farmId, QString::fromStdString(tableKey));
}

// Applies changes to several tables in one transaction, so readers see all of them or none.
void FarmStore::apply(qint64 farmId, const std::vector<TableChange> &changes)
{
    // All table names are checked before the transaction begins.
    for (const TableChange &change : changes)
        keyingOf(change.tableKey);
    std::vector<std::string> touched;
    inTransaction(m_db, [&] {
        for (const TableChange &change : changes) {
            int removed = 0;
            // Removals come before puts, so a key named in both ends up stored with the new
            // record.
            for (const std::string &key : change.remove)
                removed += m_db.exec("DELETE FROM farm_rows WHERE farm_id = ? AND table_key = ? AND row_key = ?",
                                     {farmId, QString::fromStdString(change.tableKey), QString::fromStdString(key)});
            // A change that had no effect keeps its table's old mark and is left out of the
            // signals.
            if (change.put.empty() && removed == 0)
                continue;
            const qint64 mark = advanceMark(farmId, change.tableKey);
            for (const google::protobuf::Message *row : change.put)
                writeRow(farmId, change.tableKey, *row, mark);
            touched.push_back(change.tableKey);
        }
    });
    for (const std::string &table : touched)
        Q_EMIT changed(farmId, QString::fromStdString(table));
}

// A table without a mark, one never written for this farm, is left out instead of being reported
// as 0.
std::vector<TableMark> FarmStore::marks(qint64 farmId)
{
    std::vector<TableMark> out;
    for (const std::string &table : tableKeys()) {
        if (const std::optional<qint64> mark = lastModified(farmId, table))
            out.push_back({table, *mark});
    }
    return out;
}

std::optional<qint64> FarmStore::lastModified(qint64 farmId, const std::string &tableKey)
{
    const std::optional<SqlRow> row =
        m_db.queryOne("SELECT last_modified FROM farm_table_marks WHERE farm_id = ? AND table_key = ?",
                      {farmId, QString::fromStdString(tableKey)});
    if (!row)
        return std::nullopt;
    return row->at(0).toInt();
}

// The protobuf form of the marks; entitySyncsJson() gives the same four fields as JSON.
QByteArray FarmStore::encodedMarks(qint64 farmId)
{
    EntitySyncList list;
    for (const TableMark &mark : marks(farmId)) {
        EntitySync *item = list.add_items();
        item->set_entity_table(mark.tableKey);
        item->set_last_modified(mark.lastModified);
        item->set_is_high_volume(false);
        item->set_farm_id(farmId);
    }
    const std::string bytes = list.SerializeAsString();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

TableChanges FarmStore::changesSince(qint64 farmId, const std::string &tableKey, std::optional<qint64> since)
{
    return changesSince(farmId, tableKey, since, RowView());
}

// With no limit on bytes or rows, pageSince() returns everything in one page. The active keys
// cover the whole table whatever `since` is, because a deleted row does not show up among the
// changed ones.
TableChanges FarmStore::changesSince(qint64 farmId, const std::string &tableKey, std::optional<qint64> since,
                                     const RowView &view)
{
    // An empty view becomes null, which the two calls below take as showing every row unaltered.
    const RowView *shown = view ? &view : nullptr;
    TablePage whole = pageSince(farmId, tableKey, since, {}, std::numeric_limits<qsizetype>::max(),
                                std::numeric_limits<int>::max(), shown);
    TableChanges changes;
    changes.encodedRows = std::move(whole.encodedRows);
    changes.rowCount = whole.rowCount;
    changes.activeRowIds = activeKeys(farmId, tableKey, shown);
    return changes;
}

// Returns changed rows in row key order, starting after `afterRowKey`. Keys compare as text, so
// "10" comes before "2"; paging needs a stable order, not a numeric one. To go on, pass the page's
// lastRowKey back with the same `since`.
TablePage FarmStore::pageSince(qint64 farmId, const std::string &tableKey, std::optional<qint64> since,
                               const std::string &afterRowKey, qsizetype maxBytes, int maxRows, const RowView *view)
{
    keyingOf(tableKey);
    TablePage page;
    std::string encoded;
    {
        google::protobuf::io::StringOutputStream stream(&encoded);
        google::protobuf::io::CodedOutputStream out(&stream);
        // Rows are read a batch at a time: a page cut by its bytes reads little past its end, and a view that
        // hides many rows still fills the page.
        const int batch = std::clamp(maxRows, 1, 4096);
        std::string after = afterRowKey;
        // An empty `afterRowKey` means from the start. The first query then uses >= so that even
        // an empty row key would match; later batches use > to avoid repeating a row.
        bool first = afterRowKey.empty();
        qsizetype bytes = 0;
        for (;;) {
            // Without `since` the smallest possible number is used, so every row counts as newer.
            // The comparison is strict: a client passing the mark it already has does not get
            // those rows again.
            const std::vector<SqlValue> args{farmId, QString::fromStdString(tableKey),
                                    since.value_or(std::numeric_limits<qint64>::min()), QString::fromStdString(after),
                                    batch};
            const std::vector<SqlRow> rows =
                first ? m_db.query("SELECT payload, row_key FROM farm_rows WHERE farm_id = ? AND table_key = ?"
                                   " AND modified > ? AND row_key >= ? ORDER BY row_key LIMIT ?",
                                   args)
                      : m_db.query("SELECT payload, row_key FROM farm_rows WHERE farm_id = ? AND table_key = ?"
                                   " AND modified > ? AND row_key > ? ORDER BY row_key LIMIT ?",
                                   args);
            first = false;
            for (const SqlRow &row : rows) {
                std::optional<QByteArray> payload = row.at(0).toBlob();
                // The view's result replaces the payload, so it is what gets sent and measured; no
                // result hides the row.
                if (view)
                    payload = (*view)(*payload);
                const std::string key = row.at(1).toText().toStdString();
                if (!payload) {
                    // Hidden rows must move the position as well, or a batch made up of hidden
                    // rows would be read again without end.
                    after = key;
                    continue;
                }
                // At least one row a page, so a row larger than the bound still goes.
                if (page.rowCount > 0 && (page.rowCount >= maxRows || bytes + payload->size() > maxBytes)) {
                    // Reached only with a further visible row in hand, so `last` is not cleared
                    // when the page ends exactly at the table's end. With maxBytes 100 and
                    // payloads of 60, 30 and 20, the third would make 110: the page holds two rows
                    // and the next one starts with the third.
                    page.last = false;
                    // The coded stream buffers its output; without Trim() the string could lack
                    // the last bytes or carry unused space.
                    out.Trim();
                    page.encodedRows = QByteArray(encoded.data(), static_cast<qsizetype>(out.ByteCount()));
                    return page;
                }
                appendListItem(out, *payload);
                bytes += payload->size();
                ++page.rowCount;
                page.lastRowKey = key;
                after = key;
            }
            // Fewer rows than asked for means the table has no more.
            if (static_cast<int>(rows.size()) < batch)
                break;
        }
        out.Trim();
        page.encodedRows = QByteArray(encoded.data(), static_cast<qsizetype>(out.ByteCount()));
    }
    return page;
}

// Lists the client keys of all rows the view shows, with their count. Payloads are read only when
// there is a view that has to judge them.
json FarmStore::activeKeys(qint64 farmId, const std::string &tableKey, const RowView *view)
{
    const TableKeying &keying = keyingOf(tableKey);
    json keys = json::array();
    // A row the reader may not see leaves out its key too, so the client neither keeps nor waits for it.
    const std::vector<SqlValue> args{farmId, QString::fromStdString(tableKey)};
    const std::vector<SqlRow> rows =
        view ? m_db.query("SELECT active_key, payload FROM farm_rows WHERE farm_id = ? AND table_key = ?"
                          " ORDER BY row_key",
                          args)
             : m_db.query("SELECT active_key FROM farm_rows WHERE farm_id = ? AND table_key = ? ORDER BY row_key", args);
    for (const SqlRow &row : rows) {
        if (view && !(*view)(row.at(1).toBlob()))
            continue;
        keys.push_back(json::parse(row.at(0).toText().toStdString()));
    }
    return json{{"rows", keys}, {"count", keys.size()}, {"isComposite", keying.composite}};
}

// COUNT(*) gives a row even when nothing matches, so the result can be used directly. The table
// name is not checked: an unknown one counts 0.
int FarmStore::rowCount(qint64 farmId, const std::string &tableKey)
{
    return static_cast<int>(
        m_db.queryOne("SELECT COUNT(*) FROM farm_rows WHERE farm_id = ? AND table_key = ?",
                      {farmId, QString::fromStdString(tableKey)})
            ->at(0)
            .toInt());
}

json FarmStore::entitySyncsJson(qint64 farmId)
{
    json list = json::array();
    for (const TableMark &mark : marks(farmId)) {
        list.push_back({{"entity_table", mark.tableKey},
                        {"last_modified", mark.lastModified},
                        {"is_high_volume", false},
                        {"farm_id", farmId}});
    }
    return json{{"entity_syncs", std::move(list)}};
}

// Rows come in text order of their keys, so id 10 precedes id 2.
std::vector<QByteArray> FarmStore::rowPayloads(qint64 farmId, const std::string &tableKey)
{
    keyingOf(tableKey);
    std::vector<QByteArray> out;
    for (const SqlRow &row : m_db.query("SELECT payload FROM farm_rows WHERE farm_id = ? AND table_key = ?"
                                        " ORDER BY row_key",
                                        {farmId, QString::fromStdString(tableKey)}))
        out.push_back(row.at(0).toBlob());
    return out;
}

std::optional<QByteArray> FarmStore::rowPayload(qint64 farmId, const std::string &tableKey, const std::string &rowKey)
{
    keyingOf(tableKey);
    const std::optional<SqlRow> row =
        m_db.queryOne("SELECT payload FROM farm_rows WHERE farm_id = ? AND table_key = ? AND row_key = ?",
                      {farmId, QString::fromStdString(tableKey), QString::fromStdString(rowKey)});
    if (!row)
        return std::nullopt;
    return row->at(0).toBlob();
}

// A farm counts as existing when it has a row in its "farms" table.
std::vector<qint64> FarmStore::farmIds()
{
    std::vector<qint64> ids;
    for (const SqlRow &row : m_db.query("SELECT farm_id FROM farm_rows WHERE table_key = 'farms' ORDER BY farm_id"))
        ids.push_back(row.at(0).toInt());
    return ids;
}

// Removes the farm's rows and marks in one transaction, after which marks() is empty for it. A
// single signal under "farms" stands for all its tables.
void FarmStore::deleteFarm(qint64 farmId)
{
    inTransaction(m_db, [&] {
        m_db.exec("DELETE FROM farm_rows WHERE farm_id = ?", {farmId});
        m_db.exec("DELETE FROM farm_table_marks WHERE farm_id = ?", {farmId});
        // The farm's id counters stay: nextFarmId() reads them, so the id is not given to another farm.
    });
    Q_EMIT changed(farmId, QStringLiteral("farms"));
}

namespace {

/// Moves the counter of (farm, key) to the larger of its value and `atLeast`, plus one, and returns it.
qint64 advanceCounter(StateDatabase &db, qint64 farmId, const QString &key, qint64 atLeast)
{
    qint64 next = 0;
    inTransaction(db, [&] {
        const std::optional<SqlRow> row =
            db.queryOne("SELECT last_id FROM farm_id_counters WHERE farm_id = ? AND table_key = ?", {farmId, key});
        // Comparing with both values keeps ids unique even when rows were stored with ids not
        // taken from the counter. A counter at 7 with a largest stored id of 12 gives 13; with no
        // counter and no rows the first id is 1.
        next = std::max(row ? row->at(0).toInt() : 0, atLeast) + 1;
        db.exec("INSERT INTO farm_id_counters (farm_id, table_key, last_id) VALUES (?, ?, ?)"
                " ON CONFLICT (farm_id, table_key) DO UPDATE SET last_id = excluded.last_id",
                {farmId, key, next});
    });
    return next;
}

} // namespace

// Reserves an id for a new row: the counter moves at once, so two calls without a row stored in
// between give different ids.
qint64 FarmStore::nextId(qint64 farmId, const std::string &tableKey)
{
    const TableKeying &keying = keyingOf(tableKey);
    if (keying.rowKeyFields.size() != 1)
        throw std::invalid_argument("table " + tableKey + " is not keyed by one id");
    const QString table = QString::fromStdString(tableKey);
    // Row keys are text, and as text "9" would be larger than "10", hence the cast. MAX over no
    // rows gives one row holding NULL, which is tested below.
    const std::optional<SqlRow> largest =
        m_db.queryOne("SELECT MAX(CAST(row_key AS INTEGER)) FROM farm_rows WHERE farm_id = ? AND table_key = ?",
                      {farmId, table});
    return advanceCounter(m_db, farmId, table, largest && !largest->at(0).isNull() ? largest->at(0).toInt() : 0);
}

// Returns an id above `floor`, above every farm id found in the rows and counters, and above the
// last one given out here. With farms up to 4 and a floor of 1000, the first call gives 1001 and
// the next 1002.
qint64 FarmStore::nextFarmId(qint64 floor)
{
    // Farm ids are counted in row (0, "farm_ids"): no farm has id 0.
    const std::optional<SqlRow> largest = m_db.queryOne(
        "SELECT MAX(farm_id) FROM (SELECT farm_id FROM farm_rows UNION ALL SELECT farm_id FROM farm_id_counters)");
    const qint64 held = largest && !largest->at(0).isNull() ? largest->at(0).toInt() : 0;
    return advanceCounter(m_db, 0, QStringLiteral("farm_ids"), std::max(held, floor));
}

// Turns the public id into the account's internal one, then looks for the farm among its
// memberships. An unknown user is no member.
bool isFarmMember(StateDatabase &db, const QString &userId, qint64 farmId)
{
    // Sessions name their user by the tokens' "_id" only: an account's internal number names nobody here.
    accounts::AccountsStore accounts(db);
    const std::optional<accounts::User> user = accounts.userByPublicId(userId);
    if (!user)
        return false;
    const std::vector<accounts::FarmMembership> farms = accounts.farmsOf(user->id);
    // A suspended member receives nothing of the farm until reactivated.
    return std::any_of(farms.begin(), farms.end(),
                       [&](const auto &farm) { return farm.farmId == farmId && !farm.suspended; });
}

json bufferJson(const QByteArray &bytes)
{
    json data = json::array();
    // Plain char may be signed, so without the cast a byte 0xFF could be written as -1 instead of
    // 255.
    for (const char byte : bytes)
        data.push_back(static_cast<unsigned char>(byte));
    return json{{"type", "Buffer"}, {"data", std::move(data)}};
}

// Adds the marks and the farm records to an announcement with the code AUTHENTICATED. Any other is
// left unchanged, as it is when the server has no store.
void addFarmDataToAnnouncement(DevServer &server, json &announcement)
{
    FarmStore *store = FarmStore::of(server);
    if (!store || announcement.value("code", std::string()) != "AUTHENTICATED")
        return;
    const QString user = QString::fromStdString(announcement.value("userId", std::string()));
    json entitySync = json::object();
    QByteArray farms;
    // The ids come from the announcement, so each is checked against the user's memberships; one
    // that is not an integer or not the user's farm is skipped.
    for (const json &id : announcement.value("allFarmIds", json::array())) {
        if (!id.is_number_integer() || !isFarmMember(server.database(), user, id.get<qint64>()))
            continue;
        const qint64 farmId = id.get<qint64>();
        const std::optional<FarmVisibility> view =
            FarmVisibility::of(server, *store, user, farmId, FarmVisibility::Detail::Tables);
        // JSON object keys are text, hence to_string. With a visibility the marks pass through its
        // filter; without one they go out as stored.
        entitySync[std::to_string(farmId)] =
            view ? view->visibleMarks(store->entitySyncsJson(farmId)) : store->entitySyncsJson(farmId);
        // Encoded lists can simply be joined: protobuf reads the entries of a repeated field one
        // after another, so the result is one list with all farms.
        farms += store->changesSince(farmId, "farms", std::nullopt).encodedRows;
    }
    // Both fields are set even when no farm passed the check; they are then an empty object and a
    // buffer without bytes.
    announcement["entitySync"] = std::move(entitySync);
    announcement["farms"] = bufferJson(farms);
}

} // namespace tolvane::devserver
