#pragma once

#include "engine/stateholder.h"
#include "farm/farmdatastates.h"

#include <optional>

namespace tolvane::test {

/// A farm data holder whose state a test sets.
class FixedFarmData final : public engine::StateHolder<farm::FarmDataState> {
public:
    FixedFarmData() : StateHolder(farm::FarmDataInitialState{}) {}
    explicit FixedFarmData(farm::FarmDataState state) : StateHolder(std::move(state)) {}
    void set(farm::FarmDataState state) { setState(std::move(state)); }
};

/// A small loaded farm for the selectors, built in memory:
/// farm 7 "Hillside";
/// buildings 1 "Barn A" and 2 "Barn B";
/// sections 11 "North Room" and 12 "South Room" in building 1, 21 "East Wing" in building 2;
/// coops 101 "Coop One" and 102 "Coop Two" in section 11, 201 "Coop Three" in section 21;
/// paths 1 (farm), 10 (building 1), 20 (building 2), 110 (section 11), 120 (section 12), 210 (section 21),
///   1101 (coop 101), 1102 (coop 102), 2101 (coop 201);
/// flocks 1 "Layers" (type 5, 3 animals) and 2 without a name (type 6, 1 animal);
/// animals 1001 (flock 1, path 1101, type 30 "Goat"), 1002 (flock 1, path 1102, no type),
///   1003 (flock 2, path 2101, type 31, which is only a feed type), 312 (flock 1, no path, type 30);
/// types 30 "Goat" and 32 "Sheep" (animal_type), 31 "Layer Feed" (feed_type), 5 "Chicken", 6 "Duck".
struct SelectorFarm {
    static constexpr qint64 kFarm = 7;

    /// The loaded state, with `scope` as the signed-in user's staff scope (none: an owner).
    static farm::FarmDataLoadedState loaded(std::optional<farm::StaffScope> scope = std::nullopt);
    /// A worker limited to building 1, section 11, coop 101, flock 1 and animal 1001.
    static farm::StaffScope partialScope();
    /// A worker assigned to the whole farm.
    static farm::StaffScope wholeFarmScope();
    /// The text of a QR code naming an entity, as this system prints them (its names only claimed).
    static QString codeText(qint64 farmId, const QString &type, qint64 id,
                            const QString &name = QStringLiteral("Name from the code"));
};

} // namespace tolvane::test
