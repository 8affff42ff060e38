#pragma once

#include "database/rows/typerow.h"

#include <optional>
#include <span>

// Lookups on the two levels of transaction categories: a subcategory's detail names its main category.
namespace tolvane::ui {

/// The transaction category with `id`; else the first row with `id` of any category; else none.
std::optional<db::TypeRow> findMatchingType(qint64 id, std::span<const db::TypeRow> rows);
/// The main category of the subcategory `type`: the first "transaction_category" row named by its detail
/// that is itself a main category. None when `type` has no detail or is tied to a catalogue category.
std::optional<db::TypeRow> typeCategoryFilter(const db::TypeRow &type, std::span<const db::TypeRow> rows);

} // namespace tolvane::ui
