#pragma once

#include "database/rows/typerow.h"
#include "farm/farmsummaries.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <span>
#include <vector>

// The feed and produce names a farm is likely to use, by farm type and by flock category, and the list
// operations the type pickers filter and order catalogue types with. No state, no input or output.
namespace tolvane::ui {

/// Ranks of an ordering: type id to rank, 0 first; a type without one sorts as `UnrankedType`.
using TypeRanks = QHash<qint64, int>;
inline constexpr int UnrankedType = 999999;

/// The candidates, in their order, whose names (exactly, case included) are default feeds of `farmType`.
std::vector<db::TypeRow> defaultFeedTypesForFarmType(std::span<const db::TypeRow> candidates,
                                                     const QString &farmType);
std::vector<db::TypeRow> defaultProduceTypesForFarmType(std::span<const db::TypeRow> candidates,
                                                        const QString &farmType);
/// The candidates, in their order, whose names are default feeds of the flocks' categories. A flock's
/// category is the name of its "flock_type" row in `types` ("Bird", "Pig", ...; case ignored); empty without
/// flocks.
std::vector<db::TypeRow> defaultFeedTypesForFlocks(std::span<const db::TypeRow> candidates,
                                                   std::span<const farm::FlockSummary> flocks,
                                                   std::span<const db::TypeRow> types);
std::vector<db::TypeRow> defaultProduceTypesForFlocks(std::span<const db::TypeRow> candidates,
                                                      std::span<const farm::FlockSummary> flocks,
                                                      std::span<const db::TypeRow> types);

/// The rows whose lower-cased name, or present detail, contains the trimmed lower-cased `search`; every row
/// when the query is blank.
std::vector<db::TypeRow> filterTypesMatching(std::span<const db::TypeRow> rows, const QString &search);
std::vector<db::TypeRow> filterTypesByCategory(std::span<const db::TypeRow> rows, const QString &category);
/// Lower rank first; equal ranks put system types first, then names by character code (capitals first).
void sortTypesForPicker(std::vector<db::TypeRow> &rows, const TypeRanks &ranks);

} // namespace tolvane::ui
