#include "sync/tablesync.h"

#include "sync/logging.h"

#include <QtCore/QCborValue>

#include <algorithm>
#include <limits>
#include <thread>
#include <unordered_set>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::sync {

namespace {

/// The byte values of a list, or nullopt when an item is not a byte.
std::optional<QByteArray> byteList(const json &list)
{
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(list.size()));
    for (const json &item : list) {
        if (!item.is_number_unsigned() && !item.is_number_integer())
            return std::nullopt;
        const qint64 value = item.get<qint64>();
        if (value < 0 || value > 255)
            return std::nullopt;
        bytes.append(static_cast<char>(value));
    }
    return bytes;
}

QByteArray bytesOf(const json &binary)
{
    const std::vector<std::uint8_t> &bytes = binary.get_binary();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::vector<QString> sortedTexts(const json &keys)
{
    std::vector<QString> texts;
    texts.reserve(keys.size());
    for (const json &key : keys)
        texts.push_back(canonicalKeyText(key));
    std::sort(texts.begin(), texts.end());
    return texts;
}

/// The keys as integers, sorted, when every one is a whole number of 64 bits: then two lists hold the same
/// canonical texts exactly when they hold the same integers, and no text needs making.
std::optional<std::vector<qint64>> sortedIntegers(const json &keys)
{
    std::vector<qint64> values;
    values.reserve(keys.size());
    for (const json &key : keys) {
        if (key.is_number_unsigned()) {
            const auto value = key.get<json::number_unsigned_t>();
            if (value > static_cast<json::number_unsigned_t>(std::numeric_limits<qint64>::max()))
                return std::nullopt;
            values.push_back(static_cast<qint64>(value));
        } else if (key.is_number_integer()) {
            values.push_back(key.get<qint64>());
        } else {
            return std::nullopt;
        }
    }
    std::sort(values.begin(), values.end());
    return values;
}

bool sameKeys(const json &local, const json &server, bool composite)
{
    if (composite)
        return sameRowSet(local, server);
    if (local.size() != server.size())
        return false;
    if (std::optional<std::vector<qint64>> left = sortedIntegers(local)) {
        if (std::optional<std::vector<qint64>> right = sortedIntegers(server))
            return *left == *right;
    }
    return sortedTexts(local) == sortedTexts(server);
}

const json &member(const json &object, const char *name)
{
    static const json none;
    if (!object.is_object())
        return none;
    const auto it = object.find(name);
    return it == object.end() ? none : *it;
}

void pause(engine::Duration duration)
{
    if (duration.count() > 0)
        std::this_thread::sleep_for(duration);
}

} // namespace

wire::Payload payloadOf(const json &value)
{
    if (value.is_null())
        return {};
    if (value.is_binary())
        return wire::Payload(bytesOf(value));
    const json *list = nullptr;
    if (value.is_array()) {
        list = &value;
    } else if (value.is_object()) {
        for (const char *name : {"data", "buffer"}) {
            const json &inner = member(value, name);
            if (inner.is_binary()) // a Node buffer as the message parser keeps it
                return wire::Payload(bytesOf(inner));
            if (inner.is_array()) {
                list = &inner;
                break;
            }
        }
    }
    if (list) {
        if (std::optional<QByteArray> bytes = byteList(*list))
            return wire::Payload(std::move(*bytes));
    }
    const std::vector<std::uint8_t> cbor = json::to_cbor(value);
    return wire::Payload(QCborValue::fromCbor(
        QByteArray(reinterpret_cast<const char *>(cbor.data()), static_cast<qsizetype>(cbor.size()))));
}

QString canonicalKeyText(const json &key)
{
    if (key.is_string())
        return QString::fromStdString(key.get<std::string>());
    if (key.is_object()) {
        QStringList entries; // nlohmann's object keeps its keys sorted
        for (const auto &[name, value] : key.items())
            entries.append(QString::fromStdString(name) + u':' + canonicalKeyText(value));
        return entries.join(u'|');
    }
    if (key.is_array()) {
        QStringList items;
        for (const json &item : key)
            items.append(canonicalKeyText(item));
        return items.join(u'|');
    }
    return QString::fromStdString(key.dump());
}

bool sameRowSet(const json &a, const json &b)
{
    if (a.size() != b.size())
        return false;
    if (std::optional<std::vector<qint64>> left = sortedIntegers(a)) {
        if (std::optional<std::vector<qint64>> right = sortedIntegers(b)) {
            left->erase(std::unique(left->begin(), left->end()), left->end());
            right->erase(std::unique(right->begin(), right->end()), right->end());
            return *left == *right;
        }
    }
    std::vector<QString> left = sortedTexts(a);
    std::vector<QString> right = sortedTexts(b);
    left.erase(std::unique(left.begin(), left.end()), left.end());
    right.erase(std::unique(right.begin(), right.end()), right.end());
    return left == right;
}

TableWrite writeTableRows(const QString &tableKey, const json &payload, db::FarmDatabase &db)
{
    const SyncTable *table = syncTableFor(TableOperation::Write, tableKey);
    if (!table)
        return {};
    TableWrite written = table->write(db, payloadOf(payload));
    for (const wire::SkippedRecord &record : written.skipped)
        qCWarning(lcSync) << "record" << record.index << "of" << tableKey << "was left out:" << record.reason;
    return written;
}

std::size_t upsertTableRows(const QString &tableKey, const json &payload, db::FarmDatabase &db)
{
    return writeTableRows(tableKey, payload, db).written;
}

json localTableKeys(const QString &tableKey, qint64 farmId, db::FarmDatabase &db)
{
    try {
        if (const SyncTable *table = syncTableFor(TableOperation::LocalKeys, tableKey))
            return table->localKeys(db, farmId);
    } catch (const std::exception &e) {
        qCWarning(lcSync) << "reading the local keys of" << tableKey << "failed:" << e.what();
    }
    return json::array();
}

void resetTable(const QString &tableKey, qint64 farmId, db::FarmDatabase &db)
{
    if (const SyncTable *table = syncTableFor(TableOperation::Reset, tableKey))
        table->reset(db, farmId, tableKey);
}

void cleanupTableRows(const QString &tableKey, qint64 farmId, db::FarmDatabase &db, const json &localKeys,
                      const json &serverRows)
{
    try {
        const SyncTable *table = syncTableFor(TableOperation::Cleanup, tableKey);
        if (!table) {
            resetTable(tableKey, farmId, db);
            return;
        }
        std::unordered_set<QString> held;
        for (const json &key : serverRows)
            held.insert(canonicalKeyText(key));
        std::vector<json> absent;
        for (const json &key : localKeys) {
            if (!held.contains(canonicalKeyText(key)))
                absent.push_back(key);
        }
        // Every local key is one the server holds, yet there are more of them: the rows themselves differ
        // (several rows of one day), and only a fresh copy of the table mends that.
        if (absent.empty() || table->deleteKeys(db, farmId, absent) == 0)
            resetTable(tableKey, farmId, db);
    } catch (const std::exception &e) {
        qCWarning(lcSync) << "cleaning up" << tableKey << "failed, resetting it:" << e.what();
        resetTable(tableKey, farmId, db);
    }
}

namespace {

/// The keys `read` gives; none when the read fails (the general path then reads the failure the same way).
template<typename Read>
auto keysOrNone(Read &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

/// The verification of a table with integer keys against a key list of integers, on sorted integers; none when
/// the table or the list is of another kind, the read fails, or local rows must be cleaned up (the general path
/// does that, and reads the failure the same way).
std::optional<json> verifyIntegerKeys(const QString &tableKey, const json &rows, qint64 count, qint64 farmId,
                                      db::FarmDatabase &db)
{
    const SyncTable *table = syncTableFor(TableOperation::LocalKeys, tableKey);
    if (!table || !table->localIntegerKeys)
        return std::nullopt;
    const std::optional<std::vector<qint64>> server = sortedIntegers(rows);
    if (!server)
        return std::nullopt;
    auto local = keysOrNone([&] { return table->localIntegerKeys(db, farmId); });
    if (!local)
        return std::nullopt;
    const auto localCount = static_cast<qint64>(local->size());
    if (rows.empty() && count == 0) {
        json result{{"verified", local->empty()}, {"localCount", localCount}, {"serverCount", 0}};
        if (!local->empty())
            result["needsCleanup"] = true;
        return result;
    }
    std::sort(local->begin(), local->end());
    const bool equal = *local == *server;
    if (equal || localCount <= count || rows.empty())
        return json{{"verified", equal}, {"localCount", localCount}, {"serverCount", count}};
    return std::nullopt;
}

/// The same of the table keyed by an animal and a day against a list of {"animal_id", "report_date"} objects of
/// whole numbers, as sorted pairs: equal counts and equal sets, as the comparison of their texts has it. None when
/// the list holds anything else, the read fails, or local rows must be cleaned up.
std::optional<json> verifyPairKeys(const QString &tableKey, const json &rows, qint64 count, qint64 farmId,
                                   db::FarmDatabase &db)
{
    const SyncTable *table = syncTableFor(TableOperation::LocalKeys, tableKey);
    if (!table || !table->localPairKeys || rows.empty())
        return std::nullopt;
    std::vector<std::pair<qint64, qint64>> server;
    server.reserve(rows.size());
    for (const json &key : rows) {
        if (!key.is_object() || key.size() != 2)
            return std::nullopt;
        const auto animal = key.find("animal_id");
        const auto day = key.find("report_date");
        if (animal == key.end() || day == key.end() || !animal->is_number_integer() || !day->is_number_integer())
            return std::nullopt;
        server.emplace_back(animal->get<qint64>(), day->get<qint64>());
    }
    auto local = keysOrNone([&] { return table->localPairKeys(db, farmId); });
    if (!local)
        return std::nullopt;
    const auto localCount = static_cast<qint64>(local->size());
    bool equal = local->size() == server.size();
    if (equal) {
        for (auto *keys : {&*local, &server}) {
            std::sort(keys->begin(), keys->end());
            keys->erase(std::unique(keys->begin(), keys->end()), keys->end());
        }
        equal = *local == server;
    }
    if (equal || localCount <= count)
        return json{{"verified", equal}, {"localCount", localCount}, {"serverCount", count}};
    return std::nullopt;
}

/// The verification of a table every row of which came in this answer, against the server's count of them
/// alone: the rows were all written, so the local rows are the server's exactly when there are as many. More
/// local rows cannot be told apart without the server's keys: not verified, and the retry from the mark brings
/// the list to cut them by.
json verifyByCount(const QString &tableKey, qint64 count, qint64 farmId, db::FarmDatabase &db)
{
    const SyncTable *table = syncTableFor(TableOperation::LocalKeys, tableKey);
    const qint64 localCount = table ? table->localCount(db, farmId) : 0;
    return json{{"verified", localCount == count}, {"localCount", localCount}, {"serverCount", count}};
}

} // namespace

json verifyTableRows(const QString &tableKey, const json &activeKeys, qint64 farmId, db::FarmDatabase &db)
{
    try {
        const json &rowsMember = member(activeKeys, "rows");
        const json &countMember = member(activeKeys, "count");
        const json &compositeMember = member(activeKeys, "isComposite");
        static const json noRows = json::array();
        const json &rows = rowsMember.is_null() ? noRows : rowsMember;
        if (!rows.is_array())
            throw std::invalid_argument("\"rows\" is not a list");
        // A count that is no whole number of rows would turn the comparison below into a licence to delete:
        // a negative one makes every local row one too many, and a real beyond 64 bits does not convert.
        if (!countMember.is_null() && !countMember.is_number_integer())
            throw std::invalid_argument("\"count\" is not an integer");
        const qint64 count = countMember.is_null() ? 0 : countMember.get<qint64>();
        if (count < 0)
            throw std::invalid_argument("\"count\" is negative");
        const bool composite = compositeMember.is_null() ? false : compositeMember.get<bool>();
        if (const json &sent = member(activeKeys, "rowsSent"); rowsMember.is_null() && sent.is_boolean() && sent.get<bool>())
            return verifyByCount(tableKey, count, farmId, db);
        if (std::optional<json> fast = composite ? verifyPairKeys(tableKey, rows, count, farmId, db)
                                                 : verifyIntegerKeys(tableKey, rows, count, farmId, db))
            return *std::move(fast);

        const json local = localTableKeys(tableKey, farmId, db);
        const auto localCount = static_cast<qint64>(local.size());
        if (rows.empty() && count == 0) {
            json result{{"verified", local.empty()}, {"localCount", localCount}, {"serverCount", 0}};
            if (!local.empty())
                result["needsCleanup"] = true;
            return result;
        }
        const bool equal = sameKeys(local, rows, composite);
        // Without the server's keys beside its count there is nothing to tell the surplus rows by: the cleanup
        // would take every local row for one the server lacks.
        if (equal || localCount <= count || rows.empty())
            return json{{"verified", equal}, {"localCount", localCount}, {"serverCount", count}};

        cleanupTableRows(tableKey, farmId, db, local, rows);
        const json after = localTableKeys(tableKey, farmId, db);
        return json{{"verified", sameKeys(after, rows, composite)},
                    {"localCount", after.size()},
                    {"serverCount", count},
                    {"cleanupAttempted", true}};
    } catch (const std::exception &e) {
        return json{{"verified", false}, {"error", e.what()}};
    }
}

json upsertAndVerifyTable(const json &activeKeys, db::FarmDatabase &db, qint64 farmId, int retryCount,
                          const json &payload, const QString &tableKey, const SyncTimings &timings)
{
    return upsertAndVerifyTable(activeKeys, db, farmId, TableAsk{retryCount, retryCount >= 2}, payload, tableKey,
                                timings);
}

json upsertAndVerifyTable(const json &activeKeys, db::FarmDatabase &db, qint64 farmId, TableAsk ask,
                          const json &payload, const QString &tableKey, const SyncTimings &timings)
{
    const int retryCount = ask.retryCount;
    json result{{"success", false},     {"upsertSuccess", false}, {"rowsVerified", false},
                {"needsRetry", false},  {"needsFullSync", false}, {"needsTableReset", false}};
    try {
        // One transaction: a batch the database refuses takes the emptying back with it, so a table is never
        // left empty and without its mark by a row it could not take.
        TableWrite written;
        db.transaction([&] {
            if (ask.resetFirst)
                resetTable(tableKey, farmId, db);
            if (!payload.is_null())
                written = writeTableRows(tableKey, payload, db);
        });
        if (ask.resetFirst) {
            result["tableResetPerformed"] = true;
            if (!payload.is_null())
                pause(timings.resetSettle);
        }
        if (!written.skipped.empty()) {
            // The rows beside them are written, but the table is not whole: its mark stays where it was.
            result["rowsSkipped"] = written.skipped.size();
            result["error"] = QStringLiteral("%1 records of %2 were left out: %3")
                                  .arg(written.skipped.size())
                                  .arg(tableKey, written.skipped.front().reason)
                                  .toStdString();
            result[retryCount > 1 ? "needsTableReset" : "needsRetry"] = true;
            return result;
        }
        result["upsertSuccess"] = true;

        if (retryCount >= 2 && tableKey == u"farms"_s) {
            // The farm row is needed whatever its keys say: a second retry of it always counts as done.
            pause(timings.farmsSettle);
            if (activeKeys.is_object())
                verifyTableRows(tableKey, activeKeys, farmId, db);
            result["rowsVerified"] = true;
            result["success"] = true;
            return result;
        }
        if (activeKeys.is_object()) {
            const json verification = verifyTableRows(tableKey, activeKeys, farmId, db);
            const bool verified = verification.value("verified", false);
            result["rowsVerified"] = verified;
            if (verification.contains("localCount"))
                result["localCount"] = verification["localCount"];
            if (verification.contains("serverCount"))
                result["serverCount"] = verification["serverCount"];
            if (!verified) {
                if (retryCount <= 0)
                    result["needsRetry"] = true;
                else if (retryCount == 1)
                    result["needsFullSync"] = true;
                else
                    result["needsTableReset"] = true;
                return result;
            }
        } else {
            result["rowsVerified"] = true;
        }
        result["success"] = true;
    } catch (const std::exception &e) {
        result["error"] = e.what();
        result[retryCount > 1 ? "needsTableReset" : "needsRetry"] = true;
        result["success"] = false;
    }
    return result;
}

} // namespace tolvane::sync
