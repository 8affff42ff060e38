// The farm operations controller against a scripted farm API, a real database file and the in-memory key
// store: what each operation sends, what it writes and says, and that each caller gets its own outcome.
#include "farm/farmoperationscontroller.h"

#include "access/accesscontroller.h"
#include "database/farmdatabase.h"
#include "database/rowqueries.h"
#include "database/upsertbatch.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/farm.pb.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"

#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::farm;
using nlohmann::json;

namespace {

/// Every code this controller checks, for the owner; the manager lacks farm creation and deletion.
const json roleMap{{"farmowner", {111, 1300, 1301, 1302, 1303, 1312, 1314, 1316, 1322, 1323, 1330, 1331}},
                   {"manager", {111, 1302}}};

// Turns a protobuf message into the form in which rows travel inside the JSON replies here: the
// serialized bytes as one base64 string.
json base64Of(const google::protobuf::Message &message)
{
    // Serialized protobuf is binary and can hold zero bytes, so the length is passed along with
    // the pointer; reading it as a C string would cut the message at the first zero.
    const std::string bytes = message.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString();
}

// A list of one farm, ready to be the "farms" member of a reply. The owner is "user-1", the user
// whose session the fixture stores, so rows written from it count as that user's own farms.
json farmList(qint64 farmId, const char *name = "Green Acres")
{
    devserver::FarmList list;
    auto *farm = list.add_items();
    farm->set_farm_id(farmId);
    farm->set_farm_owner("user-1");
    farm->set_farm_name(name);
    farm->set_farm_type("Poultry");
    return base64Of(list);
}

// A list with one animal per id. The replies that use it carry no "count", so the number in the
// outcome's text has to come from the length of this list: ids 1, 2 and 3 give "with 3 animals".
json animalList(std::initializer_list<qint64> ids, qint64 farmId = 7)
{
    devserver::AnimalList list;
    for (const qint64 id : ids) {
        auto *animal = list.add_items();
        animal->set_animal_id(id);
        animal->set_flock_id(3);
        animal->set_animal_type_id(1);
        animal->set_farm_id(farmId);
    }
    return base64Of(list);
}

/// Runs `event` and keeps its outcome in `out` (parameters, not captures: the frame must own what it uses).
template<typename Event>
QCoro::Task<> runInto(FarmOperationsController &controller, Event event, std::optional<OperationOutcome> &out)
{
    // `out` stays empty until the run has ended, which lets a test use has_value() as its sign of
    // completion. The optional and the controller are references here, so `out` must outlive the
    // task.
    out = co_await controller.run(std::move(event));
}

// Gives either kind of refresh as text, so that tests can compare plain string lists. std::get
// throws if the variant holds neither of the two, so a new kind of refresh needs a branch here.
QString refreshText(const FarmRefresh &refresh)
{
    if (const auto *full = std::get_if<RefreshData>(&refresh))
        return describe(*full);
    return describe(std::get<RefreshDataSelective>(refresh));
}

// Joins a signed-in owner, a scripted HTTP layer and a database file in a temporary directory
// around one controller. Tests set `answer` or replace the HTTP handler, call run(), and then look
// at the outcome, the recorded requests, the rows and the recorded callbacks. Member order
// matters: each object is declared after those it is built from, and so is destroyed before them.
class FarmOperationsTest : public ::testing::Test {
public:
    // The session and the role map are stored before the access controller is built, and the
    // operations controller comes last because it takes a reference to the access controller.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        stack.storeSession(u"user-1"_s);
        test::storeAccessMap(stack.services, roleMap);
        test::publishSignedIn(stack.session, u"FarmOwner"_s);
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        // The maps load asynchronously. Waiting here keeps a test from running an operation while
        // the access controller still has no role map to check against.
        ASSERT_TRUE(test::waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        // The handler reads `answer` when a request arrives, not when it is installed, so a test
        // scripts the next reply by assigning that member. Tests that need delays, errors or side
        // effects replace the handler as a whole.
        stack.http.handler = [this](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
            co_return test::jsonReply(200, answer);
        };
        makeController();
    }
    // The controller goes first: its callbacks append to string lists that are declared after it
    // and would otherwise be destroyed before it.
    void TearDown() override
    {
        controller.reset();
        database.close();
    }

    // Builds the controller on the same database directory as the fixture's own connection, so
    // what an operation writes can be read back through `database`. The two callbacks do nothing
    // but record. The timings are tens of milliseconds, which keeps the tests that wait for
    // delayed work short.
    void makeController()
    {
        FarmOperationsServices services{auth, *access, stack.session.secureStorage(), stack.transport,
                                        db::FarmDatabaseOptions{dir.path()},
                                        [this](FarmRefresh refresh) { refreshes.append(refreshText(refresh)); },
                                        [this](const QString &event, const QString &name) {
                                            // An announcement is recorded as event and name in one
                                            // string, for example "FarmCreatedAssistantEvent:
                                            // Hillside".
                                            announcements.append(event + u": "_s + name);
                                        },
                                        FarmOperationsTimings{60ms, 40ms, 20ms}, test::fastApiTimings()};
        controller = std::make_unique<FarmOperationsController>(std::move(services));
    }

    // Runs one operation to its end and returns the outcome. If the task yields no value, a
    // default outcome stands in, so the test goes on to fail on its own expectations instead of
    // reading an empty optional.
    template<typename Event>
    OperationOutcome run(Event event)
    {
        std::optional<OperationOutcome> outcome = test::runTask(controller->run(std::move(event)));
        return outcome.value_or(OperationOutcome{});
    }

    /// The states the controller emits from now on, as text.
    void recordStates()
    {
        // The controller is also the context object, so the connection ends with it. The state is
        // described at the moment of the signal; reading it later would show just the last one.
        // States emitted before this call are not recorded.
        QObject::connect(controller.get(), &engine::StateHolderBase::stateChanged, controller.get(),
                         [this] { states.append(describe(controller->state())); });
    }

    // Writes a farm of the signed-in user directly, without an operation. It is an upsert, so
    // calling it again for a farm that is still there is fine, which the loops that refill the
    // table rely on.
    void storeFarm(qint64 farmId)
    {
        db::FarmsCompanion farm;
        farm.farmId = farmId;
        farm.farmOwner = u"user-1"_s;
        farm.farmName = u"Old farm"_s;
        farm.farmType = u"Poultry"_s;
        db::upsertRows(database, database.farms(), std::span(&farm, 1));
    }
    // Asks through the fixture's own connection, so it sees what the controller has really written
    // to the file.
    bool farmStored(qint64 farmId) { return db::selectFarmById(database, farmId).has_value(); }

    // Declared first and therefore destroyed last: the directory is removed after the database
    // connection and the controller that use it are gone.
    QTemporaryDir dir;
    test::NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<FarmOperationsController> controller;
    db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
    json answer = json{{"success", true}};
    QStringList refreshes;
    QStringList announcements;
    QStringList states;
};

/// What one operation sends and what it says: every live operation with a reply of its kind.
TEST_F(FarmOperationsTest, EachOperationSendsItsRequestAndSaysWhatItDid)
{
    struct Case {
        const char *name;
        // The events are of different types, so each case wraps its call in a function that takes
        // the controller and returns the task.
        std::function<QCoro::Task<OperationOutcome>(FarmOperationsController &)> run;
        QByteArray method;
        QString path;
        // Without a value the body is not compared at all; that does not mean that the request had
        // none.
        std::optional<json> body;
        json reply;
        QString text;
        QString refresh; ///< the refresh sent at once ("" for none)
    };
    // The ids do double duty: staffId 4 and farmId 7 form the path "/farm/update/staff/7/4", and
    // the object is still sent whole as the body.
    const json staffChanges{{"staffId", 4}, {"farmId", 7}, {"role", "Worker"}};
    // Several texts are derived from the reply or the event. Removing animals counts the three
    // deletedAnimalIds and takes "5 entities" from "count". The structures text adds the deleted
    // ids of all kinds: 2 buildings and 4 coops make "6 entities removed", beside the 3 of
    // "count". A type with a "typeId" is reported as updated, one without as created.
    const Case cases[] = {
        {"delete farm", [](auto &c) { return c.run(DeleteFarm{9}); }, "DELETE", u"/farm/delete/9"_s, std::nullopt,
         {{"success", true}}, u"Farm deleted successfully"_s, u"RefreshData(source: null)"_s},
        {"settings", [](auto &c) { return c.run(UpdateFarmSettingsEvent{7, {{"weightUnit", "kg"}}}); }, "PUT",
         u"/farm/update/settings/7"_s, json{{"farmId", 7}, {"weightUnit", "kg"}},
         {{"success", true}, {"farms", farmList(7)}}, u"Farm settings updated successfully"_s,
         u"RefreshDataSelective(tables: farms, source: farm_settings_update)"_s},
        {"new type", [](auto &c) { return c.run(CreateOrUpdateTypeEvent{7, {{"typeName", "Geese"}}}); }, "POST",
         u"/farm/create/farm/7/type"_s, json{{"typeName", "Geese"}}, {{"success", true}}, u"Type created successfully"_s,
         u"RefreshDataSelective(tables: , source: type_operation)"_s},
        {"changed type", [](auto &c) { return c.run(CreateOrUpdateTypeEvent{7, {{"typeId", 12}}}); }, "POST",
         u"/farm/create/farm/7/type"_s, std::nullopt, {{"success", true}}, u"Type updated successfully"_s,
         u"RefreshDataSelective(tables: , source: type_operation)"_s},
        {"create flock", [](auto &c) { return c.run(CreateFlockEvent{{{"farmId", 7}, {"flockName", "Layers"}}}); },
         "POST", u"/farm/create/flock"_s, std::nullopt, {{"success", true}, {"animals", animalList({1, 2, 3})}},
         u"Flock created successfully with 3 animals"_s, u"RefreshData(source: null)"_s},
        {"delete flock", [](auto &c) { return c.run(DeleteFlockEvent{3, 7}); }, "DELETE", u"/farm/delete/flock/7/3"_s,
         std::nullopt, {{"success", true}}, u"Flock deleted successfully"_s, u"RefreshData(source: null)"_s},
        {"add animals", [](auto &c) { return c.run(AddAnimalsEvent{7, 3, {{"count", 2}}}); }, "PUT",
         u"/farm/update/flock/add-animals/7/3"_s, json{{"count", 2}},
         {{"success", true}, {"animals", animalList({5, 6})}}, u"Successfully added 2 animals to flock"_s,
         u"RefreshData(source: null)"_s},
        {"remove animals", [](auto &c) { return c.run(RemoveAnimalsEvent{7, 3, {5, 6, 8}}); }, "PUT",
         u"/farm/update/flock/remove-animals/7/3"_s, json{{"animalIds", {5, 6, 8}}},
         {{"success", true}, {"count", 5}, {"deletedAnimalIds", {5, 6, 8}}},
         u"Successfully removed 3 animals from flock (5 entities updated)"_s, u"RefreshData(source: null)"_s},
        {"update staff", [staffChanges](auto &c) { return c.run(UpdateStaffRequested{staffChanges}); }, "PUT",
         u"/farm/update/staff/7/4"_s, staffChanges, {{"success", true}}, u"Staff updated successfully"_s,
         u"RefreshData(source: null)"_s},
        {"delete staff", [](auto &c) { return c.run(DeleteStaffRequested{4, 7}); }, "DELETE",
         u"/farm/update/staff/7/4"_s, std::nullopt, {{"success", true}}, u"Staff member deleted successfully"_s,
         u"RefreshData(source: null)"_s},
        {"structures", [](auto &c) { return c.run(UpdateStructuresEvent{7, {{"newItems", json::array()}}}); }, "PUT",
         u"/farm/update/structures/7"_s, json{{"newItems", json::array()}},
         {{"success", true}, {"count", 3}, {"deletedBuildingIds", {1, 2}}, {"deletedCoopIds", {4, 5, 6, 7}}},
         u"Farm structures updated: 3 entities updated, 6 entities removed"_s, u"RefreshData(source: null)"_s},
    };
    // All cases share one controller and one database, so the reply, the refreshes and the
    // recorded requests are reset on each turn.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.reply;
        refreshes.clear();
        stack.http.requests.clear();
        const OperationOutcome outcome = test::runTask(c.run(*controller)).value_or(OperationOutcome{});
        EXPECT_EQ(outcome.kind, OutcomeKind::Succeeded) << outcome.message.toStdString();
        EXPECT_EQ(outcome.message.toStdString(), QString(c.text).toStdString());
        EXPECT_TRUE(outcome.serverApplied);
        EXPECT_FALSE(outcome.localWriteFailed);
        // The state carries the same text and request id as the returned outcome, so a listener
        // can tell which run a state belongs to.
        EXPECT_EQ(std::get<OperationSucceeded>(controller->state()), (OperationSucceeded{c.text, outcome.requestId}));
        // Exactly one: the operation neither repeats its request nor sends a second one for its
        // follow-up work. An ASSERT, because the next line reads the first element.
        ASSERT_EQ(stack.http.requests.size(), 1);
        const net::HttpRequest &sent = stack.http.requests.front();
        EXPECT_EQ(sent.method, c.method);
        EXPECT_EQ(sent.url.path(), c.path);
        EXPECT_TRUE(sent.headers.contains(u"Authorization"_s));
        if (c.body) {
            // Both sides are compared as parsed JSON, so the order of members plays no part here.
            EXPECT_EQ(json::parse(sent.body.value_or(QByteArray()).toStdString()), *c.body);
        }
        // The whole list is compared, so an extra refresh fails the case just as a missing one
        // does.
        EXPECT_EQ(refreshes, QStringList{c.refresh});
    }
}

/// The creation bodies reach the wire with their members in the order the sender built them, not sorted.
TEST_F(FarmOperationsTest, TheCreationBodiesGoOutInTheOrderTheyWereBuiltIn)
{
    using ordered = nlohmann::ordered_json;
    struct Case {
        const char *name;
        std::function<QCoro::Task<OperationOutcome>(FarmOperationsController &)> run;
        json reply;
        QByteArray body;
    };
    // The keys are chosen so that sorting would show: in alphabetical order the farm's body would
    // start with "buildings" and the flock's with "animalCount". The events must therefore hold an
    // ordered_json up to the point of sending.
    const Case cases[] = {
        {"create farm",
         [](auto &c) {
             return c.run(CreateFarmEvent{
                 ordered{{"farmType", "Poultry"}, {"farmName", "Hillside"}, {"buildings", ordered::array()}}});
         },
         {{"success", true}, {"farms", farmList(10001, "Hillside")}},
         R"({"farmType":"Poultry","farmName":"Hillside","buildings":[]})"},
        {"create flock",
         [](auto &c) {
             return c.run(CreateFlockEvent{ordered{{"flockName", "Layers"}, {"farmId", 7}, {"animalCount", 3}}});
         },
         {{"success", true}, {"animals", animalList({1, 2, 3})}}, R"({"flockName":"Layers","farmId":7,"animalCount":3})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.reply;
        stack.http.requests.clear();
        const OperationOutcome outcome = test::runTask(c.run(*controller)).value_or(OperationOutcome{});
        EXPECT_EQ(outcome.kind, OutcomeKind::Succeeded) << outcome.message.toStdString();
        ASSERT_EQ(stack.http.requests.size(), 1);
        // Compared as raw text on purpose. Parsing into a plain nlohmann::json would sort the
        // members and hide the very difference this test looks for.
        EXPECT_EQ(stack.http.requests.front().body.value_or(QByteArray()).toStdString(), c.body.toStdString());
    }
}

TEST_F(FarmOperationsTest, AFailureSaysWhyWithTheOperationsPrefix)
{
    // The message keeps the English for the logs; a German screen reads our own words in German and the
    // server's as they came.
    const auto german = locale::Translations::load(u"de"_s);
    const QString prefix = u"Betriebsaufbau konnte nicht aktualisiert werden: "_s;
    struct Case {
        const char *name;
        // A script gets the whole fixture, since some cases just change `answer` while others have
        // to replace the HTTP handler.
        std::function<void(FarmOperationsTest &)> script;
        QString text;
        OutcomeKind kind;
        QString shown;
    };
    // Order matters: the last two cases replace the handler, after which `answer` is no longer
    // read, so cases that script `answer` must come before them. A refusal without a message uses
    // the operation's own failure text as its reason, which is why that text appears twice. For
    // the network failure the shown German text stands without the prefix that the English message
    // has.
    const Case cases[] = {
        {"refused with a reason", [](auto &t) { t.answer = {{"success", false}, {"message", "Building limit reached"}}; },
         u"Failed to update farm structures: Building limit reached"_s, OutcomeKind::Failed,
         prefix + u"Building limit reached"_s},
        {"refused without one", [](auto &t) { t.answer = {{"success", false}}; },
         u"Failed to update farm structures: Failed to update farm structures"_s, OutcomeKind::Failed,
         prefix + u"Betriebsaufbau konnte nicht aktualisiert werden"_s},
        {"a reply of the wrong shape", [](auto &t) { t.answer = {{"success", true}, {"count", "2"}}; },
         u"Failed to update farm structures: Failed to parse server response: \"count\" is not an integer"_s,
         OutcomeKind::Failed, prefix + u"Serverantwort konnte nicht gelesen werden: \"count\" is not an integer"_s},
        {"a server error",
         [](auto &t) {
             t.stack.http.handler = [](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
                 co_return test::jsonReply(500, {{"errorCode", "INTERNAL_ERROR"}, {"message", "Database unavailable"}});
             };
         },
         u"Failed to update farm structures: Database unavailable"_s, OutcomeKind::Failed,
         prefix + u"Database unavailable"_s},
        {"no server",
         [](auto &t) {
             t.stack.http.handler = [](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
                 // Throws where a transport would fail. The co_return after it is not reached, but
                 // without a coroutine keyword the lambda would be an ordinary function and throw
                 // at the call, before any task existed.
                 throw test::failureFor(request, net::TransportFailure::Kind::Connection);
                 co_return net::Reply{};
             };
         },
         u"Failed to update farm structures: Cannot connect to server. Please check your internet connection."_s,
         OutcomeKind::NetworkFailure, german->translate(u"error.network.connection.message"_s)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.script(*this);
        refreshes.clear();
        // An empty change is enough, because what is tested depends on the reply and not on what
        // was asked for.
        const OperationOutcome outcome = run(UpdateStructuresEvent{7, json::object()});
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.message.toStdString(), QString(c.text).toStdString());
        EXPECT_EQ(shownText(outcome, *german).toStdString(), c.shown.toStdString());
        // This holds for the reply of the wrong shape too: it says "success": true, but as it
        // could not be parsed, the operation does not count as applied.
        EXPECT_FALSE(outcome.serverApplied);
        EXPECT_EQ(std::get<OperationFailed>(controller->state()), (OperationFailed{c.text, outcome.requestId}));
        // A failed operation asks for no reload.
        EXPECT_TRUE(refreshes.isEmpty());
    }
}

TEST_F(FarmOperationsTest, ARefusedAccessCheckSendsNothingAndNamesTheRole)
{
    // Signs the same user in again in another role. The manager's list holds 1302, for the
    // settings, but not 1301, for deleting a farm.
    test::publishSignedIn(stack.session, u"FarmManager"_s);
    recordStates();
    const OperationOutcome outcome = run(DeleteFarm{7});
    EXPECT_EQ(outcome.kind, OutcomeKind::AccessDenied);
    ASSERT_TRUE(outcome.denial);
    EXPECT_EQ(*outcome.denial, (access::AccessDenial{1301, u"Farm Deletion"_s, u"farmowner"_s}));
    // The whole list is compared: the denial is the one state emitted, with no OperationLoading
    // before it.
    EXPECT_EQ(states, QStringList{u"OperationAccessDenied(featureCode: 1301, title: Farm Deletion, requiredRole: farmowner)"_s});
    EXPECT_TRUE(stack.http.requests.isEmpty());

    // The manager's own code passes.
    EXPECT_EQ(run(UpdateFarmSettingsEvent{7, json::object()}).kind, OutcomeKind::Succeeded);
}

// These operations pass the access check and then fail with a fixed text, without a request. The
// last one shows the order of the two steps: its code is granted to no role, so it ends as a
// denial and not as "not available".
TEST_F(FarmOperationsTest, AbsentOperationsFailAfterTheirAccessCheck)
{
    recordStates();
    const OperationOutcome building = run(CreateBuildingEvent{});
    EXPECT_EQ(building.message.toStdString(), QString(u"Failed to create building: This operation is not available"_s).toStdString());
    EXPECT_EQ(shownText(building, *locale::Translations::load(u"de"_s)),
              u"Gebäude konnte nicht erstellt werden: Dieser Vorgang ist nicht verfügbar"_s);
    EXPECT_EQ(run(CreatePathEvent{}).message.toStdString(), QString(u"Failed to create path: This operation is not available"_s).toStdString());
    EXPECT_EQ(run(DeleteAnimalEvent{}).message.toStdString(), QString(u"Failed to delete animal: This operation is not available"_s).toStdString());
    // 1304 is in no role list of this map.
    EXPECT_EQ(run(UpdateBuildingEvent{}).kind, OutcomeKind::AccessDenied);
    // Just the first operation's states are compared, hence mid(0, 2): loading, then failure. The
    // later runs append their own.
    EXPECT_EQ(states.mid(0, 2), (QStringList{u"OperationLoading()"_s,
                                             u"OperationFailed(message: Failed to create building: This operation is not available)"_s}));
    EXPECT_TRUE(stack.http.requests.isEmpty());
}

TEST_F(FarmOperationsTest, OverlappingOperationsEachGetTheirOwnOutcome)
{
    // The first request is answered last: the second must not take the first's success, nor the reverse.
    stack.http.handler = [](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
        // The path tells the two calls apart: the deletion ends in "/9", the settings update in
        // "/7". Only the deletion is held back and refused, so a mix-up would show in both
        // outcomes.
        if (request.url.path().endsWith(u"/9"_s)) {
            co_await QCoro::sleepFor(80ms);
            co_return test::jsonReply(200, {{"success", false}, {"message", "Farm 9 is busy"}});
        }
        co_return test::jsonReply(200, {{"success", true}});
    };
    std::optional<OperationOutcome> first;
    std::optional<OperationOutcome> second;
    // Both tasks run on the same controller at the same time. They are kept in named variables
    // until both outcomes have arrived.
    QCoro::Task<> a = runInto(*controller, DeleteFarm{9}, first);
    QCoro::Task<> b = runInto(*controller, UpdateFarmSettingsEvent{7, json::object()}, second);
    ASSERT_TRUE(test::waitUntil([&] { return second.has_value(); }));
    // The settings call ended while the deletion still waits for its reply.
    EXPECT_FALSE(first);
    ASSERT_TRUE(test::waitUntil([&] { return first.has_value(); }));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->message.toStdString(), "Failed to delete farm: Farm 9 is busy");
    EXPECT_EQ(second->message.toStdString(), "Farm settings updated successfully");
    EXPECT_NE(first->requestId, second->requestId);
    // The controller has a single state, and the run that ended last has written it. Here that is
    // the deletion, although it was started first.
    EXPECT_EQ(requestIdOf(controller->state()), first->requestId);
}

TEST_F(FarmOperationsTest, DeletingAFarmClearsItsLocalRowsAndOnlyItsOwnSelection)
{
    // The selection is stored per user, with the user's id as the end of the key.
    const QString key = u"selectedFarmId_user-1"_s;
    // Pairs of the stored selection and whether it must survive the deletion of farm 9. A
    // selection that names another valid farm stays; one that cannot be read as a farm id is
    // dropped, and the deletion still succeeds.
    const std::pair<std::optional<QString>, bool> cases[] = {
        {u"9"_s, false},     // the deleted farm: forgotten
        {u"12"_s, true},     // another farm: kept
        {u"garbage"_s, false}, // no farm id at all: forgotten, not a failure
        {std::nullopt, false},
    };
    for (const auto &[stored, kept] : cases) {
        SCOPED_TRACE(stored.value_or(u"none"_s).toStdString());
        // Farm 9 was deleted on the turn before, so both rows are written again for each case.
        storeFarm(9);
        storeFarm(12);
        // Clears what the case before left behind; otherwise the case without a stored value would
        // still find the kept "12".
        stack.services.secureStore.remove(key);
        if (stored)
            stack.services.secureStore.insert(key, *stored);
        const OperationOutcome outcome = run(DeleteFarm{9});
        EXPECT_EQ(outcome.message.toStdString(), QString(u"Farm deleted successfully"_s).toStdString());
        EXPECT_FALSE(farmStored(9));
        EXPECT_TRUE(farmStored(12));
        EXPECT_EQ(stack.services.secureStore.contains(key), kept);
    }
}

TEST_F(FarmOperationsTest, ALocalFailureAfterTheServerDeletedTheFarmSaysSo)
{
    // The key store fails once the request is out, as a keyring that locks meanwhile does.
    stack.http.handler = [this](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
        // Set inside the handler, so the key store still works while the request is being prepared
        // and fails from the moment the server has answered. Set earlier, it could stop the
        // operation before anything was sent.
        stack.services.secureStoreFailure = u"KeychainLocked"_s;
        co_return test::jsonReply(200, {{"success", true}});
    };
    stack.services.secureStore.insert(u"selectedFarmId_user-1"_s, u"9"_s);
    storeFarm(9);
    const OperationOutcome outcome = run(DeleteFarm{9});
    EXPECT_EQ(outcome.kind, OutcomeKind::Failed);
    EXPECT_TRUE(outcome.message.startsWith(u"Failed to delete farm locally: "_s)) << outcome.message.toStdString();
    // The kind is Failed, as it is for a refusal by the server, so this flag is what tells the
    // caller that the farm is already gone there.
    EXPECT_TRUE(outcome.serverApplied);
}

TEST_F(FarmOperationsTest, ACreatedFarmIsSelectedNextReloadsLaterAndIsAnnouncedFirst)
{
    // A second selection key, without a user id. Creating a farm removes it and writes the
    // per-user key instead.
    stack.services.secureStore.insert(u"selected_farm_id"_s, u"7"_s);
    answer = {{"success", true}, {"count", 14}, {"farms", farmList(10001, "Hillside")}};
    const OperationOutcome outcome = run(CreateFarmEvent{{{"farmName", "Hillside"}, {"farmType", "Poultry"}}});
    EXPECT_EQ(outcome.message.toStdString(), QString(u"Farm created successfully with 14 entities"_s).toStdString());
    EXPECT_TRUE(farmStored(10001));
    EXPECT_FALSE(stack.services.secureStore.contains(u"selected_farm_id"_s));
    EXPECT_EQ(stack.services.secureStore.value(u"selectedFarmId_user-1"_s), u"10001"_s);
    EXPECT_TRUE(refreshes.isEmpty()); // not at once
    // The reload is delayed. By the time the first refresh is seen the announcement must already
    // be in its list, and that is how the next line proves the order of the two.
    ASSERT_TRUE(test::waitUntil([this] { return !refreshes.isEmpty(); }));
    EXPECT_EQ(announcements, QStringList{u"FarmCreatedAssistantEvent: Hillside"_s});
    EXPECT_EQ(refreshes, QStringList{u"RefreshData(source: null)"_s});

    // A failed creation schedules neither.
    refreshes.clear();
    announcements.clear();
    answer = {{"success", false}, {"message", "Name taken"}};
    EXPECT_EQ(run(CreateFarmEvent{{{"farmName", "Hillside"}}}).message.toStdString(), QString(u"Failed to create farm: Name taken"_s).toStdString());
    // Longer than each of the three controller timings, so a reload or announcement wrongly
    // scheduled would have time to arrive.
    QTest::qWait(100);
    EXPECT_TRUE(refreshes.isEmpty());
    EXPECT_TRUE(announcements.isEmpty());
}

TEST_F(FarmOperationsTest, AControllerGoneDuringTheKeyStoreWritesOfACreationWritesNoMore)
{
    // A sign-out while a created farm's selection is being stored (the desktop keyring takes milliseconds a
    // call): the writes still waiting read nothing of the controller, and no more are made for the ended session.
    int calls = 0;
    auto &store = stack.services.secureStore;
    // Slows each key store call down and reports its key, which opens a gap in which the
    // controller can be destroyed between two writes.
    test::delayedKeyStore(stack, 5ms, [&calls](const QString &key) {
        if (key.startsWith(u"selected"_s)) // the selection's writes, not the token reads of the request
            ++calls;
    });
    answer = {{"success", true}, {"farms", farmList(10001)}};
    std::optional<OperationOutcome> outcome;
    QCoro::Task<> creating = runInto(*controller, CreateFarmEvent{json::object()}, outcome);
    // The run is now in the middle of storing the selection: the first of these calls has begun
    // and the rest are still to come.
    ASSERT_TRUE(test::waitUntil([&] { return calls > 0; })) << "the first write is under way";
    const int callsBefore = calls;
    controller.reset();
    // The task must still end after its controller is gone; a caller left waiting for ever would
    // fail here.
    EXPECT_TRUE(test::runTask(std::move(creating)));
    // Ten times the delay of one call, so a write still on its way would have been counted by now.
    QTest::qWait(50);
    EXPECT_EQ(calls, callsBefore);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, OutcomeKind::Failed) << "the run ends with its controller";
    EXPECT_EQ(outcome->message, u"The operation was stopped before it ended"_s);
    EXPECT_EQ(shownText(*outcome, *locale::Translations::load(u"de"_s)),
              u"Der Vorgang wurde vor seinem Abschluss beendet"_s);
    EXPECT_FALSE(store.contains(u"selectedFarmId_user-1"_s));
}

TEST_F(FarmOperationsTest, PendingTimersEndWithTheController)
{
    answer = {{"success", true}, {"farms", farmList(10001)}};
    // The creation itself has ended when run() returns; its announcement and reload are still
    // waiting on their timers.
    run(CreateFarmEvent{json::object()});
    controller.reset();
    QTest::qWait(100);
    EXPECT_TRUE(refreshes.isEmpty());
    EXPECT_TRUE(announcements.isEmpty());
}

TEST_F(FarmOperationsTest, AStaffChangeWithoutIntegerIdsIsNeverSent)
{
    // Both ids become segments of the path, so each has to be there as a JSON integer. The cases
    // are a missing staffId, a farmId that is a string with slashes in it, and a staffId that is a
    // word.
    const json cases[] = {
        {{"farmId", 7}},
        {{"staffId", 4}, {"farmId", "7/../../farm/delete/7"}},
        {{"staffId", "four"}, {"farmId", 7}},
    };
    for (const json &changes : cases) {
        SCOPED_TRACE(changes.dump());
        const OperationOutcome outcome = run(UpdateStaffRequested{changes});
        EXPECT_EQ(outcome.kind, OutcomeKind::Failed);
        EXPECT_TRUE(outcome.message.startsWith(u"Failed to update staff: "_s));
    }
    // Checked once after the loop, as requests are not cleared between cases: it covers all three.
    EXPECT_TRUE(stack.http.requests.isEmpty());
}

TEST_F(FarmOperationsTest, DeletingAllFarmsRemovesOnlyTheUsersOwn)
{
    // Farm 9 belongs to the signed-in user; farm 20, added below through the same table, has
    // another owner and must remain.
    storeFarm(9);
    db::FarmsCompanion other;
    other.farmId = 20;
    other.farmOwner = u"someone-else"_s;
    other.farmName = u"Neighbour"_s;
    other.farmType = u"Dairy"_s;
    db::upsertRows(database, database.farms(), std::span(&other, 1));
    stack.services.secureStore.insert(u"selectedFarmId_user-1"_s, u"9"_s);
    EXPECT_EQ(run(DeleteAllFarmsEvent{}).message.toStdString(), QString(u"All farms deleted successfully"_s).toStdString());
    EXPECT_FALSE(farmStored(9));
    EXPECT_TRUE(farmStored(20));
    EXPECT_FALSE(stack.services.secureStore.contains(u"selectedFarmId_user-1"_s));
    // The deletion is local: rows and selection go, and nothing is sent to the server.
    EXPECT_TRUE(stack.http.requests.isEmpty());
}

TEST_F(FarmOperationsTest, FetchingAccessibleFarmsIsQuiet)
{
    // Recording starts before both runs, so the empty list at the end covers the success as well
    // as the failure. Callers learn the result from the outcome alone, while a success still asks
    // for a reload.
    recordStates();
    answer = {{"success", true}, {"farms", farmList(31, "Shared farm")}};
    EXPECT_EQ(run(FarmsRequested{}).kind, OutcomeKind::Succeeded);
    EXPECT_TRUE(farmStored(31));
    EXPECT_EQ(refreshes, QStringList{u"RefreshData(source: null)"_s});
    answer = {{"success", false}};
    EXPECT_EQ(run(FarmsRequested{}).kind, OutcomeKind::Failed);
    EXPECT_TRUE(states.isEmpty());
}

TEST(FarmSettingsBody, FlatKeysThenTheGroupedForms)
{
    // Flat keys are copied first and groups then write over them, so "kg" becomes "lb". Null is
    // treated differently by place: a flat "lengthUnit" of null is sent, but a null "feedPrice"
    // within a group is left out. Grouped names are mapped to flat ones, as "primaryProducePrice"
    // to "produceMarketPrice".
    const std::tuple<const char *, json, json> cases[] = {
        {"grouped form wins", {{"weightUnit", "kg"}, {"unitPreferences", {{"weight", "lb"}}}},
         {{"farmId", 7}, {"weightUnit", "lb"}}},
        {"empty values stay", {{"timezone", ""}, {"lengthUnit", nullptr}}, {{"farmId", 7}, {"timezone", ""}, {"lengthUnit", nullptr}}},
        {"empty group ignored", {{"volumeUnit", "l"}, {"unitPreferences", json::object()}}, {{"farmId", 7}, {"volumeUnit", "l"}}},
        {"all groups",
         {{"primaryProduce", {{"id", 3}, {"name", "Eggs"}}}, {"marketPrices", {{"primaryProducePrice", 1.5}, {"feedPrice", nullptr}}}},
         {{"farmId", 7}, {"primaryProduceId", 3}, {"primaryProduceName", "Eggs"}, {"produceMarketPrice", 1.5}}},
        {"unknown keys dropped", {{"farmName", "New"}}, {{"farmId", 7}}},
    };
    for (const auto &[name, settings, body] : cases) {
        SCOPED_TRACE(name);
        // The farm id comes from the first argument and is part of the body in each case, even
        // when no setting is left to send.
        EXPECT_EQ(farmSettingsBody(7, settings), body);
    }
}

} // namespace
