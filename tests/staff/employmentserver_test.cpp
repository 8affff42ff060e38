// The employment client against the local farm server: offers, applications and their answers, the farm-side
// role checks, the searches and the admission that makes an accepted request a staff member.
#include "staff/employmentclient.h"
#include "staff/employmentrequest.h"

#include "devserver/accountsstore.h"
#include "devserver/farmstore.h"
#include "devserver/operationkit.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/staff.pb.h"
#include "farm/operationcalls.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/server/serverstack.h"

#include <gtest/gtest.h>

#include <QtCore/QDateTime>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::staff;
using nlohmann::json;
using devserver::accounts::FarmMembership;

namespace {

// The tests act on Farm. Other has an owner of its own, who plays the outsider, and Coop is a
// place on Farm that a staff member can be assigned to.
constexpr qint64 Farm = 51;
constexpr qint64 Other = 52;
constexpr qint64 Coop = 7;

/// How an operation ended: its reply, or the failure's text.
struct Result {
    json reply;
    // Empty means success, so the tests check isEmpty() before they read the reply.
    QString failure;
};

// Runs a client call to its end and turns its three possible outcomes into one Result: a reply, an
// exception as its text, or "timed out" after 20 seconds. Refusals can then be compared as plain
// text without a try block in each test.
Result run(QCoro::Task<json> task)
{
    Result result;
    try {
        std::optional<json> reply = test::runTask(std::move(task), 20s);
        result.reply = reply.value_or(json());
        if (!reply)
            result.failure = u"timed out"_s;
    } catch (const std::exception &e) {
        // A refusal by the server arrives as an exception, and its text is what the tests compare.
        result.failure = farm::operationErrorText(e);
    }
    return result;
}

// Runs the real client against a local server, with two farms, one coop, two owners, a worker and
// two users who belong to no farm. GoogleTest builds a new fixture for each test, so requests and
// rows do not carry over from one to the next.
class EmploymentServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp() keeps the test body from running, so no test goes on without
        // a server.
        ASSERT_TRUE(stack.started) << stack.server.error().toStdString();
        // The running server's own store, which lets the tests plant rows and read what an
        // operation wrote without going through the client.
        store = devserver::FarmStore::of(stack.server.server());
        ASSERT_NE(store, nullptr);
        for (const auto &[id, name] : {std::pair{Farm, "Ledger Farm"}, std::pair{Other, "Far Away Farm"}}) {
            devserver::Farm farm;
            farm.set_farm_id(id);
            farm.set_farm_name(name);
            farm.set_farm_type("Poultry");
            farm.set_location("Nyeri");
            store->putRow(id, "farms", farm);
        }
        devserver::Coop coop;
        coop.set_coop_id(Coop);
        coop.set_coop_name("Coop 7");
        coop.set_farm_id(Farm);
        store->putRow(Farm, "coops", coop);
        const QString password = QString::fromLatin1(test::ServerStack::DemoPassword);
        stack.createUser(u"ledgerowner@example.com"_s, password, {{Farm, u"Ledger Farm"_s, u"Poultry"_s, u"FarmOwner"_s}});
        stack.createUser(u"ledgerhand@example.com"_s, password, {{Farm, u"Ledger Farm"_s, u"Poultry"_s, u"Worker"_s}});
        stack.createUser(u"faraway@example.com"_s, password, {{Other, u"Far Away Farm"_s, u"Poultry"_s, u"FarmOwner"_s}});
        // The public id is kept because offers name their target by it and staff rows store it.
        joseph = stack.createUser(u"josephk@example.com"_s, password).publicId;
        stack.createUser(u"wanjiku@example.com"_s, password);
    }
    // Changes who the following calls are made for, since the client uses the stack's transport.
    // The ASSERT leaves just this helper: a failed sign-in is reported, but the calling test runs
    // on.
    void signInAs(const QString &email)
    {
        const json reply = stack.signIn(email, QString::fromLatin1(test::ServerStack::DemoPassword));
        ASSERT_TRUE(reply.contains("token")) << reply.dump();
    }
    // A complete and valid offer, so that a test can change one field and know that this field
    // caused the refusal. The shift runs from 28800 to 61200 seconds after midnight, 8:00 to
    // 17:00.
    json offer(const json &target) const
    {
        return json{{"farmId", std::to_string(Farm)}, {"targetUserId", target}, {"targetUsername", "josephk"},
                    {"offeredRole", "Worker"}, {"tasks", {"Feeding"}}, {"salaryAmount", 1500.0},
                    {"salaryCurrency", "USD"}, {"salaryFrequency", "monthly"}, {"shiftType", "morning"},
                    {"shiftStartTime", 28800}, {"shiftEndTime", 61200}, {"workDays", {"Monday", "Friday"}}};
    }
    // Checks that the list holds exactly one request and returns its id. For an empty list it
    // returns 0 and does not index into it, so the comparison in the test fails in a readable way.
    qint64 onlyRequestId(const json &reply)
    {
        EXPECT_EQ(reply.value("requests", json::array()).size(), 1u) << reply.dump();
        return reply.value("requests", json::array()).empty() ? 0 : reply["requests"][0].value("request_id", qint64(0));
    }

    // Has to stay above the client: members are built in the order they are declared, and the
    // client takes the stack's transport.
    test::ServerStack stack;
    devserver::FarmStore *store = nullptr;
    EmploymentClient client{stack.transport};
    QString joseph;
};

// Follows one offer from the user search to the staff row, trying at each stage the calls that
// must be refused. The order matters, because every later step needs the status the earlier one
// left behind.
TEST_F(EmploymentServerTest, AnOfferIsAcceptedByItsEmployeeAndAdmittedWithItsScope)
{
    signInAs(u"ledgerowner@example.com"_s);
    // The search finds users by name, never the caller; too short a text is refused.
    // (The demo users are on this server too: the text is one only the test's user matches.)
    Result found = run(client.searchUsers(u"sephk"_s));
    ASSERT_TRUE(found.failure.isEmpty()) << found.failure.toStdString();
    ASSERT_EQ(found.reply["users"].size(), 1u);
    EXPECT_EQ(found.reply["users"][0]["username"], "josephk");
    // The owner's own name finds nobody, although such a user exists.
    EXPECT_TRUE(run(client.searchUsers(u"ledgerowner"_s)).reply["users"].empty());
    EXPECT_EQ(run(client.searchUsers(u"j"_s)).failure, u"The search needs at least 2 characters"_s);
    // A LIKE wildcard in the text is a character like any other.
    EXPECT_TRUE(run(client.searchUsers(u"%%"_s)).reply["users"].empty());

    // The target is the id from the search reply, so the two operations have to agree on the form
    // of a user id.
    Result sent = run(client.sendEmploymentRequest(offer(found.reply["users"][0]["user_id"])));
    ASSERT_TRUE(sent.failure.isEmpty()) << sent.failure.toStdString();
    EXPECT_EQ(sent.reply["request"]["status"], "pending");
    // An offer is sent with names like shiftStartTime and comes back with names like
    // shift_start_time.
    EXPECT_EQ(sent.reply["request"]["shift_start_time"], 28800);
    // One pending request per pair.
    EXPECT_EQ(run(client.sendEmploymentRequest(offer(json(joseph.toStdString())))).failure,
              u"A request between this user and the farm is already pending"_s);
    json badTime = offer(json(joseph.toStdString()));
    // One past the last second of a day, 86399. The pair's first offer is still pending here, so
    // an answer about the time shows that the fields are checked before that.
    badTime["shiftEndTime"] = 86400;
    EXPECT_NE(run(client.sendEmploymentRequest(badTime)).failure.indexOf(u"time of day"_s), -1);

    // The farm cannot accept its own offer; the employee can, once.
    const qint64 id = sent.reply["request"]["request_id"].get<qint64>();
    EXPECT_EQ(run(client.acceptEmploymentRequest(id)).failure, u"You may not accept this request"_s);
    signInAs(u"josephk@example.com"_s);
    Result mine = run(client.fetchUserEmploymentRequests(u"pending"_s));
    EXPECT_EQ(onlyRequestId(mine.reply), id);
    EXPECT_EQ(mine.reply["requests"][0]["farm_name"], "Ledger Farm");
    EXPECT_TRUE(run(client.acceptEmploymentOffer(id)).failure.isEmpty());
    // A second accept is refused with the status the request has by now.
    EXPECT_EQ(run(client.acceptEmploymentOffer(id)).failure, u"This request is accepted and can no longer be accepted"_s);
    // The request is accepted at this point, yet the employee cannot admit himself; that is left
    // to the farm.
    EXPECT_FALSE(run(client.admitEmployee(id, {{"isWholeFarmAssigned", true}, {"hasFinanceAccess", false}})).failure.isEmpty());

    signInAs(u"ledgerowner@example.com"_s);
    EXPECT_EQ(onlyRequestId(run(client.fetchFarmEmploymentRequests(Farm, u"accepted"_s)).reply), id);
    // Another farm's place, finance for a worker and an empty scope are refused before anything is written.
    EXPECT_NE(run(client.admitEmployee(id, {{"isWholeFarmAssigned", false}, {"assignedCoopIds", {99}}})).failure.indexOf(u"not on this farm"_s), -1);
    // The offered role is "Worker", and finance access goes with a manager's role.
    EXPECT_EQ(run(client.admitEmployee(id, {{"isWholeFarmAssigned", true}, {"hasFinanceAccess", true}})).failure,
              u"Only a manager may be given finance access"_s);
    // Neither the whole farm nor a single place would leave a member with nothing to work on.
    EXPECT_FALSE(run(client.admitEmployee(id, {{"isWholeFarmAssigned", false}, {"assignedCoopIds", json::array()}})).failure.isEmpty());
    // The same request is still accepted after the refusals above, so they did not use it up.
    Result admitted = run(client.admitEmployee(id, {{"isWholeFarmAssigned", false}, {"assignedBuildingIds", json::array()},
                                                    {"assignedCoopIds", {Coop}}, {"hasFinanceAccess", false}}));
    ASSERT_TRUE(admitted.failure.isEmpty()) << admitted.failure.toStdString();
    const qint64 staffId = admitted.reply["staffId"].get<qint64>();
    // Reads the stored row and not the reply, to see what was really written.
    const auto row = devserver::ops::readRow<devserver::Staff>(*store, Farm, "staff", std::to_string(staffId));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->user_id(), joseph.toStdString());
    EXPECT_FALSE(row->is_whole_farm_assigned());
    ASSERT_EQ(row->assigned_coop_ids_size(), 1);
    EXPECT_EQ(row->assigned_coop_ids(0), Coop);
    // An admission happens once; a second one would give the same person another staff row.
    EXPECT_EQ(run(client.admitEmployee(id, {{"isWholeFarmAssigned", true}})).failure,
              u"Only an accepted request can be admitted; this one is admitted"_s);
    EXPECT_EQ(onlyRequestId(run(client.fetchFarmEmploymentRequests(Farm, u"admitted"_s)).reply), id);
    // Now a member: no new request for the pair.
    EXPECT_EQ(run(client.sendEmploymentRequest(offer(json(joseph.toStdString())))).failure,
              u"This user already works on the farm"_s);
}

// The other direction: a user applies, outsiders are turned away, the farm accepts and the
// applicant then steps back.
TEST_F(EmploymentServerTest, AnApplicationIsAnsweredByTheFarmAndWithdrawnByItsSender)
{
    signInAs(u"wanjiku@example.com"_s);
    // The spaces around the message are there to be trimmed, and the null salary and date show
    // that these may be left open.
    const json application{{"farm_id", Farm}, {"application_message", "  I can start on Monday.  "},
                           {"desired_role", "Farm Manager"}, {"skills", {"Milking"}}, {"expected_salary", nullptr},
                           {"available_immediately", true}, {"available_from_date", nullptr}};
    Result farms = run(client.searchFarms(u"ledger"_s));
    ASSERT_EQ(farms.reply["farms"].size(), 1u) << farms.reply.dump();
    EXPECT_EQ(farms.reply["farms"][0]["farm_id"], Farm);
    EXPECT_EQ(farms.reply["farms"][0]["location"], "Nyeri");
    json empty = application;
    // Nothing is left of this message after trimming, so it counts as missing.
    empty["application_message"] = "   ";
    EXPECT_FALSE(run(client.applyToFarm(empty)).failure.isEmpty());
    Result applied = run(client.applyToFarm(application));
    ASSERT_TRUE(applied.failure.isEmpty()) << applied.failure.toStdString();
    EXPECT_EQ(applied.reply["request"]["application_message"], "I can start on Monday.");
    // The first application is still pending, and a pair may have one at a time.
    EXPECT_FALSE(run(client.applyToFarm(application)).failure.isEmpty());
    const qint64 id = applied.reply["request"]["request_id"].get<qint64>();

    // A worker of the farm and another farm's owner may not see or answer it.
    for (const QString &outsider : {u"ledgerhand@example.com"_s, u"faraway@example.com"_s}) {
        signInAs(outsider);
        EXPECT_FALSE(run(client.fetchFarmEmploymentRequests(Farm, std::nullopt)).failure.isEmpty());
        EXPECT_EQ(run(client.acceptEmploymentRequest(id)).failure, u"You may not accept this request"_s);
        // The manager check does answer an outsider. The farm has no manager yet, so the reply is
        // a plain no with a null name.
        EXPECT_EQ(run(client.checkFarmManager(Farm)).reply, (json{{"hasManager", false}, {"managerName", nullptr}}));
    }
    signInAs(u"ledgerowner@example.com"_s);
    EXPECT_TRUE(run(client.acceptEmploymentRequest(id)).failure.isEmpty());
    signInAs(u"wanjiku@example.com"_s);
    // The same call that turns down an offer takes back the user's own application, even after the
    // farm has accepted it.
    EXPECT_TRUE(run(client.rejectEmploymentOffer(id)).failure.isEmpty());
    const json mine = run(client.fetchUserEmploymentRequests(std::nullopt)).reply;
    ASSERT_EQ(mine["requests"].size(), 1u);
    // Stored as withdrawn and not as rejected, so the farm can see which side ended it.
    EXPECT_EQ(mine["requests"][0]["status"], "withdrawn");
    EXPECT_EQ(run(client.rejectEmploymentOffer(id)).failure, u"This request is withdrawn and can no longer be rejected"_s);
    // An unknown status is refused by name; an empty list would look as if there were no requests.
    EXPECT_EQ(run(client.fetchUserEmploymentRequests(u"nonsense"_s)).failure, u"Unknown status \"nonsense\""_s);
}

// Two manager offers are sent and accepted, but the farm can admit one. The first admission also
// shows the finance access that a worker is refused.
TEST_F(EmploymentServerTest, OneActiveManagerAndOnlyTheOwnerAdmitsOne)
{
    signInAs(u"ledgerowner@example.com"_s);
    json managerOffer = offer(json(joseph.toStdString()));
    managerOffer["offeredRole"] = "Manager";
    // If the offer fails there is no id in the reply, and get() then throws on the null value and
    // ends the test here.
    const qint64 id = run(client.sendEmploymentRequest(managerOffer)).reply["request"]["request_id"].get<qint64>();
    signInAs(u"josephk@example.com"_s);
    ASSERT_TRUE(run(client.acceptEmploymentOffer(id)).failure.isEmpty());
    signInAs(u"ledgerowner@example.com"_s);
    // An accepted offer does not make a manager yet; the admission does.
    EXPECT_EQ(run(client.checkFarmManager(Farm)).reply["hasManager"], false);
    Result admitted = run(client.admitEmployee(id, {{"isWholeFarmAssigned", true}, {"hasFinanceAccess", true}}));
    ASSERT_TRUE(admitted.failure.isEmpty()) << admitted.failure.toStdString();
    const json check = run(client.checkFarmManager(Farm)).reply;
    EXPECT_EQ(check["hasManager"], true);
    // The check reports the manager's name, "Test", not the user name josephk.
    EXPECT_EQ(check["managerName"], "Test");
    const auto row = devserver::ops::readRow<devserver::Staff>(*store, Farm, "staff",
                                                               std::to_string(admitted.reply["staffId"].get<qint64>()));
    ASSERT_TRUE(row);
    // The offer said "Manager"; the row holds the one stored form.
    EXPECT_EQ(row->role(), "FarmManager");
    EXPECT_TRUE(row->has_finance_access());

    // A second manager is refused at the admission.
    json second = managerOffer;
    // The demo's referred users have names like hers: take her by her e-mail.
    const json found = run(client.searchUsers(u"wanjiku@example.com"_s)).reply;
    ASSERT_EQ(found["users"].size(), 1u) << found.dump();
    // Just the id is replaced and the user name in the offer still says josephk, so the id decides
    // who receives it.
    second["targetUserId"] = found["users"][0]["user_id"];
    const qint64 secondId = run(client.sendEmploymentRequest(second)).reply["request"]["request_id"].get<qint64>();
    signInAs(u"wanjiku@example.com"_s);
    // Sending and accepting a second manager offer both succeed, as the limit applies at the
    // admission.
    ASSERT_TRUE(run(client.acceptEmploymentOffer(secondId)).failure.isEmpty());
    signInAs(u"ledgerowner@example.com"_s);
    EXPECT_EQ(run(client.admitEmployee(secondId, {{"isWholeFarmAssigned", true}})).failure,
              u"The farm already has an active manager"_s);
}

// Checks the two role functions side by side: farmRoleOf() sorts a text into owner, manager or
// staff, and staffRoleText() gives the text to store or throws for an owner.
TEST(RoleRuleTest, OneReadingOfEveryRoleText)
{
    using devserver::ops::FarmRole;
    // Letter case, outer spaces, and a space, underscore or hyphen between the words make no
    // difference. "FarmAdmin" is read as a manager and an empty role becomes "Worker". Other roles
    // are kept apart from their outer spaces, and "Owner's helper" is no owner because the whole
    // text is compared.
    const struct {
        const char *role;
        FarmRole kind;
        const char *stored; // "" where the role is refused
    } cases[] = {
        {"FarmOwner", FarmRole::Owner, ""},     {"farm_owner", FarmRole::Owner, ""},   {" Farm Owner ", FarmRole::Owner, ""},
        {"OWNER", FarmRole::Owner, ""},         {"farm-owner", FarmRole::Owner, ""},
        {"Farm Manager", FarmRole::Manager, "FarmManager"}, {"farm_manager", FarmRole::Manager, "FarmManager"},
        {"MANAGER", FarmRole::Manager, "FarmManager"},      {" manager", FarmRole::Manager, "FarmManager"},
        {"FarmAdmin", FarmRole::Manager, "FarmManager"},    {"Worker", FarmRole::Staff, "Worker"},
        {"", FarmRole::Staff, "Worker"},        {" Supervisor ", FarmRole::Staff, "Supervisor"},
        {"Owner's helper", FarmRole::Staff, "Owner's helper"},
    };
    for (const auto &c : cases) {
        const QString role = QString::fromUtf8(c.role);
        EXPECT_EQ(devserver::ops::farmRoleOf(role), c.kind) << c.role;
        // An empty stored text marks the owner roles, which have to throw instead of returning a
        // text.
        if (*c.stored) {
            EXPECT_EQ(devserver::ops::staffRoleText(role, "role"), QString::fromUtf8(c.stored)) << c.role;
        } else {
            EXPECT_THROW(devserver::ops::staffRoleText(role, "role"), devserver::ops::Refusal) << c.role;
        }
    }
}

// Tries every way into the staff with an owner role: an offer, an application and the admission of
// a request that already holds one.
TEST_F(EmploymentServerTest, NoOfferApplicationOrAdmissionMakesAnotherOwner)
{
    for (const char *role : {"Owner", "FarmOwner", "farm_owner", " Farm Owner "}) {
        SCOPED_TRACE(role);
        signInAs(u"ledgerowner@example.com"_s);
        json planted = offer(json(joseph.toStdString()));
        planted["offeredRole"] = role;
        // The refusal names the field as the sender wrote it, offeredRole for an offer and
        // desired_role for an application.
        EXPECT_EQ(run(client.sendEmploymentRequest(planted)).failure,
                  u"\"offeredRole\" cannot be the farm owner's role: a farm has one owner"_s);
        signInAs(u"wanjiku@example.com"_s);
        const json application{{"farm_id", Farm}, {"application_message", "Let me run it"}, {"desired_role", role}};
        EXPECT_EQ(run(client.applyToFarm(application)).failure,
                  u"\"desired_role\" cannot be the farm owner's role: a farm has one owner"_s);
    }
    // The applicant is still signed in here, and her empty list shows that the refused
    // applications were not stored.
    EXPECT_TRUE(run(client.fetchUserEmploymentRequests(std::nullopt)).reply["requests"].empty());

    // A request stored with an owner role before they were refused is not admitted.
    stack.database().exec("INSERT INTO employment_requests (farm_id, employee_id, initiated_by, status, offered_role,"
                          " requested_at) VALUES (?, ?, 'employer', 'accepted', 'Owner', ?)",
                          {Farm, devserver::accounts::AccountsStore(stack.database()).userByPublicId(joseph)->id,
                           QDateTime::currentSecsSinceEpoch()});
    // Has to be read straight after the insert, before another one changes it.
    const qint64 legacy = stack.database().lastInsertId();
    signInAs(u"ledgerowner@example.com"_s);
    // The admission checks the stored role again and does not rely on the check made when a
    // request is sent.
    EXPECT_EQ(run(client.admitEmployee(legacy, {{"isWholeFarmAssigned", true}})).failure,
              u"\"offered_role\" cannot be the farm owner's role: a farm has one owner"_s);
    // The refusal came before any row was written.
    EXPECT_TRUE(devserver::ops::readRows<devserver::Staff>(*store, Farm, "staff").empty());
}

// The role an applicant picks, "Farm Manager", has to reach the staff row as the same manager role
// the rest of the program reads.
TEST_F(EmploymentServerTest, AFarmManagerApplicationBecomesTheWholeFarmManagerItSaid)
{
    signInAs(u"wanjiku@example.com"_s);
    const json application{{"farm_id", Farm}, {"application_message", "Managed a farm before"},
                           {"desired_role", "Farm Manager"}};
    Result applied = run(client.applyToFarm(application));
    ASSERT_TRUE(applied.failure.isEmpty()) << applied.failure.toStdString();
    // Stored as the one manager role, so the admit screen and the server read it alike.
    EXPECT_EQ(applied.reply["request"]["offered_role"], "FarmManager");
    // Runs the client's own reader on the server's reply, so both sides have to agree on the
    // stored role text.
    EXPECT_TRUE(isManagerRequest(applied.reply["request"]));
    const qint64 id = applied.reply["request"]["request_id"].get<qint64>();
    signInAs(u"ledgerowner@example.com"_s);
    // The applicant has agreed by applying, so the farm can admit as soon as it has accepted.
    ASSERT_TRUE(run(client.acceptEmploymentRequest(id)).failure.isEmpty());
    Result admitted = run(client.admitEmployee(id, {{"isWholeFarmAssigned", true}, {"hasFinanceAccess", false}}));
    ASSERT_TRUE(admitted.failure.isEmpty()) << admitted.failure.toStdString();
    const auto row = devserver::ops::readRow<devserver::Staff>(*store, Farm, "staff",
                                                    std::to_string(admitted.reply["staffId"].get<qint64>()));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->role(), "FarmManager");
    EXPECT_TRUE(row->is_whole_farm_assigned());
}

// A search must not help anyone to learn addresses: a user found by name or id comes with a masked
// one, and the full address is shown just to a searcher who already typed it.
TEST_F(EmploymentServerTest, TheUserSearchShowsAnAddressOnlyToWhoTypedIt)
{
    signInAs(u"ledgerowner@example.com"_s);
    const struct {
        QString query;
        // No value means that the search must find nobody, which a masked address could not
        // express.
        std::optional<const char *> email; // the one result's address; none for no result
    } cases[] = {
        {u"sephk"_s, "j***@example.com"},                  // part of the user name
        {joseph, "j***@example.com"},                      // the whole user id
        {u"josephk@example.com"_s, "josephk@example.com"}, // the exact address, shown as typed
        {u"JosephK@Example.COM"_s, "josephk@example.com"},
        {u"sephk@example.com"_s, std::nullopt},            // an address is matched whole, never in part
        {u"@example.com"_s, std::nullopt},
        {u"example.com"_s, std::nullopt},
        {u"ledgerowner@example.com"_s, std::nullopt},      // never the searcher
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        Result found = run(client.searchUsers(c.query));
        ASSERT_TRUE(found.failure.isEmpty()) << found.failure.toStdString();
        // A search that may not find someone still succeeds with an empty list, so the reply does
        // not hint that the user exists.
        if (!c.email) {
            EXPECT_TRUE(found.reply["users"].empty()) << found.reply.dump();
            continue;
        }
        ASSERT_EQ(found.reply["users"].size(), 1u) << found.reply.dump();
        EXPECT_EQ(found.reply["users"][0]["email"], *c.email);
        EXPECT_EQ(found.reply["users"][0]["user_id"], joseph.toStdString());
    }
}

} // namespace

namespace {

// Adds staff rows to the farm and calls the staff routes directly by path, so a test sees the HTTP
// status and can send what the client would never offer.
class StaffRoutesTest : public EmploymentServerTest {
protected:
    void SetUp() override
    {
        // Has to come first: it starts the server and creates the users whose ids are looked up
        // below.
        EmploymentServerTest::SetUp();
        devserver::accounts::AccountsStore accounts(stack.database());
        // Stores a staff row for an existing user, assigned to the one coop and not to the whole
        // farm. The user is looked up by address and must already exist, since the result is used
        // unchecked.
        const auto put = [&](qint64 id, const char *email, const char *role, bool active) {
            devserver::Staff staff;
            staff.set_staff_id(id);
            staff.set_user_id(accounts.userByEmail(QString::fromLatin1(email))->publicId.toStdString());
            staff.set_name(email);
            staff.set_role(role);
            staff.set_is_active(active);
            staff.set_is_whole_farm_assigned(false);
            staff.add_assigned_coop_ids(Coop);
            staff.set_farm_id(Farm);
            store->putRow(Farm, "staff", staff);
        };
        // This user is needed by the second put() below and so has to be created before it.
        stack.createUser(u"ledgermanager@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword),
                         {{Farm, u"Ledger Farm"_s, u"Poultry"_s, u"FarmManager"_s}});
        // The tests name the rows by these ids: 1 the owner, 2 the active manager, 3 the worker
        // and 4 a manager who is not active.
        put(1, "ledgerowner@example.com", "FarmOwner", true);
        put(2, "ledgermanager@example.com", "FarmManager", true);
        put(3, "ledgerhand@example.com", "Worker", true);
        // Being inactive, this row does not count as the farm's manager, until a test tries to
        // activate it beside row 2.
        put(4, "wanjiku@example.com", "Manager", false);
    }
    // Reads the account's membership, which is kept apart from the staff row, to see whether a
    // change to the row has reached it.
    bool suspendedOnTheFarm(const char *email)
    {
        devserver::accounts::AccountsStore accounts(stack.database());
        for (const FarmMembership &farm : accounts.farmsOf(accounts.userByEmail(QString::fromLatin1(email))->id))
            if (farm.farmId == Farm)
                return farm.suspended;
        // No membership also counts as not suspended, so false does not prove that the user still
        // belongs to the farm.
        return false;
    }
    /// The reply's status and message of a change; `query` goes after the path as it is.
    std::pair<int, QString> send(const QString &method, qint64 staffId, const json &body = json(),
                                 const QString &query = QString())
    {
        // A null body is sent as no body at all, which is what the DELETE calls need.
        const test::Outcome outcome =
            test::runOperation(stack.api, method, u"/farm/update/staff/%1/%2"_s.arg(Farm).arg(staffId) + query,
                               body.is_null() ? std::nullopt : std::optional(body));
        if (outcome.apiError)
            return {outcome.apiError->statusCode(), outcome.apiError->message()};
        // 200 stands for a reply with a body, and 0 for an outcome with neither error nor body, so
        // it cannot pass for a success.
        return {outcome.body ? 200 : 0, QString()};
    }
    // A missing row comes back as an empty one, so this cannot tell whether a row was removed.
    devserver::Staff row(qint64 id)
    {
        return devserver::ops::readRow<devserver::Staff>(*store, Farm, "staff", std::to_string(id)).value_or(devserver::Staff());
    }
};

// Fields that are absent must keep their values; an update that filled them with defaults would
// clear the assignment here.
TEST_F(StaffRoutesTest, AChangeSetsOnlyTheFieldsItCarries)
{
    signInAs(u"ledgerowner@example.com"_s);
    // The ids repeated in the body match the path and are accepted; a different farm id is refused
    // at the end of this test.
    EXPECT_EQ(send(u"PUT"_s, 3, {{"staffId", 3}, {"farmId", Farm}, {"isActive", false}}).first, 200);
    EXPECT_FALSE(row(3).is_active());
    ASSERT_EQ(row(3).assigned_coop_ids_size(), 1); // untouched
    // The empty list clears the coops, which is allowed because the whole farm takes their place
    // in the same change.
    EXPECT_EQ(send(u"PUT"_s, 3, {{"isWholeFarmAssigned", true}, {"assignedCoopIds", json::array()}}).first, 200);
    EXPECT_EQ(row(3).assigned_coop_ids_size(), 0);
    // Coop 999 does not exist on this farm.
    EXPECT_EQ(send(u"PUT"_s, 3, {{"assignedCoopIds", {999}}}).first, 400);
    EXPECT_EQ(send(u"PUT"_s, 3, {{"farmId", Other}}).first, 400);
}

// The rules are checked by the server itself, so these calls send changes directly that must be
// refused, first as the owner, then as the manager and last as the owner of another farm.
TEST_F(StaffRoutesTest, TheFarmsRulesHoldWhateverTheClientChecked)
{
    signInAs(u"ledgerowner@example.com"_s);
    // The cases share the same rows and run in this order. The refused ones must leave them
    // unchanged, or a later case would meet other conditions.
    const struct {
        qint64 staffId;
        json body;
        int status;
    } asOwner[] = {
        {1, {{"isActive", false}}, 409},                 // the owner's row
        {4, {{"isActive", true}}, 409},                  // a second active manager
        {3, {{"role", "FarmManager"}}, 409},             // the same, by a role change
        {3, {{"hasFinanceAccess", true}}, 400},          // finance is for managers
        {2, {{"hasFinanceAccess", false}}, 200},
    };
    for (const auto &c : asOwner)
        EXPECT_EQ(send(u"PUT"_s, c.staffId, c.body).first, c.status) << c.staffId << " " << c.body.dump();
    signInAs(u"ledgermanager@example.com"_s);
    EXPECT_EQ(send(u"PUT"_s, 2, {{"isActive", false}}).first, 409); // their own row
    EXPECT_EQ(send(u"PUT"_s, 4, {{"role", "Worker"}}).first, 409);  // a manager, by a manager
    // A manager may not make another manager, though changing a worker to an ordinary role is
    // allowed.
    EXPECT_EQ(send(u"PUT"_s, 3, {{"role", "FarmManager"}}).first, 409);
    EXPECT_EQ(send(u"PUT"_s, 3, {{"role", "Cleaner"}}).first, 200);
    signInAs(u"faraway@example.com"_s);
    // An outsider gets 403 for lacking rights on the farm, unlike the 409 for a member whose
    // change breaks a rule.
    EXPECT_EQ(send(u"PUT"_s, 3, {{"isActive", true}}).first, 403);
    EXPECT_EQ(send(u"DELETE"_s, 3).first, 403);
}

TEST_F(StaffRoutesTest, ARemovalEndsTheMembership)
{
    signInAs(u"ledgerowner@example.com"_s);
    EXPECT_EQ(send(u"DELETE"_s, 3).first, 200);
    // Read with readRow(), because row() would return an empty entry for a removed one.
    EXPECT_FALSE(devserver::ops::readRow<devserver::Staff>(*store, Farm, "staff", "3"));
    devserver::accounts::AccountsStore accounts(stack.database());
    // The removal reaches the account as well. This was the user's single farm, so nothing is
    // left.
    EXPECT_TRUE(accounts.farmsOf(accounts.userByEmail(u"ledgerhand@example.com"_s)->id).empty());
    EXPECT_EQ(send(u"DELETE"_s, 3).first, 404);
}

// A client that lost the reply can send the removal again with the same id and gets the first
// answer instead of a 404 for a row that is already gone.
TEST_F(StaffRoutesTest, ARemovalsRequestIdIsAnsweredAgainOnlyToItsSender)
{
    signInAs(u"ledgerowner@example.com"_s);
    // Goes after the path as it stands, which is where a DELETE without a body can carry its
    // request id.
    const QString once = u"?clientRequestId=removal-1"_s;
    EXPECT_EQ(send(u"DELETE"_s, 3, json(), once).first, 200);
    EXPECT_EQ(send(u"DELETE"_s, 3, json(), once).first, 200) << "resent after a lost reply: the first answer";
    EXPECT_EQ(send(u"DELETE"_s, 3, json(), u"?clientRequestId=removal-2"_s).first, 404) << "a new removal";
    // An id of 101 characters is refused, although the row it names is gone as well: the id is
    // checked first.
    EXPECT_EQ(send(u"DELETE"_s, 3, json(), u"?clientRequestId="_s + QString(101, u'x')).first, 400);
    // Another member who sends the same id is answered for themselves, never with the owner's answer.
    signInAs(u"ledgermanager@example.com"_s);
    EXPECT_EQ(send(u"DELETE"_s, 3, json(), once).first, 404);
}

// Who owns the farm is not read from the role text in the staff row. Otherwise a row that says
// "Owner" could never be changed or removed again.
TEST_F(StaffRoutesTest, ARowThatOnlySaysOwnerIsAMemberTheOwnerManages)
{
    // A worker whose row was stored with an owner role before such roles were refused.
    devserver::Staff planted = row(3);
    planted.set_role("Owner");
    store->putRow(Farm, "staff", planted);
    signInAs(u"ledgerowner@example.com"_s);
    // Row 1 is refused as the owner's own, while row 3 passes on the next line although its role
    // now says "Owner".
    EXPECT_EQ(send(u"PUT"_s, 1, {{"isActive", false}}), (std::pair{409, u"The farm owner's own staff entry cannot be changed"_s}));
    EXPECT_EQ(send(u"PUT"_s, 3, {{"isActive", false}}).first, 200);
    // The old role may stay in the row for a while, but no change may set an owner role anew.
    EXPECT_EQ(send(u"PUT"_s, 3, {{"role", "farm_owner"}}).first, 400);
    // Giving the row an ordinary role is the way to put it right.
    EXPECT_EQ(send(u"PUT"_s, 3, {{"role", "Worker"}}).first, 200);
    EXPECT_EQ(row(3).role(), "Worker");
    EXPECT_EQ(send(u"DELETE"_s, 3).first, 200);
}

TEST_F(StaffRoutesTest, FinanceAccessGoesWithTheManagerRole)
{
    signInAs(u"ledgerowner@example.com"_s);
    // Gives the manager finance access first, so that there is something to lose with the role.
    ASSERT_EQ(send(u"PUT"_s, 2, {{"hasFinanceAccess", true}}).first, 200);
    ASSERT_TRUE(row(2).has_finance_access());
    // Taking the role away clears the flag too, though the body does not mention it. A worker
    // would otherwise keep an access that just managers may have.
    EXPECT_EQ(send(u"PUT"_s, 2, {{"role", "Worker"}}).first, 200);
    EXPECT_FALSE(row(2).has_finance_access());
    // A later promotion does not bring it back unasked.
    EXPECT_EQ(send(u"PUT"_s, 2, {{"role", "Farm Manager"}}).first, 200);
    // The role sent as "Farm Manager" is stored in its one form. The promotion itself is possible
    // because the farm has no active manager at this moment.
    EXPECT_EQ(row(2).role(), "FarmManager");
    EXPECT_FALSE(row(2).has_finance_access());
}

// Suspends a manager and a worker, checks several kinds of operation for each, and repeats some of
// them after the reactivation to show that the suspension was the cause.
TEST_F(StaffRoutesTest, ASuspendedMemberIsRefusedEverythingOfTheFarmUntilReactivated)
{
    // A farm operation that has nothing to do with staff, reduced to its status: 200 when there is
    // no error.
    const auto report = [&] {
        const test::Outcome outcome = test::runOperation(stack.api, u"POST"_s, u"/farm/create/report/sanitation"_s,
                                                         json{{"farmId", Farm}, {"affectedAnimalIds", json::array()}});
        return outcome.apiError ? outcome.apiError->statusCode() : 200;
    };
    // Gives the refusal text of an offer, or an empty text when it was sent.
    const auto offerSent = [&] {
        return run(client.sendEmploymentRequest(offer(json(joseph.toStdString())))).failure;
    };
    signInAs(u"ledgerowner@example.com"_s);
    ASSERT_EQ(send(u"PUT"_s, 2, {{"isActive", false}}).first, 200);
    ASSERT_EQ(send(u"PUT"_s, 3, {{"isActive", false}}).first, 200);
    // The change was made to the staff row and has to show up in the account's membership as well.
    EXPECT_TRUE(suspendedOnTheFarm("ledgermanager@example.com"));
    const QString suspended = u"Your access to this farm is suspended until the farm owner or a manager reactivates you"_s;

    // The suspended manager may no longer change staff, send offers or read the farm's requests; the suspended
    // worker files no report.
    signInAs(u"ledgermanager@example.com"_s);
    // The suspension is reported before any other rule, with a text that tells the member who can
    // lift it.
    EXPECT_EQ(send(u"PUT"_s, 3, {{"role", "Cleaner"}}), (std::pair{403, suspended}));
    EXPECT_EQ(send(u"DELETE"_s, 3), (std::pair{403, suspended}));
    EXPECT_EQ(offerSent(), suspended);
    EXPECT_FALSE(run(client.fetchFarmEmploymentRequests(Farm, std::nullopt)).failure.isEmpty());
    signInAs(u"ledgerhand@example.com"_s);
    EXPECT_EQ(report(), 403);

    signInAs(u"ledgerowner@example.com"_s);
    // Can be done by the owner because no other manager became active in the meantime.
    ASSERT_EQ(send(u"PUT"_s, 2, {{"isActive", true}}).first, 200);
    ASSERT_EQ(send(u"PUT"_s, 3, {{"isActive", true}}).first, 200);
    EXPECT_FALSE(suspendedOnTheFarm("ledgermanager@example.com"));
    signInAs(u"ledgermanager@example.com"_s);
    EXPECT_EQ(send(u"PUT"_s, 3, {{"role", "Cleaner"}}).first, 200);
    // The same offer goes through now, so the refused attempt left no pending request behind.
    EXPECT_TRUE(offerSent().isEmpty());
    signInAs(u"ledgerhand@example.com"_s);
    EXPECT_EQ(report(), 200);
}

// A member must keep the whole farm or at least one place. What counts is the row as it would be
// after the change, not just the fields that were sent.
TEST_F(StaffRoutesTest, AScopeChangeMustLeaveAScope)
{
    signInAs(u"ledgerowner@example.com"_s);
    // The cases run one after another on row 3, which starts with one coop and without the whole
    // farm.
    const struct {
        json body;
        int status;
    } cases[] = {
        {{{"isWholeFarmAssigned", false}, {"assignedCoopIds", json::array()}}, 400},
        {{{"assignedCoopIds", json::array()}}, 400}, // the row is not whole-farm: its one coop was its scope
        {{{"isWholeFarmAssigned", false}}, 200},      // keeps its coop
        {{{"isActive", true}}, 200},
    };
    for (const auto &c : cases)
        EXPECT_EQ(send(u"PUT"_s, 3, c.body).first, c.status) << c.body.dump();
    // Neither the refused changes nor the accepted ones have touched the coop.
    EXPECT_EQ(row(3).assigned_coop_ids_size(), 1);
}

} // namespace
