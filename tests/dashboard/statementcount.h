#pragma once

#include "database/farmdatabase.h"
#include "devserver/farmgenerator.h"

#include <QtCore/QDate>

#include <sqlite3.h>

namespace tolvane::dashboard::test {

/// How many statements `fn` runs on `database`, counted by SQLite's own trace.
template<typename Fn>
int statementsOf(db::FarmDatabase &database, Fn &&fn)
{
    int count = 0;
    database.withConnection([&](db::sql::Connection &c) {
        sqlite3_trace_v2(
            c.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void *counter, void *, void *) {
                ++*static_cast<int *>(counter);
                return 0;
            },
            &count);
    });
    fn();
    database.withConnection([](db::sql::Connection &c) { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); });
    return count;
}

/// A small generated farm whose newest day is 2026-03-14, with `reportsPerDay` wizard reports a day and, when
/// asked, a weight report per coop and day.
inline devserver::FarmShape smallFarm(int buildings, int reportsPerDay, bool coopWeights = false)
{
    devserver::FarmShape shape{.buildings = buildings, .sectionsPerBuilding = 2, .coopsPerSection = 2, .flocks = 4,
                               .animalsPerFlock = 5, .reportDays = 4, .transactionsPerAccount = 3};
    shape.lastReportDay = QDate(2020, 1, 1).daysTo(QDate(2026, 3, 14));
    shape.dataReportsPerDay = reportsPerDay;
    shape.coopWeightReports = coopWeights;
    shape.salesPerDay = buildings;
    shape.movementsPerDay = buildings;
    shape.inventoryItems = 3 * buildings;
    return shape;
}

} // namespace tolvane::dashboard::test
