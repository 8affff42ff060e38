// The data-report operations against the local farm server: the real client over TLS sends every kind of
// report and a deletion, finds the rows in its own database, and a second signed-in device of the farm finds
// them through its sync.
#include "reports/datareportoperationscontroller.h"

#include "access/accesscontroller.h"
#include "database/farmdatabase.h"
#include "devserver/farmstore.h"
#include "devserver/operationkit.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/dailyhealthstatus.pb.h"
#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/mortalityreport.pb.h"
#include "devserver/proto/producesale.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/sessionendpoint.h"
#include "net/authcontroller.h"
#include "reports/producesales.h"
#include "reports/transferrules.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/server/lostreplies.h"
#include "support/server/serversignin.h"
#include "support/server/serverstack.h"
#include "support/server/synceddevice.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::reports;
using farm::OperationOutcome;
using farm::OutcomeKind;
using nlohmann::json;

namespace {

// Farm is the farm whose owner signs in; the rows seeded under OtherFarm give the tests ids that
// exist on the server yet must be refused in a report of Farm.
constexpr qint64 Farm = 41;
constexpr qint64 OtherFarm = 42;
constexpr qint64 Flock = 5;
constexpr qint64 VisitorType = 301;
constexpr qint64 FeedType = 302;
// Seeded under OtherFarm, so a report of Farm that names it as its illness type has to fail
// although the type row exists.
constexpr qint64 ForeignType = 399;

// Fetches all rows and counts them in memory, which is enough for the handful a test stores. It
// takes the database as a parameter because the tests count both in their own copy and in that of
// a second device.
template<typename Table>
std::size_t count(db::FarmDatabase &database, const Table &table)
{
    return database.select(table).get().size();
}

// Gives each test its own server, signed-in owner and temporary database directory, so ids such as
// 310 can mean a payment status in one test and a movement status in another. Tests send reports
// through `controller`, read this device's copy through `database` and the server's truth through
// `serverRows`. The seeded rows go to the server alone, which means that a row found in `database`
// came with a reply, unless the test inserted it itself.
class DataReportServerTest : public ::testing::Test {
public:
    // The order matters: the user has to exist before the sign-in, the sign-in before the auth
    // check, and the access map has to be stored before the AccessController that loads it is
    // built. The controller comes last because it is handed both auth and access. A failed ASSERT
    // here ends the setup, and the test body does not run.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(stack.started) << stack.server.error().toStdString();
        new devserver::SessionEndpoint(stack.server.server());
        // The role is spelled "FarmOwner" in the membership, while the access map below is keyed
        // by "farmowner" in lower case.
        owner = stack.createUser(u"reports@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword),
                                 {{Farm, u"Report Farm"_s, u"Poultry"_s, u"FarmOwner"_s}});
        stack.signIn(u"reports@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword));
        // The sign-in went through the stack's session; this check makes the auth controller take
        // that session up, and the next line makes sure that it did before anything relies on it.
        ASSERT_TRUE(test::runTask(auth.add(net::CheckAuthStatus{})));
        ASSERT_TRUE(std::holds_alternative<net::Authenticated>(auth.state()));
        seedFarm();
        // The ids granted here leave out 1126. The sales tests need it and call stockEggsAndCash,
        // which stores the same list again with 1126 added.
        test::storeAccessMap(stack.services, {{"farmowner", {307, 1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108}}});
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage());
        // The maps load asynchronously, so building the controller waits until the access state
        // says they are there.
        ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        // The controller writes to a database in the same directory that the fixture's `database`
        // has open; this is how a test sees the rows an operation stored. The current farm is a
        // callback, answering Farm throughout.
        controller = std::make_unique<DataReportOperationsController>(DataReportServices{
            auth, *access, stack.transport, db::FarmDatabaseOptions{dir.path()}, {}, {}, [] { return std::optional(Farm); },
            {}, test::serverApiTimings()});
    }
    // The controller goes first, while the access and auth controllers it was given still exist,
    // and the fixture's own connection closes after it. The directory is removed later, when `dir`
    // is destroyed.
    void TearDown() override
    {
        controller.reset();
        database.close();
    }

    // Writes straight into the server's store, past the client and its API. This device's copy
    // stays empty, and the tests use that to tell which rows a reply brought.
    void seedFarm()
    {
        devserver::FarmStore &store = *devserver::FarmStore::of(stack.server.server());
        devserver::Farm farm;
        farm.set_farm_id(Farm);
        // The farm's owner is the public id of the user who signs in, the same id that the second
        // devices connect with.
        farm.set_farm_owner(owner.publicId.toStdString());
        farm.set_farm_name("Report Farm");
        farm.set_farm_type("Poultry");
        store.putRow(Farm, "farms", farm);
        // The farm id goes both into the row and into the store's key, so the two agree for types
        // of either farm.
        const auto type = [&](qint64 farmId, qint64 id, const char *category, const char *name) {
            devserver::Type row;
            row.set_type_id(id);
            row.set_type_name(name);
            row.set_type_type(category);
            row.set_farm_id(farmId);
            store.putRow(farmId, "types", row);
        };
        type(Farm, VisitorType, "visitor_type", "Veterinarian");
        type(Farm, FeedType, "feed_type", "Layer Mash");
        // Scope types translate a place such as "Coop:2" into an id: the transfer test expects 303
        // for a coop. Building has no such row here, so the tests that move goods from a building
        // add type 313 themselves.
        type(Farm, 303, "scope_type", "Coop");
        type(OtherFarm, ForeignType, "illness_type", "Coccidiosis");
        type(Farm, 305, "scope_type", "Flock");
        devserver::Building building;
        building.set_building_id(1);
        building.set_building_name("Layer House");
        building.set_farm_id(Farm);
        store.putRow(Farm, "buildings", building);
        devserver::Coop coop;
        coop.set_coop_id(2);
        coop.set_coop_name("Coop A");
        coop.set_farm_id(Farm);
        store.putRow(Farm, "coops", coop);
        devserver::Flock flock;
        flock.set_flock_id(Flock);
        flock.set_flock_name("Layers");
        // The counts match the three animals stored below. One reported death has to bring the
        // current count to 2, and deleting that report back to 3.
        flock.set_current_animal_count(3);
        flock.set_initial_animal_count(3);
        flock.set_farm_id(Farm);
        store.putRow(Farm, "flocks", flock);
        // Each animal starts with status 1 | 2 = 3. A death clears bit 0, so the deletion test
        // checks `status() & 1` after the death and the full value 3 once the report is taken
        // back.
        for (const qint64 id : {1, 2, 3}) {
            devserver::Animal animal;
            animal.set_animal_id(id);
            animal.set_flock_id(Flock);
            animal.set_status(1 | (1 << 1)); // alive and healthy
            animal.set_farm_id(Farm);
            store.putRow(Farm, "animals", animal);
        }
        // A stored animal of the other farm. Its id is real, so refusing it proves that the farm
        // is checked and not merely that the row exists.
        devserver::Animal stranger;
        stranger.set_animal_id(99);
        stranger.set_status(3);
        stranger.set_farm_id(OtherFarm);
        store.putRow(OtherFarm, "animals", stranger);
    }

    /// A type of the farm on the server.
    void putType(qint64 id, const char *name, const char *category, const char *detail = nullptr)
    {
        // Stores the type on the server alone. A test whose local queries need the type's name has
        // to insert it into `database` too, as the sale and remittance test does.
        devserver::Type row;
        row.set_type_id(id);
        row.set_type_name(name);
        row.set_type_type(category);
        // Without a detail the field stays unset instead of holding an empty string.
        if (detail)
            row.set_detail(detail);
        row.set_farm_id(Farm);
        devserver::FarmStore::of(stack.server.server())->putRow(Farm, "types", row);
    }

    /// The server's stored rows of a table of the farm.
    template<typename Record>
    std::vector<Record> serverRows(const char *table)
    {
        // Decodes the stored rows anew on each call and returns copies. Changing a returned row
        // therefore changes nothing on the server until it is put back with putRow, as the
        // three-day test does with a report's age.
        return devserver::ops::readRows<Record>(*devserver::FarmStore::of(stack.server.server()), Farm, table);
    }
    /// Gives the farm priced eggs in stock, a cash account and payment statuses, and lets the owner sell.
    void stockEggsAndCash(qint64 eggs, double balance)
    {
        devserver::FarmStore &store = *devserver::FarmStore::of(stack.server.server());
        // The tests compare against these ids: 311 is the status a partly paid sale has to return
        // to when its remittance is reversed.
        putType(310, "fully_paid", "payment_status");
        putType(311, "partially_paid", "payment_status");
        putType(312, "unpaid", "payment_status");
        putType(320, "Eggs", "produce_type");
        // One stock row without a location, of type 320, the type the sales name as their
        // `productTypeId`. A sale of 10 from 100 has to leave 90 in this row.
        devserver::Inventory stock;
        stock.set_inventory_id(1);
        stock.set_item_type_id(320);
        stock.set_item_name("Eggs");
        stock.set_quantity(eggs);
        stock.set_farm_id(Farm);
        store.putRow(Farm, "inventory", stock);
        // The sales in these tests name no account; their money is expected on this one, which is
        // active and the default.
        devserver::Account cash;
        cash.set_account_id(1);
        cash.set_account_name("Cash");
        cash.set_balance(balance);
        cash.set_is_active(true);
        cash.set_is_default(true);
        cash.set_farm_id(Farm);
        store.putRow(Farm, "accounts", cash);
        // Same list as in the setup plus 1126, without which the owner could not sell. The access
        // controller is built anew to load the new map, and the report controller to use it.
        test::storeAccessMap(stack.services,
                             {{"farmowner", {307, 1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1126}}}, u"v3"_s);
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage());
        ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        controller = std::make_unique<DataReportOperationsController>(DataReportServices{
            auth, *access, stack.transport, db::FarmDatabaseOptions{dir.path()}, {}, {},
            [] { return std::optional(Farm); }, {}, test::serverApiTimings()});
    }
    /// A second device of the owner, once synced: `eggs` in stock, `balance` in the one account, no sale and no
    /// booking.
    std::unique_ptr<test::SyncedDevice> expectSecondDeviceWithoutSales(qint64 eggs, double balance)
    {
        // The device starts with its own copy and gets its rows through the server's sync, so what
        // it shows does not depend on what this device wrote locally.
        auto second = std::make_unique<test::SyncedDevice>(stack.server, owner.publicId, Farm);
        EXPECT_TRUE(second->connect());
        db::FarmDatabase &other = *second->database;
        // Rows arrive one table at a time, so the wait asks for stock and account together and for
        // their final values. An empty table looks the same before and after a sync, which is why
        // the absence of sales and bookings is read after this wait and not before.
        EXPECT_TRUE(test::waitUntil(
            [&] {
                const auto &i = other.inventories();
                // Filtered to the eggs because other stock may be around: the test of lost replies
                // leaves a Layer Mash row with quantity 0 behind, which would spoil the count of
                // one.
                const auto stock = other.select(i).where(i.itemTypeId().eq(320)).get();
                const auto accounts = other.select(other.accounts()).get();
                return stock.size() == 1 && stock.front().quantity == eggs && accounts.size() == 1
                       && accounts.front().balance == balance;
            },
            15s));
        EXPECT_EQ(count(other, other.transactions()), 0u);
        EXPECT_EQ(count(other, other.produceSales()), 0u);
        // Handed back still connected, so a caller can check more tables on it; a caller that
        // needs no more lets it go at once.
        return second;
    }
    // Deletes the report that a creation's reply named, through the same controller that a user's
    // tap would use. Calling it twice with one outcome repeats the deletion of the same report id,
    // which two tests rely on.
    OperationOutcome deleteReportOf(const OperationOutcome &created)
    {
        // GoogleTest's ASSERT macros cannot be used in a function that returns a value, so this is
        // an EXPECT to record the failure, followed by a plain check that keeps the code below
        // from reading a missing report.
        EXPECT_TRUE(created.result && created.result->dataReports && !created.result->dataReports->empty());
        if (!created.result || !created.result->dataReports || created.result->dataReports->empty())
            return {};
        const qint64 reportId = created.result->dataReports->front().reportId.value().value_or(0);
        return test::runTask(controller->run(DataReportDeleteRequested{reportId, Farm}), 20s)
            .value_or(OperationOutcome{});
    }

    // Sends one report of the type `Event` and waits for its outcome. The four base keys are
    // filled in first and the caller's keys laid over them, so a test names just what matters to
    // it and may replace a base key, as the visitor's sign-out does with `reportTime`.
    template<typename Event>
    OperationOutcome run(json keys)
    {
        // The date counts days from 1 January 2020 and the time counts seconds from midnight:
        // 36000 / 3600 = 10, so reports are made at 10:00 on day 2500.
        json report{{"farmId", Farm}, {"reportDate", 2500}, {"reportTime", 36000}, {"reportedBy", 1}};
        // `update` overwrites equal keys and keeps nulls, so a key passed as null is sent as null
        // and not left out. A test that needs a key absent has to build the report itself.
        report.update(keys);
        // An operation that gives no result within 20 seconds becomes a default outcome, so the
        // caller always has an object to check.
        return test::runTask(controller->run(Event{report}), 20s).value_or(OperationOutcome{});
    }

    // Members are built in this order and destroyed in reverse. `auth` is bound to the transport
    // and session of `stack`, and `database` opens in `dir`, so both have to stay below what they
    // use.
    QTemporaryDir dir;
    test::ServerStack stack;
    devserver::accounts::User owner;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<DataReportOperationsController> controller;
    // A second connection beside the controller's own, opened on the same directory.
    db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
};

// Sends ten kinds of report one after the other into the same farm without cleaning up between
// them. The counts at the end are therefore sums over all cases, and a new case has to be
// reflected in them.
TEST_F(DataReportServerTest, EveryReportReachesThisCopyAndASecondDevice)
{
    struct Case {
        const char *name;
        // Each sender is a generic lambda that gets the fixture, because the event type differs
        // from case to case and cannot be stored as a value. `t` has a dependent type there, hence
        // the `t.template run<...>` spelling.
        std::function<OperationOutcome(DataReportServerTest &)> send;
        QString text;
    };
    // The order and the ids are chosen to fit together. The daily health status comes before the
    // illness report, so the illness has a status of the same day to merge into. The illness takes
    // animal 1 and the death animal 2, which keeps their effects apart when the animals are
    // checked below.
    const Case cases[] = {
        {"feed", [](auto &t) { return t.template run<CreateFeedProduceWeightReport>({{"reportType", "Feed"}, {"scopeType", "Coop"}, {"scopeId", 2}, {"feedTypeId", FeedType}, {"feedQuantity", 2500}}); },
         u"Feed/produce report created with 1 report, 0 direct reports, and 0 activity completions"_s},
        {"animal direct", [](auto &t) { return t.template run<CreateAnimalFeedProduceWeightDirect>({{"scopeType", "Animal"}, {"scopeId", 1}, {"avgWeight", 1800}}); },
         u"Direct report created with 1 report and 0 activity completions"_s},
        {"daily health", [](auto &t) { return t.template run<CreateDailyHealthStatus>(json::object()); },
         u"Health status created with 1 status and 0 activity completions"_s},
        {"illness", [](auto &t) { return t.template run<CreateIllnessReport>({{"affectedAnimalIds", {1}}, {"illnessCount", 1}, {"symptoms", "Coughing"}}); },
         u"Illness report created with 1 health status and 0 activity completions"_s},
        {"medication", [](auto &t) { return t.template run<CreateMedicationApplication>({{"scopeType", "Coop"}, {"scopeId", 2}, {"dosage", 50}}); },
         u"Medication application created with 1 application and 0 activity completions"_s},
        {"sanitation", [](auto &t) { return t.template run<CreateDailySanitationStatus>({{"scopeType", "Coop"}, {"scopeId", 2}, {"sanitationTypeId", nullptr}}); },
         u"Sanitation status created successfully"_s},
        {"item movement", [](auto &t) { return t.template run<CreateItemMovement>({{"quantity", 4}, {"toLocation", "Store"}}); },
         u"Item movement created with 1 movement and 0 activity completions"_s},
        {"visit", [](auto &t) { return t.template run<CreateFarmVisit>({{"visitorMode", "new"}, {"visitorTypeId", VisitorType}, {"visitorName", "Dr. Njeri"}, {"visitPurpose", "Vaccination"}}); },
         u"Farm visit created successfully"_s},
        {"mortality", [](auto &t) { return t.template run<CreateMortalityReport>({{"affectedAnimalIds", {2}}, {"mortalityCount", 1}}); },
         u"Mortality report created with 1 report, 0 activity completions, and 1 animal update"_s},
        {"inventory", [](auto &t) { return t.template run<CreateInventoryUpdate>({{"action", "add"}, {"itemName", "Layer Mash"}, {"itemTypeId", FeedType}, {"quantity", 20000}}); },
         u"Inventory updated successfully with 1 movement"_s},
    };
    OperationOutcome visit;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OperationOutcome outcome = c.send(*this);
        // EXPECT and not ASSERT, so one failing kind does not hide the results of the kinds after
        // it; SCOPED_TRACE adds the case's name to each message.
        EXPECT_EQ(outcome.kind, OutcomeKind::Succeeded) << outcome.message.toStdString();
        EXPECT_EQ(outcome.message.toStdString(), c.text.toStdString());
        EXPECT_FALSE(outcome.localWriteFailed);
        // Kept for the end of the test, where the report of this visit is deleted.
        if (std::string_view(c.name) == "visit")
            visit = outcome;
    }
    // Each kind stores one data report, whatever else it writes: ten cases, ten rows.
    EXPECT_EQ(count(database, database.dataReports()), std::size(cases));
    EXPECT_EQ(count(database, database.farmVisits()), 1u);
    // One from the item movement report and one from the inventory addition, which logs its own
    // movement.
    EXPECT_EQ(count(database, database.itemMovements()), 2u);
    // The row that the addition of Layer Mash started. The item movement of 4 to the store wrote a
    // movement but no stock.
    EXPECT_EQ(count(database, database.inventories()), 1u);
    const auto animal = [&](qint64 id) {
        return database.select(database.animals()).where(database.animals().animalId().eq(id)).getSingle();
    };
    // This device never synced the animals or the flock; the replies to the illness and the
    // mortality report brought the changed rows. The illness cleared animal 1's health, the death
    // cleared animal 2's life and took the flock from 3 to 2.
    EXPECT_EQ(animal(1).isHealthy, false);
    EXPECT_EQ(animal(2).isAlive, false);
    EXPECT_EQ(database.select(database.flocks()).getSingle().currentAnimalCount, 2);
    const auto health = database.select(database.dailyHealthStatuses()).get();
    ASSERT_EQ(health.size(), 1u); // the illness report merged into the day's status
    EXPECT_EQ(health.front().illAnimalCount, 1);

    // A second device of the farm gets every row through its sync.
    test::SyncedDevice second(stack.server, owner.publicId, Farm);
    // The device connects after the reports were sent, so it has to catch up on rows that already
    // exist.
    ASSERT_TRUE(second.connect());
    db::FarmDatabase &other = *second.database;
    // Each table arrives in its own sync reply.
    EXPECT_TRUE(test::waitUntil([&] { return count(other, other.dataReports()) == std::size(cases); }, 15s));
    EXPECT_TRUE(test::waitUntil([&] { return count(other, other.farmVisits()) == 1; }, 15s));
    EXPECT_TRUE(test::waitUntil([&] { return count(other, other.mortalityReports()) == 1; }, 15s));
    EXPECT_TRUE(test::waitUntil([&] { return count(other, other.inventories()) == 1; }, 15s));

    // Deleting the visit's report removes it and the visit, here and there.
    ASSERT_TRUE(visit.result && visit.result->dataReports);
    // The id comes from the creation's reply, the way a client learns which report it may delete.
    const qint64 reportId = visit.result->dataReports->front().reportId.value().value_or(0);
    const OperationOutcome deleted =
        test::runTask(controller->run(DataReportDeleteRequested{reportId, Farm}), 20s).value_or(OperationOutcome{});
    EXPECT_EQ(deleted.message.toStdString(), "Report deleted: 2 entities updated, 2 entities removed");
    EXPECT_EQ(count(database, database.farmVisits()), 0u);
    // Nine of the ten remain: the deletion takes the visit's own report and leaves the others.
    EXPECT_EQ(count(database, database.dataReports()), std::size(cases) - 1);
    // The device is still connected, so this checks that a removal travels through the sync as
    // well as an addition does.
    EXPECT_TRUE(test::waitUntil([&] { return count(other, other.farmVisits()) == 0; }, 15s));
}

// Two illness reports, one with a foreign animal and one with a foreign type, have to fail with a
// message that says which entry was wrong.
TEST_F(DataReportServerTest, TypesAndAnimalsOfAnotherFarmAreRefused)
{
    // Animal 1 belongs to the farm and 99 does not. One foreign id has to refuse the whole report,
    // not just be dropped from the list.
    const OperationOutcome animal = run<CreateIllnessReport>({{"affectedAnimalIds", {1, 99}}});
    EXPECT_EQ(animal.kind, OutcomeKind::Failed);
    EXPECT_EQ(animal.message.toStdString(), "Failed to create illness report: Animal 99 is no animal of this farm");
    const OperationOutcome type = run<CreateIllnessReport>({{"illnessTypeId", ForeignType}});
    EXPECT_EQ(type.message.toStdString(), "Failed to create illness report: \"illnessTypeId\" names no type of this farm");
    // Nothing of either reached the server or this copy.
    EXPECT_EQ(count(database, database.dataReports()), 0u);
    // A successful illness report brings its animals into this copy, so an empty table shows that
    // animal 1 was not changed along the way.
    EXPECT_TRUE(database.select(database.animals()).get().empty());
}

// Sends the same death four times with a different reporter and expects staff member 7 on the
// stored rows in all four. Each round deletes its report again, which brings animal 2 back to life
// for the next one.
TEST_F(DataReportServerTest, TheReporterIsTheSignedInMemberWhateverTheReportNames)
{
    devserver::FarmStore &store = *devserver::FarmStore::of(stack.server.server());
    // A staff row ties a user id to a staff id. Through it the server can find that the signed-in
    // owner is member 7, while 8 belongs to someone else.
    const auto staffRow = [&](qint64 id, const QString &userId) {
        devserver::Staff row;
        row.set_staff_id(id);
        row.set_user_id(userId.toStdString());
        row.set_is_active(true);
        row.set_farm_id(Farm);
        store.putRow(Farm, "staff", row);
    };
    staffRow(7, owner.publicId);
    staffRow(8, u"colleague-user"_s);
    struct Case {
        const char *name;
        json reportedBy;
    };
    // A hostile body names the colleague; today's client names the member itself, or 1 when it does not yet
    // know its own staff row; an older one names no one.
    const Case cases[] = {{"names a colleague", 8}, {"names the member", 7}, {"names the fallback", 1}, {"names no one", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Put together by hand instead of through `run`, which would fill in `reportedBy` as 1 and
        // so could not leave the key out.
        json keys{{"affectedAnimalIds", {2}}, {"mortalityCount", 1}};
        json report{{"farmId", Farm}, {"reportDate", 2500}, {"reportTime", 36000}, {"reportedBy", c.reportedBy}};
        report.update(keys);
        // Null in the table stands for a report without the key, so the key is erased rather than
        // sent as null.
        if (c.reportedBy.is_null())
            report.erase("reportedBy");
        const OperationOutcome sent =
            test::runTask(controller->run(CreateMortalityReport{report}), 20s).value_or(OperationOutcome{});
        // Has to stop the test on failure, because the next lines read the last stored row and
        // there might be none.
        ASSERT_EQ(sent.kind, OutcomeKind::Succeeded) << sent.message.toStdString();
        // The earlier rounds' reports are deleted, so the row read here belongs to this round.
        EXPECT_EQ(serverRows<devserver::DataReport>("data_reports").back().reported_by_staff_id(), 7);
        EXPECT_EQ(serverRows<devserver::MortalityReport>("mortality_reports").back().reported_by(), 7);
        // Part of the loop's logic as much as a check: without the deletion, the next round would
        // report the death of an animal that is already dead.
        EXPECT_EQ(deleteReportOf(sent).kind, OutcomeKind::Succeeded);
    }
}

// Follows a visit from arrival to sign-out, then admits a scheduled visitor. The first visit stays
// in the table after the sign-out, which is why two rows are expected once the second visitor is
// in.
TEST_F(DataReportServerTest, AVisitorArrivesAndLeavesOnceAndAScheduledOneCompletesItsSchedule)
{
    const OperationOutcome arrived = run<CreateFarmVisit>(
        {{"visitorMode", "create_new"}, {"visitorTypeId", VisitorType}, {"visitorName", "Dr. Njeri"}, {"visitPurpose", "Vaccination"}});
    ASSERT_EQ(arrived.kind, OutcomeKind::Succeeded) << arrived.message.toStdString();
    // Queries on each call, so the sign-out's change shows up in later calls; `open` keeps the row
    // as it was at arrival.
    const auto visits = [&] { return database.select(database.farmVisits()).get(); };
    ASSERT_EQ(visits().size(), 1u);
    const db::FarmVisit open = visits().front();
    // A visitor still on the farm may have no departure time or a 0; both pass here.
    EXPECT_EQ(open.departureTime.value_or(0), 0);
    // The arrival is a moment, as the sign-out page shows it: the one the report names (day 2500 at 10:00),
    // also when the report reaches the server days later from the queue.
    const auto moment = [](qint64 day, int seconds) {
        // Turns a report's day and second into seconds since the epoch, in local time: 36000
        // becomes 10:00 and 41400 becomes 11:30. `addSecs` on a QTime wraps at midnight, so the
        // seconds have to stay below 86400.
        return QDateTime(QDate(2020, 1, 1).addDays(day), QTime(0, 0).addSecs(seconds)).toSecsSinceEpoch();
    };
    EXPECT_EQ(open.arrivalTime.value_or(0), moment(2500, 36000));

    // A sign-out names the visit by its id and replaces the base `reportTime`, so the same report
    // type that opened the visit also closes it.
    const auto signOut = [&](qint64 visitId) {
        return run<CreateFarmVisit>({{"visitorMode", "signout_admitted"}, {"visitId", visitId}, {"reportTime", 41400}});
    };
    EXPECT_EQ(signOut(open.visitId).kind, OutcomeKind::Succeeded);
    // The departure is the sign-out report's own time, 11:30 on day 2500, and not the moment at
    // which the server handled it.
    EXPECT_EQ(visits().front().departureTime.value_or(0), moment(2500, 41400));
    // A visit can be closed once. The messages keep a %1 that is filled with the visit's id,
    // because the id of the open visit is known at run time alone.
    const struct {
        const char *name;
        qint64 visitId;
        const char *message;
    } refusals[] = {
        {"gone already", open.visitId, "Failed to create farm visit: The visitor of visit %1 has already left"},
        {"missing", 999, "Failed to create farm visit: Visit %1 is no visit of this farm"},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name);
        const OperationOutcome refused = signOut(r.visitId);
        EXPECT_EQ(refused.kind, OutcomeKind::Failed);
        EXPECT_EQ(refused.message, QString::fromLatin1(r.message).arg(r.visitId));
    }

    // A visitor scheduled as a Visitation is admitted, and the schedule counts as done.
    devserver::FarmStore &store = *devserver::FarmStore::of(stack.server.server());
    // The activity below counts as a visit through this type: activity 77 points to type 304,
    // whose name is "Visitation" and whose category is "activity_type".
    devserver::Type visitation;
    visitation.set_type_id(304);
    visitation.set_type_name("Visitation");
    visitation.set_type_type("activity_type");
    visitation.set_farm_id(Farm);
    store.putRow(Farm, "types", visitation);
    devserver::ActivityMaster master;
    master.set_activity_id(77);
    master.set_activity_type_id(304);
    master.set_scope_id(0);
    // The notes carry the visitor's name after "Visitor: ", and the admission below gives the same
    // name.
    master.set_notes("Visitor: Joseph Mutua");
    master.set_farm_id(Farm);
    store.putRow(Farm, "activities_master", master);
    const OperationOutcome admitted = run<CreateFarmVisit>({{"visitorMode", "admit_scheduled"}, {"activityId", 77},
                                                            {"visitorName", "Joseph Mutua"}, {"visitorTypeId", VisitorType}});
    ASSERT_EQ(admitted.kind, OutcomeKind::Succeeded) << admitted.message.toStdString();
    const auto completions = database.select(database.activityCompletions()).get();
    // Admitting wrote a completion beside the visit. It points back to activity 77 and stands at
    // 100 percent, which marks the schedule as done.
    ASSERT_EQ(completions.size(), 1u);
    EXPECT_EQ(completions.front().parentActivityId, 77);
    EXPECT_EQ(completions.front().completionPercentage, 100);
    EXPECT_EQ(visits().size(), 2u);
    // A schedule of another kind is not a visit to admit.
    const OperationOutcome notAVisit = run<CreateFarmVisit>({{"visitorMode", "admit_scheduled"}, {"activityId", 5},
                                                             {"visitorName", "Nobody"}});
    // The test stored activity 77 alone, so id 5 matches no row at all, and the refusal says that
    // it is no scheduled visit.
    EXPECT_EQ(notAVisit.message.toStdString(), "Failed to create farm visit: Activity 5 is no scheduled visit of this farm");
}

// Stock is kept per item and place: two additions of the same feed to different places make two
// rows, and a removal draws on the one row whose id it names.
TEST_F(DataReportServerTest, StockGrowsAndShrinksPerPlaceAndNeverBelowZero)
{
    // Lays the same item over each call's keys, so the calls differ just in action, amount and
    // place.
    const auto inventory = [&](json keys) {
        keys.update({{"itemName", "Layer Mash"}, {"itemTypeId", FeedType}});
        return run<CreateInventoryUpdate>(keys);
    };
    ASSERT_EQ(inventory({{"action", "add"}, {"quantity", 5000}, {"toLocation", "Feed Store"}}).kind, OutcomeKind::Succeeded);
    ASSERT_EQ(inventory({{"action", "add"}, {"quantity", 1000}, {"toLocation", "Poultry house"}}).kind, OutcomeKind::Succeeded);
    // Reads this device's copy on each call and returns a copy of the first row at the place, or
    // nothing if the place holds no stock.
    const auto stock = [&](const QString &place) -> std::optional<db::Inventory> {
        for (const db::Inventory &row : database.select(database.inventories()).get())
            if (row.location == place)
                return row;
        return std::nullopt;
    };
    ASSERT_TRUE(stock(u"Feed Store"_s));
    ASSERT_TRUE(stock(u"Poultry house"_s));
    // The id of the Feed Store's row. The removals name it instead of a place.
    const qint64 store = stock(u"Feed Store"_s)->inventoryId;

    // 2.5 kg leave the store's row, not the poultry house's.
    ASSERT_EQ(inventory({{"action", "remove"}, {"quantity", 2500}, {"inventoryId", store}}).kind, OutcomeKind::Succeeded);
    // 5000 - 2500 = 2500 here, while the other place keeps its 1000.
    EXPECT_EQ(stock(u"Feed Store"_s)->quantity, 2500);
    EXPECT_EQ(stock(u"Poultry house"_s)->quantity, 1000);

    // The two places hold 3500 together, enough for 3000, but the named row has 2500. The refusal
    // shows that the check is made per row and does not borrow from another place.
    const OperationOutcome beyond = inventory({{"action", "remove"}, {"quantity", 3000}, {"inventoryId", store}});
    EXPECT_EQ(beyond.kind, OutcomeKind::Failed);
    EXPECT_EQ(beyond.message.toStdString(), "Failed to create inventory update: Only 2500 of \"Layer Mash\" in stock");
    const OperationOutcome foreign = inventory({{"action", "remove"}, {"quantity", 1}, {"inventoryId", 4040}});
    EXPECT_EQ(foreign.message.toStdString(), "Failed to create inventory update: Stock item 4040 is no stock of this farm");
    // Neither refusal took anything, not even the 2500 that were there.
    EXPECT_EQ(stock(u"Feed Store"_s)->quantity, 2500);
}

// Follows one transfer from the dispatch through a wrong and a right delivery code to its closed
// state. The goods leave the source when the transfer is sent and appear at the destination when
// it is delivered.
TEST_F(DataReportServerTest, ATransferLowersTheStockAndOnlyTheRightCodeDeliversIt)
{
    putType(310, "in_transit", "movement_status");
    putType(311, "delivered", "movement_status");
    putType(312, "lost", "movement_status");
    // The setup has scope types for coops and flocks but none for buildings, and "Building:1"
    // below has to resolve to one.
    putType(313, "Building", "scope_type");
    ASSERT_EQ(run<CreateInventoryUpdate>({{"action", "add"}, {"itemName", "Layer Mash"}, {"itemTypeId", FeedType},
                                          {"quantity", 25000}, {"toLocation", "Feed Store"}})
                  .kind,
              OutcomeKind::Succeeded);
    // A single row is safe to ask for here, before the delivery creates a second one for the coop.
    const qint64 stockId = database.select(database.inventories()).getSingle().inventoryId;

    // 10 kg to coop 2, to be confirmed with a code.
    const json transfer{{"action", "transfer"},         {"itemName", "Layer Mash"},      {"itemTypeId", FeedType},
                        {"inventoryId", stockId},       {"quantity", 10000},             {"fromLocation", "Building:1"},
                        {"toLocation", "Coop:2"},       {"handlerKind", "self"},         {"handlerName", "Demo Farmer"},
                        {"requireDeliveryConfirmation", true}, {"generatedDeliveryCode", 4821}, {"initialStatus", "in_transit"}};
    const OperationOutcome sent = run<CreateInventoryUpdate>(transfer);
    ASSERT_EQ(sent.kind, OutcomeKind::Succeeded) << sent.message.toStdString();
    // 25000 - 10000 = 15000 already while the goods are on their way. That there is still a single
    // row also shows that the coop has received nothing yet.
    EXPECT_EQ(database.select(database.inventories()).getSingle().quantity, 15000);
    // The first addition logged a movement too, so the transfer is picked out by its status, 310
    // for in transit.
    std::optional<db::ItemMovement> moving;
    for (const db::ItemMovement &m : database.select(database.itemMovements()).get())
        if (m.statusId == 310)
            moving = m;
    ASSERT_TRUE(moving);
    EXPECT_EQ(moving->deliveryVerificationCode, 4821);
    // "Coop:2" was split into the scope type's id, 303, and the coop's own id, 2. The source's
    // "Building" became 313 in the same way.
    EXPECT_EQ(moving->toScopeTypeId, 303);
    EXPECT_EQ(moving->toScopeId, 2);
    EXPECT_EQ(moving->fromScopeTypeId, 313);
    // Another device of the farm lists it among the open transfers, on its way.
    {
        // The device lives in a block of its own, so it is gone before the transfer is updated.
        test::SyncedDevice second(stack.server, owner.publicId, Farm);
        ASSERT_TRUE(second.connect());
        EXPECT_TRUE(test::waitUntil(
            [&] {
                // The list is built from the second device's own database. The movement itself
                // holds a status id, so its name needs the type row as well, and the wait covers
                // the arrival of both.
                const std::vector<PendingTransfer> open = pendingTransfers(*second.database, Farm);
                return open.size() == 1 && open.front().movementId == moving->movementId
                       && open.front().statusName == u"in_transit"_s;
            },
            15s));
    }

    // Adds the action and the id of the movement found above; the callers give the step to take
    // and, for a delivery, the code.
    const auto update = [&](json keys) {
        keys.update({{"action", "update_transfer_status"}, {"movementId", moving->movementId}});
        return run<CreateInventoryUpdate>(keys);
    };
    const OperationOutcome wrong = update({{"transferAction", "mark_delivered"}, {"deliveryCode", 1234}});
    // A wrong code leaves the transfer open, as the delivery with the right code succeeds directly
    // after it.
    EXPECT_EQ(wrong.message.toStdString(), "Failed to create inventory update: The delivery code does not match");
    const OperationOutcome right = update({{"transferAction", "mark_delivered"}, {"deliveryCode", 4821}});
    ASSERT_EQ(right.kind, OutcomeKind::Succeeded) << right.message.toStdString();
    const auto statusOf = [&] {
        return database.select(database.itemMovements())
            .where(database.itemMovements().movementId().eq(moving->movementId))
            .getSingle()
            .statusId;
    };
    EXPECT_EQ(statusOf(), 311);
    // The delivered feed is in the coop's stock now.
    std::optional<db::Inventory> arrived;
    // Two rows exist by now; the one that is not the source is the coop's.
    for (const db::Inventory &row : database.select(database.inventories()).get())
        if (row.inventoryId != stockId)
            arrived = row;
    ASSERT_TRUE(arrived);
    EXPECT_EQ(arrived->quantity, 10000);
    EXPECT_EQ(arrived->itemName, u"Layer Mash"_s);
    // Delivered is closed: nothing more to update.
    const OperationOutcome closed = update({{"transferAction", "report_lost"}});
    EXPECT_EQ(closed.kind, OutcomeKind::Failed);
    // The refused update has not changed the status: it is still 311, delivered.
    EXPECT_EQ(statusOf(), 311);

    // No transfer beyond the stock, nor to the place it comes from.
    json tooMuch = transfer;
    // The source row has 15000 left. The 10000 that reached the coop do not count, although the
    // two together would cover 20000.
    tooMuch["quantity"] = 20000;
    EXPECT_EQ(run<CreateInventoryUpdate>(tooMuch).message.toStdString(),
              "Failed to create inventory update: Only 15000 of \"Layer Mash\" in stock");
    // The copied quantity of 10000 is within the 15000 in stock, so it is the place alone that
    // gets this transfer refused.
    json samePlace = transfer;
    samePlace["toLocation"] = "Building:1";
    EXPECT_EQ(run<CreateInventoryUpdate>(samePlace).message.toStdString(),
              "Failed to create inventory update: A transfer cannot go to the place it comes from");
}

// Two ways a transfer can differ from the usual one: an item that was typed in has no stock to
// take from, and an initial status of delivered skips the time in transit.
TEST_F(DataReportServerTest, ACustomItemTakesNoStockAndADeliveredTransferArrivesAtOnce)
{
    putType(310, "in_transit", "movement_status");
    putType(311, "delivered", "movement_status");
    putType(313, "Building", "scope_type");
    // The custom item says "feed" and gives no type id; its movement is expected to carry this
    // row's id, 320. The detail names the category "feed_type".
    putType(320, "Feed", "item_type", "feed_type");
    ASSERT_EQ(run<CreateInventoryUpdate>({{"action", "add"}, {"itemName", "Layer Mash"}, {"itemTypeId", FeedType},
                                          {"quantity", 25000}, {"toLocation", "Feed Store"}})
                  .kind,
              OutcomeKind::Succeeded);
    const qint64 stockId = database.select(database.inventories()).getSingle().inventoryId;
    // Finds a movement by the start of its notes, because a typed-in item has no stock id to look
    // for. Rows without notes are skipped.
    const auto movementWithNotes = [&](const QString &start) -> std::optional<db::ItemMovement> {
        for (const db::ItemMovement &m : database.select(database.itemMovements()).get())
            if (m.notes && m.notes->startsWith(start))
                return m;
        return std::nullopt;
    };

    // An item typed in: a movement typed by the category its type names, and no stock touched at either end.
    const OperationOutcome custom = run<CreateInventoryUpdate>(
        {{"action", "transfer"}, {"itemName", "Maize bran"}, {"customItemType", "feed"}, {"itemTypeId", nullptr},
         {"quantity", 5000}, {"fromLocation", "Building:1"}, {"toLocation", "Coop:2"},
         {"requireDeliveryConfirmation", false}, {"initialStatus", "delivered"}});
    ASSERT_EQ(custom.kind, OutcomeKind::Succeeded) << custom.message.toStdString();
    // The notes keep what was typed: the item's name, then its custom type in brackets.
    const std::optional<db::ItemMovement> typedIn = movementWithNotes(u"Custom item: Maize bran (feed)"_s);
    ASSERT_TRUE(typedIn);
    EXPECT_EQ(typedIn->itemTypeId, 320);
    EXPECT_EQ(typedIn->statusId, 311);
    // One row with its full 25000: the custom transfer took nothing from the source and opened no
    // stock in the coop.
    ASSERT_EQ(count(database, database.inventories()), 1u);
    EXPECT_EQ(database.select(database.inventories()).getSingle().quantity, 25000);

    // Stock sent as already delivered leaves the store and is in the coop at once.
    const OperationOutcome delivered = run<CreateInventoryUpdate>(
        {{"action", "transfer"}, {"itemName", "Layer Mash"}, {"itemTypeId", FeedType}, {"inventoryId", stockId},
         {"quantity", 10000}, {"fromLocation", "Building:1"}, {"toLocation", "Coop:2"}, {"initialStatus", "delivered"}});
    ASSERT_EQ(delivered.kind, OutcomeKind::Succeeded) << delivered.message.toStdString();
    qint64 store_ = 0, coop = 0;
    // The conditional picks the variable to assign to, so one pass sorts the amounts into source
    // and coop. It relies on there being just these two rows.
    for (const db::Inventory &row : database.select(database.inventories()).get())
        (row.inventoryId == stockId ? store_ : coop) = row.quantity.value_or(0);
    // 25000 - 10000 = 15000 at the source and 10000 in the coop, the same end state as a transfer
    // confirmed with a code.
    EXPECT_EQ(store_, 15000);
    EXPECT_EQ(coop, 10000);
}

} // namespace

// Sells ten eggs partly paid, then settles the rest with a remittance. Around each accepted report
// stands a refused one that is just over the limit, and the final balance and booking count show
// that the refused ones left no trace.
TEST_F(DataReportServerTest, ASaleLowersStockBooksIncomeAndARemittanceSettlesIt)
{
    devserver::FarmStore &store = *devserver::FarmStore::of(stack.server.server());
    stockEggsAndCash(100, 100);
    // This copy's types, as its sync would have brought them.
    const std::pair<qint64, const char *> types[] = {
        {310, "fully_paid"}, {311, "partially_paid"}, {312, "unpaid"}, {320, "Eggs"}};
    // Two categories share the detail "Sales". The bookings have to land under the more exact one,
    // 331, as the last loop checks.
    putType(330, "Sales", "transaction_category", "Sales");
    putType(331, "Egg Sales", "transaction_category", "Sales");
    // `pendingProduceSales` runs on this copy and gives the payment status by name, so the names
    // have to be here. The loop gives 320 the category of produce and the other three that of
    // payment statuses.
    for (const auto &[id, name] : types)
        database.into(database.types())
            .insert({.typeId = id,
                     .typeName = QString::fromLatin1(name),
                     .typeType = id == 320 ? u"produce_type"_s : u"payment_status"_s,
                     .farmId = Farm});

    const json sale{{"reportType", "Product"}, {"productTypeId", 320}, {"produceQuantity", 10},
                    {"produceReportType", "sales"}, {"paymentStatus", "partially_paid"}, {"totalAmount", 2.5},
                    {"paidAmount", 2.0}, {"buyerName", "Mama Njeri"}, {"createFinanceTransaction", true}};
    json tooMany = sale;
    // One egg more than the 100 in stock.
    tooMany["produceQuantity"] = 101;
    EXPECT_EQ(run<CreateProduceSalesReport>(tooMany).kind, OutcomeKind::Failed);

    ASSERT_TRUE(run<CreateProduceSalesReport>(sale).succeeded());
    std::vector<QVariantMap> pending = pendingProduceSales(database, Farm);
    ASSERT_EQ(pending.size(), 1u);
    // 2.5 - 2.0 = 0.5. All three values are exact in binary, so a plain comparison of doubles
    // holds.
    EXPECT_EQ(pending[0].value(u"balance"_s).toDouble(), 0.5);
    EXPECT_EQ(pending[0].value(u"payment_status"_s).toString(), u"partially_paid"_s);
    const qint64 saleId = pending[0].value(u"sale_id"_s).toLongLong();
    const auto stock = database.select(database.inventories()).get();
    ASSERT_EQ(stock.size(), 1u);
    // 100 - 10 = 90, which also shows that the refused sale of 101 took nothing.
    EXPECT_EQ(stock[0].quantity, 90);
    // The report that stored the sale names it, so a reversal can find it.
    bool named = false;
    // Reads the stored bytes of each report and looks for the two keys as text in its raw JSON, so
    // it depends on the JSON being written without spaces. One matching report is enough.
    for (const QByteArray &payload : store.rowPayloads(Farm, "data_reports")) {
        devserver::DataReport report;
        report.ParseFromArray(payload.constData(), int(payload.size()));
        named = named || (report.raw_data_json().find("\"reportType\":\"ProduceSale\"") != std::string::npos
                          && report.raw_data_json().find("\"saleId\":" + std::to_string(saleId)) != std::string::npos);
    }
    EXPECT_TRUE(named);

    // A remittance is sent as the same report type as a sale; `produceReportType` tells them
    // apart, and the sale is named by its id.
    const json remit{{"reportType", "Product"}, {"produceReportType", "remit_payment"}, {"selectedPendingSaleId", saleId},
                     {"createFinanceTransaction", true}};
    json tooMuch = remit;
    // A little more than the 0.5 still owed, so it has to be refused.
    tooMuch["paidAmount"] = 0.51;
    EXPECT_EQ(run<CreateProduceSalesReport>(tooMuch).kind, OutcomeKind::Failed);
    json exact = remit;
    exact["paidAmount"] = 0.5;
    ASSERT_TRUE(run<CreateProduceSalesReport>(exact).succeeded());
    // With nothing left to pay, the sale drops out of the pending list.
    EXPECT_TRUE(pendingProduceSales(database, Farm).empty());
    const auto accounts = database.select(database.accounts()).get();
    ASSERT_EQ(accounts.size(), 1u);
    // 100 at the start, 2.0 from the sale and 0.5 from the remittance make 102.5.
    EXPECT_DOUBLE_EQ(accounts[0].balance.value_or(0), 102.5);
    // One booking for the sale and one for the remittance.
    EXPECT_EQ(count(database, database.transactions()), 2u);
    // Both bookings under the farm's category of egg sales, never uncategorised.
    for (const db::Transaction &t : database.select(database.transactions()).get())
        EXPECT_EQ(t.subcategory, 331) << t.description.value_or(QString()).toStdString();
}

// A report that carries a `clientRequestId` may reach the server twice and must count once,
// whichever way the second copy comes. Reports without one are counted each time.
TEST_F(DataReportServerTest, AReportSentAgainUnderItsRequestIdIsStoredOnce)
{
    // The reply of the first send was lost: Retry sends the same map, the queue replays it, or both.
    struct Case {
        const char *name;
        // The second send gets the same JSON, request id included, as the first.
        std::function<OperationOutcome(DataReportServerTest &, const json &)> again;
    };
    const json feed{{"action", "add"}, {"itemName", "Layer Mash"}, {"itemTypeId", FeedType}, {"quantity", 20000},
                    {"toLocation", "Feed Store"}};
    const Case cases[] = {
        {"sent again", [](auto &t, const json &report) { return t.template run<CreateInventoryUpdate>(report); }},
        {"replayed from the queue",
         [](auto &t, const json &report) {
             // The replay path does not go through `run`, so the base keys that `run` would add
             // are filled in here to make both bodies equal.
             json full{{"farmId", Farm}, {"reportDate", 2500}, {"reportTime", 36000}, {"reportedBy", 1}};
             full.update(report);
             const sync::ReplayOutcome replayed = test::runTask(
                 t.controller->replay(sync::ReportCreateEvent::CreateInventoryUpdate, full), 20s).value_or(sync::ReplayOutcome{});
             // Wraps the replay's result as an operation outcome, so the loop can check both ways
             // with the same `succeeded()`.
             return OperationOutcome{0, replayed.success ? OutcomeKind::Succeeded : OutcomeKind::Failed,
                                     replayed.message, {}, {}, replayed.success, false};
         }},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json report = feed;
        // The id is the same for both sends of a round and new for the next round. A reused one
        // would make the second round's first send look like a repeat.
        report["clientRequestId"] = "lost-reply-" + std::to_string(++round);
        const std::size_t reportsBefore = serverRows<devserver::DataReport>("data_reports").size();
        ASSERT_TRUE(run<CreateInventoryUpdate>(report).succeeded());
        const OperationOutcome again = c.again(*this, report);
        EXPECT_TRUE(again.succeeded()) << again.message.toStdString();
        EXPECT_EQ(serverRows<devserver::DataReport>("data_reports").size(), reportsBefore + 1);
        // Both rounds add to the same place, so there is one row that grows: 20000 after the first
        // round and 40000 after the second.
        const auto stock = serverRows<devserver::Inventory>("inventory");
        ASSERT_EQ(stock.size(), 1u);
        EXPECT_EQ(stock.front().quantity(), 20000 * round); // 20 kg per report, not 40
    }
    // Two reports of the same feed (two sends of the wizard, each its own request) are two reports.
    ASSERT_TRUE(run<CreateInventoryUpdate>(feed).succeeded());
    ASSERT_TRUE(run<CreateInventoryUpdate>(feed).succeeded());
    // `round` is 2 after the loop, so the two sends without an id bring the stock to 20000 * 4 =
    // 80000.
    EXPECT_EQ(serverRows<devserver::Inventory>("inventory").front().quantity(), 20000 * (round + 2));
}

// A deletion has to subtract what the report did instead of restoring the state before it, because
// later reports may have built on the same rows.
TEST_F(DataReportServerTest, DeletingAReportTakesBackOnlyItsOwnEffects)
{
    // Gives -1 when the place has no row, which tells a missing row from one that is down to 0.
    const auto stockAt = [&](const std::string &place) {
        for (const devserver::Inventory &row : serverRows<devserver::Inventory>("inventory"))
            if (row.location() == place)
                return qint64(row.quantity());
        return qint64(-1);
    };
    // An unknown id gives a default animal with status 0, which the comparisons with 3 would
    // catch.
    const auto animal = [&](qint64 id) {
        for (const devserver::Animal &a : serverRows<devserver::Animal>("animals"))
            if (a.animal_id() == id)
                return a;
        return devserver::Animal{};
    };

    // A stock row the deleted report started keeps the later report's amount.
    const json feed{{"action", "add"}, {"itemName", "Layer Mash"}, {"itemTypeId", FeedType}, {"toLocation", "Feed Store"}};
    json first = feed;
    first["quantity"] = 5000;
    json second = feed;
    second["quantity"] = 1000;
    const OperationOutcome started = run<CreateInventoryUpdate>(first);
    ASSERT_TRUE(started.succeeded());
    ASSERT_TRUE(run<CreateInventoryUpdate>(second).succeeded());
    ASSERT_TRUE(deleteReportOf(started).succeeded());
    // 5000 + 1000 - 5000 = 1000. The deleted report created this row, but the row has to stay for
    // the second report's sake.
    EXPECT_EQ(stockAt("Feed Store"), 1000);
    EXPECT_EQ(database.select(database.inventories()).getSingle().quantity, 1000);

    // A death and an illness are taken back: the animals as they were, the flock's count and the day's totals.
    const OperationOutcome died = run<CreateMortalityReport>({{"affectedAnimalIds", {2}}, {"mortalityCount", 1}});
    const OperationOutcome ill = run<CreateIllnessReport>({{"affectedAnimalIds", {1}}, {"illnessCount", 1}, {"symptoms", "Coughing"}});
    ASSERT_TRUE(died.succeeded() && ill.succeeded());
    // Bit 0, alive, is cleared by the death. This makes sure that the later comparison with 3
    // shows a real change back.
    EXPECT_EQ(animal(2).status() & 1, 0);
    ASSERT_TRUE(deleteReportOf(died).succeeded());
    ASSERT_TRUE(deleteReportOf(ill).succeeded());
    EXPECT_EQ(animal(2).status(), 3); // alive and healthy
    EXPECT_EQ(animal(1).status(), 3);
    EXPECT_EQ(serverRows<devserver::Flock>("flocks").front().current_animal_count(), 3);
    // The day's rows for deaths and illness are still there after the deletions, with their totals
    // back at 0.
    EXPECT_EQ(serverRows<devserver::MortalityReport>("mortality_reports").front().total_mortality_count(), 0);
    EXPECT_EQ(serverRows<devserver::DailyHealthStatus>("daily_health_status").front().ill_animal_count(), 0);
    // The same holds in this device's copy, which got the restored rows without a sync of its own.
    EXPECT_EQ(database.select(database.flocks()).getSingle().currentAnimalCount, 3);
    EXPECT_EQ(database.select(database.animals()).where(database.animals().animalId().eq(2)).getSingle().isAlive, true);
}

// Undoes a sale in two steps, first the remittance and then the sale, and checks the server after
// each. The second step has to end exactly where the test began.
TEST_F(DataReportServerTest, ASaleReversedLeavesBalanceAndStockAsBeforeTheSaleHereAndOnASecondDevice)
{
    stockEggsAndCash(100, 100);
    const json sale{{"reportType", "Product"}, {"productTypeId", 320}, {"produceQuantity", 10},
                    {"produceReportType", "sales"}, {"paymentStatus", "partially_paid"}, {"totalAmount", 2.5},
                    {"paidAmount", 2.0}, {"buyerName", "Mama Njeri"}, {"createFinanceTransaction", true}};
    const OperationOutcome sold = run<CreateProduceSalesReport>(sale);
    ASSERT_TRUE(sold.succeeded()) << sold.message.toStdString();
    // The farm has a single sale, so the first row is the one just made.
    const qint64 saleId = serverRows<devserver::ProduceSale>("produce_sales").front().sale_id();
    // A remittance on it, reversed on its own, leaves the sale owing what it owed before.
    const OperationOutcome remitted = run<CreateProduceSalesReport>(
        {{"reportType", "Product"}, {"produceReportType", "remit_payment"}, {"selectedPendingSaleId", saleId},
         {"paidAmount", 0.5}, {"createFinanceTransaction", true}});
    ASSERT_TRUE(remitted.succeeded()) << remitted.message.toStdString();
    // 100 + 2.0 + 0.5 = 102.5 while the remittance stands.
    EXPECT_DOUBLE_EQ(serverRows<devserver::Account>("accounts").front().balance(), 102.5);
    ASSERT_TRUE(deleteReportOf(remitted).succeeded());
    // Taking back the remittance affects its own 0.5 alone: the sale has 2.0 paid again, its
    // status returns to 311, partially paid, and the account falls to 102.0.
    EXPECT_DOUBLE_EQ(serverRows<devserver::ProduceSale>("produce_sales").front().paid_amount(), 2.0);
    EXPECT_EQ(serverRows<devserver::ProduceSale>("produce_sales").front().payment_status_id(), 311);
    EXPECT_DOUBLE_EQ(serverRows<devserver::Account>("accounts").front().balance(), 102.0);

    ASSERT_TRUE(deleteReportOf(sold).succeeded());
    // Collects stock, balance, number of bookings and number of sales into one tuple, so a single
    // comparison covers the whole state.
    const auto server = [&] {
        return std::tuple(serverRows<devserver::Inventory>("inventory").front().quantity(),
                          serverRows<devserver::Account>("accounts").front().balance(),
                          serverRows<devserver::Transaction>("transactions").size(),
                          serverRows<devserver::ProduceSale>("produce_sales").size());
    };
    EXPECT_EQ(server(), std::tuple(qint64(100), 100.0, std::size_t(0), std::size_t(0)));
    EXPECT_EQ(database.select(database.inventories()).getSingle().quantity, 100);
    EXPECT_DOUBLE_EQ(database.select(database.accounts()).getSingle().balance.value_or(0), 100);
    EXPECT_EQ(count(database, database.transactions()), 0u);

    // The device is not needed beyond the checks inside the helper, so the result is dropped.
    expectSecondDeviceWithoutSales(100, 100.0);
}

// Runs a plain report and a sale, each with one lost reply and with all replies of the first
// attempt lost. The four cases share one farm, so each has to leave stock and money as it found
// them for the next one to hold.
TEST_F(DataReportServerTest, ADeletionOrSaleReversalWhoseRepliesAreLostIsOneSuccessHereAndOnASecondDevice)
{
    // The server carries out the deletion, its reply is lost, and the resend (the API client's own, or the user's
    // second tap after the first one failed on the network) finds the report gone: it must get the first answer.
    stockEggsAndCash(100, 100);
    struct Case {
        const char *name;
        json report;
        int lostReplies; ///< 1: the API client's resend gets through; 100: every attempt of the first tap fails
    };
    const json feed{{"action", "add"},
                    {"itemName", "Layer Mash"},
                    {"itemTypeId", FeedType},
                    {"quantity", 5000},
                    {"toLocation", "Feed Store"}};
    const json sale{{"reportType", "Product"},
                    {"productTypeId", 320},
                    {"produceQuantity", 10},
                    {"produceReportType", "sales"},
                    {"paymentStatus", "fully_paid"},
                    {"totalAmount", 2.5},
                    {"paidAmount", 2.5},
                    {"createFinanceTransaction", true}};
    const Case cases[] = {{"report deletion", feed, 1},
                          {"sale reversal", sale, 1},
                          {"report deletion tapped again", feed, 100},
                          {"sale reversal tapped again", sale, 100}};
    // Sits on the server for the whole loop and is told anew for each deletion which path loses
    // how many replies.
    test::LostReplies lost(stack.server.server());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sale is recognised by a key that the feed report lacks, which decides the type of
        // event to send.
        const bool selling = c.report.contains("produceReportType");
        const OperationOutcome created =
            selling ? run<CreateProduceSalesReport>(c.report) : run<CreateInventoryUpdate>(c.report);
        ASSERT_TRUE(created.succeeded()) << created.message.toStdString();
        const qint64 reportId = created.result->dataReports->front().reportId.value().value_or(0);
        // Set up after the creation, since the path contains the new report's id, and before the
        // deletion that it has to hit.
        lost.lose(u"DELETE"_s, u"/farm/create/report/%1/%2"_s.arg(Farm).arg(reportId), c.lostReplies);
        OperationOutcome deleted = deleteReportOf(created);
        if (c.lostReplies > 1) {
            // The user sees a network failure although the server has already carried out the
            // deletion.
            EXPECT_EQ(deleted.kind, OutcomeKind::NetworkFailure) << deleted.message.toStdString();
            // Zero lost replies lets the second tap through. It also starts the count of arrived
            // requests again, which the check of `arrived()` below depends on.
            lost.lose(u"DELETE"_s, u"/farm/create/report/%1/%2"_s.arg(Farm).arg(reportId), 0);
            deleted = deleteReportOf(created);
        }
        EXPECT_TRUE(deleted.succeeded()) << deleted.message.toStdString();
        // With one lost reply two requests arrive, the original and the client's own resend. In
        // the tapped-again cases the count was restarted before the second tap, so that tap's
        // single request is all it shows.
        EXPECT_EQ(lost.arrived(), c.lostReplies == 1 ? 2 : 1);
        // The server took the report back once: the stock and the money are as before it.
        EXPECT_TRUE(serverRows<devserver::DataReport>("data_reports").empty());
        EXPECT_TRUE(serverRows<devserver::ProduceSale>("produce_sales").empty());
        EXPECT_DOUBLE_EQ(serverRows<devserver::Account>("accounts").front().balance(), 100.0);
        // The eggs are back at 100. The feed's row outlives its report with a quantity of 0, so
        // any other item has to be at 0.
        for (const devserver::Inventory &row : serverRows<devserver::Inventory>("inventory"))
            EXPECT_EQ(row.quantity(), row.item_type_id() == 320 ? 100 : 0) << row.item_name();
        // This copy followed.
        EXPECT_EQ(count(database, database.dataReports()), 0u);
        EXPECT_EQ(count(database, database.produceSales()), 0u);
        EXPECT_EQ(count(database, database.transactions()), 0u);
    }
    // Kept in a variable, unlike in the reversal test, because the next line also looks at the
    // device's reports.
    const std::unique_ptr<test::SyncedDevice> second = expectSecondDeviceWithoutSales(100, 100.0);
    EXPECT_EQ(count(*second->database, second->database->dataReports()), 0u);
}

// Covers the two limits of a reversal: a report that is already gone cannot be deleted again, and
// one older than 72 hours stays.
TEST_F(DataReportServerTest, ASaleIsReversedOnceOnlyAndOnlyWithinThreeDaysOfItsReport)
{
    stockEggsAndCash(100, 100);
    const json sale{{"reportType", "Product"}, {"productTypeId", 320}, {"produceQuantity", 10},
                    {"produceReportType", "sales"}, {"paymentStatus", "fully_paid"}, {"totalAmount", 2.5},
                    {"paidAmount", 2.5}, {"createFinanceTransaction", true}};
    const OperationOutcome first = run<CreateProduceSalesReport>(sale);
    ASSERT_TRUE(first.succeeded()) << first.message.toStdString();
    ASSERT_TRUE(deleteReportOf(first).succeeded());
    // The first deletion was answered, so this is a new request for a missing report and not a
    // resend. It gets an error, where the resend after a lost reply gets the first answer.
    const OperationOutcome twice = deleteReportOf(first);
    EXPECT_FALSE(twice.succeeded());
    EXPECT_TRUE(twice.message.contains(u"Report not found"_s)) << twice.message.toStdString();

    // Recorded 73 hours ago: refused, and the sale, its stock and its money stay as they are.
    const OperationOutcome old = run<CreateProduceSalesReport>(sale);
    ASSERT_TRUE(old.succeeded()) << old.message.toStdString();
    devserver::FarmStore &store = *devserver::FarmStore::of(stack.server.server());
    // The first sale's report is deleted, so the front row is the second sale's.
    devserver::DataReport report = serverRows<devserver::DataReport>("data_reports").front();
    // `created_at` is in seconds: 73 * 3600 = 262800 lies one hour beyond the 72 hours, 259200,
    // within which a reversal is allowed. Putting the row back under its id makes the server see
    // the older report.
    report.set_created_at(report.created_at() - 73 * 3600);
    store.putRow(Farm, "data_reports", report);
    const OperationOutcome late = deleteReportOf(old);
    EXPECT_FALSE(late.succeeded());
    EXPECT_TRUE(late.message.contains(u"72 hours"_s)) << late.message.toStdString();
    // The second sale stands untouched: 100 - 10 = 90 eggs and 100 + 2.5 = 102.5 on the account.
    // The first one left no trace in either number.
    EXPECT_EQ(serverRows<devserver::ProduceSale>("produce_sales").size(), 1u);
    EXPECT_EQ(serverRows<devserver::Inventory>("inventory").front().quantity(), 90);
    EXPECT_DOUBLE_EQ(serverRows<devserver::Account>("accounts").front().balance(), 102.5);
}

// Builds the rows of a finished sale by hand, because the client's own reports would not produce
// this shape: the report names the sale but not the booking that belongs to it.
TEST_F(DataReportServerTest, ASaleWhoseReportNamesOnlyTheSaleTakesItsBookingAlongWhenReversed)
{
    // The balance already includes the sale's 5, so the reversal has to bring 105 down to 100.
    stockEggsAndCash(100, 105);
    devserver::FarmStore &store = *devserver::FarmStore::of(stack.server.server());
    devserver::Transaction booking;
    booking.set_transaction_id(77);
    booking.set_account_id(1);
    booking.set_record_type("I");
    booking.set_amount(5);
    booking.set_farm_id(Farm);
    store.putRow(Farm, "transactions", booking);
    devserver::ProduceSale sold;
    sold.set_sale_id(60);
    sold.set_produce_type_id(320);
    sold.set_total_amount(5);
    sold.set_paid_amount(5);
    // The one link from the sale to its booking. The reversal has to follow it, since the report
    // below does not mention transaction 77.
    sold.add_transaction_ids(77);
    sold.set_farm_id(Farm);
    store.putRow(Farm, "produce_sales", sold);
    devserver::DataReport report;
    report.set_report_id(61);
    // Both JSON fields name sale 60 and nothing else.
    report.set_raw_data_json(json{{"reportType", "ProduceSale"}, {"saleId", 60}}.dump());
    report.set_affected_rows_json(json{{"produce_sales", {60}}}.dump());
    report.set_farm_id(Farm);
    // One hour old, well inside the 72 hours in which a report can still be reversed.
    report.set_created_at(devserver::ops::rowStamp() - 3600);
    store.putRow(Farm, "data_reports", report);

    // Deleted by its id directly: the report was not created through the controller, so there is
    // no outcome to hand to `deleteReportOf`.
    const OperationOutcome reversed =
        test::runTask(controller->run(DataReportDeleteRequested{61, Farm}), 20s).value_or(OperationOutcome{});
    ASSERT_TRUE(reversed.succeeded()) << reversed.message.toStdString();
    EXPECT_TRUE(serverRows<devserver::ProduceSale>("produce_sales").empty());
    EXPECT_TRUE(serverRows<devserver::Transaction>("transactions").empty());
    EXPECT_DOUBLE_EQ(serverRows<devserver::Account>("accounts").front().balance(), 100.0);
}

// Sends each report through `replay`, the path of queued reports, and expects the server's reason
// to come back with the failure, so that whoever reads the queue learns why.
TEST_F(DataReportServerTest, ReportsOnPlacesTheFarmLacksAreRefusedAndAReplayOfOneFailsWithWhy)
{
    struct Case {
        const char *name;
        // The replay takes the kind of report as a value, so this table needs no senders as
        // lambdas like the test of every report kind does.
        sync::ReportCreateEvent event;
        json keys;
        const char *message;
    };
    using E = sync::ReportCreateEvent;
    // The farm has building 1, coop 2 and flock 5; the places named here are not among its rows.
    // Each message starts with the operation that failed and ends with the place.
    const Case cases[] = {
        {"feed on a deleted coop", E::CreateFeedProduceWeightReport,
         {{"reportType", "Feed"}, {"scopeType", "Coop"}, {"scopeId", 999}, {"feedTypeId", FeedType}, {"feedQuantity", 10}},
         "Failed to create feed/produce weight report: Coop 999 is not part of this farm"},
        {"medication in another farm's building", E::CreateMedicationApplication,
         {{"scopeType", "Building"}, {"scopeId", 77}, {"dosage", 5}},
         "Failed to create medication application: Building 77 is not part of this farm"},
        {"deaths in a flock the farm lacks", E::CreateMortalityReport,
         {{"scopeType", "Flock"}, {"scopeId", 55}, {"mortalityCount", 2}},
         "Failed to create mortality report: Flock 55 is not part of this farm"},
        {"a visit to a coop the farm lacks", E::CreateFarmVisit,
         {{"visitorMode", "new"}, {"visitorName", "Dr. Njeri"}, {"scopeType", "Coop"}, {"scopeId", 998}},
         "Failed to create farm visit: Coop 998 is not part of this farm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json report{{"farmId", Farm}, {"reportDate", 2500}, {"reportTime", 36000}, {"reportedBy", 1}};
        report.update(c.keys);
        // The fallback for a replay that gives no result in time claims success on purpose, so
        // that a timeout fails the next check instead of passing as a refusal.
        const sync::ReplayOutcome replayed =
            test::runTask(controller->replay(c.event, report), 20s).value_or(sync::ReplayOutcome{true, {}});
        EXPECT_FALSE(replayed.success);
        EXPECT_EQ(replayed.message.toStdString(), c.message);
    }
    // Checked after all cases, so one stored report from any of them would show.
    EXPECT_TRUE(serverRows<devserver::DataReport>("data_reports").empty());
    // The two deaths were reported for a flock the farm does not have and must not be taken from
    // the one it has.
    EXPECT_EQ(serverRows<devserver::Flock>("flocks").front().current_animal_count(), 3);
}
