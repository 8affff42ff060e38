#pragma once

// The short records the farm data store builds from the local tables: only the columns the screens read.

#include "locale/translations.h"

#include <QtCore/QSet>
#include <QtCore/QString>

#include <optional>


namespace tolvane::farm {

struct FarmSummary {
    qint64 farmId = 0;
    QString ownerId{};
    QString farmName{};
    std::optional<QString> farmType{};
    std::optional<QString> location{};
    std::optional<qint64> livestockCount{};
    bool operator==(const FarmSummary &) const = default;
};

/// A named place of the farm's structure with the path that addresses it.
struct PlaceSummary {
    qint64 id = 0;
    QString name{};
    std::optional<qint64> pathId{};
    bool operator==(const PlaceSummary &) const = default;
};
struct BuildingSummary : PlaceSummary {};
struct SectionSummary : PlaceSummary {};
struct CoopSummary : PlaceSummary {};

struct FlockSummary {
    qint64 id = 0;
    std::optional<QString> name{};
    std::optional<qint64> typeId{};
    qint64 currentCount = 0;
    bool operator==(const FlockSummary &) const = default;
};

/// A flock's name in the table's language ("Herde 901" for an unnamed one), the one name lists and pickers give
/// an unnamed flock.
QString flockDisplayName(const std::optional<QString> &name, qint64 flockId, const locale::Translations &t);
/// A flock's name, or "Flock " and its id in the English table's words when it has none, for callers without a
/// language's table (background jobs, the logs).
inline QString flockDisplayName(const std::optional<QString> &name, qint64 flockId)
{
    return flockDisplayName(name, flockId, *locale::Translations::english());
}
inline QString flockDisplayName(const FlockSummary &flock)
{
    return flockDisplayName(flock.name, flock.id);
}
inline QString flockDisplayName(const FlockSummary &flock, const locale::Translations &t)
{
    return flockDisplayName(flock.name, flock.id, t);
}

struct AnimalSummary {
    qint64 id = 0;
    std::optional<qint64> pathId{};
    std::optional<qint64> flockId{};
    std::optional<qint64> typeId{};
    bool operator==(const AnimalSummary &) const = default;
};

/// The places, flocks and animals a staff member is assigned to (the staff row's assigned id columns).
struct AssignedIds {
    QSet<qint64> buildingIds{};
    QSet<qint64> sectionIds{};
    QSet<qint64> coopIds{};
    QSet<qint64> flockIds{};
    QSet<qint64> animalIds{};
    bool operator==(const AssignedIds &) const = default;
};

struct StaffSummary {
    qint64 staffId = 0;
    QString userId{};
    QString name{};
    QString role{};
    bool isActive = true;
    bool isWholeFarmAssigned = false;
    bool hasFinanceAccess = false;
    AssignedIds assigned{};
    bool operator==(const StaffSummary &) const = default;
};

/// What a signed-in staff member may see. With the whole-farm flag false it is a filter: a building,
/// section, coop, flock or animal is offered only when its id is in the matching set.
struct StaffScope : AssignedIds {
    qint64 staffId = 0;
    bool isWholeFarmAssigned = false;
    bool hasFinanceAccess = false;
    bool operator==(const StaffScope &) const = default;
};

} // namespace tolvane::farm
