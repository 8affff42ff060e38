#pragma once

// The type catalogue every farm starts with: the scope kinds, animal kinds, produce, currencies, payment methods,
// transaction categories, units and the few report kinds the demo data uses. Farms made by the generator and
// farms created through the farm API get the same rows, so both look alike to the client.

#include "devserver/proto/farm.pb.h"
#include "devserver/proto/type.pb.h"

#include <QtCore/QtGlobal>

#include <optional>
#include <string>
#include <vector>

namespace tolvane::devserver {

struct CatalogueType {
    const char *category; ///< the row's type_type: "scope_type", "flock_type", "weight_unit", ...
    const char *name;
    const char *detail = nullptr; ///< a unit's symbol, a produce's unit category, a category's group
    /// A transaction category's record type: 0 expense, 1 income, 2 transfer.
    std::optional<double> secondaryDetail{};
};

/// The base catalogue in id order: entry i gets type id i + 1 in a new farm. New entries go at the end, so the
/// ids of farms made before stay those of the rows they already have.
const std::vector<CatalogueType> &baseTypeCatalogue();

/// `entry` as the farm's type row with `typeId`, a system type.
void fillBaseType(Type &row, const CatalogueType &entry, qint64 typeId);

/// The type id of (category, name) in a farm seeded with the whole base catalogue from id 1; nullopt when the
/// catalogue has no such entry.
std::optional<qint64> baseTypeId(const std::string &category, const std::string &name);

/// Sets the farm's unit settings to the catalogue's metric units (kg, L, °C, ha, m).
void setBaseUnits(Farm &farm);

} // namespace tolvane::devserver
