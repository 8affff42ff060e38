#pragma once

#include "farm/farmdatastates.h"
#include "support/core/selectorfarm.h"

namespace tolvane::test {

/// The store's path and animal indexes for a state built in memory, as the loaders make them.
inline farm::FarmDataLoadedState withIndexes(farm::FarmDataLoadedState state)
{
    farm::PositionIndex paths;
    for (std::size_t i = 0; i < state.paths->size(); ++i)
        paths.insert((*state.paths)[i].pathId, qsizetype(i));
    farm::PositionsIndex byFlock;
    farm::PositionsIndex byPath;
    for (std::size_t i = 0; i < state.animals->size(); ++i) {
        const farm::AnimalSummary &a = (*state.animals)[i];
        if (a.flockId)
            byFlock[*a.flockId].push_back(qsizetype(i));
        if (a.pathId)
            byPath[*a.pathId].push_back(qsizetype(i));
    }
    state.pathPositions = farm::Immutable<farm::PositionIndex>(std::move(paths));
    state.animalsByFlock = farm::Immutable<farm::PositionsIndex>(std::move(byFlock));
    state.animalsByPath = farm::Immutable<farm::PositionsIndex>(std::move(byPath));
    return state;
}

/// The selector farm with its indexes.
inline farm::FarmDataLoadedState overviewFarm(std::optional<farm::StaffScope> scope = std::nullopt)
{
    return withIndexes(SelectorFarm::loaded(std::move(scope)));
}

} // namespace tolvane::test
