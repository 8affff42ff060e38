#pragma once

// Rows of a stored farm 7 as the farm data store holds them, for the structure management tests.

#include "farm/farmdatastates.h"

#include <optional>

namespace tolvane::test {

inline db::Path storedPath(qint64 id, std::optional<qint64> building, std::optional<qint64> section,
                           std::optional<qint64> coop)
{
    db::Path p{};
    p.pathId = id;
    p.buildingId = building;
    p.sectionId = section;
    p.coopId = coop;
    p.farmId = 7;
    return p;
}

/// A building, section or coop summary.
template<typename Summary>
Summary storedPlace(qint64 id, const QString &name, qint64 pathId)
{
    Summary s;
    s.id = id;
    s.name = name;
    s.pathId = pathId;
    return s;
}

} // namespace tolvane::test
