#pragma once

#include "database/rows/typetables.h"

#include <QtCore/QString>

#include <optional>

namespace tolvane::db {

/// A selectable option of one kind of type (a unit, a payment method, a produce type, ...), taken from a row
/// of `types`. A plain bundle of values: no column map, no text form and no equality of its own.
struct TypeRow {
    qint64 typeId = 0;
    QString typeName{};
    QString typeType{};
    std::optional<QString> detail{};
    std::optional<double> secondaryDetail{};
    bool isSystem = false;

    static TypeRow fromType(const Type &type)
    {
        return {type.typeId, type.typeName, type.typeType, type.detail, type.secondaryDetail, type.isSystem};
    }
};

} // namespace tolvane::db
