#pragma once

// The flock search that the flock picker and the flock deletion screen share, and the per-flock animal counts
// both show.

#include "farm/farmsummaries.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <span>
#include <vector>

namespace tolvane::flocks {

/// Whether `flock` answers `query`: its lower-cased name (empty without one) contains the lower-cased query, or
/// its id in decimal does. The query is taken as typed, blanks included.
bool matchesFlockQuery(const farm::FlockSummary &flock, const QString &query);

/// The flocks that answer `query`, in their order; all of them for an empty query.
std::vector<farm::FlockSummary> visibleFlocks(std::span<const farm::FlockSummary> flocks, const QString &query);

/// How many of `animals` belong to each flock, counted in one pass (animals without a flock count nowhere).
QHash<qint64, qsizetype> animalCountsByFlock(std::span<const farm::AnimalSummary> animals);

} // namespace tolvane::flocks
