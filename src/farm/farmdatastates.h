#pragma once

#include "farm/farmbundles.h"

#include <QtCore/QDateTime>
#include <QtCore/QSet>

#include <optional>
#include <span>
#include <variant>

namespace tolvane::locale { class Translations; }

namespace tolvane::farm {

/// Every field a farm data state carries; the states below differ in what they mean.
struct FarmDataFields {
    Immutable<std::vector<FarmSummary>> ownedFarms{};
    std::optional<qint64> selectedFarmId{};
    Immutable<std::vector<qint64>> ownedFarmIds{};
    std::optional<db::Farm> farm{};
    QDateTime lastUpdated{};
    /// {"full_refresh"} after a full refresh, else empty.
    QSet<QString> changedTables{};
    Immutable<std::vector<AnimalSummary>> animals{};
    Immutable<std::vector<BuildingSummary>> buildings{};
    Immutable<std::vector<SectionSummary>> sections{};
    Immutable<std::vector<CoopSummary>> coops{};
    Immutable<std::vector<FlockSummary>> flocks{};
    Immutable<std::vector<StaffSummary>> staff{};
    Immutable<std::vector<db::Path>> paths{};
    Immutable<std::vector<db::Account>> accounts{};
    Immutable<std::vector<db::TypeRow>> types{};
    std::optional<db::DailyHealthStatus> todayHealthStatus{};
    std::optional<db::DailySanitationStatus> todaySanitationStatus{};
    std::optional<db::MortalityReport> todayMortalityReport{};
    std::optional<StaffScope> staffScope{};
    /// The newest insight per widget_key.
    Immutable<QHash<QString, db::FarmWidgetInsight>> insights{};
    /// The newest data generation in this state; it only grows, so caches keyed by it never mix loads.
    qint64 generation = 0;
    Immutable<PositionIndex> pathPositions{};
    Immutable<PositionsIndex> animalsByFlock{};
    Immutable<PositionsIndex> animalsByPath{};

    /// Equal when built from the same loads: lists compare by identity, so comparing costs nothing.
    bool operator==(const FarmDataFields &other) const;

    /// The path row with this id, none when the farm has none.
    const db::Path *pathById(qint64 pathId) const;
    /// The path of an item's path id: none when it has no id or the id names no loaded path (the item is then
    /// placed nowhere).
    const db::Path *pathById(const std::optional<qint64> &pathId) const { return pathId ? pathById(*pathId) : nullptr; }
    /// The "animal_type" row of the animal's type, none when it has no type or that row is not loaded.
    const db::TypeRow *animalTypeRow(const AnimalSummary &animal) const;
    /// The living animals of a flock, in list order.
    std::vector<const AnimalSummary *> animalsOfFlock(qint64 flockId) const;
    /// The living animals addressed by a path, in list order.
    std::vector<const AnimalSummary *> animalsAtPath(qint64 pathId) const;
};

struct FarmDataInitialState : FarmDataFields {
    bool operator==(const FarmDataInitialState &) const = default;
};
struct FarmDataLoadingState : FarmDataFields {
    bool operator==(const FarmDataLoadingState &) const = default;
};
struct FarmDataErrorState : FarmDataFields {
    /// The failure in English, for the logs.
    QString message{};
    /// The table key of the failure ("farmData.loadFailed"), which takes `detail` as its "{error}"; the detail
    /// is the table text of `detailKey` where the store wrote it itself, else the lower layer's words.
    QString textKey{};
    QString detail{};
    QString detailKey{};
    bool operator==(const FarmDataErrorState &) const = default;
};

/// The failure of `error` as a person reads it, in `t`'s language.
QString shownMessage(const FarmDataErrorState &error, const locale::Translations &t);
struct FarmDataLoadedState : FarmDataFields {
    bool operator==(const FarmDataLoadedState &) const = default;
};
/// Loaded, with animals, flocks, staff and the staff scope merged in; it counts as loaded everywhere.
struct FarmDataDetailedState : FarmDataLoadedState {
    bool operator==(const FarmDataDetailedState &) const = default;
};

using FarmDataState = std::variant<FarmDataInitialState, FarmDataLoadingState, FarmDataErrorState,
                                   FarmDataLoadedState, FarmDataDetailedState>;

const FarmDataFields &farmData(const FarmDataState &state);
/// The loaded fields of a loaded or detailed state; nullptr for the others.
const FarmDataLoadedState *loadedFarmData(const FarmDataState &state);
inline bool isFarmDataLoaded(const FarmDataState &state) { return loadedFarmData(state) != nullptr; }
/// "FarmDataLoadedState", ... for logs and tests.
QString farmDataStateName(const FarmDataState &state);

/// What a merge or refresh replaces in a loaded state; what is not given is copied.
struct FarmDataUpdate {
    const StructureBundle *structure = nullptr;
    const AnimalsFlocksStaffBundle *livestock = nullptr;
    /// The farm row; none keeps the old one.
    std::optional<db::Farm> farm{};
    /// The owner's farms; none keeps the old list.
    std::optional<Immutable<std::vector<FarmSummary>>> ownedFarms{};
    /// Given: the new scope (which may be none).
    std::optional<std::optional<StaffScope>> staffScope{};
    std::optional<QSet<QString>> changedTables{};
    QDateTime lastUpdated{};
    qint64 generation = 0;
    /// Today's day number, which decides whether an old today's row may stay when its query failed.
    qint64 today = 0;
    /// Make it a detailed state (the animals, flocks and staff merge); else the kind is kept.
    bool detailed = false;
};

/// A copy of a loaded or detailed state with `update` applied, of the same kind (detailed when asked).
/// Today's rows come from the new load: a day without a row clears the old one; only a failed query keeps it,
/// and then only while it is still dated today.
FarmDataState copyWith(const FarmDataLoadedState &current, bool currentIsDetailed, const FarmDataUpdate &update);

} // namespace tolvane::farm
