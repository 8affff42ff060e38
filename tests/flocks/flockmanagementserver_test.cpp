// Flock changes against the local farm server: a deletion takes the flock, its animals and its schedules on the
// server, in this device's database and on a second device; the server refuses what is not the farm's.
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/path.pb.h"
#include "flocks/addanimalspayload.h"
#include "devserver/proto/type.pb.h"
#include "database/rowqueries.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/typecatalogue.h"
#include "flocks/trackedproduce.h"
#include "flocks/typeprices.h"
#include "locale/unitdisplay.h"

#include "flockserverfixture.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::farm;
using nlohmann::json;

namespace {

// The starting data the checks below count on: the farm has three flocks and twelve animals, four
// of them in flock 1 and four in flock 2. The two helpers take the database as a parameter, so the
// same count can be asked of this device and of the second one.
class FlockManagementServerTest : public test::FlockServerFixture {
protected:
    // Counts rows by farm and flock and does not look at an animal's status. An animal that was
    // removed therefore drops out of this count only when its row goes or no longer names the
    // flock.
    std::size_t localAnimalsOf(db::FarmDatabase &db, qint64 flockId)
    {
        const auto &a = db.animals();
        return db.select(a).where(a.farmId().eq(Farm) && a.flockId().eq(flockId)).get().size();
    }
    // Used as a presence test: 1 while the device holds the flock, 0 once it is gone.
    std::size_t localFlocks(db::FarmDatabase &db, qint64 flockId)
    {
        const auto &f = db.flocks();
        return db.select(f).where(f.farmId().eq(Farm) && f.flockId().eq(flockId)).get().size();
    }
};

// Follows one deletion through the server's store, this device's database and the second device,
// and checks at each that the neighbouring data stays.
TEST_F(FlockManagementServerTest, DeletingAFlockTakesItsAnimalsAndSchedulesEverywhere)
{
    // A schedule for flock 1, one for flock 2 and one for an animal.
    const qint64 flockScope = devserver::baseTypeId("scope_type", "Flock").value();
    const qint64 animalScope = devserver::baseTypeId("scope_type", "Animal").value();
    std::vector<devserver::ActivityMaster> schedules(3);
    // The flock schedule and the animal schedule share scope id 1 and differ only in their scope
    // type. A deletion that matched on the id alone would take activity 3 as well as activity 1,
    // and the expected rest of 2 and 3 would not hold.
    const std::pair<qint64, qint64> scopes[] = {{flockScope, 1}, {flockScope, 2}, {animalScope, 1}};
    // Holds pointers into `schedules`, which gets its full size above and must not grow while
    // these are in use, as a reallocation would leave them dangling.
    std::vector<const google::protobuf::Message *> scheduleRows;
    for (std::size_t i = 0; i < schedules.size(); ++i) {
        schedules[i].set_activity_id(qint64(i) + 1);
        schedules[i].set_scope_type_id(scopes[i].first);
        schedules[i].set_scope_id(scopes[i].second);
        schedules[i].set_farm_id(Farm);
        scheduleRows.push_back(&schedules[i]);
    }
    store->putRows(Farm, "activities_master", scheduleRows);
    // The second device must hold the flock before the deletion. Without this wait, the later wait
    // for zero rows could pass on a database that had not yet received the flock.
    ASSERT_TRUE(test::waitUntil([&] { return localFlocks(*other->database, 1) == 1; }, 10s));

    // This event takes the flock first and the farm second, the reverse of the add and remove
    // events. Both are plain integers, so swapped arguments would still compile.
    const OperationOutcome deleted = run(DeleteFlockEvent{1, Farm});
    ASSERT_EQ(deleted.kind, OutcomeKind::Succeeded) << deleted.message.toStdString();
    EXPECT_EQ(deleted.message, u"Flock deleted successfully"_s);

    // On the server: the flock, its four animals and its own schedule only.
    for (const auto &flock : serverRows<devserver::Flock>("flocks"))
        EXPECT_NE(flock.flock_id(), 1);
    EXPECT_EQ(serverRows<devserver::Flock>("flocks").size(), 2u);
    std::size_t animals = 0;
    for (const auto &animal : serverRows<devserver::Animal>("animals")) {
        EXPECT_NE(animal.flock_id(), 1);
        ++animals;
    }
    // Twelve animals less the four of flock 1.
    EXPECT_EQ(animals, 8u);
    std::vector<qint64> left;
    for (const auto &activity : serverRows<devserver::ActivityMaster>("activities_master"))
        left.push_back(activity.activity_id());
    // Compares the order as well as the ids, so it relies on the store giving the rows back by
    // ascending activity id.
    EXPECT_EQ(left, (std::vector<qint64>{2, 3}));
    EXPECT_EQ(serverRows<devserver::Flock>("flocks", Neighbour).size(), 3u);

    // Here and on the manager's device.
    EXPECT_EQ(localFlocks(local, 1), 0u);
    // Read without waiting, unlike the second device: once `run` returns, the change must already
    // be in this device's database.
    EXPECT_EQ(localAnimalsOf(local, 1), 0u);
    EXPECT_EQ(localAnimalsOf(local, 2), 4u);
    // Both counts must be zero in the same poll; the wait gives up after ten seconds.
    EXPECT_TRUE(test::waitUntil(
        [&] { return localFlocks(*other->database, 1) == 0 && localAnimalsOf(*other->database, 1) == 0; }, 10s))
        << "the other device did not hear of the deletion";
    EXPECT_EQ(localAnimalsOf(*other->database, 2), 4u);
}

TEST_F(FlockManagementServerTest, AFlockThatIsNotTheFarmsIsNotFoundAndNothingChanges)
{
    // Taken before the refused requests so the count afterwards can be compared with it, whatever
    // number of animals the fixture starts with.
    const std::size_t before = serverRows<devserver::Animal>("animals").size();
    const struct {
        qint64 farmId;
        qint64 flockId;
        const char *why;
    } cases[] = {{Farm, 77, "no such flock"}, {Neighbour, 1, "a farm the user is no member of"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        // The case lists the farm first, but the event wants the flock first.
        const OperationOutcome refused = run(DeleteFlockEvent{c.flockId, c.farmId});
        EXPECT_EQ(refused.kind, OutcomeKind::Failed);
        EXPECT_TRUE(refused.message.startsWith(u"Failed to delete flock: "_s)) << refused.message.toStdString();
        // The outcome must also say that the server did not apply the change, which the failed
        // kind alone does not state.
        EXPECT_FALSE(refused.serverApplied);
    }
    EXPECT_EQ(serverRows<devserver::Animal>("animals").size(), before);
    EXPECT_EQ(serverRows<devserver::Flock>("flocks", Neighbour).size(), 3u);
    EXPECT_EQ(localFlocks(local, 1), 1u);
}

} // namespace

namespace {

// `value()` throws when the catalogue has no such type, so a misspelt category or name fails the
// test at once instead of passing on a wrong id.
qint64 baseType(const char *category, const char *name)
{
    return devserver::baseTypeId(category, name).value();
}

// The farm's own row lies in its "farms" table under the farm id as text. Each call reads the
// store again, so a check made after a `run` sees what that run changed.
std::optional<devserver::Farm> serverFarm(devserver::FarmStore &store)
{
    return devserver::ops::readRow<devserver::Farm>(store, test::FlockServerFixture::Farm, "farms",
                                                    std::to_string(test::FlockServerFixture::Farm));
}

// Sends partial settings one after another to the same farm, so each step starts from what the
// earlier ones left: the pound set first must still be there after the refused changes.
TEST_F(FlockManagementServerTest, SettingsChangeOnlyTheKeysSentAndUnitsAreTypesOfTheirKind)
{
    const qint64 pound = baseType("weight_unit", "Pound");
    // The farm's volume unit from the start. It is never sent on its own key, so finding it
    // unchanged shows that a missing key leaves its setting alone.
    const qint64 litre = baseType("volume_unit", "Litre");
    const OperationOutcome weight = run(UpdateFarmSettingsEvent{Farm, json{{"weightUnit", pound}}});
    ASSERT_EQ(weight.kind, OutcomeKind::Succeeded) << weight.message.toStdString();
    EXPECT_EQ(serverFarm(*store)->weight_unit(), pound);
    EXPECT_EQ(serverFarm(*store)->volume_unit(), litre);
    const std::optional<db::Farm> here = db::selectFarmById(local, Farm);
    ASSERT_TRUE(here);
    EXPECT_EQ(here->weightUnit, pound);
    EXPECT_EQ(here->volumeUnit, litre);
    // The formatter gets the farm row, which holds only the unit's id, together with the type rows
    // that id refers to. The stored 2500 grams are about 5.51 pounds, shown with one decimal as
    // 5.5 lb.
    std::vector<db::TypeRow> types;
    for (const db::Type &row : local.select(local.types()).where(local.types().farmId().eq(Farm)).get())
        types.push_back(db::TypeRow::fromType(row));
    // Weights shown in the app follow the farm's unit.
    EXPECT_EQ(locale::formatWeightForDisplay(2500, *here, types), u"5.5 lb"_s);

    // Each id is a real number of the right JSON kind but names the wrong thing. In the last case
    // Milk is a valid produce, so a single unknown id must refuse the whole list.
    const struct {
        json settings;
        const char *why;
    } refused[] = {
        {{{"weightUnit", litre}}, "a volume unit as the weight unit"},
        {{{"primaryProduceId", baseType("feed_type", "Layer Mash")}}, "a feed as the primary produce"},
        {{{"secondaryProduceIds", {baseType("produce_type", "Milk"), 99999}}}, "an id that names no type"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.why);
        const OperationOutcome outcome = run(UpdateFarmSettingsEvent{Farm, r.settings});
        EXPECT_EQ(outcome.kind, OutcomeKind::Failed);
        EXPECT_TRUE(outcome.message.startsWith(u"Failed to update farm settings: "_s)) << outcome.message.toStdString();
    }
    // Still the pound from the first update: the refused litre did not reach the row.
    EXPECT_EQ(serverFarm(*store)->weight_unit(), pound);

    // The secondary produce as the set-primary text and as the add / remove array.
    const qint64 milk = baseType("produce_type", "Milk");
    const qint64 meat = baseType("produce_type", "Meat");
    // Here the secondary produce travels as a string holding the id, below as a JSON array. The
    // server has to accept both forms under the same key.
    ASSERT_TRUE(run(UpdateFarmSettingsEvent{Farm, json{{"primaryProduceId", milk},
                                                       {"secondaryProduceIds", QString::number(meat).toStdString()}}})
                    .succeeded());
    EXPECT_EQ(serverFarm(*store)->primary_produce_id(), milk);
    // Asserted, not merely expected, because the next line reads element 0, which must exist.
    ASSERT_EQ(serverFarm(*store)->secondary_produce_ids_size(), 1);
    EXPECT_EQ(serverFarm(*store)->secondary_produce_ids(0), meat);
    // An empty array clears the list, whereas a key left out keeps the stored value. That is why
    // the primary produce, not sent here, is still milk afterwards.
    ASSERT_TRUE(run(UpdateFarmSettingsEvent{Farm, json{{"secondaryProduceIds", json::array()}}}).succeeded());
    EXPECT_EQ(serverFarm(*store)->secondary_produce_ids_size(), 0);
    EXPECT_EQ(serverFarm(*store)->primary_produce_id(), milk);
    EXPECT_EQ(db::selectFarmById(local, Farm)->primaryProduceId, milk);
}

// Covers both ways a price arrives: already in hundredths for an existing type, and as a decimal
// amount for a newly defined one.
TEST_F(FlockManagementServerTest, APriceIsStoredInHundredthsHereAndOnTheServer)
{
    const qint64 mash = baseType("feed_type", "Layer Mash");
    const db::TypeRow feed{mash, u"Layer Mash"_s, u"feed_type"_s, std::nullopt, std::nullopt, true};
    // 3150 stands for 31.50 and must be stored as it is, without being multiplied by 100 a second
    // time.
    const OperationOutcome priced = run(CreateOrUpdateTypeEvent{Farm, flocks::priceChange(feed, 3150)});
    ASSERT_EQ(priced.kind, OutcomeKind::Succeeded) << priced.message.toStdString();
    const auto stored = devserver::ops::readRow<devserver::Type>(*store, Farm, "types", std::to_string(mash));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->secondary_detail(), 3150);
    // Pricing a system type must not turn it into one of the farm's own.
    EXPECT_TRUE(stored->is_system());
    const auto &t = local.types();
    const auto rows = local.select(t).where(t.farmId().eq(Farm) && t.typeId().eq(mash)).get();
    // Exactly one row: the price updates the existing type and does not add a second one beside
    // it.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().secondaryDetail, 3150);

    // A produce defined in a picker at 12.50 a kilogram reads 12.50 here and on the other device.
    const db::TypeRow draft{0, u"Alpaca Fleece"_s, u"produce_type"_s, u"weight_unit"_s, 12.5, false};
    // If the task does not finish within 20 seconds, the fallback is an empty result without a
    // row, and the assertion below stops the test before the row is used.
    const flocks::CreatedProduceType created = test::runTask(flocks::createDefinedType(*controller, Farm, draft, u"kg"_s), 20s)
                                                   .value_or(flocks::CreatedProduceType{});
    ASSERT_TRUE(created.row) << created.outcome.message.toStdString();
    // The typed 12.5 times 100. The draft had id 0, so the later lookups use the id of the row
    // that came back.
    EXPECT_EQ(created.row->secondaryDetail, 1250);
    const auto onServer = devserver::ops::readRow<devserver::Type>(*store, Farm, "types", std::to_string(created.row->typeId));
    ASSERT_TRUE(onServer);
    EXPECT_EQ(onServer->secondary_detail(), 1250);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const auto &o = other->database->types();
            const auto there = other->database->select(o).where(o.typeId().eq(created.row->typeId)).get();
            // The size is tested first because `front()` on an empty result is undefined, and the
            // row may not have arrived in the early polls.
            return there.size() == 1 && there.front().secondaryDetail == 1250;
        },
        10s))
        << "the other device did not receive the price as it was typed";
}

} // namespace

namespace {

// The ids of the farm's paths that carry a coop, in the order the store returns them. Callers
// index into the result, so those that need two places check the size first.
std::vector<qint64> coopPaths(devserver::FarmStore &store)
{
    std::vector<qint64> paths;
    for (const auto &path : devserver::ops::readRows<devserver::Path>(store, test::FlockServerFixture::Farm, "paths")) {
        if (path.has_coop_id())
            paths.push_back(path.path_id());
    }
    return paths;
}

// Adds two batches to a flock that already has four animals, and uses the birth date to tell the
// new ones from the old.
TEST_F(FlockManagementServerTest, AddedAnimalsLandInTheirPlacesWithTheBatchDateEverywhere)
{
    const std::vector<qint64> coops = coopPaths(*store);
    ASSERT_GE(coops.size(), 2u);
    const qint64 chicken = baseType("animal_type", "Chicken");
    // Five animals for the first coop and three for the second, which gives the 8 in the success
    // message.
    const std::vector<flocks::StagedBatch> batches{{coops[0], 5, std::nullopt}, {coops[1], 3, std::nullopt}};
    const OperationOutcome added =
        run(AddAnimalsEvent{Farm, 1, flocks::addAnimalsPayload(batches, chicken, true, QDate(2024, 3, 5))});
    ASSERT_EQ(added.kind, OutcomeKind::Succeeded) << added.message.toStdString();
    EXPECT_EQ(added.message, u"Successfully added 8 animals to flock"_s);

    std::size_t ofFlock = 0;
    std::size_t dated = 0;
    for (const auto &animal : serverRows<devserver::Animal>("animals")) {
        if (animal.flock_id() != 1)
            continue;
        ++ofFlock;
        // The server keeps a birth date as days since 1 January 2020. For 5 March 2024 that is
        // 1461 days for the four years, 60 for January and February of a leap year and 4 more, so
        // 1525.
        if (animal.birth_date() == QDate(2020, 1, 1).daysTo(QDate(2024, 3, 5))) {
            ++dated;
            EXPECT_EQ(animal.animal_type_id(), chicken);
            EXPECT_TRUE(animal.path_id() == coops[0] || animal.path_id() == coops[1]);
        }
    }
    // The four animals from the start plus the eight added.
    EXPECT_EQ(ofFlock, 12u);
    EXPECT_EQ(dated, 8u);
    // The flock row carries its own count beside the animal rows, so an add has to update both.
    EXPECT_EQ(devserver::ops::readRow<devserver::Flock>(*store, Farm, "flocks", "1")->current_animal_count(), 12);
    EXPECT_EQ(localAnimalsOf(local, 1), 12u);
    EXPECT_TRUE(test::waitUntil([&] { return localAnimalsOf(*other->database, 1) == 12; }, 10s))
        << "the other device did not receive the new animals";
}

// Sends the same add twice, then removes one animal, and compares the farm row's stored count with
// a fresh count of the living each time.
TEST_F(FlockManagementServerTest, AnimalsSentAgainUnderTheirRequestIdAreAddedOnceAndTheFarmCountsTheLiving)
{
    const auto livestock = [&] {
        return devserver::ops::readRow<devserver::Farm>(*store, Farm, "farms", std::to_string(Farm))->livestock_count();
    };
    const std::vector<qint64> coops = coopPaths(*store);
    const std::vector<flocks::StagedBatch> batches{{coops[0], 5, std::nullopt}};
    json payload = flocks::addAnimalsPayload(batches, baseType("animal_type", "Chicken"), false, std::nullopt);
    // Both runs send this payload with the same id, which is how the server recognises the repeat.
    // It answers the second with success too, so a client that missed the first reply does not see
    // an error.
    payload["clientRequestId"] = "add-once";
    // The reply of the first add was lost; the user applies again.
    ASSERT_TRUE(run(AddAnimalsEvent{Farm, 1, payload}).succeeded());
    const OperationOutcome again = run(AddAnimalsEvent{Farm, 1, payload});
    ASSERT_TRUE(again.succeeded()) << again.message.toStdString();
    std::size_t ofFlock = 0;
    for (const auto &animal : serverRows<devserver::Animal>("animals"))
        ofFlock += animal.flock_id() == 1 ? 1 : 0;
    // Four from the start plus five added once; a repeat that was carried out would give 14.
    EXPECT_EQ(ofFlock, 9u);
    EXPECT_EQ(devserver::ops::readRow<devserver::Flock>(*store, Farm, "flocks", "1")->current_animal_count(), 9);
    // The switch-farm card's count follows the living animals, after the add and after a removal.
    const auto living = [&] {
        qint64 n = 0;
        // The lowest bit of the status is set on a living animal, so masking it adds 1 for the
        // living and 0 for the others.
        for (const auto &animal : serverRows<devserver::Animal>("animals"))
            n += animal.status() & 1;
        return n;
    };
    const qint64 afterAdd = living();
    EXPECT_EQ(livestock(), afterAdd);
    // Ends up as the last animal of flock 2 that the loop meets; which one does not matter.
    qint64 anyOfFlock2 = 0;
    for (const auto &animal : serverRows<devserver::Animal>("animals"))
        if (animal.flock_id() == 2)
            anyOfFlock2 = animal.animal_id();
    ASSERT_TRUE(run(RemoveAnimalsEvent{Farm, 2, {anyOfFlock2}}).succeeded());
    EXPECT_EQ(livestock(), afterAdd - 1);
    EXPECT_TRUE(test::waitUntil(
        [&] {
            const auto farms = other->database->select(other->database->farms()).get();
            return std::any_of(farms.begin(), farms.end(),
                               [&](const db::Farm &f) { return f.farmId == Farm && f.livestockCount == afterAdd - 1; });
        },
        10s))
        << "the other device did not receive the farm's new count";
}

TEST_F(FlockManagementServerTest, AnAddTheServerCannotTakeChangesNothing)
{
    const std::vector<qint64> coops = coopPaths(*store);
    const qint64 chicken = baseType("animal_type", "Chicken");
    // Builds the request body with the batch date switched off by default, so a case spells out
    // only what it needs to be refused.
    const auto body = [&](const json &animals, bool batch = false, json day = nullptr) {
        return json{{"animals", animals}, {"useBatchDOB", batch}, {"batchDateOfBirth", day}};
    };
    // Each entry goes wrong in its own way. The two large counts add up to 100001 over two places,
    // so that case is about the total of a request and not about a single place.
    const struct {
        qint64 farmId;
        qint64 flockId;
        json payload;
        const char *why;
    } cases[] = {
        {Farm, 1, body({{{"pathId", 99999}, {"number", 2}, {"animalTypeId", chicken}}}), "a place the farm lacks"},
        {Farm, 1, body({{{"pathId", coops[0]}, {"number", 0}, {"animalTypeId", chicken}}}), "no animals at a place"},
        {Farm, 1, body({{{"pathId", coops[0]}, {"number", 2}, {"animalTypeId", baseType("feed_type", "Layer Mash")}}}),
         "a feed as the animal type"},
        {Farm, 1, body({{{"pathId", coops[0]}, {"number", 2}, {"animalTypeId", nullptr}}}, true), "a batch without its date"},
        {Farm, 1, body({{{"pathId", coops[0]}, {"number", 60000}}, {{"pathId", coops[1]}, {"number", 40001}}}),
         "more than a request may add"},
        {Farm, 1, body(json::array()), "no places"},
        {Farm, 77, body({{{"pathId", coops[0]}, {"number", 2}}}), "a flock the farm lacks"},
        {Neighbour, 1, body({{{"pathId", 1}, {"number", 2}}}), "a farm the user is no member of"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const OperationOutcome refused = run(AddAnimalsEvent{c.farmId, c.flockId, c.payload});
        EXPECT_EQ(refused.kind, OutcomeKind::Failed);
        EXPECT_TRUE(refused.message.startsWith(u"Failed to add animals to flock: "_s)) << refused.message.toStdString();
    }
    // The totals from the start. No case may leave part of its animals behind, on the server or on
    // this device.
    EXPECT_EQ(serverRows<devserver::Animal>("animals").size(), 12u);
    EXPECT_EQ(localAnimalsOf(local, 1), 4u);
}

TEST_F(FlockManagementServerTest, RemovalTakesOnlyLivingAnimalsOfThatFlock)
{
    std::vector<qint64> second;
    // Takes every animal that is not in flock 2, those of flock 1 included, so its first entry is
    // only certain to belong to some other flock.
    std::vector<qint64> third;
    for (const auto &animal : serverRows<devserver::Animal>("animals"))
        (animal.flock_id() == 2 ? second : third).push_back(animal.animal_id());
    ASSERT_EQ(second.size(), 4u);

    // One id of another flock refuses the whole request.
    const OperationOutcome refused = run(RemoveAnimalsEvent{Farm, 2, {second[0], third[0]}});
    EXPECT_EQ(refused.kind, OutcomeKind::Failed);
    EXPECT_TRUE(refused.message.startsWith(u"Failed to remove animals from flock: "_s)) << refused.message.toStdString();
    // The request also named an animal that does belong to flock 2. It must still be there, since
    // a removal is carried out whole or not at all.
    EXPECT_EQ(localAnimalsOf(local, 2), 4u);
    // An empty list is refused as well, not treated as a removal of nothing.
    EXPECT_EQ(run(RemoveAnimalsEvent{Farm, 2, {}}).kind, OutcomeKind::Failed);

    const OperationOutcome removed = run(RemoveAnimalsEvent{Farm, 2, {second[0], second[1], second[2]}});
    ASSERT_EQ(removed.kind, OutcomeKind::Succeeded) << removed.message.toStdString();
    // Only the start of the message is compared, so text may follow it.
    EXPECT_TRUE(removed.message.startsWith(u"Successfully removed 3 animals from flock"_s)) << removed.message.toStdString();
    // Counts by flock without looking at the status, so the three removed animals must no longer
    // name flock 2 on the server: four less three leaves one.
    std::size_t left = 0;
    for (const auto &animal : serverRows<devserver::Animal>("animals"))
        left += animal.flock_id() == 2 ? 1 : 0;
    EXPECT_EQ(left, 1u);
    EXPECT_EQ(devserver::ops::readRow<devserver::Flock>(*store, Farm, "flocks", "2")->current_animal_count(), 1);
    EXPECT_EQ(localAnimalsOf(local, 2), 1u);
    EXPECT_TRUE(test::waitUntil([&] { return localAnimalsOf(*other->database, 2) == 1; }, 10s));
    // Removed animals cannot be removed again.
    EXPECT_EQ(run(RemoveAnimalsEvent{Farm, 2, {second[0]}}).kind, OutcomeKind::Failed);
}

} // namespace
