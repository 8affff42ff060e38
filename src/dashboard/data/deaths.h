#pragma once

// Deaths as every figure counts them: the animals a day's mortality rows name, and the reports by count that
// name no animal (a whole flock's losses), each in the place it was reported for.

#include "database/farmdatabase.h"
#include "farm/scopeaccess.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <vector>

namespace tolvane::dashboard {

/// A mortality report that gave a count and named no animal: it counts in the place it was made for.
struct CountedDeaths {
    qint64 day = 0;
    QString scopeType; ///< "Flock", "Coop", ... as the report names it; "Farm" when it names none
    qint64 scopeId = 0;
    qint64 count = 0;
};

/// The farm's reports by count of days [from, to], deleted ones left out.
std::vector<CountedDeaths> readCountedDeaths(db::FarmDatabase &database, qint64 farmId, qint64 from, qint64 to);

/// Whether a report by count falls in the part of the farm `access` covers: everywhere for the whole farm,
/// else in the flock or place it names.
bool countedIn(const farm::ScopeAccess &access, const CountedDeaths &deaths);

/// The farm's flocks: flock id -> the paths its animals stand on, the dead included.
QHash<qint64, QSet<qint64>> readFlockPaths(db::FarmDatabase &database, qint64 farmId);

/// The farm's paths: path id -> its place.
QHash<qint64, farm::PathPlace> readPathPlaces(db::FarmDatabase &database, qint64 farmId);

} // namespace tolvane::dashboard
