// What the operation routes of the farm server answer and allow each member of the demo farm, sent directly as a
// hostile client would: a reply carries only what the sync would send its sender, a worker limited to the farm's
// first building reports, completes and moves only in it, and only the owner and a manager delete.
#include "fetch.h"

#include "devserver/accountsservice.h"
#include "devserver/accountsstore.h"
#include "devserver/farmstore.h"
#include "devserver/farmvisibility.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/dailyhealthstatus.pb.h"
#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/entitysync.pb.h"
#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/mortalityreport.pb.h"
#include "devserver/proto/path.pb.h"
#include "devserver/proto/producesale.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/sessionendpoint.h"

#include "support/server/localfarmserver.h"
#include "support/server/protolists.h"
#include "support/server/servertokens.h"

#include <QtCore/QDate>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace Qt::StringLiterals;
using namespace tolvane::devserver;
using tolvane::test::fetch;
using tolvane::test::Fetched;
using tolvane::test::LocalFarmServer;
using nlohmann::json;

// Named, not anonymous: the test files of this folder build as one unit.
namespace memberreplies {

// Goes into every body sent through post() and into the direct reads of the store, so requests and
// checks look at the same farm.
constexpr qint64 DemoFarm = 9001;

/// The records of a reply's base64 list under `key`.
template<typename Record>
std::vector<Record> carried(const json &reply, const char *key)
{
    // A missing key gives an empty string and so no records. Checks for a size of 0 therefore hold
    // whether the server leaves the list out or sends it empty.
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(reply.value(key, std::string())));
    std::vector<Record> out;
    for (const std::string &item : tolvane::test::listItemsOf(bytes.toStdString()))
        EXPECT_TRUE(out.emplace_back().ParseFromString(item));
    return out;
}

// Days are counted from 1 January 2020, which is day 0; 2 January 2020 is day 1.
qint64 today()
{
    return QDate(2020, 1, 1).daysTo(QDate::currentDate());
}

// Runs a server with the demo farm and acts as three of its members: the owner, a manager without
// finance access and a worker limited to one building. Requests go over HTTPS with each member's
// own token, while the expected state is read directly from the store, past the rules under test.
// SetUp also sorts coops and animals into those inside and outside the worker's building, which
// the tests use as allowed and refused targets.
class MemberReplies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        new SessionEndpoint(server.server());
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        store = FarmStore::of(server.server());
        ASSERT_TRUE(store);
        owner = member(accounts::AccountsService::DemoEmail);
        manager = member(accounts::AccountsService::DemoManagerEmail);
        worker = member(accounts::AccountsService::DemoWorkerEmail);
        // The manager runs the farm without finance access.
        Staff managerRow = staffOf(manager.publicId);
        // Row changes are made on a full copy that is put back, so the manager's role and other
        // fields stay as the demo farm has them.
        managerRow.set_has_finance_access(false);
        store->putRow(DemoFarm, "staff", managerRow);
        // Needs the store and the worker's id from above. A fatal failure in it returns from the
        // helper only, but GoogleTest still skips the test body, as this is part of SetUp.
        findPlaces();
    }

    // The id finds the member's staff row and visibility; the token is what the server gets to see
    // in a request.
    struct Member {
        QString publicId;
        QByteArray token;
    };
    Member member(const char16_t *email)
    {
        Member m;
        // The account must exist, since the lookup's result is used without a check. The token is
        // then issued directly for this user and farm, so no test has to log in.
        m.publicId = accounts::AccountsStore(server.server().database()).userByEmail(QString::fromUtf16(email))->publicId;
        m.token = tolvane::test::serverTokens(server.server(), m.publicId, DemoFarm).access.toUtf8();
        return m;
    }
    // Matches on the staff row's user id. If there is none, the failure is recorded without
    // stopping and an empty row is returned, so later checks may fail as a consequence.
    Staff staffOf(const QString &publicId)
    {
        for (Staff &staff : rows<Staff>("staff"))
            if (QString::fromStdString(staff.user_id()) == publicId)
                return staff;
        ADD_FAILURE() << "no staff row of " << publicId.toStdString();
        return {};
    }
    // Reads the stored payloads of the whole farm, with no member's visibility applied, so results
    // can serve as the truth to compare replies with.
    template<typename Record>
    std::vector<Record> rows(const std::string &table)
    {
        std::vector<Record> out;
        for (const QByteArray &payload : store->rowPayloads(DemoFarm, table))
            EXPECT_TRUE(out.emplace_back().ParseFromArray(payload.constData(), int(payload.size())));
        return out;
    }
    // A name is looked up within its category. 0 stands for not found, after a recorded failure.
    qint64 typeId(const std::string &category, const std::string &name)
    {
        for (const Type &type : rows<Type>("types"))
            if (type.type_type() == category && type.type_name() == name)
                return type.type_id();
        ADD_FAILURE() << "no type " << category << " " << name;
        return 0;
    }

    /// The worker's building and places inside and outside it.
    void findPlaces()
    {
        const Staff own = staffOf(worker.publicId);
        // The tests depend on this: with the whole farm or a second building assigned, a place
        // outside inside.building could still be the worker's.
        ASSERT_FALSE(own.is_whole_farm_assigned());
        ASSERT_EQ(own.assigned_building_ids_size(), 1);
        inside.building = own.assigned_building_ids(0);
        // Animals carry a path id but no building here, so this map is what leads from an animal
        // to its building. It must be filled before the animals are read.
        std::map<qint64, qint64> buildingOfPath;
        for (const Path &path : rows<Path>("paths")) {
            buildingOfPath[path.path_id()] = path.building_id();
            // Buildings and sections have paths as well; those without a coop id are of use for
            // the map only.
            if (path.has_coop_id() && path.coop_id() > 0) {
                Places &places = path.building_id() == inside.building ? inside : outside;
                // 0 means none found yet, so the first coop on each side is kept.
                if (!places.coop)
                    places.coop = path.coop_id();
            }
        }
        for (const Building &building : rows<Building>("buildings"))
            if (building.building_id() != inside.building)
                otherBuildings.push_back(building.building_id());
        ASSERT_GE(otherBuildings.size(), 2u) << "the demo farm has three buildings or more";
        // The outside coop and animals come from any building but the worker's, so they need not
        // belong to this one. Tests may rely on their being outside, not on their being together.
        outside.building = otherBuildings.front();
        for (const Animal &animal : rows<Animal>("animals")) {
            // Takes animals with the lowest status bit set: status 1 or 3 passes, 0 or 2 is
            // skipped.
            if (!(animal.status() & 1))
                continue;
            const qint64 building = buildingOfPath[animal.path_id()];
            Places &places = building == inside.building ? inside : outside;
            places.animals.push_back(animal.animal_id());
        }
        // Two are needed on each side because the tests report illness on the first animal and
        // mortality on the second, which keeps an animal reported dead out of the illness reports.
        ASSERT_GE(inside.animals.size(), 2u);
        ASSERT_GE(outside.animals.size(), 2u);
        ASSERT_TRUE(inside.coop && outside.coop);
    }

    // The default body is JSON null, which sends no bytes and no content type, as the DELETE calls
    // need. An empty object is not null and would be sent as {}.
    Fetched call(const QByteArray &verb, const QString &path, const Member &who, const json &body = {})
    {
        QNetworkRequest request = server.request(path);
        request.setRawHeader("Authorization", "Bearer " + who.token);
        if (!body.is_null())
            request.setRawHeader("Content-Type", "application/json");
        Fetched fetched = fetch(network, request, verb, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
        EXPECT_TRUE(fetched.finished) << verb.toStdString() << " " << path.toStdString();
        return fetched;
    }
    // Takes the body by value because it adds the farm id to it. A wrong status is recorded but
    // does not stop the test, and the parsed reply is returned in that case too.
    json post(const QString &path, const Member &who, json body, int expected = 200)
    {
        body["farmId"] = DemoFarm;
        const Fetched fetched = call("POST", path, who, body);
        EXPECT_EQ(fetched.status, expected) << path.toStdString() << " " << fetched.body.toStdString();
        return fetched.json();
    }
    /// A scheduled visit on a place, made by the owner; its id.
    qint64 scheduleVisit(const char *scopeType, qint64 scopeId)
    {
        // Creating an activity answers 201, unlike the report and visit routes, which answer with
        // post()'s default of 200.
        const json made = post(u"/farm/create/activity"_s, owner,
                               {{"activityType", "Visitation"}, {"scopeType", scopeType}, {"scopeId", scopeId},
                                {"expectedExecutionDate", today()}, {"visitorName", "Dr. Vet"}},
                               201);
        const auto masters = carried<ActivityMaster>(made, "activityMasters");
        EXPECT_EQ(masters.size(), 1u);
        // With no master in the reply the id is 0, so front() is not called on an empty vector and
        // the failed size check above tells the cause.
        return masters.empty() ? 0 : masters.front().activity_id();
    }
    /// A visitor admitted by the owner to a building; the visit's id and its report's id.
    std::pair<qint64, qint64> admitVisitor(qint64 building)
    {
        const json made = post(u"/farm/create/visit"_s, owner,
                               {{"visitorName", "Walk-in"}, {"scopeType", "Building"}, {"scopeId", building}});
        // One admission makes two linked rows, the visit and a report about it. The deletion test
        // needs both ids, as it deletes the report and then looks for the visit.
        const auto visits = carried<FarmVisit>(made, "farmVisits");
        const auto reports = carried<DataReport>(made, "dataReports");
        EXPECT_EQ(visits.size(), 1u);
        EXPECT_EQ(reports.size(), 1u);
        return {visits.empty() ? 0 : visits.front().visit_id(), reports.empty() ? 0 : reports.front().report_id()};
    }

    // The ids for one side of the division. 0 marks a building or coop not found, which
    // findPlaces() refuses before a test starts.
    struct Places {
        qint64 building = 0;
        qint64 coop = 0;
        std::vector<qint64> animals;
    };

    LocalFarmServer server;
    QNetworkAccessManager network;
    // Obtained from the running server and not deleted here; null until SetUp has started the
    // server.
    FarmStore *store = nullptr;
    Member owner, manager, worker;
    Places inside, outside;
    // Every building but the worker's, at least two of them, so that a transfer can run between
    // two places that are both outside.
    std::vector<qint64> otherBuildings;
};

TEST_F(MemberReplies, AWriteRepliesToEachMemberOnlyWhatTheSyncWouldSendThem)
{
    const qint64 eggs = typeId("produce_type", "Eggs");
    // Fully paid, 2.5 of 2.5, and with a finance transaction asked for, so one request touches the
    // sale, the transaction and the account. The same body is sent for each member, which leaves
    // the sender as the sole difference between the replies.
    const json sale{{"produceReportType", "sales"}, {"productTypeId", eggs},     {"produceQuantity", 1},
                    {"paymentStatus", "fully_paid"}, {"totalAmount", 2.5},      {"paidAmount", 2.5},
                    {"createFinanceTransaction", true}, {"buyerName", "Hotel Kivu"}};
    // Holds pointers to the fixture's members, so the last check in the loop can tell the worker
    // by address.
    const struct {
        const char *who;
        Member *member;
        bool money;
    } cases[] = {{"owner", &owner, true}, {"manager without finance access", &manager, false},
                 {"limited worker", &worker, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        // Read again in each round, because the sale of the round before has already added a
        // transaction.
        const std::size_t booked = store->rowCount(DemoFarm, "transactions");
        const json reply = post(u"/farm/create/report/produce-sales"_s, *c.member, sale);
        ASSERT_EQ(reply.value("success", false), true);
        // The sale was booked for every sender; only who has finance access hears of the booking.
        EXPECT_EQ(store->rowCount(DemoFarm, "transactions"), booked + 1);
        EXPECT_EQ(carried<Transaction>(reply, "transactions").size(), c.money ? 1u : 0u);
        EXPECT_EQ(carried<Account>(reply, "accounts").size(), c.money ? 1u : 0u);
        const auto sales = carried<ProduceSale>(reply, "produceSales");
        ASSERT_EQ(sales.size(), 1u);
        // The sale itself reaches every sender. Without finance access it comes without its total
        // and without the ids that would lead to the booking.
        EXPECT_EQ(sales.front().has_total_amount(), c.money);
        EXPECT_EQ(sales.front().transaction_ids_size(), c.money ? 1 : 0);
        // Read after the reply, so it is the time left by this round's booking. A mark for
        // transactions with another time would not count as telling of it.
        const qint64 bookingMark = *store->lastModified(DemoFarm, "transactions");
        const QByteArray marks = QByteArray::fromBase64(QByteArray::fromStdString(reply.value("entitySyncs", "")));
        EntitySyncList list;
        ASSERT_TRUE(list.ParseFromArray(marks.constData(), int(marks.size())));
        bool toldBooking = false;
        // One matching mark is enough, and both table and time must match; |= keeps an earlier
        // match when later marks differ.
        for (const EntitySync &mark : list.items())
            toldBooking |= mark.entity_table() == "transactions" && mark.last_modified() == bookingMark;
        EXPECT_EQ(toldBooking, c.money) << "the booking's mark tells when the farm's money moved";
        // A sale is a report of the farm as a whole: the sync sends it to no worker limited to one building.
        EXPECT_EQ(carried<DataReport>(reply, "dataReports").size(), c.member == &worker ? 0u : 1u);
    }

    // A report on an animal of the worker's building comes back with the animal; the owner's reply on an animal
    // elsewhere is the owner's.
    const json ill = post(u"/farm/create/report/illness"_s, worker, {{"affectedAnimalIds", {inside.animals[0]}}});
    // The reply must carry the one animal named in the report, not the other animals of the
    // worker's building.
    const auto animals = carried<Animal>(ill, "animals");
    ASSERT_EQ(animals.size(), 1u);
    EXPECT_EQ(animals.front().animal_id(), inside.animals[0]);
    EXPECT_EQ(carried<DataReport>(ill, "dataReports").size(), 1u);
}

TEST_F(MemberReplies, ALimitedWorkerFilesCompletesAndMovesOnlyInTheirScope)
{
    // Made by the owner, who may work in both buildings. The cases below need an open schedule and
    // an admitted visitor on each side, and completing or signing out uses them up, so each case
    // has its own.
    const qint64 visitInside = scheduleVisit("Building", inside.building);
    const qint64 visitOutside = scheduleVisit("Building", outside.building);
    const auto [admittedInside, unusedReport] = admitVisitor(inside.building);
    const auto [admittedOutside, otherReport] = admitVisitor(outside.building);
    (void)unusedReport;
    (void)otherReport;
    // Locations are written as type and id in one string: from 1 to 2 gives "Building:1" and
    // "Building:2".
    const auto transfer = [](qint64 from, qint64 to) {
        return json{{"action", "transfer"}, {"itemName", "Hay"}, {"customItemType", "Feed"}, {"quantity", 5},
                    {"fromLocation", "Building:" + std::to_string(from)}, {"toLocation", "Building:" + std::to_string(to)}};
    };

    // One action in two versions, one on the worker's own place and one elsewhere. created is the
    // status expected for the allowed version, 200 unless a case says otherwise.
    struct Case {
        const char *what;
        QString path;
        json inScope, outOfScope;
        int created = 200;
    };
    // The out-of-scope illness report names an animal of each building, so a single animal from
    // outside must be enough to refuse the whole request. The braces around one id still make a
    // JSON array, here with one element.
    const Case cases[] = {
        {"feed report on a building", u"/farm/create/report/feed-produce"_s,
         {{"scopeType", "Building"}, {"scopeId", inside.building}, {"feedQuantity", 3}},
         {{"scopeType", "Building"}, {"scopeId", outside.building}, {"feedQuantity", 3}}},
        {"weight report on an animal", u"/farm/create/report/feed-produce"_s,
         {{"scopeType", "Animal"}, {"scopeId", inside.animals[0]}, {"avgWeight", 40}},
         {{"scopeType", "Animal"}, {"scopeId", outside.animals[0]}, {"avgWeight", 40}}},
        {"illness", u"/farm/create/report/illness"_s, {{"affectedAnimalIds", {inside.animals[0]}}},
         {{"affectedAnimalIds", {inside.animals[0], outside.animals[0]}}}},
        {"health status", u"/farm/create/report/sanitation"_s, {{"affectedAnimalIds", {inside.animals[0]}}},
         {{"affectedAnimalIds", {outside.animals[0]}}}},
        {"medication on a coop", u"/farm/create/report/medication"_s,
         {{"scopeType", "Coop"}, {"scopeId", inside.coop}, {"dosage", 2}},
         {{"scopeType", "Coop"}, {"scopeId", outside.coop}, {"dosage", 2}}},
        {"schedule on a coop", u"/farm/create/activity"_s,
         {{"activityType", "Feeding"}, {"scopeType", "Coop"}, {"scopeId", inside.coop},
          {"expectedExecutionDate", today()}},
         {{"activityType", "Feeding"}, {"scopeType", "Coop"}, {"scopeId", outside.coop},
          {"expectedExecutionDate", today()}},
         201},
        {"admitting a scheduled visitor (the schedule's completion)", u"/farm/create/visit"_s,
         {{"visitorMode", "admit_scheduled"}, {"activityId", visitInside}, {"visitorName", "Dr. Vet"}},
         {{"visitorMode", "admit_scheduled"}, {"activityId", visitOutside}, {"visitorName", "Dr. Vet"}}},
        {"signing a visitor out", u"/farm/create/visit"_s, {{"visitorMode", "signout_admitted"}, {"visitId", admittedInside}},
         {{"visitorMode", "signout_admitted"}, {"visitId", admittedOutside}}},
        // A transfer out of the worker's building to another is theirs; one between two other buildings is not.
        {"item transfer", u"/farm/create/report/inventory"_s, transfer(inside.building, outside.building),
         transfer(otherBuildings[0], otherBuildings[1])},
        {"mortality", u"/farm/create/report/mortality"_s, {{"affectedAnimalIds", {inside.animals[1]}}},
         {{"affectedAnimalIds", {outside.animals[1]}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Counted before the refused request, so that the comparison shows whether that request
        // alone wrote a report or a schedule.
        const std::size_t reports = store->rowCount(DemoFarm, "data_reports");
        const std::size_t schedules = store->rowCount(DemoFarm, "activities_master");
        // call() sends the body as it is, while post() adds the farm id. Without it here, the
        // request would not be the same kind as the allowed one.
        json refused = c.outOfScope;
        refused["farmId"] = DemoFarm;
        const Fetched answer = call("POST", c.path, worker, refused);
        EXPECT_EQ(answer.status, 403) << answer.body.toStdString();
        // The default is true, so a reply without the field fails the check instead of passing for
        // a refusal.
        EXPECT_EQ(answer.json().value("success", true), false);
        EXPECT_NE(answer.json().value("message", "").find("outside the places assigned to you"), std::string::npos)
            << answer.body.toStdString();
        EXPECT_EQ(store->rowCount(DemoFarm, "data_reports"), reports) << "a refused report writes nothing";
        EXPECT_EQ(store->rowCount(DemoFarm, "activities_master"), schedules);
        // Sent after the counts are compared, since an accepted request may write rows itself. It
        // also shows that the refusal came from the place and not from the action.
        post(c.path, worker, c.inScope, c.created);
    }
    // The whole-farm members are not limited: the owner and the manager file on any place.
    post(u"/farm/create/report/feed-produce"_s, owner,
         {{"scopeType", "Building"}, {"scopeId", outside.building}, {"feedQuantity", 1}});
    post(u"/farm/create/report/illness"_s, manager, {{"affectedAnimalIds", {outside.animals[0]}}});
    // Uses the schedule the worker was refused above. That it can still be completed shows that
    // the refusal left it open.
    post(u"/farm/create/visit"_s, manager, {{"visitorMode", "admit_scheduled"}, {"activityId", visitOutside},
                                            {"visitorName", "Dr. Vet"}});
}

TEST_F(MemberReplies, ADayRowGoesToALimitedWorkerWithTheirAnimalsOnly)
{
    // A day of no report yet, long ago.
    const qint64 day = today() - 1500;
    // Day rows are keyed by the day number as text. Both tables must be empty for this day, or the
    // counts checked below would include reports from the demo data.
    ASSERT_FALSE(store->rowPayload(DemoFarm, "daily_health_status", std::to_string(day)));
    ASSERT_FALSE(store->rowPayload(DemoFarm, "mortality_reports", std::to_string(day)));
    // Names one animal but a count of 4. The stored count thus differs from the number of listed
    // animals, and a reply that passed on the farm's count would be noticed.
    post(u"/farm/create/report/illness"_s, owner,
         {{"reportDate", day}, {"affectedAnimalIds", {outside.animals[0]}}, {"illnessCount", 4}, {"symptoms", "cough"}});
    post(u"/farm/create/report/mortality"_s, owner,
         {{"reportDate", day}, {"affectedAnimalIds", {outside.animals[1]}}, {"mortalityCount", 2}});
    // Both helpers read anew at each call, because the reports sent in between change the day row.
    const auto workersView = [&] { return *FarmVisibility::of(server.server(), *store, worker.publicId, DemoFarm); };
    const auto stored = [&](const char *table) { return *store->rowPayload(DemoFarm, table, std::to_string(day)); };
    // Without an animal of the worker's building the day is none of theirs.
    EXPECT_FALSE(workersView().visiblePayload("daily_health_status", stored("daily_health_status")));
    EXPECT_FALSE(workersView().visiblePayload("mortality_reports", stored("mortality_reports")));

    // Goes to the same day as the owner's reports, so one stored row now mixes animals from both
    // sides. No count is given; the one animal named adds 1.
    const json ill = post(u"/farm/create/report/illness"_s, worker,
                          {{"reportDate", day}, {"affectedAnimalIds", {inside.animals[0]}}, {"symptoms", "limp"}});
    const json dead = post(u"/farm/create/report/mortality"_s, worker,
                           {{"reportDate", day}, {"affectedAnimalIds", {inside.animals[1]}}});
    // The stored day counts the farm; the worker's reply and sync its building's part.
    DailyHealthStatus whole;
    ASSERT_TRUE(whole.ParseFromString(stored("daily_health_status").toStdString()));
    // The owner's 4 and the worker's 1 make 5, although the row lists just two animals.
    EXPECT_EQ(whole.ill_animal_count(), 5);
    EXPECT_EQ(whole.affected_animals_ids_size(), 2);
    // Applies the worker's visibility to the stored row, to compare with the row that came back in
    // the reply to the worker's own report.
    const auto synced = workersView().visiblePayload("daily_health_status", stored("daily_health_status"));
    ASSERT_TRUE(synced);
    DailyHealthStatus fromSync;
    ASSERT_TRUE(fromSync.ParseFromArray(synced->constData(), int(synced->size())));
    const auto replied = carried<DailyHealthStatus>(ill, "dailyHealthStatuses");
    ASSERT_EQ(replied.size(), 1u);
    // The synced row and the replied row go through the same checks, so the two ways to the worker
    // cannot differ in these fields unnoticed.
    for (const DailyHealthStatus &health : {fromSync, replied.front()}) {
        EXPECT_EQ(std::vector<qint64>(health.affected_animals_ids().begin(), health.affected_animals_ids().end()),
                  std::vector<qint64>{inside.animals[0]});
        // The worker's count is 1, for the one listed animal they may see, and not the farm's 5.
        EXPECT_EQ(health.ill_animal_count(), 1);
        EXPECT_TRUE(health.symptoms_notes_json().empty()) << "the owner's notes on animals elsewhere stay out";
        EXPECT_EQ(health.report_date(), day);
    }
    const auto deaths = carried<MortalityReport>(dead, "mortalityReports");
    ASSERT_EQ(deaths.size(), 1u);
    EXPECT_EQ(std::vector<qint64>(deaths.front().affected_animals_ids().begin(), deaths.front().affected_animals_ids().end()),
              std::vector<qint64>{inside.animals[1]});
    // The owner's count of 2 for an animal elsewhere must not show up in the worker's total, and
    // the cause counts are left out altogether.
    EXPECT_EQ(deaths.front().total_mortality_count(), 1);
    EXPECT_TRUE(deaths.front().mortality_cause_counts_json().empty());
    // The manager sees the farm's day whole.
    const auto managers = FarmVisibility::of(server.server(), *store, manager.publicId, DemoFarm)
                              ->visiblePayload("mortality_reports", stored("mortality_reports"));
    // Compares the bytes, so not even one field may be dropped for the manager; an empty result
    // would fail as well.
    EXPECT_EQ(managers, std::optional<QByteArray>(stored("mortality_reports")));
}

TEST_F(MemberReplies, OnlyTheOwnerAndAnActiveManagerDeleteSchedulesVisitsAndTheirCompletions)
{
    // The worker completes this schedule by admitting the visitor, which is allowed in their
    // building. The test then shows that they may complete it but not delete the report that came
    // of it.
    const qint64 scheduled = scheduleVisit("Building", inside.building);
    post(u"/farm/create/visit"_s, worker,
         {{"visitorMode", "admit_scheduled"}, {"activityId", scheduled}, {"visitorName", "Dr. Vet"}});
    // The completion's report is found by the activity id in its raw data, which must be valid
    // JSON in every report of the farm. Reports without an activity read as 0, which matches no
    // schedule, and 0 is also what remains if none is found.
    qint64 completionReport = 0;
    for (const DataReport &report : rows<DataReport>("data_reports"))
        if (json::parse(report.raw_data_json()).value("activityId", qint64(0)) == scheduled)
            completionReport = report.report_id();
    ASSERT_GT(completionReport, 0);
    const auto [visit, visitReport] = admitVisitor(inside.building);
    ASSERT_GT(visit, 0);
    // A second schedule, so that deleting it does not also remove the completion report that the
    // next case needs.
    const qint64 otherSchedule = scheduleVisit("Building", inside.building);

    // Each case has the request and the stored row it is aimed at. Reports are deleted on the path
    // that also creates them, with the farm and report ids added and DELETE as the verb.
    const struct {
        const char *what;
        QByteArray verb;
        QString path;
        const char *table;
        qint64 row;
    } cases[] = {
        {"a schedule with its completions", "DELETE",
         u"/farm/delete/activity/%1/%2"_s.arg(DemoFarm).arg(otherSchedule), "activities_master", otherSchedule},
        {"the report of a schedule's completion", "DELETE",
         u"/farm/create/report/%1/%2"_s.arg(DemoFarm).arg(completionReport), "data_reports", completionReport},
        {"a farm visit's report", "DELETE", u"/farm/create/report/%1/%2"_s.arg(DemoFarm).arg(visitReport),
         "data_reports", visitReport},
    };
    // The worker tries all the cases before the manager starts, since a refusal proves something
    // only while the row still exists.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Fetched refused = call(c.verb, c.path, worker);
        EXPECT_EQ(refused.status, 403) << refused.body.toStdString();
        EXPECT_NE(refused.json().value("message", "").find("Only the farm owner or a manager may"), std::string::npos);
        // Looks in the store itself, because a reply of 403 alone would not show that the row was
        // kept.
        EXPECT_TRUE(store->rowPayload(DemoFarm, c.table, std::to_string(c.row))) << "the worker deleted nothing";
    }
    // The same requests now succeed for the manager, so it was the sender's role that decided and
    // not the path or the row.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Fetched deleted = call(c.verb, c.path, manager);
        EXPECT_EQ(deleted.status, 200) << deleted.body.toStdString();
        EXPECT_FALSE(store->rowPayload(DemoFarm, c.table, std::to_string(c.row)));
    }
    // No case asks for the visit row itself to be deleted; it has to go along with the visit's
    // report in the last case.
    EXPECT_FALSE(store->rowPayload(DemoFarm, "farm_visits", std::to_string(visit))) << "the visit went with its report";
}

} // namespace memberreplies
