/*
 * Finds, lists and changes the farm's unit of one kind. Each function takes a UnitKind, whose
 * category, settings key and pointer to a farm field replace separate code per kind.
 */
#include "flocks/unitpreferences.h"

#include <algorithm>

namespace tolvane::flocks {

const UnitKind *unitKindOf(const QString &category)
{
    for (const UnitKind &kind : UnitKinds) {
        if (category == QStringView(kind.category))
            return &kind;
    }
    return nullptr;
}

std::optional<db::TypeRow> currentUnit(const db::Farm &farm, std::span<const db::TypeRow> types, const UnitKind &kind)
{
    // Reads whichever farm field the kind points to, so a new kind needs only a row in UnitKinds.
    const std::optional<qint64> id = farm.*kind.field;
    if (!id || *id == 0)
        return std::nullopt;
    for (const db::TypeRow &type : types) {
        if (type.typeId == *id && type.typeType == QStringView(kind.category))
            return type;
    }
    return std::nullopt;
}

std::vector<db::TypeRow> unitList(std::span<const db::TypeRow> types, const UnitKind &kind,
                                  const std::optional<db::TypeRow> &current)
{
    std::vector<db::TypeRow> units;
    for (const db::TypeRow &type : types) {
        if (type.typeType == QStringView(kind.category))
            units.push_back(type);
    }
    const auto isCurrent = [&current](const db::TypeRow &type) { return current && current->typeId == type.typeId; };
    std::stable_sort(units.begin(), units.end(), [&](const db::TypeRow &a, const db::TypeRow &b) {
        // A test decides only where the two types differ on it. Without a current unit isCurrent
        // is false for both, and the system flag decides first.
        if (isCurrent(a) != isCurrent(b))
            return isCurrent(a);
        if (a.isSystem != b.isSystem)
            return a.isSystem;
        return a.typeName < b.typeName;
    });
    return units;
}

nlohmann::json unitSettings(const UnitKind &kind, qint64 unitTypeId)
{
    return nlohmann::json{{kind.settingsKey, unitTypeId}};
}

} // namespace tolvane::flocks
