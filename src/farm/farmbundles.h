#pragma once

// What the background loaders hand back: plain values, ready to be shared by the states.

#include "database/rows/tables.h"
#include "database/rows/typerow.h"
#include "farm/farmsummaries.h"
#include "farm/immutable.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tolvane::farm {

/// The first row of a farm's day, or none; `readFailed` tells a failed query from a day without a row.
template<typename Row>
struct TodayRow {
    std::optional<Row> row{};
    bool readFailed = false;
};

/// Positions in a list by the id they are looked up with, so joins on the UI thread need no nested scans.
using PositionIndex = QHash<qint64, qsizetype>;
using PositionsIndex = QHash<qint64, std::vector<qsizetype>>;

struct StructureBundle {
    Immutable<std::vector<BuildingSummary>> buildings{};
    Immutable<std::vector<SectionSummary>> sections{};
    Immutable<std::vector<CoopSummary>> coops{};
    Immutable<std::vector<db::Path>> paths{};
    Immutable<std::vector<db::Account>> accounts{};
    Immutable<std::vector<db::TypeRow>> types{};
    TodayRow<db::DailyHealthStatus> todayHealthStatus{};
    TodayRow<db::DailySanitationStatus> todaySanitationStatus{};
    TodayRow<db::MortalityReport> todayMortalityReport{};
    Immutable<QHash<QString, db::FarmWidgetInsight>> insights{};
    /// path id -> position in `paths`
    Immutable<PositionIndex> pathPositions{};
};

struct AnimalsFlocksStaffBundle {
    Immutable<std::vector<AnimalSummary>> animals{};
    Immutable<std::vector<FlockSummary>> flocks{};
    Immutable<std::vector<StaffSummary>> staff{};
    /// flock id -> positions in `animals`
    Immutable<PositionsIndex> animalsByFlock{};
    /// path id -> positions in `animals`
    Immutable<PositionsIndex> animalsByPath{};
};

} // namespace tolvane::farm
