#pragma once

// A small farm in a real database file for the report jobs: farm 7 "Hillside" in kg and L, its types, staff
// member 3 "John Kamau", building 1 "Main barn", section 11 "A wing", coop 101 "Pen 1A1", flock 1 "Layers";
// farm 8 with a building 1 of its own ("Other barn").

#include "database/farmdatabase.h"

#include <QtCore/QDateTime>
#include <QtCore/QTemporaryDir>

#include <memory>
#include <optional>
#include <string>

namespace tolvane::dashboard::test {

struct ReportsFixture {
    static constexpr qint64 kFarm = 7;
    // Type ids of farm 7.
    static constexpr qint64 kFeedingReport = 20, kLayerMash = 31, kEggs = 40, kMilk = 41, kMeat = 42, kDisease = 60;

    ReportsFixture();

    db::FarmDatabaseOptions options() const { return {.directory = folder.path()}; }
    /// Adds a report of farm `farmId` created `hoursAgo` before `now`, with this raw JSON.
    void addReport(qint64 reportId, double hoursAgo, const std::optional<std::string> &rawJson,
                   const std::optional<QString> &deletionStatus = std::nullopt, qint64 farmId = kFarm,
                   std::optional<qint64> staffId = 3);

    QTemporaryDir folder;
    std::unique_ptr<db::FarmDatabase> database;
    QDateTime now = QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
};

} // namespace tolvane::dashboard::test
