/*
 * Gathers the table headers into one include and lists each table once in TOLVANE_ALL_TABLES, so
 * code that needs one item per table passes in a macro T instead of repeating the list. T receives
 * the table class and an accessor name. The entries are joined without separators, so T must bring
 * its own semicolon or comma: if T(Table, accessor) is defined as Table accessor; the first entry
 * becomes FarmsTable farms; and so on down the list. Moving an entry moves it in every expansion.
 * The class names are unqualified, so an expansion must stand where they can be found, such as
 * inside tolvane::db.
 */
#pragma once

// The 26 tables of the local database, their records and partial rows.

#include "database/rows/activitytables.h"
#include "database/rows/financetables.h"
#include "database/rows/healthtables.h"
#include "database/rows/livestocktables.h"
#include "database/rows/reporttables.h"
#include "database/rows/saletables.h"
#include "database/rows/structuretables.h"
#include "database/rows/synctables.h"
#include "database/rows/typerow.h"
#include "database/rows/typetables.h"

// The catalogue in schema order, which is the order of creation: T(TableClass, accessor).
#define TOLVANE_ALL_TABLES(T)                                                                               \
    T(FarmsTable, farms)                                                                                    \
    T(BuildingsTable, buildings)                                                                            \
    T(SectionsTable, sections)                                                                              \
    T(CoopsTable, coops)                                                                                    \
    T(AccountsTable, accounts)                                                                              \
    T(TransactionsTable, transactions)                                                                      \
    T(StaffsTable, staffs)                                                                                  \
    T(DataReportsTable, dataReports)                                                                        \
    T(FlocksTable, flocks)                                                                                  \
    T(AnimalsTable, animals)                                                                                \
    T(PathsTable, paths)                                                                                    \
    T(InventoriesTable, inventories)                                                                        \
    T(EntitySyncsTable, entitySyncs)                                                                        \
    T(ActivityMastersTable, activityMasters)                                                                \
    T(ActivityCompletionsTable, activityCompletions)                                                        \
    T(FeedProduceWeightReportsTable, feedProduceWeightReports)                                              \
    T(AnimalFeedProduceWeightDirectsTable, animalFeedProduceWeightDirects)                                  \
    T(DailyHealthStatusesTable, dailyHealthStatuses)                                                        \
    T(MedicationApplicationsTable, medicationApplications)                                                  \
    T(DailySanitationStatusesTable, dailySanitationStatuses)                                                \
    T(ItemMovementsTable, itemMovements)                                                                    \
    T(FarmVisitsTable, farmVisits)                                                                          \
    T(MortalityReportsTable, mortalityReports)                                                              \
    T(ProduceSalesTable, produceSales)                                                                      \
    T(TypesTable, types)                                                                                    \
    T(FarmWidgetInsightsTable, farmWidgetInsights)

namespace tolvane::db {

// A literal, not computed from TOLVANE_ALL_TABLES: a table added to the list or dropped from it
// needs the same change here. The list can be counted by expanding it with T(Table, accessor)
// defined as + 1, which gives + 1 once per entry and so 26 in all. Being inline, the constant can
// be included by many source files and remain one object.
inline constexpr int kTableCount = 26;

} // namespace tolvane::db
