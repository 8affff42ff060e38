// What the farm server sends each member of the demo farm: the owner everything, a manager without finance
// access no money, the demo worker (limited to the farm's first building) the rows of that building and the
// farm-level rows, through the full sync, the incremental sync and the change notifications.
#include "devserver/accountsservice.h"
#include "devserver/accountsstore.h"
#include "devserver/farmstore.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/entitysync.pb.h"
#include "devserver/proto/path.pb.h"
#include "devserver/proto/producesale.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "devserver/sessionendpoint.h"

#include "support/core/coro.h"
#include "support/server/localfarmserver.h"
#include "support/server/protolists.h"
#include "support/server/servertokens.h"

#include <QtWebSockets/QWebSocket>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane::devserver;
using tolvane::test::LocalFarmServer;
using tolvane::test::waitUntil;
using nlohmann::json;

namespace {

constexpr qint64 DemoFarm = 9001;

/// The items of a list the sync sends as {"type": "Buffer", "data": [...]}.
std::vector<std::string> listItems(const json &buffer)
{
    // The buffer has to be a JSON object, as value() throws on null; an object without "data"
    // gives no bytes. Each number from 0 to 255 becomes one char with the same bits, so 255 is the
    // byte 0xFF again.
    std::string bytes;
    for (const json &b : buffer.value("data", json::array()))
        bytes.push_back(char(b.get<int>()));
    return tolvane::test::listItemsOf(bytes);
}

// Parses each item as one Record. A failed parse fails the test but keeps its element, so the
// result has as many records as there were items.
template<typename Record>
std::vector<Record> records(const std::vector<std::string> &items)
{
    std::vector<Record> out;
    for (const std::string &item : items)
        EXPECT_TRUE(out.emplace_back().ParseFromString(item));
    return out;
}

/// One signed-in session of a demo account, sending sync requests and recording what the server sends it.
struct SyncingMember {
    QWebSocket socket;
    // Only ever appended to, so its size at some moment serves as a bookmark: what arrived later
    // starts at that index. sync(), notifiedSince() and messagesSince() all work this way, and
    // they call value() on the elements, which needs each to be a JSON object.
    std::vector<json> received;
    // Names the account in the socket path and its token, and finds its staff row through
    // staffOf().
    QString publicId;

    // Signs in by opening the socket with the account's refresh token as a header. The server has
    // to be running and the email has to belong to an existing account, whose public id is read
    // first.
    SyncingMember(LocalFarmServer &server, const QString &email)
    {
        publicId = accounts::AccountsStore(server.server().database()).userByEmail(email)->publicId;
        // Connected before open(), so the first message of the session cannot be missed.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [this](const QString &text) {
            received.push_back(json::parse(text.toStdString(), nullptr, false));
        });
        QNetworkRequest request(server.socketUrl(u"/"_s + publicId + u"/d"_s));
        request.setRawHeader("refreshtoken", tolvane::test::serverTokens(server.server(), publicId).refresh.toUtf8());
        socket.setSslConfiguration(server.sslConfiguration());
        socket.open(request);
        // Waiting for the first message means the session is answering before a test takes a
        // bookmark or sends a request. A constructor cannot use ASSERT_TRUE, which returns from
        // the function, so a timeout is recorded and the test goes on.
        EXPECT_TRUE(waitUntil([&] { return !received.empty(); }));
    }
    // Sends one request and waits for its answer. The tables map a table name to the mark the
    // client holds: null asks for the full copy, a number for what changed since. The requestId is
    // the same each time and the answer is matched by type and position, so only one request may
    // be under way on a member.
    json sync(const json &tables)
    {
        // Taken before sending: with 5 messages received so far the search starts at index 5, and
        // the answer to an earlier request is not mistaken for this one.
        const std::size_t before = received.size();
        socket.sendTextMessage(QString::fromStdString(
            json{{"type", "sync_request"}, {"farmId", DemoFarm}, {"syncRequest", tables}, {"requestId", 1}}.dump()));
        // The iterators are taken anew on each check, because a message arriving during the wait
        // may make the vector reallocate.
        EXPECT_TRUE(waitUntil([&] {
            return std::any_of(received.begin() + qsizetype(before), received.end(),
                               [](const json &m) { return m.value("type", "") == "sync_response"; });
        }));
        for (auto it = received.begin() + qsizetype(before); it != received.end(); ++it)
            if (it->value("type", "") == "sync_response")
                return *it;
        // Reached only after the wait above has already failed the test.
        return json();
    }
    /// The tables named by the change notifications received since `from`.
    std::set<std::string> notifiedSince(std::size_t from) const
    {
        // A set, so a table announced twice counts once and the size is the number of distinct
        // tables.
        std::set<std::string> tables;
        for (std::size_t i = from; i < received.size(); ++i)
            if (received[i].value("type", "") == "data_change_notification")
                for (const json &t : received[i]["modifiedTables"])
                    tables.insert(t.get<std::string>());
        return tables;
    }
};

class VisibilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        new SessionEndpoint(server.server());
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        // Asked for once the server has started. The pointer is borrowed; the fixture does not
        // delete it.
        store = FarmStore::of(server.server());
        ASSERT_TRUE(store);
    }
    // Builds the request for a full sync: each table key with null as its mark, as in
    // {"buildings": null}.
    json everyTable() const
    {
        json tables = json::object();
        for (const std::string &table : FarmStore::tableKeys())
            tables[table] = nullptr;
        return tables;
    }
    /// The demo staff row of the account.
    Staff staffOf(const QString &publicId)
    {
        // Looks through the farm's staff rows for the one whose user_id is the public id. The
        // result is a copy: a test changes it and writes it back with putRow(), which keeps the
        // fields it did not touch.
        for (const QByteArray &payload : store->rowPayloads(DemoFarm, "staff")) {
            Staff staff;
            staff.ParseFromArray(payload.constData(), int(payload.size()));
            if (QString::fromStdString(staff.user_id()) == publicId)
                return staff;
        }
        // Does not end the test, so the caller goes on with an empty Staff.
        ADD_FAILURE() << "no staff row of " << publicId.toStdString();
        return {};
    }

    // Outlives the members a test creates, since those are locals of the test body and are
    // destroyed before the fixture.
    LocalFarmServer server;
    FarmStore *store = nullptr;
};

/// What a member gets of a table, against the owner's full copy.
enum class Sent { Everything, Nothing, Part, Trimmed };

// One expectation: how much of a table the two restricted members get, measured against what the
// owner gets in the same test.
struct TableCase {
    const char *table;
    // the demo worker, assigned to a single building
    Sent worker;
    Sent manager; ///< a manager without finance access
};

// Syncs all tables as three members and compares the two restricted answers with the owner's,
// first by row counts and bytes for each table, then field by field where a row is cut down or its
// place matters.
TEST_F(VisibilityTest, EachMemberIsSentWhatTheirRoleAndScopeMaySee)
{
    SyncingMember owner(server, QString::fromUtf16(accounts::AccountsService::DemoEmail));
    SyncingMember manager(server, QString::fromUtf16(accounts::AccountsService::DemoManagerEmail));
    SyncingMember worker(server, QString::fromUtf16(accounts::AccountsService::DemoWorkerEmail));
    // Access follows the staff row, so clearing the flag there is enough. It has to happen before
    // the syncs below, which are to be answered under the new access.
    Staff managerRow = staffOf(manager.publicId);
    managerRow.set_has_finance_access(false);
    store->putRow(DemoFarm, "staff", managerRow);
    const Staff workerRow = staffOf(worker.publicId);
    // The checks on places below need a worker limited to exactly one building; reading
    // assigned_building_ids(0) also depends on it.
    ASSERT_FALSE(workerRow.is_whole_farm_assigned());
    ASSERT_EQ(workerRow.assigned_building_ids_size(), 1);
    const qint64 building = workerRow.assigned_building_ids(0);

    const json everything = owner.sync(everyTable());
    const json managers = manager.sync(everyTable());
    const json workers = worker.sync(everyTable());
    ASSERT_EQ(workers["success"], true);

    const TableCase cases[] = {
        {"farms", Sent::Everything, Sent::Everything},
        {"types", Sent::Everything, Sent::Everything},
        {"accounts", Sent::Nothing, Sent::Nothing},
        {"transactions", Sent::Nothing, Sent::Nothing},
        {"staff", Sent::Trimmed, Sent::Everything},
        {"buildings", Sent::Part, Sent::Everything},
        {"sections", Sent::Part, Sent::Everything},
        {"coops", Sent::Part, Sent::Everything},
        {"paths", Sent::Part, Sent::Everything},
        {"animals", Sent::Part, Sent::Everything},
        {"feed_and_produce_weight_reports", Sent::Part, Sent::Everything},
        {"data_reports", Sent::Part, Sent::Everything},
        {"produce_sales", Sent::Trimmed, Sent::Trimmed},
    };
    for (const TableCase &c : cases) {
        const auto all = listItems(everything["syncData"][c.table]);
        ASSERT_FALSE(all.empty()) << c.table << ": the demo farm has rows of every table named here";
        // Checks the owner's count first, so that the same comparison for the others rests on a
        // full answer.
        EXPECT_EQ(everything["activeRowIds"][c.table]["count"], all.size()) << c.table;
        // The replies go in as pointers, so the JSON is not copied for each table.
        for (const auto &[who, reply, sent] : {std::tuple{"worker", &workers, c.worker},
                                               std::tuple{"manager", &managers, c.manager}}) {
            SCOPED_TRACE(std::string(who) + " " + c.table);
            const auto rows = listItems((*reply)["syncData"][c.table]);
            // A row left out leaves out its key too: the client neither keeps it nor waits for it.
            EXPECT_EQ((*reply)["activeRowIds"][c.table]["count"], rows.size());
            switch (sent) {
            // Compares the encoded rows, so their order and each field's bytes have to match the
            // owner's.
            case Sent::Everything: EXPECT_EQ(rows, all); break;
            case Sent::Nothing: EXPECT_TRUE(rows.empty()); break;
            case Sent::Part:
                EXPECT_FALSE(rows.empty());
                // Some rows but not all, each identical to one of the owner's: of 3 rows a member
                // may get 1 or 2. A row with a field removed would fail here, as that is the
                // Trimmed case.
                EXPECT_LT(rows.size(), all.size());
                for (const std::string &row : rows)
                    EXPECT_NE(std::find(all.begin(), all.end(), row), all.end());
                break;
            case Sent::Trimmed:
                // As many rows as the owner gets, with at least one of them different: fields are
                // taken out, rows are not.
                EXPECT_EQ(rows.size(), all.size());
                EXPECT_NE(rows, all);
                break;
            }
        }
    }

    // The worker's places are the building and what stands in it; the animals those of its paths.
    for (const Building &b : records<Building>(listItems(workers["syncData"]["buildings"])))
        EXPECT_EQ(b.building_id(), building);
    // An animal names its path and not its building, so the worker's path ids have to be collected
    // before the animals can be checked against them.
    std::set<qint64> paths;
    for (const Path &p : records<Path>(listItems(workers["syncData"]["paths"]))) {
        EXPECT_EQ(p.building_id(), building);
        paths.insert(p.path_id());
    }
    for (const Animal &a : records<Animal>(listItems(workers["syncData"]["animals"])))
        EXPECT_TRUE(paths.count(a.path_id())) << a.animal_id();
    for (const DataReport &r : records<DataReport>(listItems(workers["syncData"]["data_reports"]))) {
        // The scope of a report is inside its raw JSON text. A report without a scopeType reads as
        // "" here and passes.
        const json raw = json::parse(r.raw_data_json());
        EXPECT_NE(raw.value("scopeType", ""), "Farm") << r.raw_data_json();
    }
    // Of colleagues a worker sees name and role; their own row whole.
    for (const Staff &s : records<Staff>(listItems(workers["syncData"]["staff"]))) {
        if (s.user_id() == worker.publicId.toStdString()) {
            // Generated protobuf messages have no operator==, so the whole row is compared in its
            // encoded form.
            EXPECT_EQ(s.SerializeAsString(), workerRow.SerializeAsString());
            continue;
        }
        EXPECT_FALSE(s.name().empty());
        EXPECT_TRUE(s.contact().empty() && s.skills().empty()) << s.name();
        // Sizes are never negative, so a sum of 0 means that all three lists are empty.
        EXPECT_EQ(s.assigned_building_ids_size() + s.assigned_coop_ids_size() + s.assigned_animal_ids_size(), 0);
        // Asks whether has_finance_access is set at all: the field has to be absent, and a false
        // would still tell the worker something.
        EXPECT_FALSE(s.has_has_finance_access());
    }
    for (const ProduceSale &sale : records<ProduceSale>(listItems(managers["syncData"]["produce_sales"]))) {
        // Both amounts have to be absent rather than 0, while the quantity sold stays readable.
        EXPECT_FALSE(sale.has_total_amount() || sale.has_paid_amount());
        EXPECT_GT(sale.sale_quantity(), 0);
    }
    // Nor the mark of a table hidden from them: one is told only at their last access change (the manager's
    // finance access was just revoked), so that the copy an app made before is emptied.
    const auto hiddenMarks = [](const json &reply) {
        // Picks the marks of the two money tables out of a reply. A table that the reply does not
        // mention has no entry, so an empty map means that nothing was told.
        std::map<std::string, qint64> marks;
        for (const EntitySync &mark : records<EntitySync>(listItems(reply["entitySync"])))
            if (mark.entity_table() == "accounts" || mark.entity_table() == "transactions")
                marks[mark.entity_table()] = mark.last_modified();
        return marks;
    };
    EXPECT_TRUE(hiddenMarks(workers).empty());
    const std::map<std::string, qint64> told = hiddenMarks(managers);
    // Two table names are collected, so a size of 2 means that both were told.
    EXPECT_EQ(told.size(), 2u);
    tolvane::devserver::Transaction booked;
    booked.set_transaction_id(store->nextId(DemoFarm, "transactions"));
    booked.set_amount(40);
    booked.set_farm_id(DemoFarm);
    store->putRow(DemoFarm, "transactions", booked);
    // The request names farms alone, yet the reply carries the marks of other tables as well.
    // Equal maps mean the same two tables with the same times, although the booking has just been
    // written to transactions.
    EXPECT_EQ(hiddenMarks(manager.sync({{"farms", nullptr}})), told) << "a booking moves no mark the manager is told";
}

// Suspends and reactivates the worker while the same socket stays open, so access has to be looked
// up for each sync and not just at sign-in.
TEST_F(VisibilityTest, ASuspendedMemberIsSentNoRowsUntilReactivated)
{
    SyncingMember worker(server, QString::fromUtf16(accounts::AccountsService::DemoWorkerEmail));
    accounts::AccountsStore accountsStore(server.server().database());
    const std::optional<accounts::User> user = accountsStore.userByPublicId(worker.publicId);
    ASSERT_TRUE(user);
    accounts::FarmMembership membership;
    for (const accounts::FarmMembership &farm : accountsStore.farmsOf(user->id))
        if (farm.farmId == DemoFarm)
            membership = farm;
    // Without a match the membership would still be the default one, and the next step would store
    // it.
    ASSERT_EQ(membership.farmId, DemoFarm);
    membership.suspended = true;
    // Given a user who already belongs to the farm, addFarmMember() updates that membership; this
    // is how the flag is set here and cleared below.
    accountsStore.addFarmMember(user->id, membership);
    const json suspended = worker.sync(everyTable());
    // The default json(false) lets a reply without "success" count as refused too. The dump is cut
    // to 300 characters to keep a failure readable.
    EXPECT_NE(suspended.value("success", json(false)), json(true)) << suspended.dump().substr(0, 300);
    membership.suspended = false;
    accountsStore.addFarmMember(user->id, membership);
    EXPECT_EQ(worker.sync(everyTable()).value("success", json(false)), json(true));
}

// Writes one building the worker is not assigned to and one transaction, then checks what the
// owner and the worker are told and what the worker's next sync brings.
TEST_F(VisibilityTest, IncrementalSyncAndNotificationsKeepToTheSameRule)
{
    SyncingMember owner(server, QString::fromUtf16(accounts::AccountsService::DemoEmail));
    SyncingMember worker(server, QString::fromUtf16(accounts::AccountsService::DemoWorkerEmail));
    // From the mark 0, so the answer lists the keys (an answer of every row counts them only).
    const json before = worker.sync({{"buildings", 0}});
    // Read before the new building is written, so that building counts as changed since this mark.
    const qint64 mark = *store->lastModified(DemoFarm, "buildings");

    const std::size_t ownerSeen = owner.received.size();
    const std::size_t workerSeen = worker.received.size();
    Building elsewhere;
    // A new id cannot be in the worker's assigned list, which puts this building out of the
    // worker's scope.
    elsewhere.set_building_id(store->nextId(DemoFarm, "buildings"));
    elsewhere.set_building_name("Far barn");
    elsewhere.set_farm_id(DemoFarm);
    store->putRow(DemoFarm, "buildings", elsewhere);
    tolvane::devserver::Transaction sale;
    sale.set_transaction_id(store->nextId(DemoFarm, "transactions"));
    sale.set_amount(125);
    sale.set_farm_id(DemoFarm);
    store->putRow(DemoFarm, "transactions", sale);

    // Waits for two distinct tables, whether they come in one notification or in several.
    ASSERT_TRUE(waitUntil([&] { return owner.notifiedSince(ownerSeen).size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return worker.notifiedSince(workerSeen).count("buildings") == 1; }));
    EXPECT_EQ(owner.notifiedSince(ownerSeen), (std::set<std::string>{"buildings", "transactions"}));
    // The worker does hear that buildings changed, since the notice names a table and not a row.
    // Exact equality also rules out transactions.
    EXPECT_EQ(worker.notifiedSince(workerSeen), std::set<std::string>{"buildings"});
    // Looks into the marks carried by the messages too. The non-const operator[] adds a null for a
    // missing key and a loop over null runs zero times, so messages without marks pass; a const
    // member would not allow this.
    for (std::size_t i = workerSeen; i < worker.received.size(); ++i)
        for (const json &m : worker.received[i]["entitySync"]["entity_syncs"])
            EXPECT_NE(m["entity_table"], "transactions");

    // Asked since its mark, the worker gets nothing of the new building and keeps the keys it had.
    const json after = worker.sync({{"buildings", mark}, {"transactions", nullptr}});
    EXPECT_TRUE(listItems(after["syncData"]["buildings"]).empty());
    // Compares the listed keys and not just their count, which works because both requests gave a
    // number as the mark.
    EXPECT_EQ(after["activeRowIds"]["buildings"], before["activeRowIds"]["buildings"]);
    EXPECT_TRUE(listItems(after["syncData"]["transactions"]).empty());
    // Null asks for the full table, so the 0 comes from the worker's access and not from an
    // absence of changes.
    EXPECT_EQ(after["activeRowIds"]["transactions"]["count"], 0);
}

} // namespace

namespace {

/// The messages of `type` received since `from`.
std::vector<json> messagesSince(const SyncingMember &member, std::size_t from, const char *type)
{
    // Returns copies, so the result stays valid when later messages make received grow.
    std::vector<json> out;
    for (std::size_t i = from; i < member.received.size(); ++i)
        if (member.received[i].value("type", "") == type)
            out.push_back(member.received[i]);
    return out;
}

// Starts with a manager who sees finances and a worker with one building, narrows the first and
// widens the second, and checks that both are told at once and that a sync from their old marks
// still brings their copies in line.
TEST_F(VisibilityTest, AnAccessChangeReachesTheMembersSessionsAndItsNextSyncFollowsIt)
{
    SyncingMember manager(server, QString::fromUtf16(accounts::AccountsService::DemoManagerEmail));
    SyncingMember worker(server, QString::fromUtf16(accounts::AccountsService::DemoWorkerEmail));
    Staff managerRow = staffOf(manager.publicId);
    // Sets a known start whatever the demo data says; the accounts count asserted below confirms
    // that it took effect.
    managerRow.set_has_finance_access(true);
    store->putRow(DemoFarm, "staff", managerRow);
    // What each app holds before: the manager the accounts, the worker its building.
    const json held = manager.sync({{"accounts", nullptr}});
    ASSERT_GT(held["activeRowIds"]["accounts"]["count"].get<int>(), 0);
    const json workerHeld = worker.sync({{"buildings", nullptr}, {"animals", nullptr}});
    // The marks are read after both syncs and before the access changes, as an app that has just
    // synced would hold them.
    const qint64 accountsMark = *store->lastModified(DemoFarm, "accounts");
    const qint64 buildingsMark = *store->lastModified(DemoFarm, "buildings");
    // Taken after the grant and the syncs, so messages received up to here are not mistaken for
    // the effect of the revocation.
    const std::size_t managerSeen = manager.received.size();
    const std::size_t workerSeen = worker.received.size();

    // The owner revokes the manager's finance access and gives the worker the whole farm.
    managerRow.set_has_finance_access(false);
    store->putRow(DemoFarm, "staff", managerRow);
    Staff workerRow = staffOf(worker.publicId);
    workerRow.set_is_whole_farm_assigned(true);
    store->putRow(DemoFarm, "staff", workerRow);

    for (SyncingMember *member : {&manager, &worker}) {
        const std::size_t seen = member == &manager ? managerSeen : workerSeen;
        // front() below needs a non-empty list, so the wait has to end the test if it fails.
        ASSERT_TRUE(waitUntil([&] { return !messagesSince(*member, seen, "farm_access_changed").empty(); }));
        const json changed = messagesSince(*member, seen, "farm_access_changed").front();
        EXPECT_EQ(changed["farmId"], DemoFarm);
        EXPECT_NE(std::find(changed["allFarmIds"].begin(), changed["allFarmIds"].end(), DemoFarm),
                  changed["allFarmIds"].end());
        // Checked without a wait of its own: access_map_update has to be there by the time
        // farm_access_changed has been seen.
        EXPECT_FALSE(messagesSince(*member, seen, "access_map_update").empty());
        // Every table is announced as changed, past the marks the app holds.
        ASSERT_TRUE(waitUntil([&] { return member->notifiedSince(seen).size() == FarmStore::tableKeys().size(); }));
    }

    // Asked since the mark it holds, the manager's copy of the accounts is emptied...
    const json revoked = manager.sync({{"accounts", accountsMark}});
    EXPECT_TRUE(listItems(revoked["syncData"]["accounts"]).empty());
    EXPECT_EQ(revoked["activeRowIds"]["accounts"]["count"], 0);
    // Without this flag the loop would also pass if the accounts mark were missing from the reply.
    bool toldAccounts = false;
    for (const EntitySync &mark : records<EntitySync>(listItems(revoked["entitySync"])))
        if (mark.entity_table() == "accounts") {
            toldAccounts = true;
            // No account row was written since accountsMark, so it is the change of access that
            // moves the mark the manager is told.
            EXPECT_GT(mark.last_modified(), accountsMark);
        }
    EXPECT_TRUE(toldAccounts);
    // ... and the worker gets the buildings it was not sent before, although none changed since its mark.
    const json widened = worker.sync({{"buildings", buildingsMark}});
    EXPECT_GT(widened["activeRowIds"]["buildings"]["count"].get<int>(),
              workerHeld["activeRowIds"]["buildings"]["count"].get<int>());
    // All buildings of the farm arrive, although the mark sent would normally limit the answer to
    // later changes.
    EXPECT_EQ(listItems(widened["syncData"]["buildings"]).size(), store->rowCount(DemoFarm, "buildings"));
}

// Admits a user who is already signed in and has no farm yet, and expects the open session to hear
// of it without asking.
TEST_F(VisibilityTest, AnAdmittedUserLearnsOfTheFarmAtOnce)
{
    SyncingMember joseph(server, u"joseph@tolvane.local"_s);
    ASSERT_FALSE(joseph.received.empty());
    const std::size_t seen = joseph.received.size();
    accounts::AccountsStore accounts(server.server().database());
    const auto user = accounts.userByEmail(u"joseph@tolvane.local"_s);
    ASSERT_TRUE(user);
    // Admission takes two records: the membership under the account's internal id, and the staff
    // row below, which is tied to the account by its public id.
    accounts.addFarmMember(user->id, {DemoFarm, u"Green Valley Farm"_s, u"Livestock"_s, u"Worker"_s});
    Staff staff;
    staff.set_staff_id(store->nextId(DemoFarm, "staff"));
    staff.set_user_id(joseph.publicId.toStdString());
    staff.set_name("Joseph Otieno");
    staff.set_role("Worker");
    // With the whole farm assigned, the row needs no list of buildings.
    staff.set_is_whole_farm_assigned(true);
    staff.set_is_active(true);
    staff.set_farm_id(DemoFarm);
    store->putRow(DemoFarm, "staff", staff);

    ASSERT_TRUE(waitUntil([&] { return !messagesSince(joseph, seen, "farm_access_changed").empty(); }));
    const json changed = messagesSince(joseph, seen, "farm_access_changed").front();
    // Exact equality: the demo farm, 9001, is the only one this user belongs to.
    EXPECT_EQ(changed["allFarmIds"], json::array({DemoFarm}));
    EXPECT_FALSE(listItems(changed["farms"]).empty());
    // JSON object keys are strings, so the farm's marks are found under "9001" and not under the
    // number.
    EXPECT_TRUE(changed["entitySync"].contains(std::to_string(DemoFarm)));
}

} // namespace
