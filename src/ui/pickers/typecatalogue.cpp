/*
 * Picks the default feed and produce rows for a farm, and filters and sorts rows for a picker. A
 * farm type, or the category of each flock, is looked up in a fixed name table, and the names
 * found are matched against the candidate rows the caller passes in. The tables hold names and not
 * ids, so a default appears only when a candidate carries exactly that name. The filters return
 * new vectors, while the sort reorders the caller's own.
 */
#include "ui/pickers/typecatalogue.h"

#include <QtCore/QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

using NameTable = QHash<QString, QStringList>;

// The farm creation wizard stores a poultry farm as "PoultryFarm" while older farms carry "PoultryFarming":
// both get the poultry defaults.
const NameTable &feedByFarmType()
{
    // Built on the first call and shared by reference afterwards. Keys match exactly; a farm type
    // without an entry yields no names and so no defaults.
    static const NameTable table{
        {u"PoultryFarming"_s, {u"Layer Feed"_s, u"Broiler Finisher"_s, u"Chick Starter"_s}},
        {u"PoultryFarm"_s, {u"Layer Feed"_s, u"Broiler Finisher"_s, u"Chick Starter"_s}},
        {u"PigFarming"_s, {u"Pig Starter"_s, u"Pig Grower"_s, u"Pig Finisher"_s}},
        {u"CowHerding"_s, {u"Cattle Feed"_s, u"Dairy Cow Feed"_s, u"Silage"_s}},
        {u"FishFarming"_s, {u"Fish Feed Starter"_s, u"Tilapia Feed"_s}},
    };
    return table;
}

const NameTable &produceByFarmType()
{
    // A farm type may have produce here and no feed: "BeeFarming" gives Honey and Beeswax, while
    // the feed table has no such key.
    static const NameTable table{
        {u"PoultryFarming"_s, {u"Chicken Eggs"_s, u"Chicken Meat"_s, u"Feathers"_s}},
        {u"PoultryFarm"_s, {u"Chicken Eggs"_s, u"Chicken Meat"_s, u"Feathers"_s}},
        {u"PigFarming"_s, {u"Pork"_s}},
        {u"CowHerding"_s, {u"Cow Milk"_s, u"Beef"_s}},
        {u"DairyFarming"_s, {u"Cow Milk"_s, u"Goat Milk"_s}},
        {u"FishFarming"_s, {u"Fish"_s, u"Shrimp"_s}},
        {u"BeeFarming"_s, {u"Honey"_s, u"Beeswax"_s}},
    };
    return table;
}

// Keyed by the lower-cased flock category.
const NameTable &feedByFlockCategory()
{
    // Keys must stay lower case and without outer spaces, since forFlocks looks up the trimmed,
    // lower-cased name; a key "Pig" would not be found.
    static const NameTable table{
        {u"bird"_s,
         {u"Chick Starter"_s, u"Grower Feed"_s, u"Layer Feed"_s, u"Broiler Finisher"_s, u"Turkey Starter"_s,
          u"Duck Feed"_s, u"Quail Feed"_s}},
        {u"pig"_s, {u"Pig Starter"_s, u"Pig Grower"_s, u"Pig Finisher"_s, u"Sow Feed"_s}},
        {u"cow"_s,
         {u"Calf Starter"_s, u"Cattle Feed"_s, u"Dairy Cow Feed"_s, u"Beef Cattle Feed"_s, u"Silage"_s, u"Hay"_s}},
        {u"goat"_s, {u"Goat Feed"_s, u"Kid Starter"_s}},
        {u"sheep"_s, {u"Sheep Feed"_s, u"Lamb Starter"_s}},
        {u"fish"_s,
         {u"Fish Feed Starter"_s, u"Fish Feed Grower"_s, u"Tilapia Feed"_s, u"Catfish Feed"_s, u"Shrimp Feed"_s}},
        {u"rabbit"_s, {u"Rabbit Pellets"_s, u"Rabbit Starter"_s}},
        {u"horse"_s, {u"Horse Feed"_s, u"Oats"_s, u"Barley"_s}},
        {u"bee"_s, {u"Bee Sugar Syrup"_s, u"Pollen Substitute"_s}},
        {u"crop"_s, {u"Organic Scraps"_s, u"Kitchen Scraps"_s, u"Grass"_s, u"Alfalfa"_s}},
    };
    return table;
}

const NameTable &produceByFlockCategory()
{
    // The keys differ from those of the feed table: "tree" has produce only and "horse" has feed
    // only.
    static const NameTable table{
        {u"bird"_s,
         {u"Chicken Eggs"_s, u"Duck Eggs"_s, u"Quail Eggs"_s, u"Turkey Eggs"_s, u"Chicken Meat"_s,
          u"Turkey Meat"_s, u"Duck Meat"_s, u"Feathers"_s}},
        {u"pig"_s, {u"Pork"_s, u"Bacon"_s, u"Ham"_s}},
        {u"cow"_s, {u"Cow Milk"_s, u"Beef"_s, u"Leather"_s, u"Manure"_s}},
        {u"goat"_s, {u"Goat Milk"_s, u"Goat Meat"_s, u"Mohair"_s}},
        {u"fish"_s, {u"Fish"_s, u"Shrimp"_s}},
        {u"sheep"_s, {u"Mutton"_s, u"Wool"_s, u"Sheep Milk"_s}},
        {u"rabbit"_s, {u"Rabbit Meat"_s, u"Angora Wool"_s}},
        {u"bee"_s, {u"Honey"_s, u"Beeswax"_s, u"Royal Jelly"_s}},
        {u"crop"_s, {u"Corn"_s, u"Wheat"_s, u"Rice"_s, u"Soybeans"_s, u"Vegetables"_s}},
        {u"tree"_s, {u"Fruits"_s, u"Nuts"_s, u"Timber"_s}},
    };
    return table;
}

// Walks the candidates and not the names, so the result keeps the candidates' order, and a name
// without a row drops out. Candidates Silage, Hay, Cattle Feed with the names {Cattle Feed,
// Silage} give Silage, Cattle Feed.
std::vector<db::TypeRow> namedIn(std::span<const db::TypeRow> candidates, const QSet<QString> &names)
{
    std::vector<db::TypeRow> kept;
    for (const db::TypeRow &row : candidates) {
        if (names.contains(row.typeName))
            kept.push_back(row);
    }
    return kept;
}

std::vector<db::TypeRow> forFarmType(std::span<const db::TypeRow> candidates, const QString &farmType,
                                     const NameTable &table)
{
    // Held in a variable because the set below needs begin and end of the same list; two separate
    // lookups would give iterators of two lists.
    const QStringList names = table.value(farmType);
    return namedIn(candidates, QSet<QString>(names.begin(), names.end()));
}

// Collects the union of the names of all flocks' categories: a "Pig" and a "Bee" flock give 4 + 2
// = 6 feed names, and a second "Pig" flock adds none. A flock without a type id, or whose type is
// not found, contributes nothing.
std::vector<db::TypeRow> forFlocks(std::span<const db::TypeRow> candidates, std::span<const farm::FlockSummary> flocks,
                                   std::span<const db::TypeRow> types, const NameTable &table)
{
    QSet<QString> names;
    for (const farm::FlockSummary &flock : flocks) {
        if (!flock.typeId)
            continue;
        const auto flockType = std::find_if(types.begin(), types.end(), [&](const db::TypeRow &type) {
            // The category check matters as well as the id: a row of another category with this id
            // must not supply a flock's name.
            return type.typeId == *flock.typeId && type.typeType == u"flock_type"_s;
        });
        if (flockType == types.end())
            continue;
        for (const QString &name : table.value(flockType->typeName.trimmed().toLower()))
            names.insert(name);
    }
    return namedIn(candidates, names);
}

} // namespace

std::vector<db::TypeRow> defaultFeedTypesForFarmType(std::span<const db::TypeRow> candidates, const QString &farmType)
{
    return forFarmType(candidates, farmType, feedByFarmType());
}

std::vector<db::TypeRow> defaultProduceTypesForFarmType(std::span<const db::TypeRow> candidates,
                                                        const QString &farmType)
{
    return forFarmType(candidates, farmType, produceByFarmType());
}

std::vector<db::TypeRow> defaultFeedTypesForFlocks(std::span<const db::TypeRow> candidates,
                                                   std::span<const farm::FlockSummary> flocks,
                                                   std::span<const db::TypeRow> types)
{
    return forFlocks(candidates, flocks, types, feedByFlockCategory());
}

std::vector<db::TypeRow> defaultProduceTypesForFlocks(std::span<const db::TypeRow> candidates,
                                                      std::span<const farm::FlockSummary> flocks,
                                                      std::span<const db::TypeRow> types)
{
    return forFlocks(candidates, flocks, types, produceByFlockCategory());
}

std::vector<db::TypeRow> filterTypesMatching(std::span<const db::TypeRow> rows, const QString &search)
{
    // Only the query is trimmed: " Feed " becomes "feed" and finds "Layer Feed", but spaces inside
    // the query have to match.
    const QString query = search.toLower().trimmed();
    std::vector<db::TypeRow> kept;
    for (const db::TypeRow &row : rows) {
        if (query.isEmpty() || row.typeName.toLower().contains(query)
            || (row.detail && row.detail->toLower().contains(query)))
            kept.push_back(row);
    }
    return kept;
}

std::vector<db::TypeRow> filterTypesByCategory(std::span<const db::TypeRow> rows, const QString &category)
{
    std::vector<db::TypeRow> kept;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept),
                 [&](const db::TypeRow &row) { return row.typeType == category; });
    return kept;
}

// With the single rank {7: 0}, custom type 7 comes first; system type 3 and custom type 9 both
// count as 999999, so 3 precedes 9. Rows equal in rank, system flag and name keep their previous
// order.
void sortTypesForPicker(std::vector<db::TypeRow> &rows, const TypeRanks &ranks)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const db::TypeRow &a, const db::TypeRow &b) {
        // A rank has to be below UnrankedType to put its type ahead of the unranked ones.
        const int rankA = ranks.value(a.typeId, UnrankedType);
        const int rankB = ranks.value(b.typeId, UnrankedType);
        if (rankA != rankB)
            return rankA < rankB;
        if (a.isSystem != b.isSystem)
            return a.isSystem;
        // QString's operator< compares UTF-16 code units: capitals before small letters.
        return a.typeName < b.typeName;
    });
}

} // namespace tolvane::ui
