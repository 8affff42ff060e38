#pragma once

#include "farm/farmdatastates.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

namespace tolvane::test {

/// A type row for the picker tests.
inline db::TypeRow typeRow(qint64 id, QString name, QString category, bool isSystem = false,
                           std::optional<QString> detail = std::nullopt)
{
    return {id, std::move(name), std::move(category), std::move(detail), std::nullopt, isSystem};
}

/// The type ids of `rows`, in order.
inline std::vector<qint64> idsOf(const std::vector<db::TypeRow> &rows)
{
    std::vector<qint64> ids;
    for (const db::TypeRow &row : rows)
        ids.push_back(row.typeId);
    return ids;
}

/// Builds loaded farm data for the picker tests: a farm row (when `farmType` is set), its flocks and types.
struct PickerFarm {
    std::vector<db::TypeRow> types{};
    std::vector<farm::FlockSummary> flocks{};
    std::optional<QString> farmType{};
    qint64 farmId = 7;
    qint64 primaryProduceId = 1;
    std::optional<QString> secondaryProduceIds{};

    farm::FarmDataLoadedState loaded() const
    {
        farm::FarmDataLoadedState state;
        state.selectedFarmId = farmId;
        if (farmType) {
            db::Farm row;
            row.farmId = farmId;
            row.farmName = QStringLiteral("Hillside");
            row.farmType = *farmType;
            row.primaryProduceId = primaryProduceId;
            row.secondaryProduceIds = secondaryProduceIds;
            state.farm = row;
        }
        state.types = farm::Immutable<std::vector<db::TypeRow>>(types);
        state.flocks = farm::Immutable<std::vector<farm::FlockSummary>>(flocks);
        return state;
    }
};

} // namespace tolvane::test
