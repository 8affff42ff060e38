// The overview's info keys from the loaded farm data: places found through paths, numbered names for places
// that are not loaded, counts through paths and the majority animal type with its tie rule.
#include "dashboard/data/overviewinfo.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

namespace {

// Sets only the three members that building, section and coop summaries share, so one helper
// builds all of them. An absent path leaves the place unconnected, and nothing can then be counted
// in it.
template<typename T>
T place(qint64 id, const char *name, std::optional<qint64> path)
{
    T p;
    p.id = id;
    p.name = QString::fromLatin1(name);
    p.pathId = path;
    return p;
}

// The ids run from the outer place to the inner one, and an empty id means the path has no such
// level. The farm id is fixed at 7 to match the selected farm below.
db::Path path(qint64 id, std::optional<qint64> building, std::optional<qint64> section, std::optional<qint64> coop)
{
    db::Path p;
    p.pathId = id;
    p.buildingId = building;
    p.sectionId = section;
    p.coopId = coop;
    p.farmId = 7;
    return p;
}

/// Building 1 "Main barn" (section 11, coops 101 and 102; coop 102's path has no section), building 3 without
/// a name and without paths; flock 1 "Layers" of flock type 500; flock 2 is not loaded. Animals: 1 and 4 of
/// type 7 and 2 of type 8 in coop 101, animal 3 of type 8 in coop 102 in flock 2; animal 4 has no flock.
farm::FarmDataFields farmData()
{
    farm::FarmDataFields d;
    d.selectedFarmId = 7;
    db::Farm row;
    row.farmId = 7;
    row.farmName = u"Hillside"_s;
    row.farmType = u"Poultry"_s;
    d.farm = row;
    // The last argument is the id of the place's own path in the path list below: 2 for building
    // 1, 3 for section 11, 4 and 5 for the coops. These must stay in step with that list.
    d.buildings = farm::Immutable(std::vector<farm::BuildingSummary>{place<farm::BuildingSummary>(1, "Main barn", 2),
                                                                     place<farm::BuildingSummary>(3, "", std::nullopt)});
    d.sections = farm::Immutable(std::vector<farm::SectionSummary>{place<farm::SectionSummary>(11, "A wing", 3)});
    d.coops = farm::Immutable(std::vector<farm::CoopSummary>{place<farm::CoopSummary>(101, "Pen 1A1", 4),
                                                             place<farm::CoopSummary>(102, "Pen 1B1", 5)});
    // Path 5 goes from building 1 straight to coop 102, so that coop counts for the building (two
    // coops) but not for section 11 (one coop).
    d.paths = farm::Immutable(std::vector<db::Path>{path(1, {}, {}, {}), path(2, 1, {}, {}), path(3, 1, 11, {}),
                                                    path(4, 1, 11, 101), path(5, 1, {}, 102)});
    d.flocks = farm::Immutable(std::vector<farm::FlockSummary>{{.id = 1, .name = u"Layers"_s, .typeId = 500}});
    d.animals = farm::Immutable(std::vector<farm::AnimalSummary>{{.id = 1, .pathId = 4, .flockId = 1, .typeId = 7},
                                                                 {.id = 2, .pathId = 4, .flockId = 1, .typeId = 8},
                                                                 {.id = 3, .pathId = 5, .flockId = 2, .typeId = 8},
                                                                 {.id = 4, .pathId = 4, .typeId = 7}});
    return d;
}

} // namespace

TEST(OverviewInfo, EachScopesKeysAndValues)
{
    const farm::FarmDataFields d = farmData();
    struct Case {
        const char *type;
        std::optional<qint64> id;
        json expected; ///< a selection of the scope's keys
    };
    // The Farm case asks with id 99 and still expects farm 7, the loaded one. Types 7 and 8 have
    // two animals each on the farm and one each in flock 1, and both ties go to 8; section 11
    // holds types 7, 8 and 7, so there 7 wins outright. Animals 3 and 4 show the flock type
    // falling back to the animal's own type when the flock is not loaded or not set.
    const std::vector<Case> cases{
        {"Farm", 99,
         {{"farmId", 7}, {"farmName", "Hillside"}, {"farmType", "Poultry"}, {"buildingCount", 2}, {"sectionCount", 1},
          {"coopCount", 2}, {"animalCount", 4}, {"majorityAnimalType", 8}, {"aiForecast", json::array({"Optimal Conditions"})}}},
        {"building", 1,
         {{"buildingId", 1}, {"buildingName", "Main barn"}, {"totalSections", 1}, {"totalCoops", 2}, {"animalCount", 4}}},
        {"Building", 3, {{"buildingName", "Building 3"}, {"totalSections", 0}, {"animalCount", 0}}},
        {"Section", 11,
         {{"sectionName", "A wing"}, {"totalCoops", 1}, {"animalCount", 3}, {"buildingName", "Main barn"},
          {"majorityAnimalType", 7}}},
        {"Coop", 102,
         {{"coopName", "Pen 1B1"}, {"sectionName", nullptr}, {"buildingName", "Main barn"}, {"animalCount", 1}}},
        {"Coop", 404, {{"coopName", "Coop 404"}, {"buildingName", nullptr}, {"animalCount", 0}}},
        {"Flock", 2,
         {{"flockId", 2}, {"flockName", "Flock 2"}, {"flockType", nullptr}, {"animalsCount", 1}, {"animalCount", 1}}},
        {"Flock", 1, {{"flockName", "Layers"}, {"flockType", 500}, {"majorityAnimalType", 8}}},
        {"Animal", 1,
         {{"animalId", 1}, {"animalType", 7}, {"flockType", 500}, {"coopName", "Pen 1A1"}, {"sectionName", "A wing"},
          {"buildingName", "Main barn"}, {"flockName", "Layers"}}},
        {"Animal", 4, {{"flockName", nullptr}, {"flockType", 7}}},
        {"Animal", 3, {{"flockName", "Flock 2"}, {"flockType", 8}, {"sectionName", nullptr}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.id.value_or(-1));
        const json info = entityInfo(QString::fromLatin1(c.type), c.id, d);
        // The expected values are only a selection, so the size check is what notices a key added
        // to or dropped from the scope without its list of keys being changed too.
        EXPECT_EQ(qsizetype(info.size()), overviewInfoKeys(QString::fromLatin1(c.type)).size());
        for (const auto &[key, value] : c.expected.items()) {
            // The object is const, so a lookup cannot add a key and needs it to be there: list
            // only keys that the scope really has.
            EXPECT_EQ(info[key], value) << key;
            // Reading one key alone must give the same value as building the whole object.
            EXPECT_EQ(entityInfoValue(QString::fromStdString(key), QString::fromLatin1(c.type), c.id, d), value) << key;
        }
    }
    EXPECT_TRUE(entityInfo(u"AllAssigned"_s, 1, d).empty());
    EXPECT_TRUE(entityInfoValue(u"noSuchKey"_s, u"Farm"_s, 1, d).is_null());
}

TEST(OverviewInfo, BeforeTheEntityListsAreLoaded)
{
    // Only the farm is selected; its row and the entity lists stay empty. Counts must then read 0
    // and names fall back to a numbered one, instead of the lookup failing.
    farm::FarmDataFields d;
    d.selectedFarmId = 7;
    const json building = entityInfo(u"Building"_s, 3, d);
    EXPECT_EQ(building["buildingName"], "Building 3");
    EXPECT_EQ(building["totalCoops"], 0);
    EXPECT_EQ(building["animalCount"], 0);
    EXPECT_TRUE(building["majorityAnimalType"].is_null());
    const json farmInfo = entityInfo(u"Farm"_s, 7, d);
    // The farm has no numbered fallback as a building has: its name stays null, while its type
    // falls back to a word.
    EXPECT_TRUE(farmInfo["farmName"].is_null()) << "the card words a farm without a name";
    EXPECT_EQ(farmInfo["farmType"], "Mixed");
    EXPECT_EQ(countCoopsInScope(u"Farm"_s, 7, d), 0);
}

} // namespace tolvane::dashboard::test
