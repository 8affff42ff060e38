#pragma once

// The parsed reply of a farm operation: the entities it changed, the keys of the rows it removed and its plain
// values. Parsing touches no database; SyncResultApplier writes the result.

#include "sync/syncresultmaps.h"

#include "database/rows/tables.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <vector>

// L(member, reply key, alternate reply key ("" for none), list decoder name, partial row): the entity lists of a
// reply in parse order. The reply key is also the kind key of the deleted-key map and of the result maps.
#define TOLVANE_SYNC_RESULT_LISTS(L)                                                                        \
    L(farms, "farms", "", Farm, FarmsCompanion)                                                             \
    L(buildings, "buildings", "", Building, BuildingsCompanion)                                             \
    L(sections, "sections", "", Section, SectionsCompanion)                                                 \
    L(coops, "coops", "", Coop, CoopsCompanion)                                                             \
    L(flocks, "flocks", "", Flock, FlocksCompanion)                                                         \
    L(animals, "animals", "", Animal, AnimalsCompanion)                                                     \
    L(staff, "staff", "", Staff, StaffsCompanion)                                                           \
    L(paths, "paths", "", Path, PathsCompanion)                                                             \
    L(types, "types", "customTypes", Type, TypesCompanion)                                                  \
    L(accounts, "accounts", "", Account, AccountsCompanion)                                                 \
    L(transactions, "transactions", "", Transaction, TransactionsCompanion)                                 \
    L(inventories, "inventories", "", Inventory, InventoriesCompanion)                                      \
    L(itemMovements, "itemMovements", "", ItemMovement, ItemMovementsCompanion)                             \
    L(activityMasters, "activityMasters", "", ActivityMaster, ActivityMastersCompanion)                     \
    L(activityCompletions, "activityCompletions", "", ActivityCompletion, ActivityCompletionsCompanion)     \
    L(feedProduceWeightReports, "feedProduceWeightReports", "scopeReports", FeedProduceWeightReport,       \
      FeedProduceWeightReportsCompanion)                                                                    \
    L(animalFeedProduceWeightDirects, "animalFeedProduceWeightDirects", "animalDirectReports",              \
      AnimalFeedProduceWeightDirect, AnimalFeedProduceWeightDirectsCompanion)                               \
    L(dailyHealthStatuses, "dailyHealthStatuses", "healthReports", DailyHealthStatus,                       \
      DailyHealthStatusesCompanion)                                                                         \
    L(medicationApplications, "medicationApplications", "medications", MedicationApplication,               \
      MedicationApplicationsCompanion)                                                                      \
    L(dailySanitationStatuses, "dailySanitationStatuses", "sanitationStatuses", DailySanitationStatus,      \
      DailySanitationStatusesCompanion)                                                                     \
    L(mortalityReports, "mortalityReports", "", MortalityReport, MortalityReportsCompanion)                 \
    L(farmVisits, "farmVisits", "", FarmVisit, FarmVisitsCompanion)                                         \
    L(dataReports, "dataReports", "", DataReport, DataReportsCompanion)                                     \
    L(produceSales, "produceSales", "", ProduceSale, ProduceSalesCompanion)                                 \
    L(entitySyncs, "entitySyncs", "entitySync", EntitySync, EntitySyncsCompanion)

namespace tolvane::sync {

/// The decoded JSON reply object of an operation.
struct SyncResponse {
    nlohmann::json data = nlohmann::json::object();
};

/// A plain value of the reply with the wrong JSON type ("message" not text, "count" not an integer, ...).
class SyncResultTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Deleted keys per entity kind key, each a non-empty JSON array, in the order the reply gave them.
using DeletedKeys = OrderedKeyMap<nlohmann::json>;

struct SyncResult {
    // Each list is absent or holds at least one row; an empty or undecodable list is absent.
#define TOLVANE_SYNC_RESULT_MEMBER(member, key, alternate, Decoder, Companion)                              \
    std::optional<std::vector<db::Companion>> member;
    TOLVANE_SYNC_RESULT_LISTS(TOLVANE_SYNC_RESULT_MEMBER)
#undef TOLVANE_SYNC_RESULT_MEMBER

    /// "farmWidgetInsights" as the reply gave it: carried, never written.
    std::optional<std::vector<nlohmann::json>> farmWidgetInsights;
    DeletedKeys deletedKeys;
    std::optional<QString> message;
    bool success = false;
    std::optional<qint64> count;
    std::optional<nlohmann::json> aggregatedValues;
    std::optional<nlohmann::json> inventoryChanges;
    /// The kind keys of lists the reply carried with bytes that did not decode. Their rows are absent, so
    /// the kind must count as failed: nothing may mark its table as synced.
    QStringList undecodableKinds;
    /// The whole reply, for callers that read further keys.
    nlohmann::json reply = nlohmann::json::object();

    /// Raises SyncResultTypeError when a plain value has the wrong type; entity lists never fail the parse.
    static SyncResult parse(const SyncResponse &response);
    /// The deleted-key map of a reply: the "deleted...Ids" keys first, then "deleted_ids", then "deletedRows".
    static DeletedKeys parseDeletedIds(const SyncResponse &response);

    /// Something to apply: an entity list, an undecodable list (to report it), insights, or deletions.
    bool hasData() const;
    bool hasDeletions() const { return !deletedKeys.isEmpty(); }
    /// How many ids the deletions name, over every kind.
    std::size_t deletedIdCount() const;
};

/// The kind keys of the entity lists in parse order.
const QStringList &syncResultKinds();

} // namespace tolvane::sync
