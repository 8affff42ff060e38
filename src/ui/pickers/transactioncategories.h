#pragma once

#include "database/rows/typerow.h"

#include <QtGui/QColor>

#include <optional>
#include <span>
#include <vector>

// Lookups on the two levels of transaction categories: a subcategory's detail names its main category.
namespace tolvane::ui {

/// The transaction category with `id`; else the first row with `id` of any category; else none.
std::optional<db::TypeRow> findMatchingType(qint64 id, std::span<const db::TypeRow> rows);
/// The main category of the subcategory `type`: the first "transaction_category" row named by its detail
/// that is itself a main category. None when `type` has no detail or is tied to a catalogue category.
std::optional<db::TypeRow> typeCategoryFilter(const db::TypeRow &type, std::span<const db::TypeRow> rows);

/// Whether `detail` names the catalogue category whose items refine a type-picking main category
/// ("produce_type", "feed_type", "medication_type", "animal_type", "item_type").
bool isTypeCategoryKey(const QString &detail);

/// The main transaction categories of `types`, sorted by name in character-code order. With a record-type
/// filter ("income", "expense", "transfer") only rows of that record type count. A group of subcategories is
/// represented by its main row (the one whose name is the group's detail) wherever it stands in the list; only
/// a group without such a row is represented by its first member.
std::vector<db::TypeRow> mainCategoriesFor(std::span<const db::TypeRow> types, const std::optional<QString> &recordTypeFilter);
/// The subcategories of `main` (the rows of its group other than itself), sorted by name; none for a main
/// category without a group key or one that picks from a catalogue category.
std::vector<db::TypeRow> subcategoriesOf(const db::TypeRow &main, std::span<const db::TypeRow> types);

/// The Material icon name of a category, from keywords of its stored name.
QString categoryIconFor(const db::TypeRow &category);
/// The colour of a category, from keywords of its stored name, else from its record type.
QColor categoryColorFor(const db::TypeRow &category);

} // namespace tolvane::ui
