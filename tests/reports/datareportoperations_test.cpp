// The data-report operations controller against a scripted farm API, a real database file and the in-memory
// key store: where each report goes and what it says, which failures may be kept for offline sending, what
// reaches the local copy, and that every caller (the offline queue included) gets its own outcome.
#include "reports/datareportoperationscontroller.h"

#include "access/accesscontroller.h"
#include "database/farmdatabase.h"
#include "devserver/proto/activitycompletion.pb.h"
#include "devserver/proto/animalfeedproduceweightdirect.pb.h"
#include "devserver/proto/dailyhealthstatus.pb.h"
#include "devserver/proto/dailysanitationstatus.pb.h"
#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/feedproduceweightreport.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/itemmovement.pb.h"
#include "devserver/proto/medicationapplication.pb.h"
#include "devserver/proto/mortalityreport.pb.h"
#include "devserver/proto/producesale.pb.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "replyrows.h"

#include <QtCore/QTemporaryDir>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::reports;
using farm::OperationOutcome;
using farm::OutcomeKind;
using nlohmann::json;
using E = sync::ReportCreateEvent;
using test::rows;

namespace {

// The owner has the features that these reports ask for; the manager has 1100 alone, which gives a
// test a role whose map is loaded and which is still refused 1107, the feature of a farm visit.
const json roleMap{{"farmowner", {307, 1100, 1101, 1102, 1103, 1104, 1105, 1106, 1107, 1108, 1126}},
                   {"manager", {1100}}};

const json report{{"farmId", 7}, {"scopeType", "Coop"}, {"scopeId", 3}, {"notes", "Morning round"}};

/// Replays the report as `event` and keeps the outcome in `out` (parameters, not captures).
QCoro::Task<> replayInto(DataReportOperationsController &controller, E event, std::optional<sync::ReplayOutcome> &out)
{
    // The event is copied into the coroutine's frame, while controller and out stay references
    // that the caller must keep alive to the end. out is set when the replay finishes, so an empty
    // out means that it is still running.
    out = co_await controller.replay(event, report);
}

// Runs the controller against scripted replies, with a second connection to its database file for
// looking at what it wrote. Three records catch what leaves the controller: states as text,
// refreshes as text and a count of notices. Members are public because the scripts in the failure
// table reach them through a plain reference to this class, which protected members would not
// allow.
class DataReportOperationsTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        stack.storeSession(u"user-1"_s);
        test::storeAccessMap(stack.services, roleMap);
        test::publishSignedIn(stack.session, u"FarmOwner"_s);
        // The access controller is built after the map and the sign-in are in place, and it loads
        // its maps asynchronously. Reports pass its gate first, so the set-up waits below until
        // the maps are there.
        access = std::make_unique<access::AccessController>(auth, stack.session.secureStorage(), stack.clock);
        ASSERT_TRUE(test::waitUntil([this] { return std::holds_alternative<access::AccessMapsLoaded>(access->state()); }));
        // answer is read when a request arrives, so a test changes the reply by assigning to it
        // before the next run, without a new handler.
        stack.http.handler = [this](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
            co_return test::jsonReply(200, answer);
        };
        // The callbacks stand for the rest of the app: one records the refreshes asked for, one
        // counts notices, and one returns the farm open at the moment it is called. The 30ms is
        // the wait before a notice, and the database options name the same directory as the test's
        // own connection.
        DataReportServices services{auth, *access, stack.transport, db::FarmDatabaseOptions{dir.path()},
                                    [this](farm::FarmRefresh refresh) {
                                        refreshes.append(farm::describe(std::get<farm::RefreshData>(refresh)));
                                    },
                                    [this] { ++notices; }, [this] { return selected; }, DataReportTimings{30ms},
                                    test::fastApiTimings()};
        controller = std::make_unique<DataReportOperationsController>(std::move(services));
        QObject::connect(controller.get(), &engine::StateHolderBase::stateChanged, controller.get(),
                         [this] { states.append(describe(controller->state())); });
    }
    void TearDown() override
    {
        // The members declared after controller, among them states, refreshes and notices, would
        // be destroyed before it, and its callbacks write to them. It is therefore ended here,
        // ahead of the database as well.
        controller.reset();
        database.close();
    }

    template<typename Event>
    OperationOutcome run(Event event)
    {
        return test::runTask(controller->run(std::move(event))).value_or(OperationOutcome{});
    }
    /// The body of the last request sent.
    json sentBody() const
    {
        // With no request sent the result is JSON null. A request without a body is different:
        // empty text is not JSON, so parsing throws.
        if (stack.http.requests.isEmpty())
            return json();
        return json::parse(stack.http.requests.back().body.value_or(QByteArray()).toStdString());
    }
    void failTransport(net::TransportFailure::Kind kind)
    {
        stack.http.handler = [kind](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            throw test::failureFor(request, kind);
            // Not reached, but its presence makes the lambda a coroutine. Without it the exception
            // would come straight out of the handler call and not through the awaited task.
            co_return net::Reply{};
        };
    }
    void storeAnimal(qint64 animalId)
    {
        database.into(database.animals()).insert({.animalId = animalId, .isAlive = true, .isHealthy = true, .farmId = 7});
    }
    std::optional<bool> healthOf(qint64 animalId)
    {
        const auto found = database.select(database.animals()).where(database.animals().animalId().eq(animalId)).get();
        // Two cases give an empty optional, an animal that is not stored and one whose health is
        // not set, so comparing with false demands a row that was marked.
        return found.empty() ? std::nullopt : found.front().isHealthy;
    }
    qint64 storedDataReports()
    {
        return qint64(database.select(database.dataReports()).get().size());
    }

    QTemporaryDir dir;
    test::NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<DataReportOperationsController> controller;
    db::FarmDatabase database{db::FarmDatabaseOptions{dir.path()}};
    json answer = json{{"success", true}};
    std::optional<qint64> selected = 7;
    QStringList refreshes;
    QStringList states;
    int notices = 0;
};

TEST_F(DataReportOperationsTest, EachReportGoesToItsPathAndSaysWhatItDid)
{
    // The events are of different types, so a row carries a function that runs its own one. reply
    // is what the server sends, text the exact message expected, and source the name in the
    // refresh that follows.
    struct Case {
        const char *name;
        std::function<QCoro::Task<OperationOutcome>(DataReportOperationsController &)> run;
        QString path;
        json reply;
        QString text;
        QString source;
    };
    using devserver::ActivityCompletionList;
    const json two = rows<ActivityCompletionList>(2);
    // Messages are built from the number of rows in the reply's lists. The first row has one
    // report, no direct report list and two completions, hence 1, 0 and 2, with singular or plural
    // to match. Some kinds have a second wording when no report rows come back, as with the
    // illness and mortality checks. Two pairs share a path, feed with animal direct and health
    // with sanitation, so for them the list in the reply and the source make the difference.
    const Case cases[] = {
        {"feed", [](auto &c) { return c.run(CreateFeedProduceWeightReport{report}); }, u"/farm/create/report/feed-produce"_s,
         {{"success", true}, {"feedProduceWeightReports", rows<devserver::FeedProduceWeightReportList>(1)},
          {"activityCompletions", two}},
         u"Feed/produce report created with 1 report, 0 direct reports, and 2 activity completions"_s,
         u"feed_produce_report"_s},
        {"feed, nothing counted", [](auto &c) { return c.run(CreateFeedProduceWeightReport{report}); },
         u"/farm/create/report/feed-produce"_s, {{"success", true}},
         u"Zero count report recorded (no scheduled activities to complete)"_s, u"feed_produce_report"_s},
        {"animal direct", [](auto &c) { return c.run(CreateAnimalFeedProduceWeightDirect{report}); },
         u"/farm/create/report/feed-produce"_s,
         {{"success", true}, {"animalFeedProduceWeightDirects", rows<devserver::AnimalFeedProduceWeightDirectList>(3)}},
         u"Direct report created with 3 reports and 0 activity completions"_s, u"animal_direct_report"_s},
        {"daily health", [](auto &c) { return c.run(CreateDailyHealthStatus{report}); }, u"/farm/create/report/sanitation"_s,
         {{"success", true}, {"dailyHealthStatuses", rows<devserver::DailyHealthStatusList>(1)}},
         u"Health status created with 1 status and 0 activity completions"_s, u"daily_health_status"_s},
        {"illness, a check only", [](auto &c) { return c.run(CreateIllnessReport{report}); },
         u"/farm/create/report/illness"_s, {{"success", true}, {"activityCompletions", two}},
         u"Zero count illness check completed with 2 activity completions"_s, u"illness_report"_s},
        {"medication", [](auto &c) { return c.run(CreateMedicationApplication{report}); },
         u"/farm/create/report/medication"_s,
         {{"success", true}, {"medicationApplications", rows<devserver::MedicationApplicationList>(1)}},
         u"Medication application created with 1 application and 0 activity completions"_s,
         u"medication_application"_s},
        {"sanitation", [](auto &c) { return c.run(CreateDailySanitationStatus{report}); },
         u"/farm/create/report/sanitation"_s,
         {{"success", true}, {"dailySanitationStatuses", rows<devserver::DailySanitationStatusList>(1)},
          {"activityCompletions", rows<ActivityCompletionList>(1)}},
         u"Sanitation status created successfully with 1 activity completion"_s, u"daily_sanitation_status"_s},
        {"item movement", [](auto &c) { return c.run(CreateItemMovement{report}); }, u"/farm/create/movement/item"_s,
         {{"success", true}, {"itemMovements", rows<devserver::ItemMovementList>(2)}},
         u"Item movement created with 2 movements and 0 activity completions"_s, u"item_movement"_s},
        {"visit", [](auto &c) { return c.run(CreateFarmVisit{report}); }, u"/farm/create/visit"_s,
         {{"success", true}, {"farmVisits", rows<devserver::FarmVisitList>(1)}},
         u"Farm visit created successfully"_s, u"farm_visit"_s},
        {"mortality, a check only", [](auto &c) { return c.run(CreateMortalityReport{report}); },
         u"/farm/create/report/mortality"_s, {{"success", true}, {"activityCompletions", two}},
         u"Zero count mortality check completed with 2 activity completions"_s, u"mortality_report"_s},
        {"mortality", [](auto &c) { return c.run(CreateMortalityReport{report}); }, u"/farm/create/report/mortality"_s,
         {{"success", true}, {"mortalityReports", rows<devserver::MortalityReportList>(1)}},
         u"Mortality report created with 1 report, 0 activity completions, and 0 animal updates"_s,
         u"mortality_report"_s},
        {"inventory alone", [](auto &c) { return c.run(CreateInventoryUpdate{report}); },
         u"/farm/create/report/inventory"_s, {{"success", true}, {"inventories", rows<devserver::InventoryList>(1)}},
         u"Inventory updated successfully"_s, u"inventory_update"_s},
        {"inventory with movements", [](auto &c) { return c.run(CreateInventoryUpdate{report}); },
         u"/farm/create/report/inventory"_s,
         {{"success", true}, {"inventories", rows<devserver::InventoryList>(1)},
          {"itemMovements", rows<devserver::ItemMovementList>(2)}, {"activityCompletions", rows<ActivityCompletionList>(1)}},
         u"Inventory updated successfully with 2 movements and 1 completion"_s, u"inventory_update"_s},
        {"produce sales", [](auto &c) { return c.run(CreateProduceSalesReport{report}); },
         u"/farm/create/report/produce-sales"_s,
         {{"success", true}, {"produceSales", rows<devserver::ProduceSaleList>(1)}},
         u"Produce sales created: 1 sale, 0 inventory updates"_s, u"produce_sales"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.reply;
        refreshes.clear();
        states.clear();
        stack.http.requests.clear();
        const OperationOutcome outcome = test::runTask(c.run(*controller)).value_or(OperationOutcome{});
        EXPECT_EQ(outcome.kind, OutcomeKind::Succeeded) << outcome.message.toStdString();
        EXPECT_EQ(outcome.message.toStdString(), c.text.toStdString());
        EXPECT_FALSE(outcome.localWriteFailed);
        EXPECT_EQ(states, (QStringList{u"DataReportLoading()"_s, u"DataReportSuccess(message: "_s + c.text + u')'}));
        ASSERT_EQ(stack.http.requests.size(), 1);
        const net::HttpRequest &sent = stack.http.requests.front();
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.url.path(), c.path);
        // The map as given, named by a client request id the controller gave it (the server stores it once).
        json body = json::parse(sent.body.value_or(QByteArray()).toStdString());
        // value gives null when the key is missing, so a body without an id fails the check
        // instead of throwing. The id is then erased, because its value is not known beforehand
        // and the rest must equal the report exactly.
        EXPECT_TRUE(body.value("clientRequestId", json()).is_string());
        body.erase("clientRequestId");
        EXPECT_EQ(body, report);
        EXPECT_EQ(refreshes, QStringList{u"RefreshData(source: "_s + c.source + u')'});
    }
    // The rows of every reply are in the local copy.
    EXPECT_EQ(database.select(database.farmVisits()).get().size(), 1u);
    // Two of the cases sent one inventory row each. One row is left, so the second was stored over
    // the first rather than beside it.
    EXPECT_EQ(database.select(database.inventories()).get().size(), 1u);
}

TEST_F(DataReportOperationsTest, OnlyAFeedReportIsNoticedAndOnlyAfterItsSuccess)
{
    ASSERT_EQ(run(CreateFeedProduceWeightReport{report}).kind, OutcomeKind::Succeeded);
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(test::waitUntil([this] { return notices == 1; }));
    answer = {{"success", false}};
    run(CreateFeedProduceWeightReport{report});
    run(CreateFarmVisit{report});
    // The 80ms pause is longer than the 30ms wait of a notice, so a wrong one would have been
    // counted by now.
    test::runTask(QCoro::sleepFor(80ms));
    EXPECT_EQ(notices, 1);
}

TEST_F(DataReportOperationsTest, AReplyWithoutItsRequiredListFailsWithoutARefresh)
{
    // The server reports success and sends a completion but no sanitation rows. That makes the
    // kind Failed while serverApplied is true: the server has acted on the report, so the failure
    // must not be taken for one that did not arrive.
    answer = {{"success", true}, {"activityCompletions", rows<devserver::ActivityCompletionList>(1)}};
    const OperationOutcome sanitation = run(CreateDailySanitationStatus{report});
    EXPECT_EQ(sanitation.kind, OutcomeKind::Failed);
    EXPECT_EQ(sanitation.message.toStdString(), "Failed to create sanitation status");
    EXPECT_TRUE(sanitation.serverApplied);
    answer = {{"success", true}, {"dailySanitationStatuses", rows<devserver::DailySanitationStatusList>(1)}};
    EXPECT_EQ(run(CreateDailyHealthStatus{report}).message.toStdString(),
              "No health statuses or completions were created");
    EXPECT_TRUE(refreshes.isEmpty());
    // The reply's other rows were written all the same.
    EXPECT_EQ(database.select(database.activityCompletions()).get().size(), 1u);
}

/// Which failures are offered for offline sending: only those where no answer came.
TEST_F(DataReportOperationsTest, OnlyARequestWithoutAnAnswerIsANetworkFailure)
{
    struct Case {
        const char *name;
        std::function<void(DataReportOperationsTest &)> script;
        json report;
        OutcomeKind kind;
        QString text;
        bool serverApplied;
    };
    // Names a scope but no farm, which matters where a reply deletes rows: the deletion needs the
    // farm they belong to.
    const json noFarm{{"scopeId", 3}};
    // The kind follows from whether an answer came, not from its words: a refusal that mentions a
    // connection and a 500 that mentions a socket pool are both Failed. serverApplied is false for
    // the refusals, for the 500 and for a reply that could not be parsed, even though that one
    // says success; it is true where the reply was read and the local work then failed.
    const Case cases[] = {
        {"no server", [](auto &t) { t.failTransport(net::TransportFailure::Kind::Connection); }, report,
         OutcomeKind::NetworkFailure, {}, false},
        {"timed out", [](auto &t) { t.failTransport(net::TransportFailure::Kind::Timeout); }, report,
         OutcomeKind::NetworkFailure, {}, false},
        {"a refusal that mentions the connection",
         [](auto &t) { t.answer = {{"success", false}, {"message", "Visitor connection to the farm not confirmed"}}; },
         report, OutcomeKind::Failed, u"Failed to create farm visit: Visitor connection to the farm not confirmed"_s,
         false},
        {"a refusal without a reason", [](auto &t) { t.answer = {{"success", false}}; }, report, OutcomeKind::Failed,
         u"Failed to create farm visit: Failed to create farm visit"_s, false},
        {"a server error",
         [](auto &t) {
             t.stack.http.handler = [](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
                 co_return test::jsonReply(500, {{"errorCode", "INTERNAL_ERROR"}, {"message", "Socket pool exhausted"}});
             };
         },
         report, OutcomeKind::Failed, u"Failed to create farm visit: Socket pool exhausted"_s, false},
        {"a reply of the wrong shape", [](auto &t) { t.answer = {{"success", true}, {"count", "2"}}; }, report,
         OutcomeKind::Failed, u"Failed to create farm visit: Failed to parse server response: \"count\" is not an integer"_s,
         false},
        {"deleted rows for a report of no farm",
         [](auto &t) {
             // No farm is selected and the report names none, so the ids in the reply cannot be
             // tied to a farm and the outcome is a failure, although the server has done its part.
             t.answer = {{"success", true}, {"farmVisits", rows<devserver::FarmVisitList>(1)}, {"deletedFarmVisitIds", {9}}};
             t.selected = std::nullopt;
         },
         noFarm, OutcomeKind::Failed,
         u"Failed to create farm visit: the report names no integer farmId for the rows the reply deleted"_s, true},
        {"the local write failed",
         [](auto &t) {
             // The trigger is made through the test's connection but sits in the shared file, so
             // it also stops the controller's insert. It stays there afterwards, so this row has
             // to be the last that writes visits.
             t.database.customStatement(u"CREATE TRIGGER refuse BEFORE INSERT ON farm_visits "
                                        "BEGIN SELECT RAISE(ABORT, 'disk refused'); END"_s);
             t.answer = {{"success", true}, {"farmVisits", rows<devserver::FarmVisitList>(1)}};
         },
         report, OutcomeKind::Failed,
         u"Failed to create farm visit: the server saved it, but the local copy could not be written; the next sync "
         "brings it"_s,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.script(*this);
        states.clear();
        refreshes.clear();
        const OperationOutcome outcome = run(CreateFarmVisit{c.report});
        EXPECT_EQ(outcome.kind, c.kind) << outcome.message.toStdString();
        EXPECT_EQ(outcome.serverApplied, c.serverApplied);
        EXPECT_TRUE(refreshes.isEmpty());
        ASSERT_EQ(states.size(), 2);
        if (c.kind == OutcomeKind::NetworkFailure) {
            const auto *failure = std::get_if<DataReportNetworkFailure>(&controller->state());
            ASSERT_TRUE(failure) << states.back().toStdString();
            // What is offered for keeping is the map as sent, with the id the server may already have it under.
            json offered = failure->reportData;
            EXPECT_TRUE(offered.value("clientRequestId", json()).is_string());
            // The offered map must carry the same id as the request that went out. If the server
            // did receive that request, sending the map later under the same id lets it recognise
            // the report; a new id would make it look like a second one.
            EXPECT_EQ(offered["clientRequestId"], sentBody().value("clientRequestId", json()));
            offered.erase("clientRequestId");
            EXPECT_EQ(offered, report);
            EXPECT_EQ(*failure, (DataReportNetworkFailure{u"CreateFarmVisit"_s, u"Farm Visit"_s, failure->reportData, 7,
                                                          outcome.requestId, ReportOrigin::User}));
        } else {
            EXPECT_EQ(outcome.message.toStdString(), c.text.toStdString());
            EXPECT_EQ(std::get<DataReportFailure>(controller->state()), (DataReportFailure{c.text, outcome.requestId}));
        }
        // The scripts change the handler and the selection, so both go back to the fixture's
        // defaults before the next row.
        stack.http.handler = [this](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
            co_return test::jsonReply(200, answer);
        };
        selected = 7;
    }
}

TEST_F(DataReportOperationsTest, AnOutcomeReadsInTheLanguageOfTheScreenThatShowsIt)
{
    const std::shared_ptr<const locale::Translations> german = locale::Translations::load(u"de"_s);
    answer = {{"success", true},
              {"feedProduceWeightReports", rows<devserver::FeedProduceWeightReportList>(1)},
              {"activityCompletions", rows<devserver::ActivityCompletionList>(2)}};
    // shownText takes the whole outcome, from which the German sentence with its counts 1, 0 and 2
    // is made, so the outcome is kept here and not just its message.
    const OperationOutcome made =
        test::runTask(controller->run(CreateFeedProduceWeightReport{report})).value_or(OperationOutcome{});
    // The message stays English for the logs and the offline queue; the screen words the same outcome.
    EXPECT_EQ(made.message, u"Feed/produce report created with 1 report, 0 direct reports, and 2 activity completions"_s);
    EXPECT_EQ(farm::shownText(made, *german),
              u"Futter-/Ertragsbericht erstellt: 1 Bericht, 0 Direktberichte und 2 erledigte Aufgaben"_s);
    // A refusal keeps the server's own words inside the language's sentence.
    answer = {{"success", false}, {"message", "Visitor connection to the farm not confirmed"}};
    const OperationOutcome refused = test::runTask(controller->run(CreateFarmVisit{report})).value_or(OperationOutcome{});
    EXPECT_EQ(farm::shownText(refused, *german),
              u"Erfassen des Betriebsbesuchs fehlgeschlagen: Visitor connection to the farm not confirmed"_s);
    // A refusal without words of the server's reads ours in the language, twice as in English.
    answer = {{"success", false}};
    const OperationOutcome bare = test::runTask(controller->run(CreateFarmVisit{report})).value_or(OperationOutcome{});
    EXPECT_EQ(bare.message, u"Failed to create farm visit: Failed to create farm visit"_s);
    EXPECT_EQ(farm::shownText(bare, *german), u"Erfassen des Betriebsbesuchs fehlgeschlagen: "
                                              u"Erfassen des Betriebsbesuchs fehlgeschlagen"_s);
}

TEST(ReportKinds, EveryKindHasItsTitleRefusalAndActionInTheTables)
{
    using E = sync::ReportCreateEvent;
    // The kinds are listed by hand, so a new one has to be added here to be covered.
    for (const E event : {E::CreateFeedProduceWeightReport, E::CreateAnimalFeedProduceWeightDirect,
                          E::CreateDailyHealthStatus, E::CreateIllnessReport, E::CreateMedicationApplication,
                          E::CreateMortalityReport, E::CreateDailySanitationStatus, E::CreateItemMovement,
                          E::CreateInventoryUpdate, E::CreateFarmVisit, E::CreateProduceSalesReport}) {
        const ReportKind &kind = reportKind(event);
        SCOPED_TRACE(kind.eventType);
        EXPECT_EQ(kind.event, event);
        // The locale test holds the other tables to the English keys.
        const auto english = locale::Translations::english();
        for (const char *group : {"title", "refused", "action"}) {
            const QString key = u"reportOutcomes.%1.%2"_s.arg(QLatin1StringView(group), QLatin1StringView(kind.sourceTag));
            // translate hands back the key itself when the table has no entry, so a difference
            // means that a text exists.
            EXPECT_NE(english->translate(key), key);
        }
    }
    EXPECT_EQ(englishTitleOf(reportKind(E::CreateFarmVisit)), u"Farm Visit"_s);
}

TEST_F(DataReportOperationsTest, ARefusedFeatureSendsNothingAndNamesTheRole)
{
    test::publishSignedIn(stack.session, u"FarmManager"_s);
    // Both halves are needed. Access to 1100 shows that a map is in force, and the lack of 1107
    // that it is the manager's, since the owner has both; a wait on the lack alone could also end
    // while no map was loaded.
    ASSERT_TRUE(test::waitUntil([this] { return access->hasFeatureAccess(1100) && !access->hasFeatureAccess(1107); }));
    const OperationOutcome outcome = run(CreateFarmVisit{report});
    EXPECT_EQ(outcome.kind, OutcomeKind::AccessDenied);
    EXPECT_EQ(outcome.denial, (access::AccessDenial{1107, u"Farm Visit Reporting"_s, u"farmowner"_s}));
    // The denial is the one state recorded: the gate comes before loading, so a refused report
    // does not show as under way.
    EXPECT_EQ(states, QStringList{u"DataReportAccessDenied(featureCode: 1107, title: Farm Visit Reporting, "
                                  "requiredRole: farmowner)"_s});
    EXPECT_TRUE(stack.http.requests.isEmpty());
    // The two operations without a request still pass their gate first.
    EXPECT_EQ(run(ReverseProduceSales{}).kind, OutcomeKind::AccessDenied);
    test::publishSignedIn(stack.session, u"FarmOwner"_s);
    ASSERT_TRUE(test::waitUntil([this] { return access->hasFeatureAccess(1107); }));
}

TEST_F(DataReportOperationsTest, AnIllnessReportMarksTheReplysAnimalsUnhealthy)
{
    // Three healthy animals separate the possible sources: 4 and 9 are named in the reply alone, 5
    // in the report alone. The first two must change and the third must not.
    for (const qint64 id : {4, 5, 9})
        storeAnimal(id);
    answer = {{"success", true},
              {"dailyHealthStatuses", rows<devserver::DailyHealthStatusList>(1)},
              {"affectedAnimalIds", {4, 9}}};
    // The report map's own ids are not the ones marked: the server decides which animals are ill.
    json illness = report;
    illness["affectedAnimalIds"] = {5};
    const OperationOutcome outcome = run(CreateIllnessReport{illness});
    EXPECT_EQ(outcome.message.toStdString(), "Illness report created with 1 health status and 0 activity completions");
    EXPECT_EQ(healthOf(4), false);
    EXPECT_EQ(healthOf(9), false);
    EXPECT_EQ(healthOf(5), true);
    // Another kind of report with the same key marks nothing.
    answer = {{"success", true}, {"mortalityReports", rows<devserver::MortalityReportList>(1)}, {"affectedAnimalIds", {5}}};
    run(CreateMortalityReport{report});
    EXPECT_EQ(healthOf(5), true);
}

TEST_F(DataReportOperationsTest, ADeletionCountsWhatChangedAndRemovesTheRequestsFarmRows)
{
    // These rows are the ones the deletion below takes out by their ids: data reports 1 and 2 and
    // visit 3.
    answer = {{"success", true}, {"dataReports", rows<devserver::DataReportList>(2, 1)},
              {"farmVisits", rows<devserver::FarmVisitList>(1, 3)}};
    ASSERT_EQ(run(CreateFarmVisit{report}).kind, OutcomeKind::Succeeded);
    ASSERT_EQ(storedDataReports(), 2);
    refreshes.clear();
    stack.http.requests.clear();
    // The message counts two things: count gives the 3 updated, and the ids in the deleted lists
    // are added up for the 3 removed, 2 reports and 1 visit.
    answer = {{"success", true}, {"count", 3}, {"deletedDataReportIds", {1, 2}}, {"deletedFarmVisitIds", {3}}};
    const OperationOutcome outcome = run(DataReportDeleteRequested{1, 7});
    EXPECT_EQ(outcome.message.toStdString(), "Report deleted: 3 entities updated, 3 entities removed");
    ASSERT_EQ(stack.http.requests.size(), 1);
    EXPECT_EQ(stack.http.requests.front().method, "DELETE");
    EXPECT_EQ(stack.http.requests.front().url.path(), u"/farm/create/report/7/1"_s);
    EXPECT_EQ(storedDataReports(), 0);
    EXPECT_TRUE(database.select(database.farmVisits()).get().empty());
    EXPECT_EQ(refreshes, QStringList{u"RefreshData(source: null)"_s});

    // A deletion that got no answer is a plain failure: nothing to keep for later.
    failTransport(net::TransportFailure::Kind::Connection);
    const OperationOutcome offline = run(DataReportDeleteRequested{2, 7});
    // Creating a report in the same situation ends in DataReportNetworkFailure, which holds a map
    // to keep; a deletion has no such map.
    EXPECT_TRUE(std::holds_alternative<DataReportFailure>(controller->state()));
    EXPECT_TRUE(offline.message.startsWith(u"Failed to delete report: "_s)) << offline.message.toStdString();
}

TEST_F(DataReportOperationsTest, AReplyForAFarmNoLongerSelectedIsNotWritten)
{
    // The selection changes inside the handler, after the report has left and before its reply is
    // read: sent with farm 7 open, answered with farm 8 open.
    stack.http.handler = [this](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
        selected = 8; // the user opened another farm while the report was on its way
        co_return test::jsonReply(200, {{"success", true}, {"farmVisits", rows<devserver::FarmVisitList>(1)}});
    };
    const OperationOutcome outcome = run(CreateFarmVisit{report});
    // The server did save the report, so the sender is told of success. What is left out is the
    // local side, the rows and the refresh.
    EXPECT_EQ(outcome.kind, OutcomeKind::Succeeded);
    EXPECT_TRUE(database.select(database.farmVisits()).get().empty());
    EXPECT_TRUE(refreshes.isEmpty());
}

TEST_F(DataReportOperationsTest, AReplayGetsItsOwnOutcomeAndIsMarkedAsOne)
{
    // The replay is answered last: the user's report sent meanwhile must not end it.
    stack.http.handler = [](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
        if (request.url.path().endsWith(u"/visit"_s)) {
            // The 80ms keeps the visit open long enough for the feed report, which is answered
            // without a wait, to run from start to end in between.
            co_await QCoro::sleepFor(80ms);
            co_return test::jsonReply(200, {{"success", false}, {"message", "Visit already closed"}});
        }
        co_return test::jsonReply(200, {{"success", true}});
    };
    std::optional<sync::ReplayOutcome> replayed;
    QCoro::Task<> replay = replayInto(*controller, E::CreateFarmVisit, replayed);
    const OperationOutcome feed = run(CreateFeedProduceWeightReport{report});
    EXPECT_EQ(feed.kind, OutcomeKind::Succeeded);
    // Both runs share one controller and one state. Were the replay to take the next finished
    // state for its own, it would have ended here with the feed's success.
    EXPECT_FALSE(replayed);
    ASSERT_TRUE(test::waitUntil([&] { return replayed.has_value(); }));
    EXPECT_FALSE(replayed->success);
    EXPECT_EQ(replayed->message.toStdString(), "Failed to create farm visit: Visit already closed");

    failTransport(net::TransportFailure::Kind::Connection);
    const std::optional<sync::ReplayOutcome> offline = test::runTask(controller->replay(E::CreateMortalityReport, report));
    ASSERT_TRUE(offline);
    EXPECT_FALSE(offline->success);
    // An unanswered replay leaves the same kind of state as a user's report; origin is what tells
    // a listener that this one came from a replay.
    const auto *failure = std::get_if<DataReportNetworkFailure>(&controller->state());
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->eventType, u"CreateMortalityReport"_s);
    EXPECT_EQ(failure->origin, ReportOrigin::Replay);
}

TEST(DataReportFarmId, TheFirstIntegerAmongTheFarmKeysWins)
{
    // farms is looked at before farmId, but it counts only as a single integer: the list [1, 2] is
    // skipped and 12 is taken. The text "12" is not converted either, so farm_id gives 4. With no
    // farm key, scopeId not being one, or with something other than an object, the result is 0.
    EXPECT_EQ(farmIdFromResponse({{"farmId", 12}}), 12);
    EXPECT_EQ(farmIdFromResponse({{"farms", 7}, {"farmId", 12}}), 7);
    EXPECT_EQ(farmIdFromResponse({{"farms", {1, 2}}, {"farmId", 12}}), 12);
    EXPECT_EQ(farmIdFromResponse({{"farmId", "12"}, {"farm_id", 4}}), 4);
    EXPECT_EQ(farmIdFromResponse({{"scopeId", 3}}), 0);
    EXPECT_EQ(farmIdFromResponse(json::array()), 0);
}

} // namespace
