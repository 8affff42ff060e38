// The names places are shown by: their own, and their holders' where namesakes would look alike.
#include "farm/placenames.h"

#include <QtCore/QSet>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;
using namespace tolvane;
using Kind = farm::PlaceNames::Kind;

namespace {

/// A farm described as rows: each place with the building and section that hold it (0 for none).
struct Row {
    Kind kind;
    qint64 id;
    QString name;
    qint64 building = 0;
    qint64 section = 0;
};

farm::FarmDataFields farmOf(const std::vector<Row> &rows)
{
    std::vector<farm::BuildingSummary> buildings;
    std::vector<farm::SectionSummary> sections;
    std::vector<farm::CoopSummary> coops;
    std::vector<db::Path> paths;
    for (const Row &row : rows) {
        db::Path path;
        path.pathId = qint64(paths.size()) + 1;
        if (row.kind == Kind::Building)
            path.buildingId = row.id;
        if (row.building)
            path.buildingId = row.building;
        if (row.kind == Kind::Section)
            path.sectionId = row.id;
        if (row.section)
            path.sectionId = row.section;
        if (row.kind == Kind::Coop)
            path.coopId = row.id;
        paths.push_back(path);
        farm::PlaceSummary place{row.id, row.name, path.pathId};
        if (row.kind == Kind::Building)
            buildings.push_back({place});
        else if (row.kind == Kind::Section)
            sections.push_back({place});
        else
            coops.push_back({place});
    }
    farm::FarmDataFields data;
    data.buildings = farm::Immutable<std::vector<farm::BuildingSummary>>(std::move(buildings));
    data.sections = farm::Immutable<std::vector<farm::SectionSummary>>(std::move(sections));
    data.coops = farm::Immutable<std::vector<farm::CoopSummary>>(std::move(coops));
    data.paths = farm::Immutable<std::vector<db::Path>>(std::move(paths));
    return data;
}

TEST(PlaceNames, NamesakesShowAsMuchOfTheirPathAsTellsThemApart)
{
    const std::vector<Row> rows{
        {Kind::Building, 1, u"Barn 1"_s},
        {Kind::Building, 2, u"Barn 2"_s},
        {Kind::Building, 3, u"Store"_s},
        {Kind::Building, 4, u"store"_s},
        // "A wing" in two buildings; "Quarantine" alone.
        {Kind::Section, 11, u"A wing"_s, 1},
        {Kind::Section, 21, u"A wing"_s, 2},
        {Kind::Section, 22, u"Quarantine"_s, 2},
        // Farm-level namesakes have nothing above them but their ids.
        {Kind::Section, 31, u"Loft"_s},
        {Kind::Section, 32, u"Loft"_s},
        // "Coop 1" in both A wings (the section alone does not tell), straight in Barn 1, and at the farm level.
        {Kind::Coop, 101, u"Coop 1"_s, 1, 11},
        {Kind::Coop, 201, u"Coop 1"_s, 2, 21},
        {Kind::Coop, 102, u"Coop 1"_s, 1},
        {Kind::Coop, 901, u"Coop 1"_s},
        {Kind::Coop, 202, u"Pen"_s, 2, 22},
        // Two of one name in one section: their ids tell them apart.
        {Kind::Coop, 203, u"Nest"_s, 2, 22},
        {Kind::Coop, 204, u"Nest"_s, 2, 22},
        {Kind::Coop, 205, QString(), 2, 22},
        {Kind::Coop, 206, QString(), 2, 22},
    };
    const farm::PlaceNames names(farmOf(rows));
    const struct {
        Kind kind;
        qint64 id;
        QString shown;
    } cases[] = {
        {Kind::Building, 1, u"Barn 1"_s},
        {Kind::Building, 3, u"Store #3"_s},
        {Kind::Building, 4, u"store #4"_s},
        {Kind::Section, 11, u"A wing \u00b7 Barn 1"_s},
        {Kind::Section, 21, u"A wing \u00b7 Barn 2"_s},
        {Kind::Section, 22, u"Quarantine"_s},
        {Kind::Section, 31, u"Loft #31"_s},
        {Kind::Section, 32, u"Loft #32"_s},
        {Kind::Coop, 101, u"Coop 1 \u00b7 A wing \u00b7 Barn 1"_s},
        {Kind::Coop, 201, u"Coop 1 \u00b7 A wing \u00b7 Barn 2"_s},
        {Kind::Coop, 102, u"Coop 1 \u00b7 Barn 1"_s},
        {Kind::Coop, 901, u"Coop 1"_s},
        {Kind::Coop, 202, u"Pen"_s},
        {Kind::Coop, 203, u"Nest \u00b7 Quarantine \u00b7 Barn 2 #203"_s},
        {Kind::Coop, 204, u"Nest \u00b7 Quarantine \u00b7 Barn 2 #204"_s},
        {Kind::Coop, 205, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(names.of(c.kind, c.id), c.shown) << c.id;

    // Every shown name of a kind is its own, but for the places left without a name.
    for (const Kind kind : {Kind::Building, Kind::Section, Kind::Coop}) {
        QSet<QString> seen;
        for (const Row &row : rows) {
            if (row.kind != kind || row.name.isEmpty())
                continue;
            const QString shown = names.of(kind, row.id);
            EXPECT_FALSE(seen.contains(shown)) << shown.toStdString();
            seen.insert(shown);
        }
    }
}

TEST(PlaceNames, OneLevelIsEnoughWhereItTellsAndUnknownPlacesFallBack)
{
    // Coop 1 in Section 1 of each of two buildings, and in a differently named section: the building is
    // needed for the first two only when the sections are alike; here they are not.
    const farm::PlaceNames names(farmOf({
        {Kind::Building, 1, u"Barn 1"_s},
        {Kind::Building, 2, u"Barn 2"_s},
        {Kind::Section, 11, u"Barn 1 Section 1"_s, 1},
        {Kind::Section, 21, u"Barn 2 Section 1"_s, 2},
        {Kind::Coop, 101, u"Coop 1"_s, 1, 11},
        {Kind::Coop, 201, u"Coop 1"_s, 2, 21},
    }));
    EXPECT_EQ(names.of(Kind::Coop, 101), u"Coop 1 \u00b7 Barn 1 Section 1"_s);
    EXPECT_EQ(names.of(Kind::Coop, 201), u"Coop 1 \u00b7 Barn 2 Section 1"_s);
    EXPECT_EQ(names.of(Kind::Section, 11), u"Barn 1 Section 1"_s);
    EXPECT_FALSE(names.find(Kind::Coop, 11));
    EXPECT_EQ(names.of(Kind::Building, 99, u"Building 99"_s), u"Building 99"_s);
    EXPECT_EQ(farm::PlaceNames::kindOf(u"Section"_s), Kind::Section);
    EXPECT_FALSE(farm::PlaceNames::kindOf(u"Flock"_s));
}

} // namespace
