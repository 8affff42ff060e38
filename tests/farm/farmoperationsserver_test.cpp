// The farm operations controller against the local farm server: the real client over TLS creates a farm,
// selects it and deletes it, with a real database file.
#include "farm/farmoperationscontroller.h"

#include "access/accesscontroller.h"
#include "database/farmdatabase.h"
#include "database/rowqueries.h"
#include "devserver/accountsstore.h"
#include "devserver/farmstore.h"
#include "devserver/operationkit.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/sessionendpoint.h"
#include "net/authcontroller.h"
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
using namespace tolvane::farm;
using nlohmann::json;

namespace {

// Follows one farm through creation, selection and deletion, and checks after the steps that the
// reply, the local database and the key store agree.
TEST(FarmOperationsServerTest, CreatesSelectsAndDeletesAFarm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::ServerStack stack;
    ASSERT_TRUE(stack.started) << stack.server.error().toStdString();
    const auto owner = stack.createUser(u"ridge@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword));
    // Signs in through the client's own session, so later requests carry a token this server has
    // issued.
    stack.signIn(u"ridge@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword));
    net::AuthController auth(stack.transport, stack.session);
    // The controller takes its state from the session when it handles this event. The operations
    // need the signed-in user, so the test stops here if that fails.
    ASSERT_TRUE(test::runTask(auth.add(net::CheckAuthStatus{})));
    ASSERT_TRUE(std::holds_alternative<net::Authenticated>(auth.state()));
    // The map the realtime session would have stored from the server's announcement.
    test::storeAccessMap(stack.services, {{"farmowner", {1300, 1301}}});
    access::AccessController access(auth, stack.session.secureStorage());
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<access::AccessMapsLoaded>(access.state()); }));

    QStringList refreshes;
    // Only the reload callback is set; the one for announcements is left empty. The controller
    // opens its own connection to the directory, which the test reads later.
    FarmOperationsController controller(FarmOperationsServices{
        auth, access, stack.session.secureStorage(), stack.transport, db::FarmDatabaseOptions{dir.path()},
        [&](FarmRefresh) { refreshes.append(u"refresh"_s); }, {}, {},
        // A real server writes a whole farm: a loaded machine takes longer than the unit tests' 200 ms attempt.
        net::ApiClientTimings{.attemptTimeout = 10s, .retryPauseUnit = 1ms}});

    // The sections are spelled out with json::array because nlohmann reads a braced list of pairs
    // that start with a string as an object: {{"S1", "Barn A"}} would become {"S1": "Barn A"}. The
    // coops row has three elements and starts with a number, so it stays an array.
    const json body{{"farmType", "Poultry"},
                    {"farmName", "Ridge Farm"},
                    {"buildingsArray", {"Barn A"}},
                    {"sectionsArray", json::array({json::array({"S1", "Barn A"})})},
                    {"coopsArray", {{2, "S1", "Barn A"}}}};
    const std::optional<OperationOutcome> created = test::runTask(controller.run(CreateFarmEvent{body}), 20s);
    ASSERT_TRUE(created);
    ASSERT_EQ(created->kind, OutcomeKind::Succeeded) << created->message.toStdString();
    // Just the start is compared, as the number that follows is the server's count of what it
    // wrote.
    EXPECT_TRUE(created->message.startsWith(u"Farm created successfully with "_s)) << created->message.toStdString();
    EXPECT_FALSE(created->localWriteFailed);
    ASSERT_TRUE(created->result && created->result->farms);
    // The id is assigned by the server, so the steps below take it from the reply. A missing id
    // becomes 0 and fails the check on the next line.
    const qint64 farmId = created->result->farms->front().farmId.value().value_or(0);
    EXPECT_GE(farmId, 10001);
    EXPECT_EQ(stack.services.secureStore.value(u"selectedFarmId_"_s + owner.publicId), QString::number(farmId));

    // A second connection to the same file, opened once the creation has ended, so the row it
    // finds was really written to disk.
    db::FarmDatabase database(db::FarmDatabaseOptions{dir.path()});
    ASSERT_TRUE(db::selectFarmById(database, farmId));
    EXPECT_EQ(db::selectFarmById(database, farmId)->farmName, u"Ridge Farm"_s);

    // The server made the owner a member: selecting the farm goes through.
    ASSERT_TRUE(test::runTask(auth.add(net::SelectFarm{farmId}), 20s));
    // Points into the controller's current state, so it is good only until the next event changes
    // that state.
    const auto *selected = std::get_if<net::Authenticated>(&auth.state());
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->selectedFarmId, QString::number(farmId));

    const std::optional<OperationOutcome> deleted = test::runTask(controller.run(DeleteFarm{farmId}), 20s);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->message.toStdString(), "Farm deleted successfully");
    EXPECT_FALSE(db::selectFarmById(database, farmId));
    // The deleted farm was the stored selection, so the key has to go with it.
    EXPECT_FALSE(stack.services.secureStore.contains(u"selectedFarmId_"_s + owner.publicId));

    // A second deletion is refused by the server: the farm is gone there too.
    const std::optional<OperationOutcome> again = test::runTask(controller.run(DeleteFarm{farmId}), 20s);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, OutcomeKind::Failed);
    EXPECT_TRUE(again->message.startsWith(u"Failed to delete farm: "_s)) << again->message.toStdString();
    database.close();
}

constexpr qint64 Farm = 71;

// The server carries out the removal but its reply does not arrive. Whether the client resends by
// itself or the owner asks again, the result must be one success, with the worker gone from the
// server, from this copy and from another device.
TEST(FarmOperationsServerTest, AStaffRemovalWhoseReplyIsLostIsOneSuccessHereAndOnAnotherDevice)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::ServerStack stack;
    ASSERT_TRUE(stack.started) << stack.server.error().toStdString();
    new devserver::SessionEndpoint(stack.server.server());
    devserver::FarmStore &store = *devserver::FarmStore::of(stack.server.server());
    const QString password = QString::fromLatin1(test::ServerStack::DemoPassword);
    const auto owner = stack.createUser(u"ridgeowner@example.com"_s, password,
                                        {{Farm, u"Ridge Farm"_s, u"Poultry"_s, u"FarmOwner"_s}});
    // The account entry above makes the owner a member; this adds the farm's own row to the
    // server's store.
    devserver::Farm farm;
    farm.set_farm_id(Farm);
    farm.set_farm_owner(owner.publicId.toStdString());
    farm.set_farm_name("Ridge Farm");
    farm.set_farm_type("Poultry");
    store.putRow(Farm, "farms", farm);
    db::FarmDatabase local(db::FarmDatabaseOptions{dir.path()});
    // Two workers to let go, members of the farm, in the server's rows and in this copy.
    std::vector<QString> workers;
    for (const qint64 staffId : {2, 3}) {
        const QString email = u"hand%1@example.com"_s.arg(staffId);
        const auto user = stack.createUser(email, password, {{Farm, u"Ridge Farm"_s, u"Poultry"_s, u"Worker"_s}});
        // Kept in order of staff id, starting at 2, so the worker with staff id 3 is found at
        // index 1.
        workers.push_back(user.publicId);
        devserver::Staff staff;
        staff.set_staff_id(staffId);
        staff.set_user_id(user.publicId.toStdString());
        staff.set_name(email.toStdString());
        staff.set_role("Worker");
        staff.set_is_active(true);
        staff.set_is_whole_farm_assigned(true);
        staff.set_farm_id(Farm);
        store.putRow(Farm, "staff", staff);
        local.into(local.staffs())
            .insert({.staffId = staffId, .userId = user.publicId, .name = email, .isActive = true, .farmId = Farm});
    }
    net::AuthController auth(stack.transport, stack.session);
    // The role map grants the owner 1323 alone, which is enough for both removals below.
    const std::unique_ptr<access::AccessController> access =
        test::signInOnServer(stack, auth, u"ridgeowner@example.com"_s, {{"farmowner", {1323}}});
    ASSERT_TRUE(access);
    FarmOperationsController controller(FarmOperationsServices{auth,
                                                               *access,
                                                               stack.session.secureStorage(),
                                                               stack.transport,
                                                               db::FarmDatabaseOptions{dir.path()},
                                                               {},
                                                               {},
                                                               {},
                                                               test::serverApiTimings()});
    // The manager's device, which only its sync keeps.
    const std::unique_ptr<test::SyncedDevice> other =
        test::connectedMember(stack, u"ridge-manager"_s, {Farm, u"Ridge Farm"_s, u"Poultry"_s, u"FarmManager"_s});
    ASSERT_TRUE(other);
    const auto staffIn = [](db::FarmDatabase &db, qint64 staffId) {
        const auto &s = db.staffs();
        return db.select(s).where(s.farmId().eq(Farm) && s.staffId().eq(staffId)).get().size();
    };
    // Both workers must have reached the other device first. Without this wait, the final check
    // for zero rows could pass on a device that had never received them.
    ASSERT_TRUE(
        test::waitUntil([&] { return staffIn(*other->database, 2) == 1 && staffIn(*other->database, 3) == 1; }, 10s));

    test::LostReplies lost(stack.server.server());
    devserver::accounts::AccountsStore accounts(stack.database());
    // 1: the API client's own resend gets through; 100: every attempt fails and the owner removes them once more.
    for (const auto &[staffId, lostReplies] : {std::pair<qint64, int>{2, 1}, std::pair<qint64, int>{3, 100}}) {
        SCOPED_TRACE(staffId);
        // Replies are lost for this one method and path, so other traffic, such as the other
        // device's sync, goes on as usual.
        lost.lose(u"DELETE"_s, u"/farm/update/staff/%1/%2"_s.arg(Farm).arg(staffId), lostReplies);
        std::optional<OperationOutcome> removed =
            test::runTask(controller.run(DeleteStaffRequested{staffId, Farm}), 20s);
        ASSERT_TRUE(removed);
        if (lostReplies > 1) {
            // After every attempt has failed the client cannot know whether the server acted, so
            // it reports a network failure and not a refusal.
            EXPECT_EQ(removed->kind, OutcomeKind::NetworkFailure) << removed->message.toStdString();
            // With 0 nothing more is lost. The arrivals checked below count from this call, not
            // from the failed attempts before it.
            lost.lose(u"DELETE"_s, u"/farm/update/staff/%1/%2"_s.arg(Farm).arg(staffId), 0);
            removed = test::runTask(controller.run(DeleteStaffRequested{staffId, Farm}), 20s);
            ASSERT_TRUE(removed);
        }
        EXPECT_EQ(removed->kind, OutcomeKind::Succeeded) << removed->message.toStdString();
        EXPECT_EQ(removed->message, u"Staff member deleted successfully"_s);
        // With one lost reply the request arrives twice, first the lost attempt and then the
        // resend. In the other case one request arrives after the reset, and it succeeds although
        // the worker has already been removed.
        EXPECT_EQ(lost.arrived(), lostReplies == 1 ? 2 : 1);
        EXPECT_FALSE(devserver::ops::readRow<devserver::Staff>(store, Farm, "staff", std::to_string(staffId)));
        // The worker belonged to this farm alone, so an empty list shows that the membership ended
        // together with the staff row.
        EXPECT_TRUE(accounts.farmsOf(accounts.userByPublicId(workers[std::size_t(staffId - 2)])->id).empty());
        EXPECT_EQ(staffIn(local, staffId), 0u);
        // The other device learns of the removal through its sync, some time after the reply, so
        // this waits where the local check above does not.
        EXPECT_TRUE(test::waitUntil([&] { return staffIn(*other->database, staffId) == 0; }, 10s));
    }
}

} // namespace
