/*
 * Builds one fixed poultry farm in memory, together with staff scopes and code texts that refer to
 * it. Buildings, sections, coops and animals are tied together by path ids, so a change to one
 * list must be matched in the path list. The partial scope names ids from the same data, and a
 * test passes a scope to loaded to see the farm as that staff member.
 */
#include "support/core/selectorfarm.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace tolvane::test {

namespace {

// Works for buildings, sections and coops alike, since it touches only the id, name and pathId
// members that the three summaries share.
template<typename Place>
Place place(qint64 id, const QString &name, std::optional<qint64> pathId)
{
    Place p;
    p.id = id;
    p.name = name;
    p.pathId = pathId;
    return p;
}

// A path names every level above its place: a coop's path also carries its section and building,
// while a building's path leaves the other two empty.
db::Path path(qint64 pathId, std::optional<qint64> building, std::optional<qint64> section,
              std::optional<qint64> coop)
{
    db::Path p;
    p.pathId = pathId;
    p.buildingId = building;
    p.sectionId = section;
    p.coopId = coop;
    p.farmId = SelectorFarm::kFarm;
    return p;
}

db::TypeRow type(qint64 id, const QString &name, const QString &category, bool system = true)
{
    db::TypeRow t;
    t.typeId = id;
    t.typeName = name;
    t.typeType = category;
    t.isSystem = system;
    return t;
}

} // namespace

farm::FarmDataLoadedState SelectorFarm::loaded(std::optional<farm::StaffScope> scope)
{
    farm::FarmDataLoadedState state;
    state.selectedFarmId = kFarm;
    db::Farm farmRow;
    farmRow.farmId = kFarm;
    farmRow.farmOwner = u"owner-1"_s;
    farmRow.farmName = u"Hillside"_s;
    farmRow.farmType = u"Poultry"_s;
    state.farm = farmRow;
    state.ownedFarmIds = farm::Immutable<std::vector<qint64>>({kFarm});
    state.buildings = farm::Immutable<std::vector<farm::BuildingSummary>>(
        {place<farm::BuildingSummary>(1, u"Barn A"_s, 10), place<farm::BuildingSummary>(2, u"Barn B"_s, 20)});
    state.sections = farm::Immutable<std::vector<farm::SectionSummary>>(
        {place<farm::SectionSummary>(11, u"North Room"_s, 110), place<farm::SectionSummary>(12, u"South Room"_s, 120),
         place<farm::SectionSummary>(21, u"East Wing"_s, 210)});
    state.coops = farm::Immutable<std::vector<farm::CoopSummary>>(
        {place<farm::CoopSummary>(101, u"Coop One"_s, 1101), place<farm::CoopSummary>(102, u"Coop Two"_s, 1102),
         place<farm::CoopSummary>(201, u"Coop Three"_s, 2101)});
    // Path 1 stands for the farm itself, with no place set. Path 1101 reads as building 1, section
    // 11, coop 101, which is the pathId given to Coop One above.
    state.paths = farm::Immutable<std::vector<db::Path>>(
        {path(1, {}, {}, {}), path(10, 1, {}, {}), path(20, 2, {}, {}), path(110, 1, 11, {}), path(120, 1, 12, {}),
         path(210, 2, 21, {}), path(1101, 1, 11, 101), path(1102, 1, 11, 102), path(2101, 2, 21, 201)});
    farm::FlockSummary layers;
    layers.id = 1;
    layers.name = u"Layers"_s;
    layers.typeId = 5;
    layers.currentCount = 3;
    // Its name is left unset, so code that shows flocks also meets one without a name.
    farm::FlockSummary unnamed;
    unnamed.id = 2;
    unnamed.typeId = 6;
    unnamed.currentCount = 1;
    state.flocks = farm::Immutable<std::vector<farm::FlockSummary>>({layers, unnamed});
    auto animal = [](qint64 id, std::optional<qint64> flock, std::optional<qint64> pathId, std::optional<qint64> typeId) {
        farm::AnimalSummary a;
        a.id = id;
        a.flockId = flock;
        a.pathId = pathId;
        a.typeId = typeId;
        return a;
    };
    // Flock 1 holds animals 1001, 1002 and 312, and flock 2 holds 1003, matching the counts 3 and
    // 1 set above; keep both in step. Animal 1002 has no type and 312 has no path, which covers
    // both gaps.
    state.animals = farm::Immutable<std::vector<farm::AnimalSummary>>(
        {animal(1001, 1, 1101, 30), animal(1002, 1, 1102, {}), animal(1003, 2, 2101, 31), animal(312, 1, {}, 30)});
    // Type 31 is a feed type among animal types, so a filter by category has something to leave
    // out. Types 5 and 6 are those of the two flocks.
    state.types = farm::Immutable<std::vector<db::TypeRow>>(
        {type(30, u"Goat"_s, u"animal_type"_s), type(31, u"Layer Feed"_s, u"feed_type"_s),
         type(32, u"Sheep"_s, u"animal_type"_s), type(5, u"Chicken"_s, u"animal_type"_s),
         type(6, u"Duck"_s, u"animal_type"_s)});
    // Only recorded: the lists above stay complete whatever the scope, so narrowing them is left
    // to the code under test.
    state.staffScope = scope;
    state.generation = 1;
    return state;
}

farm::StaffScope SelectorFarm::partialScope()
{
    farm::StaffScope scope;
    scope.staffId = 4;
    // The ids form one chain: animal 1001 sits on path 1101, in Barn A, North Room, Coop One.
    // Animal 1002 belongs to the same flock but to coop 102, so it is not listed.
    scope.buildingIds = {1};
    scope.sectionIds = {11};
    scope.coopIds = {101};
    scope.flockIds = {1};
    scope.animalIds = {1001};
    return scope;
}

farm::StaffScope SelectorFarm::wholeFarmScope()
{
    farm::StaffScope scope;
    scope.staffId = 3;
    // The flag alone carries the assignment; the id lists stay empty.
    scope.isWholeFarmAssigned = true;
    return scope;
}

QString SelectorFarm::codeText(qint64 farmId, const QString &type, qint64 id, const QString &name)
{
    // The farm name is fixed even when farmId is another farm's. QJsonObject keeps its keys
    // sorted, so the text starts with entityId, not farmId: id 101 gives {"entityId":101, followed
    // by entityName.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{u"farmId"_s, farmId},
                                                       {u"farmName"_s, u"Hillside"_s},
                                                       {u"entityType"_s, type},
                                                       {u"entityId"_s, id},
                                                       {u"entityName"_s, name}})
                                 .toJson(QJsonDocument::Compact));
}

} // namespace tolvane::test
