/*
 * Deletes children first: the rows that refer to a row go before the row itself, in one batch, and
 * notifyChanged runs after the batch returns, so a batch that throws announces nothing. The
 * connections run with foreign_keys OFF, so SQLite cascades nothing and each dependent table has
 * to be named here. Animals, flocks, coops, sections and buildings share deleteScoped, which also
 * finds activity masters through a scope type, while softDeleteAccount only clears a flag.
 */
#include "database/deletion.h"

#include "database/rowkeys.h"
#include "database/rowqueries.h"

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace tolvane::db {

namespace {

// The scope type is looked up before the transaction: a read inside it would wait on our own write lock.
void deleteScoped(FarmDatabase &db, const sql::TableBase &table, const sql::Expr &key, const QString &scopeName,
                  qint64 id, qint64 farmId, const std::function<void(sql::Batch &)> &more = {})
{
    // An id alone is ambiguous, since animal 7 and coop 7 may both have masters; the farm's type
    // id for the scope name tells them apart.
    const std::optional<qint64> scopeTypeId = scopeTypeIdByName(db, scopeName, farmId);
    db.batch([&](sql::Batch &batch) {
        if (scopeTypeId)
            batch.deleteWhere(db.activityMasters(),
                              dependentRowsFilter(db.activityMasters(), *scopeTypeId, id, farmId));
        // Coops, sections and buildings pass no callback, and calling an empty std::function would
        // throw.
        if (more)
            more(batch);
        batch.deleteWhere(table, key);
    });
    db.notifyChanged();
}

} // namespace

void deleteFarmData(FarmDatabase &db, qint64 farmId)
{
    db.batch([&](sql::Batch &batch) {
// Expands to one delete per table of TOLVANE_ALL_TABLES, so a table added to that list is covered
// without a change here.
#define TOLVANE_DELETE_FARM_ROWS(TableClass, accessor) batch.deleteWhere(db.accessor(), farmRowsFilter(db.accessor(), farmId));
        TOLVANE_ALL_TABLES(TOLVANE_DELETE_FARM_ROWS)
#undef TOLVANE_DELETE_FARM_ROWS
    });
    db.notifyChanged();
}

void deleteFarmsOtherThan(FarmDatabase &db, const std::vector<qint64> &keep)
{
    db.batch([&](sql::Batch &batch) {
#define TOLVANE_DELETE_OTHER_FARMS(TableClass, accessor) batch.deleteWhere(db.accessor(), db.accessor().farmId().isNotIn(keep));
        TOLVANE_ALL_TABLES(TOLVANE_DELETE_OTHER_FARMS)
#undef TOLVANE_DELETE_OTHER_FARMS
    });
    db.notifyChanged();
}

void deleteWithDependents(FarmDatabase &db, const ActivityMastersTable &table, qint64 activityId, qint64 farmId)
{
    db.batch([&](sql::Batch &batch) {
        batch.deleteWhere(db.activityCompletions(), dependentRowsFilter(db.activityCompletions(), activityId, farmId));
        batch.deleteWhere(table, rowKeyFilter(table, activityId, farmId));
    });
    db.notifyChanged();
}

void deleteWithDependents(FarmDatabase &db, const AccountsTable &table, qint64 accountId, qint64 farmId)
{
    db.batch([&](sql::Batch &batch) {
        // Each booking deleted here also fires the local_transactions_search_delete trigger, which
        // takes its entry out of the search index in the same transaction.
        batch.deleteWhere(db.transactions(), dependentRowsFilter(db.transactions(), accountId, farmId));
        batch.deleteWhere(table, rowKeyFilter(table, accountId, farmId));
    });
    db.notifyChanged();
}

qint64 softDeleteAccount(FarmDatabase &db, qint64 farmId, qint64 accountId)
{
    AccountsCompanion inactive;
    inactive.isActive = false;
    const qint64 changed = db.update(db.accounts()).where(rowKeyFilter(db.accounts(), accountId, farmId)).write(inactive);
    // Announced even when no row matched and changed is 0.
    db.notifyChanged();
    return changed;
}

void deleteWithDependents(FarmDatabase &db, const AnimalsTable &table, qint64 animalId, qint64 farmId)
{
    deleteScoped(db, table, rowKeyFilter(table, animalId, farmId), u"Animal"_s, animalId, farmId,
                 [&](sql::Batch &batch) {
                     batch.deleteWhere(db.animalFeedProduceWeightDirects(),
                                       dependentRowsFilter(db.animalFeedProduceWeightDirects(), animalId, farmId));
                 });
}

void deleteWithDependents(FarmDatabase &db, const FlocksTable &table, qint64 flockId, qint64 farmId)
{
    deleteScoped(db, table, rowKeyFilter(table, flockId, farmId), u"Flock"_s, flockId, farmId,
                 [&](sql::Batch &batch) {
                     // One plain delete over the animals, not the animal overload for each, so
                     // nothing that depends on those animals is followed further.
                     batch.deleteWhere(db.animals(), dependentRowsFilter(db.animals(), flockId, farmId));
                 });
}

void deleteWithDependents(FarmDatabase &db, const CoopsTable &table, qint64 coopId, qint64 farmId)
{
    deleteScoped(db, table, rowKeyFilter(table, coopId, farmId), u"Coop"_s, coopId, farmId);
}

void deleteWithDependents(FarmDatabase &db, const SectionsTable &table, qint64 sectionId, qint64 farmId)
{
    deleteScoped(db, table, rowKeyFilter(table, sectionId, farmId), u"Section"_s, sectionId, farmId);
}

void deleteWithDependents(FarmDatabase &db, const BuildingsTable &table, qint64 buildingId, qint64 farmId)
{
    deleteScoped(db, table, rowKeyFilter(table, buildingId, farmId), u"Building"_s, buildingId, farmId);
}

void deleteFlockWithAnimals(FarmDatabase &db, qint64 flockId, qint64 farmId)
{
    // The type of db.flocks() selects the FlocksTable overload.
    deleteWithDependents(db, db.flocks(), flockId, farmId);
}

} // namespace tolvane::db
