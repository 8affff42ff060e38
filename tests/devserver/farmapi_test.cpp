/*
 * Drives a running farm server the way a client does, over HTTP requests and socket sessions, and
 * checks the replies, the stored rows and the messages pushed to sessions. Replies mostly go
 * through the client's own parser, while the database and farm store of the same in-process server
 * are read directly to confirm what was really written. The server, the network manager and the
 * four signed-up members are static and shared by the tests, so farms and memberships pile up from
 * one test to the next. Expected totals are therefore taken from the store or measured before the
 * act. A member's access token authorises HTTP calls and the refresh token opens socket sessions,
 * and selecting a farm replaces both.
 */
#include "fetch.h"
#include "sessionclient.h"

#include "access/accesscontroller.h"
#include "devserver/accountscrypto.h"
#include "devserver/accountsstore.h"
#include "devserver/accountstokens.h"
#include "devserver/farmstore.h"
#include "devserver/sessionendpoint.h"
#include "devserver/typecatalogue.h"
#include "support/core/coro.h"
#include "support/server/localfarmserver.h"
#include "sync/syncresultreply.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using nlohmann::json;
using tolvane::devserver::FarmStore;
using tolvane::devserver::accounts::AccountsStore;
using tolvane::devserver::accounts::FarmMembership;
using tolvane::devserver::accounts::User;
using tolvane::test::fetch;
using tolvane::test::Fetched;
using tolvane::test::LocalFarmServer;
using tolvane::test::SessionClient;
using tolvane::test::waitUntil;

namespace {

// Used both for the hash stored by signUp and for the login that follows, so the two must stay the
// same constant.
constexpr char Password[] = "farm-api-password";

// The user is a copy taken at creation and goes stale when the server changes the account; read it
// again from the store when a current value matters. The tokens are those of the latest login or
// successful farm selection made through this object.
struct Member {
    User user;
    QByteArray token;
    QByteArray refreshToken;
};

/// One server for the suite with four users: the owner of a farm, its manager and its worker, and an outsider.
/// Each test makes the farms it changes.
class FarmApi : public ::testing::Test
{
protected:
    // The order matters: the session endpoint is attached before the server starts, and the
    // network manager must exist before the first signUp, because signing up ends with a login
    // over HTTP. A failed start returns here at once, leaving no network manager and no members.
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<LocalFarmServer>();
        new tolvane::devserver::SessionEndpoint(s_server->server());
        ASSERT_TRUE(s_server->start()) << s_server->error().toStdString();
        s_network = std::make_unique<QNetworkAccessManager>();
        s_owner = signUp(u"owner@farm.test"_s, u"Olive Owner"_s);
        s_manager = signUp(u"manager@farm.test"_s, u"Max Manager"_s);
        s_worker = signUp(u"worker@farm.test"_s, u"Wanda Worker"_s);
        s_outsider = signUp(u"outsider@farm.test"_s, u"Otto Outsider"_s);
    }
    static void TearDownTestSuite()
    {
        // The reverse of the set-up: the HTTP client goes before the server it talked to.
        s_network.reset();
        s_server.reset();
    }

    static Member signUp(const QString &email, const QString &alias)
    {
        AccountsStore store(database());
        Member member;
        member.user = store.createUser(email, email.section(u'@', 0, 0), alias, u"FarmOwner"_s,
                                       tolvane::devserver::accounts::hashPassword(QString::fromLatin1(Password)),
                                       QString(), u"US"_s, QString());
        const json reply =
            call("POST", u"/user/login"_s, {},
                 json{{"login", email.toStdString()}, {"password", Password}, {"deviceId", "device-1"}}.dump())
                .json();
        member.token = QByteArray::fromStdString(reply.value("token", std::string()));
        member.refreshToken = QByteArray::fromStdString(reply.value("refreshToken", std::string()));
        // EXPECT rather than ASSERT, because gtest's fatal assertions work only in functions that
        // return void. A failed login is reported here, and the member comes back with an empty
        // token.
        EXPECT_FALSE(member.token.isEmpty()) << reply.dump();
        return member;
    }

    // Direct access to the state of the running server, past the HTTP layer. Tests use it to
    // prepare memberships and to check rows without relying on what a reply claims.
    static tolvane::devserver::StateDatabase &database() { return s_server->server().database(); }
    static FarmStore &store() { return *FarmStore::of(s_server->server()); }

    // Sends one request and returns the reply whatever its status, since many callers expect a
    // refusal. An empty token leaves out the Authorization header altogether, which is how the
    // tests act as an anonymous caller, and an empty body leaves out the content type. Only a
    // request that does not finish fails here.
    static Fetched call(const QByteArray &verb, const QString &path, const QByteArray &token,
                        const std::string &body = {})
    {
        QNetworkRequest request = s_server->request(path);
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        if (!body.empty())
            request.setRawHeader("Content-Type", "application/json");
        Fetched fetched = fetch(*s_network, request, verb, QByteArray::fromStdString(body));
        EXPECT_TRUE(fetched.finished) << verb.toStdString() << " " << path.toStdString();
        return fetched;
    }

    /// The body the creation wizard sends for a small farm.
    static json farmBody(const std::string &name = "Ridge Farm")
    {
        // The name is padded with spaces so that the tests can see it come back trimmed. The coops
        // add up to 2 + 1 + 3 + 1 = 7 over four places: section S1, the barn itself, the
        // farm-level section F and the farm itself; null means no section or no building. The
        // sections need explicit json::array calls, because nlohmann turns a braced list of pairs
        // that start with a string into an object. Changing the counts here changes the numbers
        // expected by the read-back test.
        return {{"farmType", "Poultry"},
                {"farmName", "  " + name + " "},
                {"location", "Eldoret"},
                {"structuralSystem", {{"Deep litter", true}, {"Cages", false}, {"Free range", true}}},
                {"buildingsArray", {"Barn A"}},
                {"sectionsArray", json::array({json::array({"S1", "Barn A"}), json::array({"S2", "Barn A"}),
                                               json::array({"F", nullptr})})},
                // The farm-level section's coops come named, as the designer showed them after a renumbering.
                {"coopsArray", {{2, "S1", "Barn A"},
                                {1, nullptr, "Barn A"},
                                {3, "F", nullptr, {"Section 2 Coop 1", "Section 2 Coop 2", "Stall 3"}},
                                {1, nullptr, nullptr}}}};
    }

    /// A farm of the owner, with the manager and the worker as members.
    static qint64 createStaffedFarm(const std::string &name = "Ridge Farm")
    {
        // The owner's membership comes from the create request itself; the other two are added
        // directly to the store below. They get memberships only, and nothing here adds rows for
        // them to the farm's staff table.
        const Fetched created = call("POST", u"/farm/create"_s, s_owner.token, farmBody(name).dump());
        EXPECT_EQ(created.status, 201) << created.body.toStdString();
        // The id is taken from the reply through the client's parser; a farm row without an id
        // would give 0.
        const qint64 farmId = tolvane::sync::parseOperationReply(created.json(), u"failed"_s)
                                  .parsed.farms.value()
                                  .front()
                                  .farmId.valueOr(0);
        AccountsStore accounts(database());
        accounts.addFarmMember(s_manager.user.id, {farmId, QString::fromStdString(name), u"Poultry"_s, u"FarmManager"_s});
        accounts.addFarmMember(s_worker.user.id, {farmId, QString::fromStdString(name), u"Poultry"_s, u"Worker"_s});
        return farmId;
    }

    /// Selects the farm for the member, who then holds the tokens of that choice (the earlier refresh token retires).
    static int select(Member &member, qint64 farmId)
    {
        // Takes the member by reference because the tokens it holds are replaced. Passing one of
        // the shared members therefore changes what later tests send, which is intended: they need
        // the current refresh token to open sessions. The new access token is not tied to the
        // chosen farm for these tests, which go on using it for other farms of the same member.
        const Fetched reply = call("POST", u"/user/selectFarm"_s, member.token, json{{"farmId", farmId}}.dump());
        const json body = reply.json();
        // A refused selection leaves the member's tokens as they were, so the member can still be
        // used afterwards.
        if (reply.status == 200) {
            member.token = QByteArray::fromStdString(body.value("token", std::string()));
            member.refreshToken = QByteArray::fromStdString(body.value("refreshToken", std::string()));
        }
        return reply.status;
    }

    // Asks the store for the memberships afresh on each call, so it sees a removal made by a
    // request just before.
    static bool isMember(const Member &member, qint64 farmId)
    {
        const auto farms = AccountsStore(database()).farmsOf(member.user.id);
        return std::any_of(farms.begin(), farms.end(), [&](const FarmMembership &f) { return f.farmId == farmId; });
    }

    static inline std::unique_ptr<LocalFarmServer> s_server;
    static inline std::unique_ptr<QNetworkAccessManager> s_network;
    // Kept for the whole suite. A test that ends a session must sign up its own member, or the
    // refresh token held here would stop working for the tests that follow.
    static inline Member s_owner, s_manager, s_worker, s_outsider;
};

// Runs a table of requests that must be refused against one farm, then shows that the refusals
// left no trace. Each entry fixes the status and a part of the message, so a request refused for
// the wrong reason fails as well.
TEST_F(FarmApi, RefusesWhatTheCallerMayNotDoAndWritesNothing)
{
    const qint64 farm = createStaffedFarm();
    const QString f = QString::number(farm);
    enum class Who { Nobody, Forged, Owner, Manager, Worker, Outsider };
    struct Case {
        const char *name;
        QByteArray verb;
        QString path;
        Who who;
        std::string body;
        int status;
        const char *message; // a part of the reply's "message"
    };
    const std::string settings = json{{"timezone", "UTC+01:00"}}.dump();
    const std::string type = json{{"typeName", "Ducks"}, {"typeType", "flock_type"}}.dump();
    // Builds a valid creation body with one thing spoilt. A merge patch removes a key whose value
    // is null, so the farmType case sends no farm type at all; it merges objects key by key, so
    // the structural case keeps the other two options; and it replaces arrays whole. A case that
    // replaces the sections with an unknown building therefore also empties the coops, so their
    // section names cannot be what gets refused.
    const auto createWith = [](const json &patch) {
        json body = farmBody();
        body.merge_patch(patch);
        return body.dump();
    };
    // Some entries pin the order of the checks. A bad flock id without a token gives 401, so the
    // caller is checked before the path; a worker deleting a report the farm lacks gets 403 where
    // a manager gets 404, so the role is checked before the row. Others sit just past a limit: "
    // A " trims to one letter, names have 101 and 51 letters against limits of 100 and 50, and two
    // coop entries for one place add up to 600 + 401 = 1001 against 1000.
    const Case cases[] = {
        // Who is asking.
        {"create without a token", "POST", u"/farm/create"_s, Who::Nobody, farmBody().dump(), 401, "Authentication"},
        {"create with a forged token", "POST", u"/farm/create"_s, Who::Forged, farmBody().dump(), 401, "Invalid token"},
        {"delete without a token", "DELETE", u"/farm/delete/"_s + f, Who::Nobody, {}, 401, ""},
        {"list without a token", "GET", u"/farm/get/accessible"_s, Who::Nobody, {}, 401, ""},
        {"flock without a token, bad id", "DELETE", u"/farm/delete/flock/x/1"_s, Who::Nobody, {}, 401, ""},
        // The ids in the path.
        {"delete a farm named by text", "DELETE", u"/farm/delete/abc"_s, Who::Owner, {}, 400, "farmId"},
        {"delete farm 0", "DELETE", u"/farm/delete/0"_s, Who::Owner, {}, 400, "positive whole number"},
        {"delete a signed id", "DELETE", u"/farm/delete/+"_s + f, Who::Owner, {}, 400, "farmId"},
        {"settings of id with trailing text", "PUT", u"/farm/update/settings/"_s + f + u"x"_s, Who::Owner, settings, 400,
         "farmId"},
        {"type of a negative farm", "POST", u"/farm/create/farm/-1/type"_s, Who::Owner, type, 400, "farmId"},
        {"staff id not a number", "PUT", u"/farm/update/staff/"_s + f + u"/two"_s, Who::Owner, "{}", 400, "staffId"},
        // Membership.
        {"outsider deletes", "DELETE", u"/farm/delete/"_s + f, Who::Outsider, {}, 403, "access to this farm"},
        {"outsider changes settings", "PUT", u"/farm/update/settings/"_s + f, Who::Outsider, settings, 403, "access"},
        {"outsider adds a type", "POST", u"/farm/create/farm/"_s + f + u"/type"_s, Who::Outsider, type, 403, "access"},
        {"outsider deletes a flock", "DELETE", u"/farm/delete/flock/"_s + f + u"/1"_s, Who::Outsider, {}, 403, "access"},
        {"outsider creates a flock", "POST", u"/farm/create/flock"_s, Who::Outsider,
         json{{"farmId", farm}, {"flockName", "A"}}.dump(), 403, "access"},
        // Roles.
        {"manager deletes the farm", "DELETE", u"/farm/delete/"_s + f, Who::Manager, {}, 403, "Only the farm owner"},
        {"worker deletes the farm", "DELETE", u"/farm/delete/"_s + f, Who::Worker, {}, 403, "Only the farm owner"},
        {"worker changes settings", "PUT", u"/farm/update/settings/"_s + f, Who::Worker, settings, 403,
         "the farm owner or a manager"},
        {"worker adds a type", "POST", u"/farm/create/farm/"_s + f + u"/type"_s, Who::Worker, type, 403, "manager"},
        // Bodies.
        {"create with a list body", "POST", u"/farm/create"_s, Who::Owner, "[1]", 400, "JSON object"},
        {"create without a body", "POST", u"/farm/create"_s, Who::Owner, {}, 400, "JSON object"},
        {"name of one letter", "POST", u"/farm/create"_s, Who::Owner, createWith({{"farmName", "  A "}}), 400,
         "at least 2"},
        {"name of 101 letters", "POST", u"/farm/create"_s, Who::Owner,
         createWith({{"farmName", std::string(101, 'a')}}), 400, "at most 100"},
        {"name not text", "POST", u"/farm/create"_s, Who::Owner, createWith({{"farmName", 7}}), 400, "text"},
        {"no farm type", "POST", u"/farm/create"_s, Who::Owner, createWith({{"farmType", nullptr}}), 400, "farmType"},
        {"buildings not a list", "POST", u"/farm/create"_s, Who::Owner, createWith({{"buildingsArray", "Barn A"}}), 400,
         "a list"},
        {"building listed twice", "POST", u"/farm/create"_s, Who::Owner,
         createWith({{"buildingsArray", {"Barn A", "Barn A"}}}), 400, "twice"},
        {"section of an unknown building", "POST", u"/farm/create"_s, Who::Owner,
         createWith({{"sectionsArray", json::array({json::array({"S1", "Barn B"})})}, {"coopsArray", json::array()}}), 400, "does not list"},
        {"section item of the wrong shape", "POST", u"/farm/create"_s, Who::Owner,
         createWith({{"sectionsArray", {"S1"}}}), 400, "sectionsArray"},
        {"coops in an unknown section", "POST", u"/farm/create"_s, Who::Owner,
         createWith({{"coopsArray", {{2, "S9", "Barn A"}}}}), 400, "does not list"},
        {"coop count as text", "POST", u"/farm/create"_s, Who::Owner, createWith({{"coopsArray", {{"2", "S1", "Barn A"}}}}),
         400, "coopsArray"},
        {"fewer coop names than coops", "POST", u"/farm/create"_s, Who::Owner,
         createWith({{"coopsArray", {{2, "S1", "Barn A", json::array({"Coop 1"})}}}}), 400, "one name for each coop"},
        {"coop names not a list", "POST", u"/farm/create"_s, Who::Owner,
         createWith({{"coopsArray", {{1, "S1", "Barn A", "Coop 1"}}}}), 400, "one name for each coop"},
        {"an empty coop name", "POST", u"/farm/create"_s, Who::Owner,
         createWith({{"coopsArray", {{1, "S1", "Barn A", json::array({"  "})}}}}), 400, "coop name"},
        {"too many coops in a place", "POST", u"/farm/create"_s, Who::Owner,
         createWith({{"coopsArray", {{600, "S1", "Barn A"}, {401, "S1", "Barn A"}}}}), 400, "0 to 1000"},
        {"structural option not a flag", "POST", u"/farm/create"_s, Who::Owner,
         createWith({{"structuralSystem", {{"Cages", "yes"}}}}), 400, "true or false"},
        {"settings for another farm id", "PUT", u"/farm/update/settings/"_s + f, Who::Owner,
         json{{"farmId", farm + 1}}.dump(), 400, "differs"},
        {"weight unit that is a currency", "PUT", u"/farm/update/settings/"_s + f, Who::Owner,
         json{{"weightUnit", *tolvane::devserver::baseTypeId("currency_type", "USD")}}.dump(), 400, "weight_unit"},
        {"price below zero", "PUT", u"/farm/update/settings/"_s + f, Who::Manager, json{{"feedMarketPrice", -1}}.dump(),
         400, "feedMarketPrice"},
        {"type without a category", "POST", u"/farm/create/farm/"_s + f + u"/type"_s, Who::Owner,
         json{{"typeName", "Ducks"}}.dump(), 400, "typeType"},
        {"type name longer than the client keeps", "POST", u"/farm/create/farm/"_s + f + u"/type"_s, Who::Owner,
         json{{"typeName", std::string(51, 'd')}, {"typeType", "flock_type"}}.dump(), 400, "at most 50"},
        {"type with a negative price", "POST", u"/farm/create/farm/"_s + f + u"/type"_s, Who::Owner,
         json{{"typeName", "Quail Eggs"}, {"typeType", "produce_type"}, {"secondaryDetail", -40}}.dump(), 400,
         "secondaryDetail"},
        {"update of an unknown type", "POST", u"/farm/create/farm/"_s + f + u"/type"_s, Who::Owner,
         json{{"typeId", 999999}, {"typeName", "Ducks"}}.dump(), 404, "Type not found"},
        {"type moved to another category", "POST", u"/farm/create/farm/"_s + f + u"/type"_s, Who::Owner,
         json{{"typeId", 1}, {"typeType", "feed_type"}}.dump(), 400, "keeps its category"},
        {"flock body without a farm", "POST", u"/farm/create/flock"_s, Who::Owner, json{{"flockName", "A"}}.dump(), 400,
         "farmId"},
        {"flock without a name", "POST", u"/farm/create/flock"_s, Who::Owner, json{{"farmId", farm}}.dump(), 400,
         "flockName"},
        // Members asking for what this server does not do yet.
        {"remove animals of a flock the farm lacks", "PUT", u"/farm/update/flock/remove-animals/"_s + f + u"/3"_s,
         Who::Manager, json{{"animalIds", {1}}}.dump(), 404, "Flock not found"},
        {"delete a staff member the farm lacks", "DELETE", u"/farm/update/staff/"_s + f + u"/2"_s, Who::Owner, {}, 404,
         "not found"},
        {"worker changes the structure", "PUT", u"/farm/update/structures/"_s + f, Who::Worker,
         json{{"newItems", {{"buildings", {{{"name", "Shed"}}}}}}}.dump(), 403, "manager"},
        // Reports are deleted (and sales reversed) by owners and managers only.
        {"worker deletes a report", "DELETE", u"/farm/create/report/"_s + f + u"/1"_s, Who::Worker, {}, 403,
         "delete reports"},
        {"manager deletes a report the farm lacks", "DELETE", u"/farm/create/report/"_s + f + u"/1"_s, Who::Manager,
         {}, 404, "Report not found"},
    };
    // Takes the farm's table keys with their modification times, in the store's order. Comparing
    // the whole list before and after shows a changed time as well as an added or missing table.
    const auto marks = [&] {
        std::vector<std::pair<std::string, qint64>> out;
        for (const auto &mark : store().marks(farm))
            out.emplace_back(mark.tableKey, mark.lastModified);
        return out;
    };
    const auto before = marks();
    // The marks cover just the one farm, so a farm wrongly created by a refused request would go
    // unseen there. It would show as one more membership of the owner, who sends the creation
    // cases with bad bodies.
    const std::size_t ownerFarms = AccountsStore(database()).farmsOf(s_owner.user.id).size();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray token;
        switch (c.who) {
        case Who::Nobody: break;
        // Keeps everything of the outsider's real token up to the last dot and swaps only the
        // signature, so the token has the right form and a genuine payload. It can be refused only
        // by checking the signature.
        case Who::Forged: token = s_outsider.token.left(s_outsider.token.lastIndexOf('.')) + ".c2lnbmF0dXJl"; break;
        case Who::Owner: token = s_owner.token; break;
        case Who::Manager: token = s_manager.token; break;
        case Who::Worker: token = s_worker.token; break;
        case Who::Outsider: token = s_outsider.token; break;
        }
        const Fetched reply = call(c.verb, c.path, token, c.body);
        EXPECT_EQ(reply.status, c.status) << reply.body.toStdString();
        const json body = reply.json();
        // The default is the opposite of what is expected, so a reply that lacks "success" fails
        // instead of passing unnoticed.
        EXPECT_EQ(body.value("success", true), false) << reply.body.toStdString();
        EXPECT_NE(body.value("message", std::string()).find(c.message), std::string::npos) << reply.body.toStdString();
    }
    EXPECT_EQ(marks(), before);
    EXPECT_EQ(AccountsStore(database()).farmsOf(s_owner.user.id).size(), ownerFarms);
}

// Creates the standard farm, reads the reply with the client's parser and follows each coop to its
// place, so a mismatch between what the server writes and what the client understands shows up
// here.
TEST_F(FarmApi, CreatedFarmReadsBackThroughTheClientsParser)
{
    const Fetched created = call("POST", u"/farm/create"_s, s_owner.token, farmBody().dump());
    ASSERT_EQ(created.status, 201) << created.body.toStdString();
    for (const char *key : {"success", "message", "count", "farms", "paths", "buildings", "sections", "coops", "types",
                            "staff", "entitySyncs"})
        EXPECT_TRUE(created.json().contains(key)) << key;
    const tolvane::sync::OperationReply reply = tolvane::sync::parseOperationReply(created.json(), u"failed"_s);
    const tolvane::sync::SyncResult &rows = reply.parsed;
    // Comes before the row checks so that a list the parser could not decode is reported by name,
    // not as a puzzling missing row further down.
    EXPECT_TRUE(rows.undecodableKinds.isEmpty()) << rows.undecodableKinds.join(u", "_s).toStdString();

    ASSERT_TRUE(rows.farms && rows.farms->size() == 1);
    const auto &farm = rows.farms->front();
    const qint64 farmId = farm.farmId.valueOr(0);
    EXPECT_GE(farmId, 10001);
    EXPECT_EQ(farm.farmName.value(), u"Ridge Farm"_s);
    EXPECT_EQ(farm.farmType.value(), u"Poultry"_s);
    // The owner is given by the public id, not by the numeric id that the membership calls use.
    EXPECT_EQ(farm.farmOwner.value(), s_owner.user.publicId);
    EXPECT_EQ(farm.timezone.value(), u"UTC"_s); // none sent
    // Only the options sent as true are kept, joined by commas; "Cages" was sent as false and
    // drops out.
    EXPECT_EQ(farm.structuralSystem.value(), u"Deep litter,Free range"_s);
    EXPECT_EQ(farm.weightUnit.value(), tolvane::devserver::baseTypeId("weight_unit", "Kilogram"));

    ASSERT_TRUE(rows.buildings && rows.sections && rows.coops && rows.paths && rows.types && rows.staff);
    EXPECT_EQ(rows.buildings->size(), 1u);
    EXPECT_EQ(rows.sections->size(), 3u);
    EXPECT_EQ(rows.coops->size(), 7u);
    EXPECT_EQ(rows.paths->size(), 1u + 1u + 3u + 7u); // the farm level, then each place
    EXPECT_EQ(rows.types->size(), tolvane::devserver::baseTypeCatalogue().size());
    ASSERT_EQ(rows.staff->size(), 1u);
    EXPECT_EQ(rows.staff->front().role.value(), u"FarmOwner"_s);
    EXPECT_EQ(rows.staff->front().userId.value(), s_owner.user.publicId);
    // One farm, one building, three sections, seven coops, twelve paths, the types and one staff
    // row. The sync marks are not part of the count, so adding them to this sum would break the
    // comparison.
    const std::size_t carried = 1 + 1 + 3 + 7 + 12 + rows.types->size() + 1;
    EXPECT_EQ(reply.count, qint64(carried));
    ASSERT_TRUE(rows.entitySyncs);
    // Seven marks, as many as the row lists counted above. Each must carry the very time the store
    // holds for its table, since a reply with another time would leave the client out of step with
    // the server.
    EXPECT_EQ(rows.entitySyncs->size(), 7u);
    for (const auto &mark : *rows.entitySyncs) {
        EXPECT_EQ(mark.farmId.value(), farmId);
        EXPECT_EQ(mark.lastModified.value(), store().lastModified(farmId, mark.entityTable.value()->toStdString()));
    }

    // Every coop sits at the place the body named, through its path.
    std::map<qint64, const tolvane::db::PathsCompanion *> paths;
    // Holds pointers into the parsed rows, which stay valid because the reply lives unchanged
    // until the end of the test.
    for (const auto &path : *rows.paths)
        paths[path.pathId.valueOr(0)] = &path;
    std::map<std::pair<qint64, qint64>, int> coopsByPlace; // (building, section) -> coops
    for (const auto &coop : *rows.coops) {
        // A coop whose path is not in the reply makes at() throw, which fails the test instead of
        // counting the coop at a made-up place.
        const auto *path = paths.at(coop.pathId.valueOr(0));
        EXPECT_EQ(path->coopId.value(), coop.coopId.value());
        // Zero stands for no building or no section. The body's four entries thus become (barn,
        // S1) with 2 coops, (barn, 0) with 1, (0, F) with 3 and (0, 0) with 1.
        ++coopsByPlace[{path->buildingId.valueOr(0), path->sectionId.valueOr(0)}];
    }
    std::map<QString, qint64> sections;
    for (const auto &section : *rows.sections)
        sections[section.sectionName.valueOr(QString())] = section.sectionId.valueOr(0);
    const qint64 barn = rows.buildings->front().buildingId.valueOr(0);
    EXPECT_EQ(coopsByPlace, (std::map<std::pair<qint64, qint64>, int>{
                                {{barn, sections[u"S1"_s]}, 2}, {{barn, 0}, 1}, {{0, sections[u"F"_s]}, 3}, {{0, 0}, 1}}));
    // They carry the names the designer showed: the ones the client sent as they stand, the others named after
    // their place as the designer names them, so coops of different places are told apart.
    QStringList names;
    for (const auto &coop : *rows.coops)
        names.append(coop.coopName.valueOr(QString()));
    // Sorted because the order of the coop rows is not what is being tested. The generated names
    // take the innermost place: a coop in S1 of Barn A is "S1 Coop 1", one directly in the barn is
    // "Barn A Coop 1", and one on the farm itself is plain "Coop 1". The three coops of F keep the
    // names sent for them.
    names.sort();
    EXPECT_EQ(names, (QStringList{u"Barn A Coop 1"_s, u"Coop 1"_s, u"S1 Coop 1"_s, u"S1 Coop 2"_s,
                                  u"Section 2 Coop 1"_s, u"Section 2 Coop 2"_s, u"Stall 3"_s}));

    // The owner may now select the farm and finds it among the accessible ones.
    EXPECT_EQ(select(s_owner, farmId), 200);
    const Fetched accessible = call("GET", u"/farm/get/accessible"_s, s_owner.token);
    const auto listed = tolvane::sync::parseOperationReply(accessible.json(), u"failed"_s).parsed.farms;
    ASSERT_TRUE(listed);
    EXPECT_TRUE(std::any_of(listed->begin(), listed->end(), [&](const auto &f) { return f.farmId.value() == farmId; }));
    EXPECT_EQ(store().rowCount(farmId, "coops"), 7);
}

// Checks the deletion from each side that could keep a remnant: the reply, the farm's rows and
// marks, the memberships, and the manager's remembered farm.
TEST_F(FarmApi, DeletingAFarmRemovesItsRowsAndMemberships)
{
    const qint64 farm = createStaffedFarm("Doomed Farm");
    // The manager chooses the farm first, so that the later check of the last farm is about an
    // account that had really selected it.
    ASSERT_EQ(select(s_manager, farm), 200);

    const Fetched deleted = call("DELETE", u"/farm/delete/%1"_s.arg(farm), s_owner.token);
    ASSERT_EQ(deleted.status, 200) << deleted.body.toStdString();
    // The deleted id is announced twice, in a plain list and in the form the client's parser files
    // under the table's name; both must hold exactly this farm.
    EXPECT_EQ(deleted.json()["deletedFarmIds"], json::array({farm}));
    const auto reply = tolvane::sync::parseOperationReply(deleted.json(), u"failed"_s);
    EXPECT_EQ(reply.parsed.deletedKeys.value(u"farms"_s), json::array({farm}));

    for (const char *table : {"farms", "paths", "coops", "types", "staff"})
        EXPECT_EQ(store().rowCount(farm, table), 0) << table;
    EXPECT_TRUE(store().marks(farm).empty());
    EXPECT_FALSE(isMember(s_owner, farm));
    EXPECT_FALSE(isMember(s_manager, farm));
    // Read again from the store, because the copy in the shared member dates from sign-up and
    // would pass whatever the deletion did.
    EXPECT_NE(AccountsStore(database()).userById(s_manager.user.id)->lastFarmId, farm);
    // Gone for everyone: a second delete finds no membership, and the id is not given out again.
    EXPECT_EQ(call("DELETE", u"/farm/delete/%1"_s.arg(farm), s_owner.token).status, 403);
    EXPECT_GT(createStaffedFarm(), farm);
}

// Changes settings and types through the API and reads the outcome from the parsed replies. The
// steps on types build on each other: the type created first is renamed, and the duplicate check
// relies on the new name.
TEST_F(FarmApi, SettingsAndTypesChangeTheStoredRows)
{
    const qint64 farm = createStaffedFarm();
    // Base types are looked up by category and name, which keeps the test independent of their
    // numbers. A missing catalogue entry would make the dereference invalid, so these names must
    // stay in the catalogue.
    const qint64 pound = *tolvane::devserver::baseTypeId("weight_unit", "Pound");
    const qint64 eggs = *tolvane::devserver::baseTypeId("produce_type", "Eggs");
    const qint64 milk = *tolvane::devserver::baseTypeId("produce_type", "Milk");

    // A partial update sent by the manager, who may change settings as the owner may. The
    // secondary produce ids travel as text while the primary one is a number, and the volume unit
    // is left out so that the check below can show an unsent field keeps its value.
    const Fetched updated = call("PUT", u"/farm/update/settings/%1"_s.arg(farm), s_manager.token,
                                 json{{"farmId", farm},
                                      {"weightUnit", pound},
                                      {"primaryProduceId", eggs},
                                      {"primaryProduceName", "Eggs"},
                                      {"secondaryProduceIds", std::to_string(milk)},
                                      {"produceMarketPrice", 0.25},
                                      {"feedMarketPrice", ""},
                                      {"timezone", "UTC+03:00"}}
                                     .dump());
    ASSERT_EQ(updated.status, 200) << updated.body.toStdString();
    const auto settings = tolvane::sync::parseOperationReply(updated.json(), u"failed"_s);
    ASSERT_TRUE(settings.parsed.farms);
    const auto &row = settings.parsed.farms->front();
    EXPECT_EQ(row.weightUnit.value(), pound);
    EXPECT_EQ(row.primaryProduceId.value(), eggs);
    EXPECT_EQ(row.secondaryProduceIds.value(), QString::number(milk));
    EXPECT_DOUBLE_EQ(row.produceMarketPrice.valueOr(0), 0.25);
    EXPECT_EQ(row.timezone.value(), u"UTC+03:00"_s);
    EXPECT_EQ(row.volumeUnit.value(), tolvane::devserver::baseTypeId("volume_unit", "Litre")); // untouched
    ASSERT_TRUE(settings.parsed.entitySyncs);
    EXPECT_EQ(settings.parsed.entitySyncs->front().entityTable.value(), u"farms"_s);

    // One path serves both creating and updating: a body with a typeId changes that type, a body
    // without one adds a new type.
    const QString typePath = u"/farm/create/farm/%1/type"_s.arg(farm);
    const Fetched created = call("POST", typePath, s_owner.token,
                                 json{{"typeName", "Ducks"}, {"typeType", "flock_type"}, {"detail", nullptr}}.dump());
    ASSERT_EQ(created.status, 200) << created.body.toStdString();
    const auto newType = tolvane::sync::parseOperationReply(created.json(), u"failed"_s).parsed.types.value().front();
    EXPECT_EQ(created.json()["message"], "Type created successfully");
    // A farm starts with one row for each catalogue type, and a type of its own must get an id
    // beyond that count, so it cannot take the id of a base type.
    EXPECT_GT(newType.typeId.valueOr(0), qint64(tolvane::devserver::baseTypeCatalogue().size()));
    EXPECT_EQ(newType.isSystem.value(), false);

    // An update keeps the id and what it is not sent; the price edit of a system type keeps it a system type.
    const Fetched renamed = call("POST", typePath, s_manager.token,
                                 json{{"typeId", newType.typeId.valueOr(0)}, {"typeName", "Muscovy ducks"}}.dump());
    ASSERT_EQ(renamed.status, 200) << renamed.body.toStdString();
    const auto renamedType = tolvane::sync::parseOperationReply(renamed.json(), u"failed"_s).parsed.types.value().front();
    EXPECT_EQ(renamedType.typeId.value(), newType.typeId.value());
    EXPECT_EQ(renamedType.typeName.value(), u"Muscovy ducks"_s);
    EXPECT_EQ(renamedType.typeType.value(), u"flock_type"_s);
    // Sends isSystem as false on purpose. The price must change, while the flag must stay true
    // whatever the body says.
    const Fetched priced = call("POST", typePath, s_owner.token,
                                json{{"typeId", eggs}, {"typeName", "Eggs"}, {"typeType", "produce_type"},
                                     {"detail", "count_unit"}, {"secondaryDetail", 35}, {"isSystem", false}}
                                    .dump());
    const auto pricedType = tolvane::sync::parseOperationReply(priced.json(), u"failed"_s).parsed.types.value().front();
    EXPECT_EQ(pricedType.isSystem.value(), true);
    EXPECT_DOUBLE_EQ(pricedType.secondaryDetail.valueOr(0), 35);

    // Two types of one name in one category would be told apart by nobody.
    const Fetched duplicate = call("POST", typePath, s_owner.token,
                                   json{{"typeName", "muscovy DUCKS"}, {"typeType", "flock_type"}}.dump());
    EXPECT_EQ(duplicate.status, 409) << duplicate.body.toStdString();
    // Four requests were posted for types, but the rename and the price edit changed rows in place
    // and the duplicate was refused, so the farm has just one type more than the catalogue.
    EXPECT_EQ(store().rowCount(farm, "types"), int(tolvane::devserver::baseTypeCatalogue().size()) + 1);
}

// The manager writes over HTTP while the owner and an outsider each hold an open session. Both
// sessions name the farm in their headers, so what keeps the change from the outsider is
// membership, not the farm asked for.
TEST_F(FarmApi, WritesReachTheFarmsOtherSessionsOnly)
{
    const qint64 farm = createStaffedFarm();
    // Waits for the server's announcement before returning. Both sessions must be established
    // before the write, or a missing notification could merely mean that the session came too
    // late.
    const auto open = [&](SessionClient &client, const Member &member) {
        client.open(*s_server, u"/%1/device-1"_s.arg(member.user.publicId),
                    {{"refreshtoken", member.refreshToken}, {"selectedfarmid", QByteArray::number(farm)}});
        return waitUntil([&] { return !client.ofType("connection_established").empty(); });
    };
    SessionClient ownerSession;
    SessionClient outsiderSession;
    ASSERT_TRUE(open(ownerSession, s_owner));
    ASSERT_TRUE(open(outsiderSession, s_outsider));

    ASSERT_EQ(call("PUT", u"/farm/update/settings/%1"_s.arg(farm), s_manager.token,
                   json{{"timezone", "UTC+02:00"}}.dump())
                  .status,
              200);
    ASSERT_TRUE(waitUntil([&] { return !ownerSession.ofType("data_change_notification").empty(); }));
    const json notification = ownerSession.ofType("data_change_notification").front();
    EXPECT_EQ(notification["farmId"], farm);
    EXPECT_EQ(notification["modifiedTables"], json::array({"farms"}));
    // A ping through the outsider's session: when its answer is in, any notification would be too.
    const qsizetype seen = outsiderSession.received.size();
    outsiderSession.socket.sendTextMessage(QString::fromStdString(json{{"type", "sync_request"}}.dump()));
    ASSERT_TRUE(waitUntil([&] { return outsiderSession.received.size() > std::size_t(seen); }));
    EXPECT_TRUE(outsiderSession.ofType("data_change_notification").empty());
}

// The selected farm in the header is only a claim by the client. The connection is still answered,
// but the answer must not show that the farm exists, neither by its code nor by a field.
TEST_F(FarmApi, AnAnnouncementNeverConfirmsAFarmTheUserIsNotAMemberOf)
{
    const qint64 farm = createStaffedFarm("Members Only");
    SessionClient session;
    session.open(*s_server, u"/%1/device-1"_s.arg(s_outsider.user.publicId),
                 {{"refreshtoken", s_outsider.refreshToken}, {"selectedfarmid", QByteArray::number(farm)}});
    ASSERT_TRUE(waitUntil([&] { return !session.ofType("connection_established").empty(); }));
    const json announcement = session.ofType("connection_established").front();
    EXPECT_NE(announcement["code"], "AUTHENTICATED") << announcement.dump();
    EXPECT_FALSE(announcement.contains("selectedFarmId")) << announcement.dump();
    // Passes when "farms" is missing and when it is null; a list, even an empty one, fails.
    EXPECT_EQ(announcement.value("farms", json()), json()) << "no farm row of it";
    // Searching the whole text for the farm's name also catches a leak in a field the checks above
    // do not know. The name must therefore be one that appears nowhere else in an announcement.
    const std::string asJson = announcement.dump();
    EXPECT_EQ(asJson.find("Members Only"), std::string::npos);
}

// Runs the same script for two ways of ending a session: first the session is shown to work, then
// it is ended, then a sync request and a change to the farm must bring it nothing.
TEST_F(FarmApi, ASessionTheServerEndsLosesItsSocketAndItsSyncs)
{
    struct Case {
        const char *name;
        bool throughTheApi; ///< ended by a request (a replayed refresh token), else straight in the store
    };
    const Case cases[] = {{"refresh token replayed", true}, {"session ended in the store", false}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        Member member = signUp(u"ended%1@farm.test"_s.arg(n), u"Ended Member"_s);
        const qint64 farm = createStaffedFarm("Ended Farm");
        AccountsStore(database()).addFarmMember(member.user.id, {farm, u"Ended Farm"_s, u"Poultry"_s, u"FarmManager"_s});
        SessionClient session;
        session.open(*s_server, u"/%1/device-1"_s.arg(member.user.publicId),
                     {{"refreshtoken", member.refreshToken}, {"selectedfarmid", QByteArray::number(farm)}});
        ASSERT_TRUE(waitUntil([&] { return !session.ofType("connection_established").empty(); }));
        const json syncRequest{{"type", "sync_request"}, {"farmId", farm}, {"syncRequest", {{"farms", nullptr}}}};
        session.socket.sendTextMessage(QString::fromStdString(syncRequest.dump()));
        // A successful sync first proves that the member has access. Without it, the refusals
        // further down could come from a session that never worked.
        ASSERT_TRUE(waitUntil([&] { return !session.ofType("sync_response").empty(); }));
        ASSERT_TRUE(session.ofType("sync_response").front().value("success", false));

        if (c.throughTheApi) {
            // The same refresh token is sent twice. The first use is valid and retires it; the
            // second is a replay, which is refused with 401 and ends the whole session, including
            // the socket opened with that token.
            const std::string body = json{{"refreshToken", member.refreshToken.toStdString()}}.dump();
            ASSERT_EQ(call("POST", u"/user/refreshToken"_s, {}, body).status, 200);
            ASSERT_EQ(call("POST", u"/user/refreshToken"_s, {}, body).status, 401) << "the copy ends the session";
            EXPECT_TRUE(waitUntil([&] { return session.closed; })) << "the ended session's socket closes at once";
        } else {
            AccountsStore store(database());
            // The session id is read from the refresh token's payload, using the store's own
            // signing key to verify it. Revoking it in the store involves no request, so the
            // server has to notice the ended session by itself when the socket is next used or a
            // change is sent out.
            const auto payload = tolvane::devserver::accounts::TokenSigner(store.signingKey())
                                     .verify(QString::fromLatin1(member.refreshToken));
            ASSERT_TRUE(payload);
            store.revokeSession(QString::fromStdString(payload->value("sid", std::string())));
        }
        // Whatever is still asked on it gets no farm data, and no change reaches it.
        const std::size_t answered = session.ofType("sync_response").size();
        if (!session.closed)
            session.socket.sendTextMessage(QString::fromStdString(syncRequest.dump()));
        // The owner's change would normally notify the member's session, as the member manages
        // this farm. It gives the server a reason to look at the ended session, and the
        // notification must not arrive there.
        ASSERT_EQ(call("PUT", u"/farm/update/settings/%1"_s.arg(farm), s_owner.token,
                       json{{"timezone", "UTC+03:00"}}.dump())
                      .status,
                  200);
        // For the session revoked in the store this is where closing is first required, after both
        // the sync request and the change; the replayed one has already closed by now.
        EXPECT_TRUE(waitUntil([&] { return session.closed; }));
        for (std::size_t i = answered; i < session.ofType("sync_response").size(); ++i)
            EXPECT_FALSE(session.ofType("sync_response")[i].value("success", false));
        EXPECT_TRUE(session.ofType("data_change_notification").empty());
    }
}

// Opens a session as the manager and checks the two parts of the announcement that do not depend
// on the selected farm alone: the list of the user's farms and the map from roles to codes.
TEST_F(FarmApi, AnnouncementCarriesTheRoleMapAndEveryFarmOfTheUser)
{
    const qint64 first = createStaffedFarm();
    const qint64 second = createStaffedFarm("Second Farm");
    SessionClient session;
    session.open(*s_server, u"/%1/device-1"_s.arg(s_manager.user.publicId),
                 {{"refreshtoken", s_manager.refreshToken}, {"selectedfarmid", QByteArray::number(first)}});
    ASSERT_TRUE(waitUntil([&] { return !session.ofType("connection_established").empty(); }));
    const json announcement = session.ofType("connection_established").front();
    EXPECT_EQ(announcement["code"], "AUTHENTICATED");
    // Read from the store because earlier tests have left the manager with other farms. The
    // comparison includes the order, so the announcement must list the farms as farmsOf returns
    // them.
    std::vector<qint64> expected;
    for (const FarmMembership &farm : AccountsStore(database()).farmsOf(s_manager.user.id))
        expected.push_back(farm.farmId);
    EXPECT_EQ(announcement["allFarmIds"], json(expected));
    // Makes sure the comparison above was not satisfied by a list holding only the selected farm.
    EXPECT_NE(std::find(expected.begin(), expected.end(), second), expected.end());
    EXPECT_TRUE(announcement["accessMapVersion"].is_string());

    // The map as the client reads it: keyed by the client's role names, looked up through the farm role.
    const json roles = announcement["accessMaps"]["role"];
    // Turns the farm role into the client's role name before looking it up, since the map is keyed
    // by those names. The expectation on the key is needed: a role missing from the map would
    // otherwise look the same as a role without the code, and the worker's expected refusals would
    // pass for the wrong reason.
    const auto allowed = [&](const QString &farmRole, qint64 code) {
        const std::string role = tolvane::access::AccessController::normaliseRole(farmRole).toStdString();
        EXPECT_TRUE(roles.contains(role)) << role;
        const json codes = roles.value(role, json::array());
        return std::find(codes.begin(), codes.end(), json(code)) != codes.end();
    };
    struct Case {
        qint64 code;
        bool owner, manager, worker;
    };
    // In these rows the owner holds each code and the worker none, while the manager lacks 100,
    // 1300 and 1301. A new row needs all three answers, because each code is checked for each of
    // the three roles.
    const Case cases[] = {
        {100, true, false, false},  {101, true, true, false},  {111, true, true, false}, {502, true, true, false},
        {1300, true, false, false}, {1301, true, false, false}, {1302, true, true, false}, {1314, true, true, false},
        {1323, true, true, false},  {1331, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(allowed(u"FarmOwner"_s, c.code), c.owner);
        EXPECT_EQ(allowed(u"FarmManager"_s, c.code), c.manager);
        EXPECT_EQ(allowed(u"Worker"_s, c.code), c.worker);
    }
}

} // namespace
