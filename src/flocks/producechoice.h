#pragma once

#include "database/rows/typerow.h"

#include <span>
#include <vector>

// Which produce types the wizard's produce page shows: common produce first, the first 8 until all are asked
// for, narrowed by a search.
namespace tolvane::flocks {

inline constexpr int ProduceTilesShown = 8;

/// Whether the lower-cased name is one of the produce most farms keep ("eggs", "milk", ...).
bool isCommonProduce(const QString &name);

/// The farm's "produce_type" rows whose lower-cased name contains the lower-cased `search`, common produce
/// first, each group by name in code-unit order; the first 8 while `showAll` is off and the search is empty.
std::vector<db::TypeRow> visibleProduce(std::span<const db::TypeRow> types, const QString &search, bool showAll);

/// Whether "show all" is offered: more than 8 produce types, not all shown yet, no search.
bool offersShowAll(std::span<const db::TypeRow> types, const QString &search, bool showAll);

/// The number of the farm's "produce_type" rows.
int produceTypeCount(std::span<const db::TypeRow> types);

} // namespace tolvane::flocks
