/*
 * Selects, orders and shortens the produce types for display, from a list that also holds other
 * kinds of type. visibleProduce filters, sorts and then cuts, while offersShowAll tells whether
 * that cut hid something.
 */
#include "flocks/producechoice.h"

#include <QtCore/QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::flocks {

bool isCommonProduce(const QString &name)
{
    static const QStringList common{u"eggs"_s, u"chicken eggs"_s, u"duck eggs"_s, u"milk"_s,
                                    u"meat"_s, u"fish"_s,         u"honey"_s,     u"wool"_s};
    // The whole name has to match: "Duck Eggs" is common, "goose eggs" is not.
    return common.contains(name.toLower());
}

int produceTypeCount(std::span<const db::TypeRow> types)
{
    return int(std::count_if(types.begin(), types.end(),
                             [](const db::TypeRow &row) { return row.typeType == u"produce_type"_s; }));
}

std::vector<db::TypeRow> visibleProduce(std::span<const db::TypeRow> types, const QString &search, bool showAll)
{
    const QString query = search.toLower();
    std::vector<db::TypeRow> rows;
    for (const db::TypeRow &row : types)
        if (row.typeType == u"produce_type"_s && (query.isEmpty() || row.typeName.toLower().contains(query)))
            rows.push_back(row);
    std::stable_sort(rows.begin(), rows.end(), [](const db::TypeRow &a, const db::TypeRow &b) {
        // The common group decides before the name does, so "Milk" comes ahead of "Apples".
        const bool commonA = isCommonProduce(a.typeName);
        const bool commonB = isCommonProduce(b.typeName);
        if (commonA != commonB)
            return commonA;
        return a.typeName < b.typeName;
    });
    // The cut follows the sort, so common produce is the last to be dropped.
    if (!showAll && search.isEmpty() && rows.size() > std::size_t(ProduceTilesShown))
        rows.resize(ProduceTilesShown);
    return rows;
}

bool offersShowAll(std::span<const db::TypeRow> types, const QString &search, bool showAll)
{
    // Mirrors the cut in visibleProduce and must change with it: 9 types offer the button, 8 do
    // not.
    return !showAll && search.isEmpty() && produceTypeCount(types) > ProduceTilesShown;
}

} // namespace tolvane::flocks
