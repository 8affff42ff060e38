// Structure management's changes against the local farm server: the draft of this device's copy is changed as
// the screen changes it, sent in one structure update, and lands on the server, in this device's database and
// on the manager's device; what the server refuses changes nothing anywhere.
#include "qtprint.h"

#include "access/accesscontroller.h"
#include "database/farmdatabase.h"
#include "devserver/accountsstore.h"
#include "devserver/farmgenerator.h"
#include "devserver/farmstore.h"
#include "devserver/operationkit.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/path.pb.h"
#include "devserver/proto/section.pb.h"
#include "devserver/sessionendpoint.h"
#include "farm/farmloaders.h"
#include "farm/farmoperationscontroller.h"
#include "farmdesign/designops.h"
#include "farmdesign/farmdesign.h"
#include "farmdesign/structuredraft.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/server/generatedfarm.h"
#include "support/server/serversignin.h"
#include "support/server/serverstack.h"
#include "support/server/servertokens.h"
#include "support/server/synceddevice.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::farmdesign;
using nlohmann::json;

namespace {

// Both farms are generated into the same server store from one shape, so their row counts start
// out equal. That lets the tests check the neighbour's counts for side effects after changes are
// sent.
constexpr qint64 ServerFarm = 61;
constexpr qint64 Neighbour = 62;

// Builds an English name from the last dot-separated part of the translation key, with "default"
// and "Name" cut out. A key ending in ".defaultBuildingName" with 3 gives "Building 3". The
// expected names in the first test depend on this wording.
QString numberedName(const QString &key, int n)
{
    return key.section(u'.', -1).replace(u"default"_s, QString()).replace(u"Name"_s, QString()) + u' ' + QString::number(n);
}

/// The owner's controller on farm 61: "Main barn" (building 1, section 1 "A wing" with coops 1 and 2, each
/// housing a flock of three) and "Poultry house" (building 2, section 2 with the empty coops 3 and 4); farm
/// 62 is someone else's. The manager's device follows farm 61 through the realtime sync.
class StructureServerTest : public ::testing::Test {
protected:
    // The order matters: the owner must exist before the rows are generated, because the owner's
    // public id goes into them, and both the sign-in and the manager's device come after the farm
    // is on the server.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(stack.started) << stack.server.error().toStdString();
        new devserver::SessionEndpoint(stack.server.server());
        store = devserver::FarmStore::of(stack.server.server());
        ASSERT_NE(store, nullptr);
        const devserver::accounts::User owner =
            stack.createUser(u"structures@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword),
                             {{ServerFarm, u"Structure Farm"_s, u"Poultry"_s, u"FarmOwner"_s}});
        // Two buildings with one section each and two coops per section make 2 buildings, 2
        // sections and 4 coops; two flocks of three make 6 animals. These are the figures in the
        // row counts {2, 2, 4, 9, 6} checked for the neighbour, where 9 is the number of paths.
        const devserver::FarmShape shape{.buildings = 2, .sectionsPerBuilding = 1, .coopsPerSection = 2, .flocks = 2,
                                         .animalsPerFlock = 3, .reportDays = 1, .transactionsPerAccount = 0};
        const std::vector<devserver::GeneratedRow> rows =
            devserver::generateFarm(ServerFarm, owner.publicId.toStdString(), shape, 5);
        // The same rows go to the server and into this device's database, so both sides start with
        // equal ids. A draft made from the local copy therefore names structures by ids the server
        // knows.
        put(ServerFarm, rows);
        test::storeGeneratedFarm(local, rows);
        put(Neighbour, devserver::generateFarm(Neighbour, "someone-else", shape, 6));

        access = test::signInOnServer(stack, auth, u"structures@example.com"_s, {{"farmowner", {104, 111, 1300}}});
        ASSERT_TRUE(access);
        // The controller opens its database in the same directory as `local`, so what it writes
        // after a successful update can be read back through `local`.
        controller = std::make_unique<farm::FarmOperationsController>(farm::FarmOperationsServices{
            auth, *access, stack.session.secureStorage(), stack.transport, db::FarmDatabaseOptions{dir.path()}, {}, {},
            {}, test::serverApiTimings()});
        manager = test::connectedMember(stack, u"manager-61"_s,
                                        {ServerFarm, u"Structure Farm"_s, u"Poultry"_s, u"FarmManager"_s});
        ASSERT_TRUE(manager);
    }
    // The manager's device and the controller go before the database is closed. The controller
    // also holds references to `auth` and `*access`, so it must not outlive them.
    void TearDown() override
    {
        manager.reset();
        controller.reset();
        local.close();
    }

    void put(qint64 farmId, const std::vector<devserver::GeneratedRow> &rows) { test::putGeneratedFarm(*store, farmId, rows); }

    /// The farm as this device's farm data store would load it.
    farm::FarmDataFields loaded(db::FarmDatabase &db)
    {
        farm::FarmDataFields data;
        data.selectedFarmId = ServerFarm;
        data.farm = farm::loadFarmRow(db, ServerFarm);
        // One load gives the five structure lists, which are spread over the matching fields.
        // Taking the database as a parameter lets the same reading serve this device and the
        // manager's.
        const farm::StructureBundle structure = farm::loadStructure(db, ServerFarm, 0);
        data.buildings = structure.buildings;
        data.sections = structure.sections;
        data.coops = structure.coops;
        data.paths = structure.paths;
        data.pathPositions = structure.pathPositions;
        // Animals are needed besides the structure, because the first test asks this data whether
        // a section houses any.
        const farm::AnimalsFlocksStaffBundle livestock = farm::loadAnimalsFlocksAndStaff(db, ServerFarm);
        data.animals = livestock.animals;
        data.animalsByPath = livestock.animalsByPath;
        return data;
    }

    // Runs the update to its end, waiting up to 20 s. When no result comes, a default outcome is
    // returned instead of an empty optional being read, so the failure shows up in the caller's
    // own checks.
    farm::OperationOutcome send(const json &changes, qint64 farmId = ServerFarm)
    {
        return test::runTask(controller->run(farm::UpdateStructuresEvent{farmId, changes}), 20s)
            .value_or(farm::OperationOutcome{});
    }

    // The record type and the table name are given separately and must match, since the rows are
    // read as whatever type is asked for.
    template<typename Record> std::vector<Record> serverRows(const std::string &table, qint64 farmId = ServerFarm)
    {
        return devserver::ops::readRows<Record>(*store, farmId, table);
    }
    // The counts are positional: buildings, sections, coops, paths, animals. Expected vectors in
    // the tests must keep this order.
    std::vector<int> rowCounts(qint64 farmId = ServerFarm)
    {
        std::vector<int> counts;
        for (const char *table : {"buildings", "sections", "coops", "paths", "animals"})
            counts.push_back(store->rowCount(farmId, table));
        return counts;
    }
    // For paths that must exist: value() throws when the row is missing, which fails the test
    // instead of letting it compare against a blank path.
    devserver::Path serverPath(qint64 pathId)
    {
        return devserver::ops::readRow<devserver::Path>(*store, ServerFarm, "paths", std::to_string(pathId)).value();
    }

    // Members are destroyed in reverse order, so the directory, declared first, is removed only
    // after the objects that keep files in it are gone. `stack` likewise has to stay above `auth`,
    // whose initializer uses its transport and session.
    QTemporaryDir dir;
    test::ServerStack stack;
    devserver::FarmStore *store = nullptr;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<farm::FarmOperationsController> controller;
    std::unique_ptr<test::SyncedDevice> manager;
    db::FarmDatabase local{db::FarmDatabaseOptions{dir.path()}};
};

// Finds the destination the move dialog would offer for this kind of structure. The lookup goes by
// id, so the label callback only has to return something readable. A missing id records a failure
// and yields an empty entry, and the test carries on from there.
DestinationEntry destinationTo(const FarmDesign &design, const QString &kind, const QString &id)
{
    const auto entries =
        destinationEntries(design, kind, [](const QString &key, const auto &) { return key.section(u'.', -1); });
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const DestinationEntry &e) { return e.id == id; });
    EXPECT_NE(it, entries.end()) << id.toStdString();
    return it == entries.end() ? DestinationEntry{} : *it;
}

TEST_F(StructureServerTest, OneUpdateCreatesMovesAndDeletesHereOnTheServerAndOnTheManagersDevice)
{
    FarmDesign draft = designFromFarm(loaded(local));
    ASSERT_TRUE(draft.buildings.contains(u"Main barn"_s));
    // New: a building with a section and a coop in it and a coop of its own, a farm-level "Quarantine", a coop
    // in the stored "A wing" of the Main barn, and a farm-level section that is removed again.
    const QString shed = addBuilding(draft, numberedName);
    // `shed` is the key of the new building, "Building 3" as the farm already has two. What is
    // added inside it takes its name as a prefix, here "Building 3 Section 1".
    addSections(draft, 1, {DesignPlace::Kind::Building, shed, -1}, numberedName);
    // The last field of the place is the section's index, so this needs the section added just
    // above, at index 0. Places that are not inside a section pass -1.
    addCoops(draft, 1, {DesignPlace::Kind::BuildingSection, shed, 0}, numberedName);
    addCoops(draft, 1, {DesignPlace::Kind::Building, shed, -1}, numberedName);
    addSections(draft, 2, {DesignPlace::Kind::Farm, {}, -1}, numberedName);
    // The rename has to come before the move is built: a section that is not saved yet has no
    // server id, so the destination is looked up by the name "Quarantine".
    draft.farmLevel.sections[0].name = u"Quarantine"_s;
    // "A wing" already holds Pen 1A1 and Pen 1A2, so the new coop is numbered third and becomes "A
    // wing Coop 3".
    addCoops(draft, 1, {DesignPlace::Kind::BuildingSection, u"Main barn"_s, 0}, numberedName);
    // Index 1 is the second of the two farm-level sections just added. The Quarantine at index 0
    // stays where it is, and the removed section must not turn up in the expected names below.
    ASSERT_TRUE(removeStructure(draft, {StructureRef::Kind::Section, {}, 1, -1}));

    // Coop 1 with its three birds into the new Quarantine; the empty Poultry house goes with its section and coops.
    const std::optional<StructureItem> pen =
        structureAt(draft, u"Coop"_s, {DesignPlace::Kind::BuildingSection, u"Main barn"_s, 0}, 0, u"Main barn"_s);
    // The coop added to "A wing" went in behind the stored ones, so index 0 is still coop 1, the
    // one with the birds.
    ASSERT_TRUE(pen && pen->id == 1) << (pen ? pen->name.toStdString() : "none");
    const std::optional<StructureMove> move =
        structureMove(draft, *pen, destinationTo(draft, u"coop"_s, u"Quarantine"_s));
    ASSERT_TRUE(move);
    const std::optional<StructureItem> house =
        structureAt(draft, u"Building"_s, {DesignPlace::Kind::Building, u"Poultry house"_s, -1}, -1, {});
    ASSERT_TRUE(house);
    // The deletion is taken from the item while the building is still in the draft. Removing it
    // first would leave nothing for structureAt to find.
    const std::optional<StructureDeletion> deletion = structureDeletion(*house);
    ASSERT_TRUE(deletion);
    removeStructure(draft, house->ref);
    // Read before the update is sent, so the path's id from before the move can be used to look up
    // the same row afterwards.
    const qint64 birdsPath = serverRows<devserver::Coop>("coops").front().path_id();

    // Its section named again after it (as a second device's list could) is gone with it, not refused.
    const StructureDeletion again{u"Section"_s, 2, u"A wing"_s, u"Poultry house"_s};
    const farm::OperationOutcome outcome = send(structureChangeMap(draft, {*deletion, again}, {*move}));
    ASSERT_EQ(outcome.kind, farm::OutcomeKind::Succeeded) << outcome.message.toStdString();
    // An update can succeed on the server and still fail to be written on this device, so success
    // alone does not prove that the local copy followed.
    EXPECT_FALSE(outcome.localWriteFailed);

    // The server: one of each new structure, though the flat lists named the building's section and coops again.
    std::map<std::string, int> names;
    // Counting names instead of collecting them makes a structure that was created twice show up
    // as 2. One map serves the three tables, because the names expected here do not overlap
    // between them.
    for (const auto &b : serverRows<devserver::Building>("buildings"))
        ++names[b.building_name()];
    for (const auto &s : serverRows<devserver::Section>("sections"))
        ++names[s.section_name()];
    for (const auto &c : serverRows<devserver::Coop>("coops"))
        ++names[c.coop_name()];
    // Ten names in all: 2 buildings, 3 sections and 5 coops. The coops are the 4 generated ones,
    // less the 2 of the Poultry house, plus 3 new ones. Both buildings started with a section
    // called "A wing", so a count of 1 also shows that the deleted building's section is gone.
    EXPECT_EQ(names, (std::map<std::string, int>{{"Main barn", 1},
                                                 {"Building 3", 1},
                                                 {"A wing", 1},
                                                 {"Building 3 Section 1", 1},
                                                 {"Quarantine", 1},
                                                 {"Pen 1A1", 1},
                                                 {"Pen 1A2", 1},
                                                 {"A wing Coop 3", 1},
                                                 {"Building 3 Coop 1", 1},
                                                 {"Building 3 Section 1 Coop 1", 1}}));
    // The birds keep their path, which now names the Quarantine at the farm level.
    const auto sections = serverRows<devserver::Section>("sections");
    // The Quarantine got its id from the server during the update, so it can only be found by name
    // here.
    const auto quarantine = std::find_if(sections.begin(), sections.end(),
                                         [](const devserver::Section &s) { return s.section_name() == "Quarantine"; });
    ASSERT_NE(quarantine, sections.end());
    const devserver::Path moved = serverPath(birdsPath);
    // A farm-level section lies in no building, so the building id has to be cleared, not merely
    // left at the Main barn's. The coop id stays 1, since the coop was moved and not created
    // again.
    EXPECT_FALSE(moved.has_building_id());
    EXPECT_EQ(moved.section_id(), quarantine->section_id());
    EXPECT_EQ(moved.coop_id(), 1);
    // No animal may be left pointing at a path that the move or the deletion removed.
    for (const auto &animal : serverRows<devserver::Animal>("animals"))
        EXPECT_TRUE(
            devserver::ops::readRow<devserver::Path>(*store, ServerFarm, "paths", std::to_string(animal.path_id())));
    // A path without a building id reads as 0 here, so the farm-level paths pass this check as
    // well.
    for (const auto &path : serverRows<devserver::Path>("paths"))
        EXPECT_NE(path.building_id(), 2) << "every path of the Poultry house goes with it";
    EXPECT_EQ(rowCounts(Neighbour), (std::vector<int>{2, 2, 4, 9, 6}));

    // This device and the manager's read the same structure into their drafts.
    const auto placed = [](const FarmDesign &design) {
        // Sums up a draft as "building:sections/coops" and "section:coops". "Building 3:1/2" means
        // one section and two coops, one in that section and one directly in the building.
        QStringList out;
        for (const auto &[key, building] : design.buildings.items())
            out << key + u":"_s + QString::number(building.sections.size()) + u"/"_s + QString::number(countBuildingCoops(building));
        for (const SectionEntry &section : design.farmLevel.sections)
            out << section.name + u":"_s + QString::number(section.coops.size());
        return out;
    };
    // The Main barn still has two coops, having lost coop 1 and gained "A wing Coop 3". The
    // comparison covers the order too: stored buildings first, then the new one, then the
    // farm-level section.
    const QStringList expected{u"Main barn:1/2"_s, u"Building 3:1/2"_s, u"Quarantine:1"_s};
    EXPECT_EQ(placed(designFromFarm(loaded(local))), expected);
    // The local copy is already written when the update returns, but the manager's device gets the
    // change through the sync, so its database is read again until it matches or 10 s have passed.
    EXPECT_TRUE(test::waitUntil([&] { return placed(designFromFarm(loaded(*manager->database))) == expected; }, 10s))
        << placed(designFromFarm(loaded(*manager->database))).join(u", "_s).toStdString();
    // The birds came along with their coop: the local data now finds animals under the
    // Quarantine's id.
    EXPECT_TRUE(structureHasAnimals(loaded(local), u"Section"_s, quarantine->section_id()));
}

TEST_F(StructureServerTest, WhatTheServerRefusesChangesNothingAnywhere)
{
    // Coop 1 houses one of the generated flocks of three, which is why it cannot be deleted.
    const json coopWithBirds = {{"type", "Coop"}, {"id", 1}, {"name", "Pen 1A1"}, {"parentName", "Main barn"}};
    const json neighbourCoop = {{"type", "Coop"}, {"id", 9}, {"name", "Pen 9"}, {"parentName", nullptr}};
    // A destination may be given by name, as for a section created in the same update. Nothing in
    // this request creates an "Attic", and the farm has none, so the name leads nowhere.
    const json toNowhere = {{"type", "Coop"},           {"id", 3},
                            {"name", "Pen 2A1"},        {"destinationScope", "FarmSection"},
                            {"destinationId", "Attic"}, {"destinationName", "Attic"}};
    const json buildingIntoBuilding = {{"type", "Building"},      {"id", 2},           {"name", "Poultry house"},
                                       {"destinationScope", "Building"}, {"destinationId", "Main barn"},
                                       {"destinationBuildingId", 1}};
    // Sent along with the refused deletion, so that an update applied in part would show up as an
    // extra section.
    const json newSection = {{"name", "Kept out"}, {"coops", json::array()}, {"isExisting", false}};
    const struct {
        const char *why;
        json changes;
        int status;
    } cases[] = {
        {"a coop that houses animals", {{"itemsToDelete", {coopWithBirds}}, {"newItems", {{"sections", {newSection}}}}}, 409},
        {"an id of another farm's coop", {{"itemsToDelete", {neighbourCoop}}}, 404},
        {"a destination the farm does not have", {{"itemsToMove", {toNowhere}}}, 404},
        {"a building into a building", {{"itemsToMove", {buildingIntoBuilding}}}, 400},
        {"a section into a building the farm does not have",
         {{"newItems", {{"sections", {{{"name", "Loft"}, {"coops", json::array()}, {"buildingId", 77}}}}}}}, 404},
    };
    // One snapshot serves all the cases. A case that leaks a change fails here, and so do the ones
    // after it, so the first failing trace is the one to look at.
    const std::vector<int> before = rowCounts();
    // Row counts would miss a row that was changed in place, such as a coop moved elsewhere. The
    // modification times kept per table show that too.
    const auto marks = store->marks(ServerFarm);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const farm::OperationOutcome refused = send(c.changes);
        EXPECT_EQ(refused.kind, farm::OutcomeKind::Failed);
        EXPECT_TRUE(refused.message.startsWith(u"Failed to update farm structures: "_s)) << refused.message.toStdString();
        // Tells a refusal by the server from an update that was applied there and failed later on.
        EXPECT_FALSE(refused.serverApplied);
        EXPECT_EQ(rowCounts(), before);
    }
    EXPECT_EQ(store->marks(ServerFarm).size(), marks.size());
    // The marks are compared by index, which relies on the store listing its tables in the same
    // order both times.
    for (std::size_t i = 0; i < marks.size(); ++i)
        EXPECT_EQ(store->marks(ServerFarm)[i].lastModified, marks[i].lastModified) << marks[i].tableKey;

    // The neighbour's farm itself is not this owner's to change.
    const farm::OperationOutcome foreign = send({{"newItems", {{"sections", {newSection}}}}}, Neighbour);
    EXPECT_EQ(foreign.kind, farm::OutcomeKind::Failed);
    EXPECT_EQ(rowCounts(Neighbour), (std::vector<int>{2, 2, 4, 9, 6}));
    // The generated farm has no farm-level sections, so a "Kept out" section written to this
    // device by a refused update would make this 1.
    EXPECT_EQ(designFromFarm(loaded(local)).farmLevel.sections.size(), 0u);
}

TEST_F(StructureServerTest, AFarmCreatedFromTheDesignerKeepsEveryCoopNameItShowed)
{
    // A language whose words the server does not know, and deletions that renumber what holds the coops: the
    // coops keep the names they were given when they were made.
    const NumberedText german = [](const QString &key, int n) -> QString {
        // The kind is read from the end of the key, and a key that is neither a building's nor a
        // section's counts as a coop's. German words make sure that a name rebuilt by the server
        // from its own wording would differ from the one shown.
        const QString word = key.endsWith(u"BuildingName"_s) ? u"Geb\u00e4ude"_s
                             : key.endsWith(u"SectionName"_s) ? u"Abschnitt"_s
                                                              : u"Stall"_s;
        return word + u' ' + QString::number(n);
    };
    FarmDesign design;
    design.farmName = u"Named Farm"_s;
    design.farmType = u"PoultryFarm"_s;
    const QString first = addBuilding(design, german);
    const QString second = addBuilding(design, german);
    // Everything goes into the second building and the second farm-level section, so that deleting
    // the first of each leaves holders whose coops were named under the old number.
    addSections(design, 1, {DesignPlace::Kind::Building, second, -1}, german);
    addCoops(design, 2, {DesignPlace::Kind::BuildingSection, second, 0}, german);
    addCoops(design, 2, {DesignPlace::Kind::Building, second, -1}, german);
    addSections(design, 2, {DesignPlace::Kind::Farm, {}, -1}, german);
    addCoops(design, 1, {DesignPlace::Kind::FarmSection, {}, 1}, german);
    addCoops(design, 3, {DesignPlace::Kind::Farm, {}, -1}, german);
    // The deletions come last, because `second` and the section index 1 used above refer to the
    // numbering from before them.
    ASSERT_TRUE(deleteBuilding(design, first, german));
    ASSERT_TRUE(deleteFarmSection(design, 0, german));
    ASSERT_TRUE(deleteFarmCoop(design, 0, german));

    // Gathers the coops from the four places a design keeps them: directly in a building, in a
    // building's section, in a farm-level section and directly on the farm.
    QStringList shown;
    const auto collect = [&shown](const std::vector<CoopEntry> &coops) {
        for (const CoopEntry &coop : coops)
            shown.append(coop.name);
    };
    for (const auto &[key, building] : design.buildings.items()) {
        collect(*building.directCoops);
        for (const SectionEntry &section : building.sections)
            collect(section.coops);
    }
    for (const SectionEntry &section : design.farmLevel.sections)
        collect(section.coops);
    collect(*design.farmLevel.directCoops);
    shown.sort();
    // Seven names: one from the farm-level section, four from the building and two loose ones.
    // "Abschnitt 2 Stall 1" keeps its 2 although its section is now the first, while the loose
    // coops, three less the deleted one, read "Stall 1" and "Stall 2". Fixing the list here also
    // keeps the last comparison from passing on two empty lists.
    ASSERT_EQ(shown, (QStringList{u"Abschnitt 2 Stall 1"_s, u"Geb\u00e4ude 2 Abschnitt 1 Stall 1"_s,
                                  u"Geb\u00e4ude 2 Abschnitt 1 Stall 2"_s, u"Geb\u00e4ude 2 Stall 1"_s,
                                  u"Geb\u00e4ude 2 Stall 2"_s, u"Stall 1"_s, u"Stall 2"_s}));

    const std::optional<farm::OperationOutcome> created =
        test::runTask(controller->run(farm::CreateFarmEvent{buildFarmCreationPayload(design)}), 20s);
    ASSERT_TRUE(created);
    ASSERT_EQ(created->kind, farm::OutcomeKind::Succeeded) << created->message.toStdString();
    // The new farm's id is assigned on creation, so it has to be taken from the result before the
    // structure can be loaded.
    const qint64 farmId = created->result->farms->front().farmId.value().value_or(0);
    // Read from this device's database, so the names have gone through the server's reply and the
    // local write, not just the payload.
    const farm::StructureBundle structure = farm::loadStructure(local, farmId, 0);
    QStringList stored;
    for (const farm::CoopSummary &coop : *structure.coops)
        stored.append(coop.name);
    // Both lists are sorted, since only the names matter and not the order in which the coops are
    // stored.
    stored.sort();
    EXPECT_EQ(stored, shown);
}

} // namespace
