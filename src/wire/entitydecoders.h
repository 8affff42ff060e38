#pragma once

// The 26 entity decoders. Each list decoder reads a list message (field 1 repeated, one item message per
// record) and returns the partial rows in record order: zero bytes give no rows, one failing item fails the
// whole list. Each item decoder reads one message; zero bytes raise "Empty binary data for <name>".
// Both pass their input through decodeBinaryPayload, so they accept every payload form.

#include "wire/decodeerror.h"
#include "wire/payload.h"

#include "database/rows/tables.h"

#include <QtCore/QByteArrayView>

#include <vector>

// E(Name, Companion, ItemInput): decode<Name>List, decode<Name>, the partial row, what the item decoder takes.
// The order is that of EntityKind.
#define TOLVANE_WIRE_ENTITIES(E)                                                                            \
    E(Farm, FarmsCompanion, const Payload &)                                                                \
    E(Building, BuildingsCompanion, const Payload &)                                                        \
    E(Section, SectionsCompanion, const Payload &)                                                          \
    E(Coop, CoopsCompanion, const Payload &)                                                                \
    E(Path, PathsCompanion, const Payload &)                                                                \
    E(Staff, StaffsCompanion, const Payload &)                                                              \
    E(Account, AccountsCompanion, const Payload &)                                                          \
    E(Transaction, TransactionsCompanion, const Payload &)                                                  \
    E(DataReport, DataReportsCompanion, const Payload &)                                                    \
    E(ProduceSale, ProduceSalesCompanion, const Payload &)                                                  \
    E(MortalityReport, MortalityReportsCompanion, const Payload &)                                          \
    E(EntitySync, EntitySyncsCompanion, const Payload &)                                                    \
    E(FarmWidgetInsight, FarmWidgetInsightsCompanion, QByteArrayView)                                       \
    E(FarmVisit, FarmVisitsCompanion, const Payload &)                                                      \
    E(ItemMovement, ItemMovementsCompanion, const Payload &)                                                \
    E(DailySanitationStatus, DailySanitationStatusesCompanion, const Payload &)                             \
    E(MedicationApplication, MedicationApplicationsCompanion, const Payload &)                              \
    E(DailyHealthStatus, DailyHealthStatusesCompanion, const Payload &)                                     \
    E(Inventory, InventoriesCompanion, const Payload &)                                                     \
    E(FeedProduceWeightReport, FeedProduceWeightReportsCompanion, const Payload &)                          \
    E(AnimalFeedProduceWeightDirect, AnimalFeedProduceWeightDirectsCompanion, const Payload &)              \
    E(ActivityMaster, ActivityMastersCompanion, const Payload &)                                            \
    E(ActivityCompletion, ActivityCompletionsCompanion, const Payload &)                                    \
    E(Flock, FlocksCompanion, const Payload &)                                                              \
    E(Animal, AnimalsCompanion, const Payload &)                                                            \
    E(Type, TypesCompanion, const Payload &)

namespace tolvane::wire {

#define TOLVANE_WIRE_DECLARE(Name, Companion, ItemInput)                                                    \
    std::vector<db::Companion> decode##Name##List(const Payload &payload);                                  \
    std::vector<db::Companion> decode##Name##ListSkipping(const Payload &payload, SkippedRecords &skipped); \
    db::Companion decode##Name(ItemInput input);
TOLVANE_WIRE_ENTITIES(TOLVANE_WIRE_DECLARE)
#undef TOLVANE_WIRE_DECLARE

// Each decode<Name>ListSkipping leaves out, and records in `skipped`, an item whose only fault is a real
// without a stored form (NaN, an infinity), and fails on every other fault like decode<Name>List; it raises
// the failures of decodeFarmWidgetInsightList too. Every list decoder fails a payload past PayloadLimits.
//
// Two list decoders differ from the rest:
// - decodeFarmWidgetInsightList never fails: any failure, of the list or of an item, gives no rows (use
//   decodeFarmWidgetInsightListOrThrow to see the failure). Its item decoder takes message bytes only and
//   reads zero bytes as a row of defaults.
// - decodeType ends its reading at a value that runs past the end of the message and keeps the fields read
//   before it, so a type list goes on with its next record.

/// decodeFarmWidgetInsightList that raises its failures instead of hiding them.
std::vector<db::FarmWidgetInsightsCompanion> decodeFarmWidgetInsightListOrThrow(const Payload &payload);

} // namespace tolvane::wire
