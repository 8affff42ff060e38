/*
 * Checks which display name a kind and an id lead to in loaded farm data. One helper builds a
 * small farm, and a table of kinds and ids is run against it, comparing optional texts so that no
 * name differs from a fallback name.
 */
#include "qr/scopeentityname.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tolvane::qr {
namespace {

// Serves the summary types that have an id and a name; their other fields keep their defaults.
template<typename Place>
Place place(qint64 id, const QString &name)
{
    Place p;
    p.id = id;
    p.name = name;
    return p;
}

db::TypeRow type(qint64 id, const QString &name, const QString &category)
{
    db::TypeRow t;
    t.typeId = id;
    t.typeName = name;
    t.typeType = category;
    return t;
}

/// Farm 3 "Hillside" selected, farm 8 "Valley" and 9 without a name owned too; building 1, section 11,
/// coop 101; flocks 5 without a name and 6 "Layers"; animals 12 (no type), 13 (type 30 "Goat"), 14 (type 31,
/// a feed type), 15 (type 32, an animal type without a name).
farm::FarmDataLoadedState farmData(const QString &selectedName = u"Hillside"_s)
{
    farm::FarmDataLoadedState data;
    data.selectedFarmId = 3;
    db::Farm row;
    row.farmId = 3;
    row.farmName = selectedName;
    data.farm = row;
    // Farm 3 is listed here as "Old name" but expected as "Hillside", so the selected farm's own
    // row wins over the list.
    data.ownedFarms = farm::Immutable<std::vector<farm::FarmSummary>>(
        {{3, {}, u"Old name"_s}, {8, {}, u"Valley"_s}, {9, {}, {}}});
    data.buildings = farm::Immutable<std::vector<farm::BuildingSummary>>({place<farm::BuildingSummary>(1, u"Barn"_s)});
    data.sections = farm::Immutable<std::vector<farm::SectionSummary>>({place<farm::SectionSummary>(11, u"North"_s)});
    data.coops = farm::Immutable<std::vector<farm::CoopSummary>>({place<farm::CoopSummary>(101, u"Coop One"_s)});
    data.flocks = farm::Immutable<std::vector<farm::FlockSummary>>(
        {{5, std::nullopt, std::nullopt, 0}, {6, u"Layers"_s, std::nullopt, 0}});
    data.animals = farm::Immutable<std::vector<farm::AnimalSummary>>(
        {{12, std::nullopt, std::nullopt, std::nullopt}, {13, std::nullopt, std::nullopt, 30},
         {14, std::nullopt, std::nullopt, 31}, {15, std::nullopt, std::nullopt, 32}});
    data.types = farm::Immutable<std::vector<db::TypeRow>>({type(30, u"Goat"_s, u"animal_type"_s),
                                                           type(31, u"Layer Feed"_s, u"feed_type"_s),
                                                           type(32, u""_s, u"animal_type"_s)});
    return data;
}

// An absent `name` means the lookup must return nothing, which is not the same as an empty text.
struct NameCase {
    QString kind;
    std::optional<qint64> id;
    std::optional<QString> name;
};

TEST(ScopeEntityName, LooksNamesUpByKind)
{
    // The fallback depends on the kind. Unknown farm 99 is "Farm", unknown flock 7 has no name,
    // and unknown animal 99 is "#99". Animal 12 has no type and reads "Unknown #12", while animal
    // 14 has a type of another category and gets no name at all.
    const NameCase cases[] = {
        {u"Farm"_s, std::nullopt, std::nullopt},
        {u"Farm"_s, 3, u"Hillside"_s},
        {u"Farm"_s, 8, u"Valley"_s},
        {u"Farm"_s, 9, u"Farm"_s},
        {u"Farm"_s, 99, u"Farm"_s},
        {u"Building"_s, 1, u"Barn"_s},
        {u"Building"_s, 2, std::nullopt},
        {u"Section"_s, 11, u"North"_s},
        {u"Coop"_s, 101, u"Coop One"_s},
        {u"Coop"_s, 1, std::nullopt},
        {u"Flock"_s, 5, u"Flock 5"_s},
        {u"Flock"_s, 6, u"Layers"_s},
        {u"Flock"_s, 7, std::nullopt},
        {u"Animal"_s, 12, u"Unknown #12"_s},
        {u"Animal"_s, 13, u"Goat #13"_s},
        {u"Animal"_s, 14, std::nullopt},
        {u"Animal"_s, 15, u"#15"_s},
        {u"Animal"_s, 99, u"#99"_s},
        {u"Room"_s, 11, std::nullopt},
        {u""_s, 1, std::nullopt},
    };
    const farm::FarmDataLoadedState data = farmData();
    for (const NameCase &c : cases) {
        const QString label = c.kind + u" "_s + (c.id ? QString::number(*c.id) : u"none"_s);
        SCOPED_TRACE(label.toStdString());
        EXPECT_EQ(scopeEntityName(data, c.kind, c.id), c.name);
    }
}

TEST(ScopeEntityName, SelectedFarmWithoutNameIsFarm)
{
    // With an empty name in the row the result is "Farm"; the "Old name" of the owned list is not
    // used instead.
    EXPECT_EQ(scopeEntityName(farmData(u""_s), u"Farm"_s, 3), u"Farm"_s);
}

} // namespace
} // namespace tolvane::qr
