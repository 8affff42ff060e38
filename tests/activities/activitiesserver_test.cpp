// The activity operations against the local farm server: the real client over TLS schedules and deletes activity
// masters; the rows follow on the server, in this session's database and in a second signed-in session that only
// syncs, and what a farm server refuses is refused with nothing written.
#include "activities/activityoperationscontroller.h"

#include "access/accesscontroller.h"
#include "database/farmdatabase.h"
#include "devserver/accountsstore.h"
#include "devserver/farmstore.h"
#include "devserver/operationkit.h"
#include "devserver/proto/activitycompletion.pb.h"
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/sessionendpoint.h"
#include "devserver/typecatalogue.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/server/lostreplies.h"
#include "support/server/serversignin.h"
#include "support/server/serverstack.h"
#include "support/server/servertokens.h"
#include "support/server/synceddevice.h"

#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::activities;
using nlohmann::json;

namespace {

// Farm ids also determine staff ids (farm * 10 + 1 and + 2), so farm 51 has staff 511 and 512 and
// farm 52 has 521 and 522. The coop ids differ too, so a row of one farm cannot be mistaken for a
// row of the other.
constexpr qint64 ServerFarm = 51;
constexpr qint64 Neighbour = 52;
constexpr qint64 OwnCoop = 1;
constexpr qint64 NeighbourCoop = 7;

/// A farm with the base types, one coop and two staff members (the first is `ownerUser`).
void putFarm(devserver::FarmStore &store, qint64 farmId, const char *ownerUser, qint64 coopId)
{
    devserver::Farm farm;
    farm.set_farm_id(farmId);
    farm.set_farm_owner(ownerUser);
    farm.set_farm_name("Schedule Farm");
    store.putRow(farmId, "farms", farm);
    const auto &catalogue = devserver::baseTypeCatalogue();
    // Sized once and not grown afterwards: rows keeps pointers into this vector, and a
    // reallocation would leave them dangling before putRows reads them.
    std::vector<devserver::Type> types(catalogue.size());
    std::vector<const google::protobuf::Message *> rows;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        // Type ids start at 1, so catalogue entry 0 gets id 1 and no type has id 0, which is what
        // an unset protobuf number reads as.
        devserver::fillBaseType(types[i], catalogue[i], qint64(i) + 1);
        types[i].set_farm_id(farmId);
        rows.push_back(&types[i]);
    }
    store.putRows(farmId, "types", rows);
    devserver::Coop coop;
    coop.set_coop_id(coopId);
    coop.set_coop_name("Pen 1A1");
    coop.set_farm_id(farmId);
    store.putRow(farmId, "coops", coop);
    // For farm 51 this makes 511 the owner, tied to the account through its user id, and 512 the
    // worker whom the requests assign.
    for (qint64 id : {farmId * 10 + 1, farmId * 10 + 2}) {
        devserver::Staff staff;
        staff.set_staff_id(id);
        staff.set_user_id(id == farmId * 10 + 1 ? ownerUser : "someone");
        staff.set_name(id == farmId * 10 + 1 ? "Grace" : "Mary");
        staff.set_role(id == farmId * 10 + 1 ? "FarmOwner" : "Worker");
        staff.set_farm_id(farmId);
        store.putRow(farmId, "staff", staff);
    }
}

/// Short pauses between attempts, but time for a loaded machine to answer.
json miscellaneous(std::optional<QString> requestId = std::nullopt)
{
    // A request the server accepts as it stands; tests change single fields of a copy. Start and
    // end share date 2262, the end time 30600 lies after 27000, and the repeat ends later, at
    // 2300. The inner braces around a single number make a JSON array of one element. The
    // createdBy value 1 is no staff id of either farm, so a stored creator of 511 cannot have come
    // from the request.
    json request{{"farmId", ServerFarm},
                 {"activityType", "Miscellaneous"},
                 {"scopeType", "Coop"},
                 {"scopeId", OwnCoop},
                 {"staffIds", {ServerFarm * 10 + 2}},
                 {"expectedExecutionDate", 2262},
                 {"expectedExecutionTime", 27000},
                 {"expectedEndDate", 2262},
                 {"expectedEndTime", 30600},
                 {"priority", "High"},
                 {"repeatFrequency", {10}},
                 {"repeatEndDate", 2300},
                 {"notes", "Mend the fence"},
                 {"createdBy", 1},
                 {"conflictsIgnored", false}};
    // Without an id the key is left out altogether instead of being sent as null.
    if (requestId)
        request["clientRequestId"] = requestId->toStdString();
    return request;
}

// Each test gets its own server with farms 51 and 52, a signed-in owner of farm 51 whose
// controller runs the operations, and a second member's device that only syncs. Results are then
// looked up in three places: the server's store, the owner's local database and the other device's
// database.
class ActivitiesServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(stack.started) << stack.server.error().toStdString();
        new devserver::SessionEndpoint(stack.server.server());
        store = devserver::FarmStore::of(stack.server.server());
        ASSERT_NE(store, nullptr);
        // The account has to exist before the farm is filled, because its public id becomes both
        // the farm's owner and the user id of staff row 511. That link lets the server find the
        // caller's staff row.
        const devserver::accounts::User owner =
            stack.createUser(u"scheduler@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword),
                             {{ServerFarm, u"Schedule Farm"_s, u"Poultry"_s, u"FarmOwner"_s}});
        // The temporary byte array behind constData() lives until putFarm returns, which is long
        // enough because the protobuf setters copy the text.
        putFarm(*store, ServerFarm, owner.publicId.toUtf8().constData(), OwnCoop);
        putFarm(*store, Neighbour, "someone-else", NeighbourCoop);
        access = test::signInOnServer(stack, auth, u"scheduler@example.com"_s,
                                      {{"farmowner", {401, 402, 403, 404, 405, 406, 407, 408, 1003}}});
        ASSERT_TRUE(access);
        // The controller gets the same database directory as the member local, so tests can read
        // through local what an operation has written. It also holds on to access, which therefore
        // has to outlive it.
        controller = std::make_unique<ActivityOperationsController>(ActivityOperationsServices{
            auth, *access, stack.transport, db::FarmDatabaseOptions{dir.path()}, {}, test::serverApiTimings()});

        // A manager on another device: the server sends a worker only the schedules of their own scope.
        other = test::connectedMember(stack, u"manager-51"_s,
                                      {ServerFarm, u"Schedule Farm"_s, u"Poultry"_s, u"FarmManager"_s});
        ASSERT_TRUE(other);
    }
    void TearDown() override
    {
        // The clients go first, while the server stack and the access controller still exist. The
        // local database is closed before the fixture's members are destroyed, and with them the
        // temporary directory that holds its files.
        other.reset();
        controller.reset();
        local.close();
    }

    // Drives the event loop until the operation ends, for at most 20 seconds. If no value arrives
    // by then, the caller gets a default-constructed outcome to check instead of an empty
    // optional.
    template<typename Event>
    OperationOutcome run(Event event)
    {
        return test::runTask(controller->run(std::move(event)), 20s).value_or(OperationOutcome{});
    }
    // Reads the server's store directly, not through the client, so the result does not depend on
    // syncing or on what the client believes. It covers farm 51 only.
    std::vector<devserver::ActivityMaster> serverMasters()
    {
        return devserver::ops::readRows<devserver::ActivityMaster>(*store, ServerFarm, "activities_master");
    }
    // Takes the database as a parameter so that the same query serves this session and the other
    // device.
    static std::vector<db::ActivityMaster> mastersIn(db::FarmDatabase &db)
    {
        const auto &m = db.activityMasters();
        return db.select(m).where(m.farmId().eq(ServerFarm)).get();
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse: auth needs the stack, local needs the directory's path, and the directory is
    // removed last, after everything that may have files in it.
    QTemporaryDir dir;
    test::ServerStack stack;
    devserver::FarmStore *store = nullptr;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<ActivityOperationsController> controller;
    std::unique_ptr<test::SyncedDevice> other;
    db::FarmDatabase local{db::FarmDatabaseOptions{dir.path()}};
};

TEST_F(ActivitiesServerTest, AWeeklyScheduleIsStoredHereOnTheServerAndOnAnotherDevice)
{
    const OperationOutcome outcome = run(ActivityCreateMastersEvent{miscellaneous()});
    ASSERT_EQ(outcome.kind, OutcomeKind::Succeeded) << outcome.message.toStdString();

    const std::vector<devserver::ActivityMaster> onServer = serverMasters();
    ASSERT_EQ(onServer.size(), 1u);
    const devserver::ActivityMaster &master = onServer.front();
    // The request's array [10] is stored as raw bytes, here a single byte of value 10, not the
    // text "10". The local row below must hold the same byte.
    EXPECT_EQ(master.repeat_frequency(), std::string(1, char(10)));
    EXPECT_EQ(master.repeat_end_date(), 2300);
    EXPECT_EQ(master.expected_completion_time(), 30600);
    EXPECT_EQ(master.scope_id(), OwnCoop);
    // The creator is the caller's own staff row, whatever the request named.
    EXPECT_EQ(master.created_by(), ServerFarm * 10 + 1);
    EXPECT_EQ(master.notes(), "Mend the fence");
    // The request gives the type and the priority by name, and the server has to turn them into
    // type ids. An unresolved id would read as 0; the exact value depends on the catalogue's
    // order, so it is not checked.
    EXPECT_GT(master.activity_type_id(), 0);
    EXPECT_GT(master.priority_id(), 0);

    // Read without waiting: the local row must already be there when the operation reports
    // success.
    const std::vector<db::ActivityMaster> here = mastersIn(local);
    ASSERT_EQ(here.size(), 1u);
    EXPECT_EQ(here.front().repeatFrequency, QByteArray(1, char(10)));
    EXPECT_EQ(here.front().staffIds, QString::number(ServerFarm * 10 + 2));
    // The types the schedule names came with it.
    const auto &t = local.types();
    EXPECT_EQ(local.select(t)
                  .where(t.farmId().eq(ServerFarm) && t.typeType().eq(QStringLiteral("priority_type")))
                  .get()
                  .size(),
              4u);
    // The other device learns of the schedule by syncing, in its own time, so this is polled where
    // the local check was not.
    EXPECT_TRUE(test::waitUntil([&] { return mastersIn(*other->database).size() == 1; }, 10s))
        << "the other session did not see the schedule";
}

TEST_F(ActivitiesServerTest, WhatAFarmServerRefusesLeavesNothingBehind)
{
    // One refusal: change spoils a single field of a valid request, and reason is a part of the
    // message expected back.
    struct Case {
        const char *name;
        std::function<void(json &)> change;
        QString reason;
    };
    // The foreign coop 7 and staff id 522 do exist on the server, but under farm 52, so those
    // cases test ownership and not just missing rows. The visitation case keeps staff 512 from the
    // base request, and a repeat end of 2200 lies before the start at 2262. The last case gives no
    // reason, so any message with the right prefix passes there.
    const Case cases[] = {
        {"unknown activity type", [](json &r) { r["activityType"] = "Dancing"; }, u"Unknown activity type"_s},
        {"unknown priority", [](json &r) { r["priority"] = "Critical"; }, u"Unknown priority"_s},
        {"unknown scope type", [](json &r) { r["scopeType"] = "Pond"; }, u"Unknown scope type"_s},
        {"a coop of another farm", [](json &r) { r["scopeId"] = NeighbourCoop; }, u"is not part of this farm"_s},
        {"staff of another farm", [](json &r) { r["staffIds"] = {Neighbour * 10 + 2}; }, u"is no staff member"_s},
        {"a date far away", [](json &r) { r["expectedExecutionDate"] = 40000; }, u"out of range"_s},
        {"a visit with staff", [](json &r) { r["activityType"] = "Visitation"; }, u"A visitation has no staff"_s},
        {"repeat end first", [](json &r) { r["repeatEndDate"] = 2200; }, u"ends before"_s},
        {"a farm of someone else", [](json &r) { r["farmId"] = Neighbour; }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew in each round, so that one case's change does not carry over into the next.
        json request = miscellaneous();
        c.change(request);
        const OperationOutcome outcome = run(ActivityCreateMastersEvent{request});
        EXPECT_EQ(outcome.kind, OutcomeKind::Failed);
        EXPECT_TRUE(outcome.message.startsWith(u"Failed to create activity master: "_s)) << outcome.message.toStdString();
        EXPECT_TRUE(outcome.message.contains(c.reason)) << outcome.message.toStdString();
    }
    // Checked once after all the cases: a row left by any of them would still be here.
    EXPECT_TRUE(serverMasters().empty());
    EXPECT_TRUE(mastersIn(local).empty());
}

TEST_F(ActivitiesServerTest, ARequestSentTwiceMakesOneSchedule)
{
    const OperationOutcome first = run(ActivityCreateMastersEvent{miscellaneous(u"run-1"_s)});
    // The repeat carries the same clientRequestId and must be reported as a success too, without
    // adding a second row on the server or locally.
    const OperationOutcome again = run(ActivityCreateMastersEvent{miscellaneous(u"run-1"_s)});
    EXPECT_EQ(first.kind, OutcomeKind::Succeeded) << first.message.toStdString();
    EXPECT_EQ(again.kind, OutcomeKind::Succeeded) << again.message.toStdString();
    EXPECT_EQ(serverMasters().size(), 1u);
    EXPECT_EQ(mastersIn(local).size(), 1u);
    // The body is identical and only the id differs, yet a second schedule appears. So it is the
    // id, not the content, that marks a request as a repeat.
    run(ActivityCreateMastersEvent{miscellaneous(u"run-2"_s)});
    EXPECT_EQ(serverMasters().size(), 2u);
}

TEST_F(ActivitiesServerTest, ADeletionTakesTheCompletionsAlongEverywhere)
{
    ASSERT_EQ(run(ActivityCreateMastersEvent{miscellaneous()}).kind, OutcomeKind::Succeeded);
    const qint64 activityId = serverMasters().front().activity_id();
    // Written straight into the server's store, with the schedule as its parent, so that the
    // deletion has a dependent row to take along.
    devserver::ActivityCompletion completion;
    completion.set_completion_id(1);
    completion.set_parent_activity_id(activityId);
    completion.set_completion_percentage(100);
    completion.set_farm_id(ServerFarm);
    store->putRow(ServerFarm, "activity_completions", completion);
    // The other device must have the schedule before it is deleted. Otherwise the final check for
    // an empty list could pass simply because the row had not arrived yet.
    ASSERT_TRUE(test::waitUntil([&] { return mastersIn(*other->database).size() == 1; }, 10s));

    // The farm in the path is checked: the owner of this farm deletes nothing through another farm's id.
    const OperationOutcome foreign = run(ActivityDeleteMasterEvent{activityId, Neighbour});
    EXPECT_EQ(foreign.kind, OutcomeKind::Failed);
    EXPECT_EQ(serverMasters().size(), 1u);

    const OperationOutcome deleted = run(ActivityDeleteMasterEvent{activityId, ServerFarm});
    ASSERT_EQ(deleted.kind, OutcomeKind::Succeeded) << deleted.message.toStdString();
    EXPECT_TRUE(serverMasters().empty());
    EXPECT_TRUE(
        devserver::ops::readRows<devserver::ActivityCompletion>(*store, ServerFarm, "activity_completions").empty());
    EXPECT_TRUE(mastersIn(local).empty());
    EXPECT_TRUE(test::waitUntil([&] { return mastersIn(*other->database).empty(); }, 10s));

    // The earlier deletion was answered, so deleting again is a new request for a row that is
    // gone, and it gets an error. Compare the next test, where the repeat follows a lost reply and
    // counts as a success.
    const OperationOutcome missing = run(ActivityDeleteMasterEvent{activityId, ServerFarm});
    EXPECT_EQ(missing.message, u"Failed to delete activity master: Activity master not found"_s);
}

TEST_F(ActivitiesServerTest, ADeletionWhoseReplyIsLostIsOneSuccessHereAndOnAnotherDevice)
{
    test::LostReplies lost(stack.server.server());
    // 1: the API client's own resend gets through; 100: every attempt fails and the user deletes once more.
    for (const int lostReplies : {1, 100}) {
        SCOPED_TRACE(lostReplies);
        ASSERT_EQ(run(ActivityCreateMastersEvent{miscellaneous()}).kind, OutcomeKind::Succeeded);
        const qint64 activityId = serverMasters().front().activity_id();
        ASSERT_TRUE(test::waitUntil([&] { return mastersIn(*other->database).size() == 1; }, 10s));
        // The path names this round's activity, so only replies to its deletion are dropped. The
        // id is new in each round because each creates its own schedule.
        lost.lose(u"DELETE"_s, u"/farm/delete/activity/%1/%2"_s.arg(ServerFarm).arg(activityId), lostReplies);
        OperationOutcome deleted = run(ActivityDeleteMasterEvent{activityId, ServerFarm});
        if (lostReplies > 1) {
            EXPECT_EQ(deleted.kind, OutcomeKind::NetworkFailure) << deleted.message.toStdString();
            // A count of 0 lets replies through again before the user's second attempt.
            lost.lose(u"DELETE"_s, u"/farm/delete/activity/%1/%2"_s.arg(ServerFarm).arg(activityId), 0);
            deleted = run(ActivityDeleteMasterEvent{activityId, ServerFarm});
        }
        EXPECT_EQ(deleted.kind, OutcomeKind::Succeeded) << deleted.message.toStdString();
        // With one lost reply, the first request and its resend make 2. In the other round the 1
        // stands for the user's second deletion alone; the failed attempts from before lose() was
        // called again are not in it.
        EXPECT_EQ(lost.arrived(), lostReplies == 1 ? 2 : 1);
        EXPECT_TRUE(serverMasters().empty());
        EXPECT_TRUE(mastersIn(local).empty());
        EXPECT_TRUE(test::waitUntil([&] { return mastersIn(*other->database).empty(); }, 10s));
    }
}

TEST_F(ActivitiesServerTest, WithTheServerGoneNothingIsHalfCreated)
{
    // The same client, sent to a port where nothing listens any more.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    QUrl gone = stack.server.apiBase();
    // The port has to be read while the probe is still listening, since a closed server reports
    // port 0. Only the port of the real address changes; scheme and path stay as they are.
    gone.setPort(probe.serverPort());
    probe.close();
    // Shares the signed-in session with the working transport, so the missing server is the one
    // thing that differs. The short timings let its attempts run out well within the 20 seconds
    // allowed below.
    net::HttpTransport deadTransport(stack.http, stack.session, gone, test::fastTransportTimings());
    ActivityOperationsController offline(ActivityOperationsServices{
        auth, *access, deadTransport, db::FarmDatabaseOptions{dir.path()}, {}, test::serverApiTimings()});
    const OperationOutcome outcome =
        test::runTask(offline.run(ActivityCreateMastersEvent{miscellaneous()}), 20s).value_or(OperationOutcome{});
    EXPECT_EQ(outcome.kind, OutcomeKind::NetworkFailure) << outcome.message.toStdString();
    // Besides the failure itself, the outcome must say that the server has not applied the change.
    EXPECT_FALSE(outcome.serverApplied);
    EXPECT_TRUE(outcome.message.startsWith(u"Failed to create activity master: "_s));
    // The real server is still running and this controller used the same local directory, so a
    // partial write on either side would show here.
    EXPECT_TRUE(serverMasters().empty());
    EXPECT_TRUE(mastersIn(local).empty());
}

} // namespace
