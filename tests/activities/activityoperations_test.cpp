// The activity operations controller against a scripted farm API and a real database file: which feature each
// creation needs, what is sent, what the reply writes and what the caller is told.
#include "activities/activityoperationscontroller.h"

#include "access/accesscontroller.h"
#include "database/farmdatabase.h"
#include "database/upsertbatch.h"
#include "devserver/proto/activitymaster.pb.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"

#include <QtCore/QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::activities;
using nlohmann::json;

namespace {

constexpr qint64 Farm = 7;
// A second farm in the same database shows whether an operation touches rows outside its own farm.
constexpr qint64 OtherFarm = 8;

/// Every creation code and the deletion for the owner; the manager may not schedule transfers.
const json roleMap{{"farmowner", {401, 402, 403, 404, 405, 406, 407, 408, 1001, 1002, 1003, 1004, 1005, 1006}},
                   {"manager", {401, 402, 403, 404, 405, 406, 408, 1003}}};

// Builds the payload a creation reply carries: a protobuf list with a single master, serialised
// and then base64 encoded, since a JSON string cannot hold arbitrary bytes. The reply handler has
// to undo both steps before it can write rows.
json masterList(qint64 activityId, qint64 farmId = Farm)
{
    devserver::ActivityMasterList list;
    auto *master = list.add_items();
    master->set_activity_id(activityId);
    master->set_activity_type_id(28);
    master->set_scope_type_id(4);
    master->set_scope_id(3);
    master->add_staff_ids(2);
    master->set_expected_execution_date(2500);
    // One byte with the value 10, not the text "10". It matches the {10} in the creation request
    // and the one-byte array expected in the stored row.
    master->set_repeat_frequency(std::string(1, char(10)));
    master->set_farm_id(farmId);
    const std::string bytes = list.SerializeAsString();
    // The length is passed explicitly because serialised protobuf may contain zero bytes, which
    // would cut a C string short.
    return QByteArray(bytes.data(), qsizetype(bytes.size())).toBase64().toStdString();
}

// Runs the controller against a scripted HTTP layer and a database in a temporary directory. The
// fixture opens its own database object on the directory given to the controller, so tests read
// what was really written. Reload requests and state changes are collected as text in the order
// they happen.
class ActivityOperationsTest : public ::testing::Test {
public:
    // The session and the access map have to be stored before signIn, which waits until the access
    // controller has loaded its maps.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        stack.storeSession(u"user-1"_s);
        test::storeAccessMap(stack.services, roleMap);
        signIn(u"FarmOwner"_s);
        // The coroutine reaches the fixture through the lambda's capture, so the stored handler
        // must stay in place while a request is running. It reads the answer when a request
        // arrives, which lets a test change the reply between two calls.
        stack.http.handler = [this](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
            co_return test::jsonReply(200, answer);
        };
    }
    // The controller goes first because it works on the database directory; the database is then
    // closed before the temporary directory is removed with the fixture.
    void TearDown() override
    {
        controller.reset();
        database.close();
    }

    // Can be called again in a test to change role. The old controller refers to the old access
    // controller, so it is destroyed first, and the new one is built after the new access maps are
    // loaded.
    void signIn(const QString &role)
    {
        controller.reset();
        access.reset();
        test::publishSignedIn(stack.session, role);
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        ASSERT_TRUE(test::waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        controller = std::make_unique<ActivityOperationsController>(ActivityOperationsServices{
            auth, *access, stack.transport, db::FarmDatabaseOptions{dir.path()},
            [this](farm::FarmRefresh refresh) {
                // Whatever is not a RefreshData request is recorded as selective, so a test
                // expecting "full" also rules out a partial reload.
                refreshes.append(std::holds_alternative<farm::RefreshData>(refresh) ? u"full"_s : u"selective"_s);
            },
            test::fastApiTimings()});
        // The controller is also the context object, so the connection ends with it when signIn
        // replaces it. States are recorded from here on.
        QObject::connect(controller.get(), &engine::StateHolderBase::stateChanged, controller.get(),
                         [this] { states.append(describe(controller->state())); });
    }

    // Drives the controller's task to its end on the test's event loop. If the task gives no
    // result, a default outcome takes its place, so the expectations fail instead of an empty
    // optional being read.
    template<typename Event>
    OperationOutcome run(Event event)
    {
        return test::runTask(controller->run(std::move(event))).value_or(OperationOutcome{});
    }

    // Counts the rows through the fixture's own database object, independent of what the
    // controller reports.
    std::size_t mastersOf(qint64 farmId)
    {
        const auto &m = database.activityMasters();
        return database.select(m).where(m.farmId().eq(farmId)).get().size();
    }
    // Stores a master and one finished completion that points to it. The completion id is ten
    // times the activity id, so activity 5 gets completion 50, and both rows carry the same farm
    // id.
    void storeMaster(qint64 farmId, qint64 activityId)
    {
        db::ActivityMastersCompanion master;
        master.activityId = activityId;
        master.scopeId = 1;
        master.farmId = farmId;
        db::upsertRows(database, database.activityMasters(), std::span(&master, 1));
        db::ActivityCompletionsCompanion completion;
        completion.completionId = activityId * 10;
        completion.parentActivityId = activityId;
        completion.completionPercentage = 100;
        completion.farmId = farmId;
        db::upsertRows(database, database.activityCompletions(), std::span(&completion, 1));
    }

    // Declared first and therefore destroyed last, after the members that keep files open in it.
    // The database member below also needs its path during construction.
    QTemporaryDir dir;
    test::NetStack stack;
    // Built from the stack's transport and session, so it has to be declared after the stack.
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<ActivityOperationsController> controller;
    db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
    // The default reply is accepted but carries nothing to write; tests that need more assign
    // their own.
    json answer = json{{"success", true}};
    QStringList refreshes;
    QStringList states;
};

TEST(ActivityCreationGate, EachTypeHasItsFeatureAndAnyOtherTheGeneralOne)
{
    struct Case {
        std::optional<QString> type;
        qint64 code;
        QString title;
    };
    // Miscellaneous, an unknown spelling and a missing type share code 408 and the plain title;
    // the other types have a code and title of their own.
    const Case cases[] = {
        {u"Feeding"_s, 401, u"Feeding Activity Creation"_s},
        {u"Cleaning"_s, 402, u"Cleaning Activity Creation"_s},
        {u"HealthCheck"_s, 403, u"Health Check Activity Creation"_s},
        {u"Medication"_s, 404, u"Medication Activity Creation"_s},
        {u"ProductionCollection"_s, 405, u"Production Collection Activity Creation"_s},
        {u"Visitation"_s, 406, u"Visitation Activity Creation"_s},
        {u"Transfer"_s, 407, u"Transfer Activity Creation"_s},
        {u"Miscellaneous"_s, 408, u"Activity Creation"_s},
        {u"feeding"_s, 408, u"Activity Creation"_s}, // compared exactly, case included
        {std::nullopt, 408, u"Activity Creation"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(activityCreationFeatureId(c.type), c.code) << c.type.value_or(u"none"_s).toStdString();
        EXPECT_EQ(activityCreationTitle(c.type), c.title) << c.type.value_or(u"none"_s).toStdString();
    }
}

// Follows one creation through the whole chain: the states, the request, the stored row and the
// reload.
TEST_F(ActivityOperationsTest, ACreatedMasterIsSentWrittenAndReloaded)
{
    answer = {{"success", true}, {"message", "Activity master created successfully"}, {"activityMasters", masterList(12)}};
    const json request{{"farmId", Farm}, {"activityType", "Miscellaneous"}, {"repeatFrequency", {10}}};
    const OperationOutcome outcome = run(ActivityCreateMastersEvent{request});
    EXPECT_EQ(outcome.kind, OutcomeKind::Succeeded) << outcome.message.toStdString();
    EXPECT_TRUE(outcome.serverApplied);
    // The complete list is compared, so an extra or repeated state would fail as well.
    EXPECT_EQ(states, (QStringList{u"ActivityLoading()"_s, u"ActivitySuccess()"_s}));
    // The request id ties the shared state to the caller's own outcome.
    EXPECT_EQ(std::get<ActivitySuccess>(controller->state()).requestId, outcome.requestId);
    // A wrong count ends the test here, before the first request is referenced.
    ASSERT_EQ(stack.http.requests.size(), 1);
    const net::HttpRequest &sent = stack.http.requests.front();
    EXPECT_EQ(sent.method, QByteArray("POST"));
    EXPECT_EQ(sent.url.path(), u"/farm/create/activity"_s);
    // Parsed before comparing, so key order and spacing in the body do not matter.
    EXPECT_EQ(json::parse(sent.body.value_or(QByteArray()).toStdString()), request);
    EXPECT_EQ(refreshes, QStringList{u"full"_s});
    const auto &m = database.activityMasters();
    const auto rows = database.select(m).where(m.farmId().eq(Farm)).get();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().activityId, 12);
    EXPECT_EQ(rows.front().repeatFrequency, QByteArray(1, char(10)));
    // The repeated staff ids of the message are stored as text; the single id 2 becomes "2".
    EXPECT_EQ(rows.front().staffIds, u"2"_s);
}

TEST_F(ActivityOperationsTest, RefusedOrEmptyRepliesFailWithoutWritingOrReloading)
{
    struct Case {
        const char *name;
        json reply;
        int status;
        QString expected;
        OutcomeKind kind;
    };
    // Acceptance without any masters counts as a failure. A refusal puts the server's reason
    // behind a fixed prefix; without a reason a fallback text takes that place, which is why the
    // third expected message says the same thing twice.
    const Case cases[] = {
        {"accepted but nothing made", {{"success", true}}, 200, u"No activity masters were created"_s, OutcomeKind::Failed},
        {"refused with a reason", {{"success", false}, {"message", "Coop 9 is not part of this farm"}}, 200,
         u"Failed to create activity master: Coop 9 is not part of this farm"_s, OutcomeKind::Failed},
        {"refused without a reason", {{"success", false}}, 200,
         u"Failed to create activity master: Failed to create activity master"_s, OutcomeKind::Failed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.reply;
        // The fixture lives through the whole loop, so what the previous case recorded has to be
        // dropped first.
        refreshes.clear();
        states.clear();
        const OperationOutcome outcome = run(ActivityCreateMastersEvent{{{"activityType", "Feeding"}}});
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.message, c.expected);
        // Loading and then failure, nothing in between; the check also guards the back() below.
        ASSERT_EQ(states.size(), 2);
        EXPECT_EQ(states.back(), u"ActivityFailure(message: "_s + c.expected + u')');
        EXPECT_TRUE(refreshes.isEmpty());
        EXPECT_EQ(mastersOf(Farm), 0u);
    }
}

TEST_F(ActivityOperationsTest, ARefusedFeatureSendsNothing)
{
    // The manager's list in roleMap has no 407, the code that Transfer needs.
    signIn(u"FarmManager"_s);
    const OperationOutcome outcome = run(ActivityCreateMastersEvent{{{"activityType", "Transfer"}}});
    EXPECT_EQ(outcome.kind, OutcomeKind::AccessDenied);
    ASSERT_TRUE(outcome.denial);
    EXPECT_EQ(outcome.denial->featureCode, 407);
    // The denial is the sole state: access is checked before loading is announced. The required
    // role named is the owner, whose list does contain 407.
    EXPECT_EQ(states, QStringList{u"ActivityAccessDenied(featureCode: 407, title: Transfer Activity Creation, "
                                  u"requiredRole: farmowner)"_s});
    EXPECT_TRUE(stack.http.requests.isEmpty());
    // A second refusal is a state of its own, so the deny dialog shows again.
    run(ActivityCreateMastersEvent{{{"activityType", "Transfer"}}});
    // The list was not cleared, so two entries mean the second denial was signalled although it
    // equals the first.
    EXPECT_EQ(states.size(), 2);
}

// Both farms hold an activity 5, and the reply deliberately names the wrong farm. The farm in the
// event has to decide which rows go, otherwise the other farm would lose its schedule.
TEST_F(ActivityOperationsTest, ADeletionRemovesTheRowsOfTheEventsFarmWithTheirCompletions)
{
    storeMaster(Farm, 5);
    storeMaster(OtherFarm, 5);
    // The reply speaks of another farm; the deletion is the event's.
    answer = {{"success", true}, {"deletedActivityMasterIds", {5}}, {"farms", json::array()}, {"farmId", OtherFarm}};
    const OperationOutcome outcome = run(ActivityDeleteMasterEvent{5, Farm});
    EXPECT_EQ(outcome.kind, OutcomeKind::Succeeded) << outcome.message.toStdString();
    ASSERT_EQ(stack.http.requests.size(), 1);
    EXPECT_EQ(stack.http.requests.front().method, QByteArray("DELETE"));
    // The path holds the farm first and then the activity: farm 7, activity 5.
    EXPECT_EQ(stack.http.requests.front().url.path(), u"/farm/delete/activity/7/5"_s);
    EXPECT_EQ(mastersOf(Farm), 0u);
    EXPECT_EQ(mastersOf(OtherFarm), 1u);
    const auto &c = database.activityCompletions();
    // Completions go together with their master, so none is left pointing to a deleted schedule.
    EXPECT_TRUE(database.select(c).where(c.farmId().eq(Farm)).get().empty());
    EXPECT_EQ(refreshes, QStringList{u"full"_s});

    // A deletion the server accepted with nothing to apply still reloads and succeeds.
    answer = {{"success", true}};
    EXPECT_EQ(run(ActivityDeleteMasterEvent{6, Farm}).kind, OutcomeKind::Succeeded);
    // Counts on from the deletion above: one reload there and one here.
    EXPECT_EQ(refreshes.size(), 2);

    // A refusal now reaches the caller as the deletion prefix followed by the server's reason.
    answer = {{"success", false}, {"message", "Activity master not found"}};
    const OperationOutcome refused = run(ActivityDeleteMasterEvent{99, Farm});
    EXPECT_EQ(refused.message, u"Failed to delete activity master: Activity master not found"_s);
}

// The owner passes the access check for these operations, so they reach the loading state and then
// fail with a message of their own, without any request.
TEST_F(ActivityOperationsTest, OperationsWithoutAServerCallCheckThenFail)
{
    struct Case {
        const char *name;
        // The event types differ, so each case wraps its call in a function with one common
        // signature.
        std::function<QCoro::Task<OperationOutcome>(ActivityOperationsController &)> run;
        QString prefix;
    };
    const Case cases[] = {
        {"update", [](auto &c) { return c.run(ActivityUpdateMasterEvent{}); }, u"Failed to update activity master: "_s},
        {"record", [](auto &c) { return c.run(ActivityRecordCompletionEvent{}); },
         u"Failed to record activity completion: "_s},
        {"fetch masters", [](auto &c) { return c.run(ActivityFetchMastersEvent{}); }, u"Failed to fetch activity masters: "_s},
        {"fetch completions", [](auto &c) { return c.run(ActivityFetchCompletionsEvent{}); },
         u"Failed to fetch activity completions: "_s},
        {"delete completion", [](auto &c) { return c.run(ActivityDeleteCompletionEvent{}); },
         u"Failed to delete activity completion: "_s},
        {"create schedules", [](auto &c) { return c.run(ActivityCreateSchedulesEvent{}); },
         u"Failed to create activity schedules: "_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        const OperationOutcome outcome = test::runTask(c.run(*controller)).value_or(OperationOutcome{});
        EXPECT_EQ(outcome.kind, OutcomeKind::Failed);
        // The test fixes just the prefix; the rest of the message may change freely.
        EXPECT_TRUE(outcome.message.startsWith(c.prefix)) << outcome.message.toStdString();
        EXPECT_EQ(states.front(), u"ActivityLoading()"_s);
    }
    EXPECT_TRUE(stack.http.requests.isEmpty());
}

TEST_F(ActivityOperationsTest, OverlappingRequestsEachGetTheirOwnOutcome)
{
    // The first request is answered last: each waiter still gets its own answer.
    int calls = 0;
    // Replaces the fixture's handler for this test. The counter is captured by reference, so both
    // tasks must finish before the test returns, which the two runTask calls below see to.
    stack.http.handler = [&calls](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
        const int call = ++calls;
        const json body = json::parse(request.body.value_or(QByteArray()).toStdString());
        // Holding back the first call for 80 ms lets the second be answered before it, the order
        // in which outcomes could be mixed up.
        if (call == 1)
            co_await QCoro::sleepFor(std::chrono::milliseconds(80));
        // The reply depends on the activity type in the body, not on the call number, so each
        // outcome can be traced to its own request.
        if (body.value("activityType", "") == "Cleaning")
            co_return test::jsonReply(200, {{"success", false}, {"message", "No cleaning today"}});
        co_return test::jsonReply(200, {{"success", true}, {"activityMasters", masterList(30 + call)}});
    };
    // QCoro tasks start running when they are called, so both requests are under way before either
    // is awaited.
    QCoro::Task<OperationOutcome> first = controller->run(ActivityCreateMastersEvent{{{"activityType", "Cleaning"}}});
    QCoro::Task<OperationOutcome> second = controller->run(ActivityCreateMastersEvent{{{"activityType", "Feeding"}}});
    // The later request is awaited first; the success it brings must not be taken for the outcome
    // of the one still waiting.
    const OperationOutcome secondOutcome = test::runTask(std::move(second)).value_or(OperationOutcome{});
    const OperationOutcome firstOutcome = test::runTask(std::move(first)).value_or(OperationOutcome{});
    EXPECT_EQ(firstOutcome.kind, OutcomeKind::Failed);
    EXPECT_EQ(firstOutcome.message, u"Failed to create activity master: No cleaning today"_s);
    EXPECT_EQ(secondOutcome.kind, OutcomeKind::Succeeded);
    // Differing ids are what lets a waiter recognise its own answer among the shared states.
    EXPECT_NE(firstOutcome.requestId, secondOutcome.requestId);
}

} // namespace
