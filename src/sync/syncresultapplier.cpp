/*
 * Applies a SyncResult to the local database: entity lists are upserted in a fixed order, then
 * deleted keys are removed in the order of their map. Each deleted kind takes one of two routes,
 * by integer id through a Deleter or by a key whose shape keyFormOf selects. Bad values and
 * database errors travel as exceptions up to a catch around the kind, which logs them and records
 * false, so the next kind still runs. The result map has an entry for a kind that was attempted or
 * undecodable, and none for a kind the reply did not bring.
 */
#include "sync/syncresultapplier.h"

#include "sync/syncresultlogging.h"

#include "database/upsertbatch.h"
#include "database/deletion.h"
#include "database/rowkeys.h"
#include "database/rowqueries.h"

#include <functional>
#include <stdexcept>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace tolvane::sync {

namespace {

// W(member of SyncResult, table accessor of FarmDatabase): the write order.
#define TOLVANE_SYNC_RESULT_WRITE_ORDER(W)                                                                  \
    W(farms, farms)                                                                                         \
    W(types, types)                                                                                         \
    W(paths, paths)                                                                                         \
    W(buildings, buildings)                                                                                 \
    W(sections, sections)                                                                                   \
    W(coops, coops)                                                                                         \
    W(flocks, flocks)                                                                                       \
    W(animals, animals)                                                                                     \
    W(staff, staffs)                                                                                        \
    W(accounts, accounts)                                                                                   \
    W(transactions, transactions)                                                                           \
    W(inventories, inventories)                                                                             \
    W(itemMovements, itemMovements)                                                                         \
    W(activityMasters, activityMasters)                                                                     \
    W(activityCompletions, activityCompletions)                                                             \
    W(feedProduceWeightReports, feedProduceWeightReports)                                                   \
    W(animalFeedProduceWeightDirects, animalFeedProduceWeightDirects)                                       \
    W(dailyHealthStatuses, dailyHealthStatuses)                                                             \
    W(medicationApplications, medicationApplications)                                                       \
    W(dailySanitationStatuses, dailySanitationStatuses)                                                     \
    W(mortalityReports, mortalityReports)                                                                   \
    W(farmVisits, farmVisits)                                                                               \
    W(dataReports, dataReports)                                                                             \
    W(produceSales, produceSales)

using Deleter = std::function<void(qint64)>;

// Deletes the row itself and nothing that refers to it. The returned function holds references to
// `db` and `table`, so it must not outlive them; deleteRowsById uses it up within its own call.
template<typename Table>
Deleter singleRow(db::FarmDatabase &db, const Table &table, qint64 farmId)
{
    return [&db, &table, farmId](qint64 id) {
        db.deleteFrom(table).where(db::rowKeyFilter(table, id, farmId)).go();
        db.notifyChanged();
    };
}

// For kinds with rows hanging from them: the helper removes those as well, where singleRow would
// leave them behind. The same lifetime rule holds for the captured references.
template<typename Table>
Deleter withDependents(db::FarmDatabase &db, const Table &table, qint64 farmId)
{
    return [&db, &table, farmId](qint64 id) { db::deleteWithDependents(db, table, id, farmId); };
}

// The deletion of one id of `kind`; empty for a kind that has no rows addressed by id.
Deleter idDeleter(const QString &kind, db::FarmDatabase &db, qint64 farmId)
{
    // The id is itself the farm, so `farmId` is not used: farms [7] applied with farmId 3 deletes
    // the data of farm 7.
    if (kind == u"farms"_s)
        return [&db](qint64 id) { db::deleteFarmData(db, id); };
    if (kind == u"buildings"_s)
        return withDependents(db, db.buildings(), farmId);
    if (kind == u"sections"_s)
        return withDependents(db, db.sections(), farmId);
    if (kind == u"coops"_s)
        return withDependents(db, db.coops(), farmId);
    // Flocks have a helper of their own instead of the general withDependents, and the animals of
    // the flock go with it.
    if (kind == u"flocks"_s)
        return [&db, farmId](qint64 id) { db::deleteFlockWithAnimals(db, id, farmId); };
    if (kind == u"animals"_s)
        return withDependents(db, db.animals(), farmId);
    if (kind == u"accounts"_s)
        return withDependents(db, db.accounts(), farmId);
    if (kind == u"activityMasters"_s)
        return withDependents(db, db.activityMasters(), farmId);
    // Both spellings are needed: the flat reply keys map to "staff", but the nested deletion lists
    // bring whatever name the reply used. The other double names below have the same reason.
    if (kind == u"staff"_s || kind == u"staffs"_s)
        return singleRow(db, db.staffs(), farmId);
    if (kind == u"paths"_s)
        return singleRow(db, db.paths(), farmId);
    if (kind == u"types"_s)
        return singleRow(db, db.types(), farmId);
    if (kind == u"transactions"_s)
        return singleRow(db, db.transactions(), farmId);
    if (kind == u"inventories"_s || kind == u"inventory"_s)
        return singleRow(db, db.inventories(), farmId);
    if (kind == u"itemMovements"_s)
        return singleRow(db, db.itemMovements(), farmId);
    if (kind == u"activityCompletions"_s)
        return singleRow(db, db.activityCompletions(), farmId);
    if (kind == u"feedProduceWeightReports"_s || kind == u"scopeReports"_s)
        return singleRow(db, db.feedProduceWeightReports(), farmId);
    if (kind == u"medicationApplications"_s || kind == u"medications"_s)
        return singleRow(db, db.medicationApplications(), farmId);
    if (kind == u"farmVisits"_s)
        return singleRow(db, db.farmVisits(), farmId);
    if (kind == u"dataReports"_s)
        return singleRow(db, db.dataReports(), farmId);
    if (kind == u"produceSales"_s)
        return singleRow(db, db.produceSales(), farmId);
    // An empty function tests as false, which deleteRowsById checks first. Calling it would throw
    // std::bad_function_call.
    return {};
}

// An integer member of an object entry; a missing member or one of another type fails the kind.
qint64 requiredIntegerMember(const nlohmann::json &entry, const char *key)
{
    if (!entry.is_object())
        throw std::invalid_argument("a deleted key is not an object");
    const auto it = entry.find(key);
    // Text such as "12" and floats such as 12.0 are refused too, not converted.
    if (it == entry.end() || !it->is_number_integer())
        throw std::invalid_argument(std::string("a deleted key has no integer \"") + key + '"');
    return it->get<qint64>();
}

// The text counterpart of requiredIntegerMember. An empty string passes, since the type alone is
// tested.
QString requiredTextMember(const nlohmann::json &entry, const char *key)
{
    if (!entry.is_object())
        throw std::invalid_argument("a deleted key is not an object");
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string())
        throw std::invalid_argument(std::string("a deleted key has no text \"") + key + '"');
    return QString::fromStdString(it->get<std::string>());
}

// The shape of one deleted key. AnimalDay is an object with "animalId" and "reportDate",
// SanitationDay an object with "sanitationDate", and ChangeMark an object with "entityTable".
// HealthDay and MortalityDay are bare integers. None sends the kind to deleteRowsById.
enum class KeyForm { AnimalDay, HealthDay, SanitationDay, MortalityDay, ChangeMark, None };

// Main and alternate names give the same form. A name must not appear both here and in idDeleter:
// runDeletions asks here first, so the idDeleter branch would never be reached from there. An
// unknown kind gives None and is then turned down by deleteRowsById.
KeyForm keyFormOf(const QString &kind)
{
    if (kind == u"animalFeedProduceWeightDirects"_s || kind == u"animalDirectReports"_s)
        return KeyForm::AnimalDay;
    if (kind == u"dailyHealthStatuses"_s || kind == u"healthReports"_s)
        return KeyForm::HealthDay;
    if (kind == u"dailySanitationStatuses"_s || kind == u"sanitationStatuses"_s)
        return KeyForm::SanitationDay;
    if (kind == u"mortalityReports"_s)
        return KeyForm::MortalityDay;
    if (kind == u"entitySyncs"_s || kind == u"entitySync"_s)
        return KeyForm::ChangeMark;
    return KeyForm::None;
}

// Adds no farm limit of its own, so the caller's filter must carry it, as the row key filters
// below do by taking farmId.
template<typename Table>
void deleteWhere(db::FarmDatabase &db, const Table &table, const db::sql::Expr &where)
{
    db.deleteFrom(table).where(where).go();
    db.notifyChanged();
}

} // namespace

bool SyncResultApplier::isKeyAddressedKind(const QString &kind)
{
    return keyFormOf(kind) != KeyForm::None;
}

// A kind ends in one of three states: true when its rows were written, false when the write threw
// or the list was undecodable, and no entry when the reply had no rows for it. Callers must not
// read a missing entry as a failure.
KindResults SyncResultApplier::writeEntities(db::FarmDatabase &db, const SyncResult &result)
{
    KindResults results;
    const auto write = [&](const QString &kind, const auto &rows, const auto &table) {
        if (rows) {
            try {
                // All rows of the kind go in one call, so there is a single outcome for the whole
                // list.
                db::upsertRows(db, table, std::span(*rows));
                results.set(kind, true);
            } catch (const std::exception &e) {
                qCWarning(lcSyncResults) << "writing" << kind << "failed:" << e.what();
                // The exception stops here, so a failure in buildings does not keep sections from
                // being tried.
                results.set(kind, false);
            }
        } else if (result.undecodableKinds.contains(kind)) {
            results.set(kind, false);
        }
    };
// The member name doubles as the kind name, so it must equal the reply key, or the lookup in
// undecodableKinds would miss. The table accessor may differ: staff is written to db.staffs() and
// reported as "staff".
#define TOLVANE_SYNC_RESULT_WRITE(member, accessor) write(QStringLiteral(#member), result.member, db.accessor());
    // This order differs from the parse order: types and paths come before buildings. entitySyncs
    // is not in it, which is what keeps change marks from being stored, and an undecodable
    // entitySyncs list therefore gets no entry.
    TOLVANE_SYNC_RESULT_WRITE_ORDER(TOLVANE_SYNC_RESULT_WRITE)
#undef TOLVANE_SYNC_RESULT_WRITE
    return results;
}

KindResults SyncResultApplier::applyEntities(db::FarmDatabase &db, const SyncResult &result)
{
    return writeEntities(db, result);
}

KindResults SyncResultApplier::runDeletions(db::FarmDatabase &db, const SyncResult &result, qint64 farmId)
{
    KindResults results;
    // The two delete methods catch failures of single keys themselves. This outer catch is for
    // what is thrown outside their try blocks, such as while the deleter is chosen. It ends the
    // loop, so the kinds after that point have no entry.
    try {
        for (const auto &[kind, keys] : result.deletedKeys.entries()) {
            // The parser stores non-empty arrays only, but deletedKeys is public and may have been
            // filled by other means. A skipped kind gets no entry.
            if (!keys.is_array() || keys.empty())
                continue;
            const bool ok = isKeyAddressedKind(kind) ? deleteRowsByKey(kind, keys, db, farmId)
                                                     : deleteRowsById(kind, keys, db, farmId);
            // A false result is recorded and the loop goes on with the next kind.
            results.set(kind, ok);
        }
    } catch (const std::exception &e) {
        qCWarning(lcSyncResults) << "applying deletions stopped:" << e.what();
    }
    return results;
}

KindResults SyncResultApplier::applyDeletions(db::FarmDatabase &db, const SyncResult &result, qint64 farmId)
{
    if (!result.hasDeletions())
        return {};
    return runDeletions(db, result, farmId);
}

// The order matters for a row that is both in an entity list and among the deleted keys: it is
// written, then removed, and ends up gone. The merge keeps failures, so flocks false from writing
// and true from deleting gives false. Names are compared as they stand, so a deletion under
// "staffs" gets its own entry beside "staff".
KindResults SyncResultApplier::apply(db::FarmDatabase &db, const SyncResult &result, qint64 farmId)
{
    KindResults results = writeEntities(db, result);
    mergeResults(results, runDeletions(db, result, farmId));
    return results;
}

// For ids [4, "x", 9] row 4 is deleted, "x" throws, 9 is never tried and the result is false. An
// empty array gives true for a known kind.
bool SyncResultApplier::deleteRowsById(const QString &kind, const nlohmann::json &ids, db::FarmDatabase &db,
                                       qint64 farmId)
{
    // Chosen once for the list, since the kind is the same for all its ids.
    const Deleter deleteOne = idDeleter(kind, db, farmId);
    if (!deleteOne || !ids.is_array()) {
        qCInfo(lcSyncResults) << "no local rows for deleted kind" << kind;
        return false;
    }
    try {
        for (const nlohmann::json &id : ids) {
            // JSON integers may be held unsigned, with values beyond the qint64 range.
            // 9223372036854775807 passes, but 9223372036854775808 would become negative in the
            // conversion below and could address another row, so it is refused before any delete
            // runs for it.
            if (!id.is_number_integer() || (id.is_number_unsigned() && id.get<quint64>() > quint64(INT64_MAX)))
                throw std::invalid_argument("a deleted id is not an integer");
            deleteOne(id.get<qint64>());
        }
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcSyncResults) << "deleting" << kind << "failed:" << e.what();
        return false;
    }
}

bool SyncResultApplier::deleteRowsByKey(const QString &kind, const nlohmann::json &keys, db::FarmDatabase &db,
                                        qint64 farmId)
{
    // One form holds for the whole list, and entries are not allowed to mix shapes. Rows removed
    // before an entry that throws stay removed.
    const KeyForm form = keyFormOf(kind);
    if (form == KeyForm::None || !keys.is_array())
        return false;
    try {
        for (const nlohmann::json &entry : keys) {
            switch (form) {
            case KeyForm::AnimalDay: {
                // Both members are read before the delete is built, so an entry lacking either one
                // throws without touching a row. The pair plus farmId addresses the row:
                // {"animalId": 12, "reportDate": 300} concerns animal 12 on day 300 within this
                // farm.
                const db::AnimalDayKey key{requiredIntegerMember(entry, "animalId"),
                                           requiredIntegerMember(entry, "reportDate")};
                deleteWhere(db, db.animalFeedProduceWeightDirects(),
                            db::rowKeyFilter(db.animalFeedProduceWeightDirects(), key, farmId));
                break;
            }
            case KeyForm::HealthDay:
                if (entry.is_number_integer())
                    deleteWhere(db, db.dailyHealthStatuses(),
                                db::rowKeyFilter(db.dailyHealthStatuses(), entry.get<qint64>(), farmId));
                break;
            case KeyForm::SanitationDay:
                // The day is wrapped in an object here, unlike the bare integers of the health and
                // mortality kinds, yet the filter takes the plain number.
                deleteWhere(db, db.dailySanitationStatuses(),
                            db::rowKeyFilter(db.dailySanitationStatuses(),
                                             requiredIntegerMember(entry, "sanitationDate"), farmId));
                break;
            case KeyForm::MortalityDay:
                if (entry.is_number_integer())
                    deleteWhere(db, db.mortalityReports(),
                                db::rowKeyFilter(db.mortalityReports(), entry.get<qint64>(), farmId));
                break;
            case KeyForm::ChangeMark:
                // Removes the mark of the table that "entityTable" names, for this farm. Marks are
                // not written by this class, but a reply may still delete them.
                deleteWhere(db, db.entitySyncs(),
                            db::entitySyncFilter(db.entitySyncs(), requiredTextMember(entry, "entityTable"), farmId));
                break;
            // Not reached, because the check before the loop has returned for None; it keeps the
            // switch complete over the enum.
            case KeyForm::None:
                break;
            }
        }
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcSyncResults) << "deleting" << kind << "failed:" << e.what();
        return false;
    }
}

} // namespace tolvane::sync
