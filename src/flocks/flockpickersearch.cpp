/*
 * Filters flocks by a typed query and tallies animals per flock, in stateless functions that
 * return new containers.
 */
#include "flocks/flockpickersearch.h"

namespace tolvane::flocks {

bool matchesFlockQuery(const farm::FlockSummary &flock, const QString &query)
{
    const QString needle = query.toLower();
    if (flock.name.value_or(QString()).toLower().contains(needle))
        return true;
    // Any run of digits in the id matches: "12" finds flock 3127.
    return QString::number(flock.id).contains(needle);
}

std::vector<farm::FlockSummary> visibleFlocks(std::span<const farm::FlockSummary> flocks, const QString &query)
{
    std::vector<farm::FlockSummary> shown;
    shown.reserve(flocks.size());
    for (const farm::FlockSummary &flock : flocks) {
        if (query.isEmpty() || matchesFlockQuery(flock, query))
            shown.push_back(flock);
    }
    return shown;
}

QHash<qint64, qsizetype> animalCountsByFlock(std::span<const farm::AnimalSummary> animals)
{
    QHash<qint64, qsizetype> counts;
    for (const farm::AnimalSummary &animal : animals) {
        // operator[] starts a flock at 0 on its first animal, so a flock without animals has no
        // entry.
        if (animal.flockId)
            ++counts[*animal.flockId];
    }
    return counts;
}

} // namespace tolvane::flocks
