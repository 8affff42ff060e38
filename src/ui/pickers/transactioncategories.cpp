#include "ui/pickers/transactioncategories.h"

#include <QtCore/QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

const QString TransactionCategory = u"transaction_category"_s;

/// The catalogue categories a subcategory may be tied to instead of a main category.
bool isCatalogueCategory(const QString &detail)
{
    static const QStringList keys{u"produce_type"_s, u"feed_type"_s, u"medication_type"_s, u"animal_type"_s,
                                  u"item_type"_s};
    return keys.contains(detail);
}

bool isMainCategory(const db::TypeRow &row)
{
    return !row.detail || row.detail->isEmpty() || *row.detail == row.typeName || isCatalogueCategory(*row.detail);
}

template<typename Pred>
std::optional<db::TypeRow> firstWhere(std::span<const db::TypeRow> rows, Pred pred)
{
    const auto found = std::find_if(rows.begin(), rows.end(), pred);
    if (found == rows.end())
        return std::nullopt;
    return *found;
}

} // namespace

std::optional<db::TypeRow> findMatchingType(qint64 id, std::span<const db::TypeRow> rows)
{
    if (auto category = firstWhere(
            rows, [&](const db::TypeRow &row) { return row.typeId == id && row.typeType == TransactionCategory; }))
        return category;
    return firstWhere(rows, [&](const db::TypeRow &row) { return row.typeId == id; });
}

std::optional<db::TypeRow> typeCategoryFilter(const db::TypeRow &type, std::span<const db::TypeRow> rows)
{
    if (!type.detail || type.detail->isEmpty() || isCatalogueCategory(*type.detail))
        return std::nullopt;
    return firstWhere(rows, [&](const db::TypeRow &row) {
        return row.typeType == TransactionCategory && row.typeName == *type.detail && isMainCategory(row);
    });
}

} // namespace tolvane::ui
