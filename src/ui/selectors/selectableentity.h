#pragma once

#include "farm/farmsummaries.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <functional>
#include <memory>
#include <optional>

namespace tolvane::ui {

/// The entity type codes an entry carries where the code names one itself.
namespace entityTypeCodes {
inline const QString Farm = QStringLiteral("Farm");
inline const QString Animal = QStringLiteral("Animal");
} // namespace entityTypeCodes

/// One entry of the entity selector. Two entries denote the same entity when id and type are equal.
struct SelectableEntity {
    qint64 id = 0;
    QString name{};
    QString subtitle{};
    /// A code point of the Material Icons font.
    char32_t icon = 0;
    QColor colour{};
    /// "Farm", "AllAssigned", "Building", "Section", "Coop", "Flock" or "Animal".
    QString type{};
    QVariantMap extra{};

    bool sameEntity(const SelectableEntity &other) const { return id == other.id && type == other.type; }
    bool operator==(const SelectableEntity &) const = default;
};

enum class ScopeMode { None, AssignedOnly, TabSwitchable };

/// What a screen asks of the entity selector it shows.
struct EntitySelectorOptions {
    using Picked = std::function<void(const QString &type, qint64 id, const QString &name)>;

    bool multiSelect = false;
    std::optional<int> maxItems{};
    /// Ordered; out of "Farm", "AllAssigned", "Building", "Section", "Coop", "Flock", "Animal".
    QStringList allowedTypes{};
    /// May be "All".
    std::optional<QString> preselectedType{};
    bool closeOnSelect = false;
    std::optional<QString> structureFilterType{};
    std::optional<qint64> structureFilterId{};
    /// Only the animals of this flock, beside the structure filter.
    std::optional<qint64> animalsOfFlockId{};
    /// Farm, building, section and coop entries carry their path id (the farm's is 1).
    bool includePathIds = false;
    /// "activity", "report", "qr_generation" or none.
    std::optional<QString> context{};
    std::optional<QString> quickCreateType{};
    bool quickCreate = false;
    bool hideFooter = false;
    bool compact = false;
    Picked onPicked{};
    bool showStructureFilter = false;
    Picked onStructureFilterPicked{};
    /// The overview card frame turns swipes into moves.
    bool swipeNavigation = false;
    ScopeMode scopeMode = ScopeMode::None;
    std::optional<farm::StaffScope> staffScope{};

    /// The compact location chip: single choice that closes on select, limited to the assigned scope.
    static EntitySelectorOptions compactLocation(std::optional<QString> preselectedType, Picked onPicked,
                                                 std::optional<farm::StaffScope> staffScope = std::nullopt);
    /// Picking the place of an activity; a pick opens the activity's follow-up.
    static EntitySelectorOptions forActivities(const QString &activityType,
                                               std::optional<farm::StaffScope> staffScope = std::nullopt);
    /// The scope picker of the overview card and the scope filter bars: the compact location chip whose
    /// entries the card frame may also step through by swipes.
    static EntitySelectorOptions scopeFilter(std::optional<QString> currentType, Picked onPicked,
                                             std::optional<farm::StaffScope> staffScope = std::nullopt);
    /// The full selector a chip opens: a copy without the chip, the structure filter button and its callback.
    EntitySelectorOptions forFullView() const;
};

} // namespace tolvane::ui
