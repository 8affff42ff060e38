// The stored farm's structure as a draft, the animals check through the path index, and the move rules.
#include "farmdesign/designops.h"
#include "farmdesign/structuredraft.h"

#include "qtprint.h"
#include "storedrows.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::farmdesign;

namespace {

using test::storedPath;
using test::storedPlace;

/// Two buildings named "Barn" (1 and 2), "Store" (3) with section "Loft" (10); a farm-level section
/// "Quarantine" (11); coops in Loft, directly in Barn 2, in Quarantine, and one whose path is gone; an animal
/// in the Loft coop and one whose path no longer exists.
farm::FarmDataFields storedFarm()
{
    // Each summary points to a path row, and that row says which building, section and coop it
    // lies in. The summaries themselves hold no parent, so the tests depend on the path ids
    // matching.
    farm::FarmDataFields data;
    db::Farm farm{};
    farm.farmId = 7;
    farm.farmName = u"Green Valley Farm"_s;
    farm.farmType = u"PoultryFarm"_s;
    data.farm = farm;
    data.buildings = farm::Immutable(std::vector<farm::BuildingSummary>{
        storedPlace<farm::BuildingSummary>(1, u"Barn"_s, 2), storedPlace<farm::BuildingSummary>(2, u"Barn"_s, 3),
        storedPlace<farm::BuildingSummary>(3, u"Store"_s, 4)});
    // Path 99 of "Lost", like path 98 of "Stray" below, is not in the list of paths.
    data.sections = farm::Immutable(std::vector<farm::SectionSummary>{storedPlace<farm::SectionSummary>(10, u"Loft"_s, 5),
                                                                       storedPlace<farm::SectionSummary>(11, u"Quarantine"_s, 6),
                                                                       storedPlace<farm::SectionSummary>(12, u"Lost"_s, 99)});
    data.coops = farm::Immutable(std::vector<farm::CoopSummary>{
        storedPlace<farm::CoopSummary>(20, u"Coop 1"_s, 7), storedPlace<farm::CoopSummary>(21, u"Coop 1"_s, 8),
        storedPlace<farm::CoopSummary>(22, u"Isolation pen"_s, 9), storedPlace<farm::CoopSummary>(23, u"Stray"_s, 98)});
    // The path of building 1 comes first, ahead of the farm's own path 1. A lookup that fell back
    // to the first row would therefore put a lost animal into building 1.
    data.paths = farm::Immutable(std::vector<db::Path>{storedPath(2, 1, {}, {}), storedPath(1, {}, {}, {}), storedPath(3, 2, {}, {}),
                                                       storedPath(4, 3, {}, {}), storedPath(5, 3, 10, {}), storedPath(6, {}, 11, {}),
                                                       storedPath(7, 3, 10, 20), storedPath(8, 2, {}, 21), storedPath(9, {}, 11, 22)});
    data.animals = farm::Immutable(std::vector<farm::AnimalSummary>{{100, 7, 1, 1}, {101, 555, 1, 1}});
    farm::PositionsIndex byPath;
    // Maps a path id to positions in the animals list, not to animal ids: position 0 is animal 100
    // on path 7, position 1 is animal 101 on path 555, which has no row.
    byPath[7].push_back(0);
    byPath[555].push_back(1);
    data.animalsByPath = farm::Immutable(std::move(byPath));
    return data;
}

TEST(StructureDraft, PlacesEveryStoredStructureByItsPathAndKeepsNamesakesApart)
{
    const FarmDesign design = designFromFarm(storedFarm());
    EXPECT_EQ(design.farmName, u"Green Valley Farm"_s);
    QStringList keys;
    for (const auto &[key, building] : design.buildings.items()) {
        keys.append(key);
        EXPECT_TRUE(building.isExisting);
    }
    // Keys must be unique while names need not be, so the second "Barn" is stored under "Barn #2".
    // Everything that refers to a building in the draft uses the key.
    EXPECT_EQ(keys, (QStringList{u"Barn"_s, u"Barn #2"_s, u"Store"_s}));
    EXPECT_EQ(design.buildings.find(u"Barn #2"_s)->name, u"Barn"_s) << "the name stays as stored";
    // Coop 21 lies on path 8, which names building 2 and no section, so it belongs directly to the
    // second Barn. The first Barn has a list too, but an empty one.
    EXPECT_EQ(design.buildings.find(u"Barn #2"_s)->directCoops->front().rowId, 21);
    EXPECT_TRUE(design.buildings.find(u"Barn"_s)->directCoops->empty());

    const BuildingEntry &store = *design.buildings.find(u"Store"_s);
    ASSERT_EQ(store.sections.size(), 1u);
    EXPECT_EQ(store.sections[0].coops.front().rowId, 20);
    // The building's count includes the coop in its section Loft.
    EXPECT_EQ(store.coopCount, 1);
    // A section whose path is gone sits at the farm level, as does a coop whose path is gone.
    ASSERT_EQ(design.farmLevel.sections.size(), 2u);
    // Coop 22 reaches Quarantine through path 9, which names section 11 and no building.
    EXPECT_EQ(design.farmLevel.sections[0].coops.front().name, u"Isolation pen"_s);
    EXPECT_EQ(design.farmLevel.sections[1].name, u"Lost"_s);
    ASSERT_EQ(design.farmLevel.directCoops->size(), 1u);
    EXPECT_EQ(design.farmLevel.directCoops->front().rowId, 23);
    EXPECT_EQ(design.farmLevel.directCoopCount, 1);
}

TEST(StructureDraft, AnimalsCountOnlyWhereTheirOwnPathLies)
{
    const farm::FarmDataFields data = storedFarm();
    // Animal 100 lies on path 7, which names building 3, section 10 and coop 20, so this one
    // animal makes all three housed. Section 11 has a coop but no animal in it, and an unknown
    // type such as "Flock" is never housed.
    const struct {
        const char *type;
        qint64 id;
        bool housed;
    } cases[] = {
        {"Coop", 20, true},       {"coop", 21, false},  {"Section", 10, true}, {"Building", 3, true},
        {"Building", 1, false}, // the animal whose path is gone is not put on the farm's first path
        {"Section", 11, false},   {"Flock", 20, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.id));
        EXPECT_EQ(structureHasAnimals(data, QString::fromLatin1(c.type), c.id), c.housed);
    }
}

TEST(StructureDraft, MovesGoOnlyToPlacesAboveTheStructure)
{
    // An empty problem means the move is allowed. A known destination that does not lie above the
    // structure gives the general error. An unknown destination such as "Silo" gives the error of
    // the moved type. An unknown type gets the general error even when it moves to the farm.
    const struct {
        const char *type;
        const char *destination;
        QString problem;
    } cases[] = {
        {"Building", "Farm", u""_s},
        {"Building", "Building", u"structureManagement.invalidMoveError"_s},
        {"Section", "Building", u""_s},
        {"Section", "BuildingSection", u"structureManagement.invalidMoveError"_s},
        {"Coop", "FarmSection", u""_s},
        {"Coop", "BuildingSection", u""_s},
        {"Coop", "Coop", u"structureManagement.invalidMoveError"_s},
        {"Coop", "Silo", u"structureManagement.coopMoveError"_s},
        {"Section", "Silo", u"structureManagement.sectionMoveError"_s},
        {"Flock", "Farm", u"structureManagement.invalidMoveError"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.type) + " -> " + c.destination);
        EXPECT_EQ(structureMoveProblem(QString::fromLatin1(c.type), QString::fromLatin1(c.destination)), c.problem);
    }
}

// Makes the default name out of the key itself: from "defaultBuildingName" it drops "default" and
// "Name", so n = 4 gives "Building 4".
QString numbered(const QString &key, int n)
{
    return key.section(u'.', -1).replace(u"default"_s, QString()).replace(u"Name"_s, QString()) + u' ' + QString::number(n);
}

TEST(StructureDraft, RemovingByPlaceSparesNamesakesAndTheChangeMapSendsOnlyWhatTheDraftStillHolds)
{
    FarmDesign design = designFromFarm(storedFarm());
    // Two coops named "Coop 1": the one in Loft (20) and the one directly in the second Barn (21).
    ASSERT_TRUE(removeStructure(design, {StructureRef::Kind::Coop, u"Store"_s, 0, 0}));
    // The reference named building key, section index and coop index. Since it does not go by
    // name, the other "Coop 1" is untouched.
    EXPECT_TRUE(design.buildings.find(u"Store"_s)->sections[0].coops.empty());
    EXPECT_EQ(design.buildings.find(u"Barn #2"_s)->directCoops->size(), 1u) << "its namesake stays";
    EXPECT_FALSE(removeStructure(design, {StructureRef::Kind::Section, u"Nowhere"_s, 0, -1}));

    // New structures: a building with a section and a coop in it, a section and a coop in a stored building,
    // and a farm-level section that is removed again with its coop.
    const QString fresh = addBuilding(design, numbered);
    // The draft holds three stored buildings, so the new one is "Building 4". The returned name is
    // also its key.
    addSections(design, 1, {DesignPlace::Kind::Building, fresh, -1}, numbered);
    addCoops(design, 1, {DesignPlace::Kind::BuildingSection, fresh, 0}, numbered);
    addSections(design, 1, {DesignPlace::Kind::Building, u"Store"_s, -1}, numbered);
    // Store already has Loft at index 0, so the section just added is at index 1.
    addCoops(design, 2, {DesignPlace::Kind::BuildingSection, u"Store"_s, 1}, numbered);
    addSections(design, 1, {DesignPlace::Kind::Farm, {}, -1}, numbered);
    addCoops(design, 1, {DesignPlace::Kind::FarmSection, {}, 2}, numbered);
    // Quarantine and Lost take the indexes 0 and 1 at the farm level, so index 2 is the section
    // added above. Its coop goes with it.
    ASSERT_TRUE(removeStructure(design, {StructureRef::Kind::Section, {}, 2, -1}));

    // Deletions and moves are handed in by the caller, while the new items are read from the
    // draft. That is why something added and then removed leaves no trace in the map.
    const nlohmann::json changes = structureChangeMap(design, {{u"Building"_s, 3, u"Store"_s, std::nullopt}},
                                                      {{u"Coop"_s, 22, u"Isolation pen"_s, u"BuildingSection"_s,
                                                        u"Store_Loft"_s, u"Loft in Store"_s}});
    EXPECT_EQ(changes["itemsToDelete"], nlohmann::json::parse(R"([{"type":"Building","id":3,"name":"Store","parentName":null}])"));
    EXPECT_EQ(changes["itemsToMove"][0]["destination"]["scopeId"], "Store_Loft");
    const nlohmann::json &items = changes["newItems"];
    ASSERT_EQ(items["buildings"].size(), 1u);
    EXPECT_EQ(items["buildings"][0]["name"], "Building 4");
    // The new building carries its section and coop inside it, and both appear again in the flat
    // lists below.
    EXPECT_EQ(items["buildings"][0]["sections"][0]["coops"].size(), 1u);
    ASSERT_EQ(items["sections"].size(), 2u) << "the removed farm-level section is not sent";
    EXPECT_EQ(items["sections"][0]["buildingName"], "Store");
    // A stored building is named by its row id as well, which a new section needs to be attached
    // to it.
    EXPECT_EQ(items["sections"][0]["buildingId"], 3);
    EXPECT_EQ(items["sections"][1]["buildingName"], "Building 4");
    EXPECT_FALSE(items["sections"][1].contains("buildingId")) << "a new building has no id yet";
    // Two coops in Store's new section and one in that of Building 4.
    ASSERT_EQ(items["coops"].size(), 3u) << "the coop of the removed section is withdrawn with it";
    EXPECT_EQ(items["coops"][0]["buildingId"], 3);
    EXPECT_TRUE(items["coops"][0]["sectionId"].is_null()) << "its section is new";
    // For a coop an id that does not exist yet is sent as null, while for a section the key is
    // left out. The names then tell where the coop belongs.
    EXPECT_TRUE(items["coops"][2]["buildingId"].is_null());
    EXPECT_EQ(items["coops"][2]["sectionName"], "Building 4 Section 1");
}

} // namespace

namespace {

TEST(StructureDraft, ItemsAreFoundByPlaceAndMovesNameTheirDestinationByRowsAndNames)
{
    FarmDesign design = designFromFarm(storedFarm());
    const QString fresh = addBuilding(design, numbered);
    addSections(design, 1, {DesignPlace::Kind::Building, fresh, -1}, numbered);

    // The coop directly in the second "Barn", as its panel names it, and the same place once it is gone.
    const std::optional<StructureItem> coop =
        structureAt(design, u"Coop"_s, {DesignPlace::Kind::Building, u"Barn #2"_s, -1}, 0, u"Barn"_s);
    ASSERT_TRUE(coop);
    EXPECT_EQ(coop->id, 21);
    EXPECT_EQ(coop->parentName, u"Barn"_s);
    // The second Barn holds one coop, so index 1 finds nothing. A stale place gives an empty
    // result instead of a neighbour.
    EXPECT_FALSE(structureAt(design, u"Coop"_s, {DesignPlace::Kind::Building, u"Barn #2"_s, -1}, 1, u"Barn"_s));
    EXPECT_FALSE(structureAt(design, u"Section"_s, {DesignPlace::Kind::FarmSection, {}, 5}, 5, {}));
    // For a building the key alone identifies the item. The index of -1 and the parent name passed
    // in are not used, and the result has no parent.
    const std::optional<StructureItem> building =
        structureAt(design, u"Building"_s, {DesignPlace::Kind::Building, u"Barn #2"_s, -1}, -1, u"ignored"_s);
    ASSERT_TRUE(building);
    EXPECT_EQ(building->name, u"Barn"_s);
    EXPECT_FALSE(building->parentName);
    const std::optional<StructureItem> newSection =
        structureAt(design, u"Section"_s, {DesignPlace::Kind::BuildingSection, fresh, 0}, 0, fresh);
    ASSERT_TRUE(newSection);
    EXPECT_FALSE(newSection->isExisting);
    // The deletion is built from the stored row, so for an item made in the draft there is nothing
    // to send.
    EXPECT_FALSE(structureDeletion(*newSection)) << "a new structure has no row to delete";

    // Returns the last part of the key and ignores the names, since these checks find places by id
    // and not by title.
    const auto translate = [](const QString &key, const auto &) { return key.section(u'.', -1); };
    const std::vector<DestinationEntry> places = destinationEntries(design, u"coop"_s, translate);
    // Call it only with an id that is in the list; the entry found is read directly.
    const auto to = [&](const QString &id) {
        return *std::find_if(places.begin(), places.end(), [&](const DestinationEntry &e) { return e.id == id; });
    };
    // The place id uses the building key, while the move also carries row ids and stored names. So
    // "Barn #2" leads to building 2 under the name "Barn". The section made in the draft has no
    // rows, and only its names say where it is.
    const struct {
        QString placeId;
        QString scope;
        std::optional<qint64> buildingId;
        std::optional<qint64> sectionId;
        QString buildingName;
        QString sectionName;
    } cases[] = {
        {u"farm"_s, u"Farm"_s, {}, {}, {}, {}},
        {u"Barn #2"_s, u"Building"_s, 2, {}, u"Barn"_s, {}},
        {u"Quarantine"_s, u"FarmSection"_s, {}, 11, {}, u"Quarantine"_s},
        {u"Store_Loft"_s, u"BuildingSection"_s, 3, 10, u"Store"_s, u"Loft"_s},
        {fresh + u"_"_s + design.buildings.find(fresh)->sections[0].name, u"BuildingSection"_s, {}, {}, fresh,
         design.buildings.find(fresh)->sections[0].name},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.placeId.toStdString());
        const std::optional<StructureMove> move = structureMove(design, *coop, to(c.placeId));
        ASSERT_TRUE(move);
        EXPECT_EQ(move->destinationScope, c.scope);
        // The farm needs no id, so a move to it leaves the value out.
        EXPECT_EQ(move->destinationId, c.scope == u"Farm"_s ? std::nullopt : std::optional<QString>(c.placeId));
        EXPECT_EQ(move->destinationBuildingId, c.buildingId);
        EXPECT_EQ(move->destinationSectionId, c.sectionId);
        EXPECT_EQ(move->destinationBuildingName, c.buildingName);
        EXPECT_EQ(move->destinationSectionName, c.sectionName);
    }
    const nlohmann::json sent = structureChangeMap(design, {}, {*structureMove(design, *coop, to(u"Barn #2"_s))});
    // The row id 2 tells the two Barns apart, which the name could not do.
    EXPECT_EQ(sent["itemsToMove"][0]["destinationBuildingId"], 2);
    EXPECT_EQ(sent["itemsToMove"][0]["destination"]["scopeId"], "Barn #2");
    // A move into a building has an empty section name, and it is sent as null rather than as an
    // empty text.
    EXPECT_TRUE(sent["itemsToMove"][0]["destinationSectionName"].is_null());
}

} // namespace
