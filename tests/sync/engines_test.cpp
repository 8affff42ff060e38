#include "sync/entitysyncengine.h"
#include "sync/fullsync.h"
#include "sync/sessionsync.h"
#include "sync/tablecatalogue.h"
#include "sync/tablesync.h"
#include "sync/syncjob.h"
#include "wire/decodeerror.h"

#include "database/rowqueries.h"
#include "devserver/proto/farm.pb.h"
#include "engine/background.h"
#include "support/core/coro.h"
#include "synctestkit.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSemaphore>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::sync;
using nlohmann::json;
using test::runTask;
using test::spin;
using test::waitUntil;

namespace {

constexpr qint64 Farm = 7;

SyncTimings fastTimings()
{
    SyncTimings t;
    t.batchDelay = 120ms;
    t.resetSettle = t.farmsSettle = t.marksSettle = t.reopenDelay = 0ms;
    t.fullSyncWatchdog = 2s;
    return t;
}

/// The incremental engine and the full sync of one session over a recording link and a database file.
class EnginesTest : public test::SyncDatabaseTest {
protected:
    EnginesTest()
    {
        auto recording = std::make_unique<test::RecordingLink>();
        link = recording.get();
        link->data = &farmData;
        session = std::make_unique<SessionSync>(std::move(recording), db(), [this] { return user; }, &selection,
                                                fastTimings(), [this] { return serverFarms; });
        session->activate();
    }

    EntitySyncEngine &engine() { return session->engine(); }
    FullSync &fullSync() { return session->fullSync(); }

    /// A successful reply for the farm with the given tables.
    static json reply(json syncData, json activeRowIds = json::object(), int retryCount = 0)
    {
        return json{{"type", "sync_response"}, {"success", true}, {"retryCount", retryCount},
                    {"syncData", std::move(syncData)}, {"activeRowIds", std::move(activeRowIds)}};
    }
    void apply(json message)
    {
        QSignalSpy applied(&engine(), &EntitySyncEngine::replyApplied);
        QSignalSpy dropped(&engine(), &EntitySyncEngine::replyDropped);
        ASSERT_TRUE(runTask(engine().applySyncResponse(std::move(message)), 10s));
        ASSERT_TRUE(waitUntil([&] { return applied.size() + dropped.size() > 0; }));
    }
    json lastTables() const { return link->requests.empty() ? json() : link->requests.back().tables; }

    test::CountingFarmData farmData;
    test::FakeFarmSelection selection;
    std::optional<QString> user = u"owner-1"_s;
    std::optional<std::vector<qint64>> serverFarms;
    test::RecordingLink *link = nullptr;
    std::unique_ptr<SessionSync> session;
};

/// Holds every background thread until released, so a page's apply is still under way while the next pages
/// come, whatever the machine's cores: on one core a page's job can end before its apply waits for it, and
/// then no page ever has to wait.
class HeldBackgroundThreads {
public:
    HeldBackgroundThreads() : m_threads(engine::backgroundPool().maxThreadCount())
    {
        for (int i = 0; i < m_threads; ++i)
            engine::backgroundPool().start([this] { m_held.acquire(); });
    }
    ~HeldBackgroundThreads() { release(); }
    void release() { m_held.release(std::exchange(m_threads, 0)); }

private:
    int m_threads;
    QSemaphore m_held;
};

TEST_F(EnginesTest, BroadcastRequestsAreBatchedUntilTheyStopArriving)
{
    setMark(u"flocks"_s, 1600);
    ASSERT_TRUE(runTask(session->onTablesToSync({{"tablesToSync", {"flocks"}}})));
    spin(70ms);
    ASSERT_TRUE(runTask(session->onTablesToSync({{"tablesToSync", {"flocks", "animals"}}})));
    spin(70ms);
    EXPECT_TRUE(link->requests.empty()); // the second message restarted the wait
    ASSERT_TRUE(waitUntil([&] { return !link->requests.empty(); }));
    spin(150ms);
    ASSERT_EQ(link->requests.size(), 1u);
    EXPECT_EQ(link->requests[0].tables, json({{"flocks", 1600}, {"animals", nullptr}}));
    EXPECT_EQ(link->requests[0].retryCount, 0);
    EXPECT_EQ(engine().inFlight(), (QSet<QString>{u"flocks"_s, u"animals"_s}));

    // In flight: not asked again until its reply was applied.
    engine().requestTables({u"flocks"_s});
    EXPECT_TRUE(engine().pendingTables().isEmpty());

    for (const json &message : {json::object(), json{{"tablesToSync", nullptr}}, json{{"tablesToSync", json::array()}},
                                json{{"tablesToSync", {1, 2}}}}) {
        ASSERT_TRUE(runTask(session->onTablesToSync(message)));
        EXPECT_TRUE(engine().pendingTables().isEmpty()) << message.dump();
    }
}

TEST_F(EnginesTest, NothingIsQueuedWithoutAFarmAndStoppingForgetsEverything)
{
    link->farm.reset();
    engine().requestTables({u"flocks"_s});
    EXPECT_TRUE(engine().pendingTables().isEmpty());

    link->farm = Farm;
    engine().requestTables({u"flocks"_s});
    ASSERT_TRUE(waitUntil([&] { return !engine().inFlight().isEmpty(); }));
    engine().requestTables({u"animals"_s});
    session->deactivate();
    EXPECT_TRUE(engine().inFlight().isEmpty());
    EXPECT_TRUE(engine().pendingTables().isEmpty());
    spin(200ms);
    EXPECT_EQ(link->requests.size(), 1u);

    session->activate();
    engine().requestTables({u"flocks"_s});
    EXPECT_EQ(engine().pendingTables(), QStringList{u"flocks"_s});
}

struct RetryCase {
    int replyRetry;
    std::optional<int> nextRetry;
    json nextMark;
};

TEST_F(EnginesTest, AFailedTableIsAskedAgainWithAHigherRetryCountAtMostTwice)
{
    const RetryCase cases[] = {{0, 1, 40}, {1, 2, nullptr}, {2, std::nullopt, nullptr}};
    for (const RetryCase &c : cases) {
        SCOPED_TRACE(c.replyRetry);
        link->requests.clear();
        setMark(u"buildings"_s, 40);
        const int refreshes = farmData.refreshes;
        // The server holds a row it did not send: the table fails.
        apply(reply({{"buildings", nullptr}}, {{"buildings", test::activeKeys({1}, 1)}}, c.replyRetry));
        spin(250ms);
        EXPECT_EQ(farmData.refreshes, refreshes); // nothing succeeded, nothing to reload
        if (!c.nextRetry) {
            EXPECT_TRUE(link->requests.empty());
            continue;
        }
        ASSERT_EQ(link->requests.size(), 1u);
        EXPECT_EQ(link->requests[0].retryCount, *c.nextRetry);
        EXPECT_EQ(link->requests[0].tables, json({{"buildings", c.nextMark}}));
        session->deactivate(); // forget the in-flight mark of the re-request
        session->activate();
    }

    // A table without a mark is asked again from 0.
    link->requests.clear();
    apply(reply({{"coops", nullptr}}, {{"coops", test::activeKeys({1}, 1)}}));
    ASSERT_TRUE(waitUntil([&] { return !link->requests.empty(); }));
    EXPECT_EQ(lastTables(), json({{"coops", 0}}));
}

TEST_F(EnginesTest, RepliesArrivingDuringAnApplyWaitTheirTurnAndABusyFlushIsSentAfterwards)
{
    QSignalSpy applied(&engine(), &EntitySyncEngine::replyApplied);
    QSignalSpy dropped(&engine(), &EntitySyncEngine::replyDropped);
    engine().requestTables({u"coops"_s});
    ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 1; }));
    link->requests.clear();

    // Two replies back to back: the second arrives while the first is applied (its job is still running).
    engine().applySyncResponse(reply({{"buildings", test::buildings(Farm, {1, 2})}}));
    engine().applySyncResponse(reply({{"coops", nullptr}}));
    engine().requestTables({u"flocks"_s});
    ASSERT_TRUE(waitUntil([&] { return applied.size() == 2; }, 10s));
    EXPECT_EQ(dropped.size(), 0);
    EXPECT_EQ(applied[0][0].toStringList(), QStringList{u"buildings"_s});
    EXPECT_EQ(applied[1][0].toStringList(), QStringList{u"coops"_s});
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2}));
    EXPECT_FALSE(engine().inFlight().contains(u"coops"_s));
    EXPECT_EQ(farmData.refreshes, 2);
    // The batch timer fired during the apply; the request still goes out.
    ASSERT_TRUE(waitUntil([&] { return !link->requests.empty(); }));
    EXPECT_EQ(lastTables(), json({{"flocks", nullptr}}));
}

TEST_F(EnginesTest, AReplyIsAppliedOnlyToTheFarmItWasAskedFor)
{
    QSignalSpy dropped(&engine(), &EntitySyncEngine::replyDropped);
    json other = reply({{"buildings", test::buildings(8, {1})}});
    other["farmId"] = 8;
    apply(other);
    EXPECT_EQ(dropped.size(), 1);
    EXPECT_TRUE(test::buildingIds(db(), 8).empty());

    // The farm is switched while the request is in flight: its reply, without a farm id, is not applied.
    engine().requestTables({u"buildings"_s});
    ASSERT_TRUE(waitUntil([&] { return !link->requests.empty(); }));
    link->farm = 8;
    apply(reply({{"buildings", test::buildings(Farm, {1})}}));
    EXPECT_EQ(dropped.size(), 2);
    EXPECT_TRUE(test::buildingIds(db(), 8).empty());
    EXPECT_TRUE(test::buildingIds(db(), Farm).empty());
    EXPECT_TRUE(engine().inFlight().isEmpty());
}

TEST_F(EnginesTest, AMalformedReplyClearsTheInFlightMarks)
{
    engine().requestTables({u"flocks"_s});
    ASSERT_TRUE(waitUntil([&] { return !engine().inFlight().isEmpty(); }));
    apply(json{{"success", true}, {"syncData", {{"flocks", nullptr}}}, {"retryCount", "one"}});
    EXPECT_TRUE(engine().inFlight().isEmpty());
    EXPECT_FALSE(engine().isBusy());
}

struct AnswerCase {
    const char *name;
    /// The reply to a request for buildings and coops; "requestId" is set to the request's own unless false.
    json reply;
    bool echoesId;
    /// The tables asked again, with retry count 1, because the reply left them out.
    json askedAgain;
};

TEST_F(EnginesTest, EveryReplyReleasesItsRequestsTablesAndTheOnesItLeftOutAreAskedAgain)
{
    const json refusal{{"type", "sync_response"}, {"success", false}, {"message", "Access denied to this farm"}};
    const AnswerCase cases[] = {
        {"a refusal", refusal, true, nullptr},
        {"a refusal without the request's id", refusal, false, nullptr},
        {"a reply without one of the tables", reply({{"buildings", test::buildings(Farm, {1})}}), true,
         json{{"coops", 0}}},
        {"a reply without any table", reply(json::object()), true, json{{"buildings", 0}, {"coops", 0}}},
    };
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        session->deactivate();
        session->activate();
        link->requests.clear();
        engine().requestTables({u"buildings"_s, u"coops"_s});
        ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 1; }));
        ASSERT_EQ(engine().inFlight(), (QSet<QString>{u"buildings"_s, u"coops"_s}));
        json message = c.reply;
        if (c.echoesId)
            message["requestId"] = link->requests[0].requestId;
        link->requests.clear();
        apply(std::move(message));
        if (c.askedAgain.is_null()) {
            EXPECT_TRUE(engine().inFlight().isEmpty());
            EXPECT_EQ(engine().unansweredRequests(), 0u);
            // Released: a later request names them again.
            engine().requestTables({u"buildings"_s, u"coops"_s});
            ASSERT_TRUE(waitUntil([&] { return !link->requests.empty(); }));
            EXPECT_EQ(lastTables(), json({{"buildings", nullptr}, {"coops", nullptr}}));
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !link->requests.empty(); }));
        ASSERT_EQ(link->requests.size(), 1u);
        EXPECT_EQ(link->requests[0].retryCount, 1);
        EXPECT_EQ(link->requests[0].tables, c.askedAgain);
    }
}

struct StaleCase {
    const char *name;
    std::vector<std::pair<QString, qint64>> local;
    json member;
    json expected;
};

TEST_F(EnginesTest, StaleTablesCompareTheServersMarksWithTheFarms)
{
    json every = json::object();
    for (const QString &key : serverTableKeys())
        every[key.toStdString()] = nullptr;
    const StaleCase cases[] = {
        {"no list asks for everything", {}, json::object(), every},
        {"an empty list asks for everything", {}, test::marks(Farm, {}), every},
        {"newer on the server", {{u"flocks"_s, 1600}}, test::marks(Farm, {{"flocks", 1700}}), {{"flocks", 1600}}},
        {"older on the server", {{u"flocks"_s, 1800}}, test::marks(Farm, {{"flocks", 1700}}), json::object()},
        {"no local mark", {}, test::marks(Farm, {{"flocks", 5}, {"coops", 0}}), {{"flocks", nullptr}}},
        {"a mark as text", {{u"flocks"_s, 10}}, json{{"entity_syncs", {{{"entity_table", "flocks"}, {"last_modified", "11"}}}}},
         {{"flocks", 10}}},
        {"a local mark the server does not list", {{u"coops"_s, 3}}, test::marks(Farm, {{"flocks", 0}}), {{"coops", nullptr}}},
        {"an encoded list", {{u"flocks"_s, 1}}, test::encodedMarks(Farm, {{"flocks", 2}}), {{"flocks", 1}}},
        {"an unreadable mark asks for nothing", {}, json{{"entity_syncs", {{{"entity_table", "flocks"}, {"last_modified", "x"}}}}},
         json::object()},
    };
    for (const StaleCase &c : cases) {
        SCOPED_TRACE(c.name);
        db().deleteFrom(db().entitySyncs()).go();
        for (const auto &[table, value] : c.local)
            setMark(table, value);
        EXPECT_EQ(requestObject(fullSync().staleTables(Farm, c.member)), c.expected);
    }
}

TEST_F(EnginesTest, ChangeNotificationsRequestEveryStaleTableOfTheSelectedFarm)
{
    setMark(u"flocks"_s, 1);
    setMark(u"coops"_s, 1);
    const json member = test::marks(Farm, {{"flocks", 2}, {"coops", 2}});
    ASSERT_TRUE(runTask(session->onEntitySync({{"entitySync", member}, {"modifiedTables", {"flocks"}}})));
    ASSERT_EQ(link->requests.size(), 1u);
    EXPECT_EQ(link->requests[0].tables, json({{"flocks", 1}, {"coops", 1}}));

    // Another farm's notice, a malformed table list or no marks: nothing.
    for (const json &message : {json{{"entitySync", member}, {"farmId", 8}}, json{{"entitySync", member}, {"modifiedTables", "flocks"}},
                                json{{"modifiedTables", {"flocks"}}}})
        ASSERT_TRUE(runTask(session->onEntitySync(message)));
    EXPECT_EQ(link->requests.size(), 1u);
}

TEST_F(EnginesTest, AFullSyncStoresFarmsRemovesLostOnesAndSyncsTheChosenFarm)
{
    seed(u"farms"_s, test::farms({{7, u"owner-1"_s}, {8, u"owner-1"_s}, {9, u"someone-else"_s}}));
    seed(u"buildings"_s, test::buildings(8, {1, 2}));
    seed(u"data_reports"_s, test::dataReports(8, {5}));
    setMark(u"buildings"_s, 3, 8);
    setMark(u"buildings"_s, 5, Farm);

    const json announcement{{"code", "AUTHENTICATED"},
                            {"allFarmIds", {7, 10}},
                            {"farms", test::farms({{10, u"owner-1"_s}})},
                            {"entitySync", {{"7", test::marks(Farm, {{"buildings", 5}})}}}};
    ASSERT_TRUE(runTask(session->runFullSync({7, 10}, announcement, false, 7)));

    EXPECT_TRUE(db::selectFarmById(db(), 10)); // stored from the announcement
    EXPECT_FALSE(db::selectFarmById(db(), 8));  // the user's farm the server no longer lists
    EXPECT_TRUE(db::selectFarmById(db(), 9));   // not the user's own: kept
    EXPECT_TRUE(test::buildingIds(db(), 8).empty());
    EXPECT_FALSE(mark(u"buildings"_s, 8));
    EXPECT_EQ(localTableKeys(u"data_reports"_s, 8, db()), json::array({5}));
    EXPECT_TRUE(link->requests.empty()); // nothing stale on farm 7: reloaded instead
    EXPECT_EQ(farmData.refreshes, 2);    // after the removal and for the farm
    EXPECT_FALSE(fullSync().isBusy());

    // Without "allFarmIds" no farm counts as lost.
    ASSERT_TRUE(runTask(session->runFullSync({}, json{{"code", "AUTHENTICATED"}}, false, 7)));
    EXPECT_TRUE(db::selectFarmById(db(), 7));
    EXPECT_TRUE(db::selectFarmById(db(), 10));
}

TEST_F(EnginesTest, AnAnnouncedFarmListIsReadOffTheWindowsThreadAndALongOneIsRefused)
{
    // 2 MB of small farm records: nothing a user's own farms come near.
    devserver::FarmList many;
    for (int i = 0; i < 400'000; ++i)
        many.add_items()->set_farm_id(200 + i % 100);
    struct Case {
        const char *name;
        json farms;
        bool stored;
    };
    Case cases[] = {
        {"2 MB of small records", test::encodedList(many), false},
        {"the user's farms", test::farms({{10, u"owner-1"_s}, {11, u"owner-1"_s}}), true},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        json announcement{{"code", "AUTHENTICATED"}, {"farms", std::move(c.farms)}};
        // The window's thread must keep turning while the list is read.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        ticker.start(5);
        sinceTick.start();
        ASSERT_TRUE(runTask(session->runFullSync({}, std::move(announcement), false, std::nullopt), 60s));
        ticker.stop();
        EXPECT_LT(longestGap, 500) << "the window's thread stood still for " << longestGap << " ms";
        EXPECT_EQ(db::selectFarmById(db(), 10).has_value(), c.stored);
        EXPECT_FALSE(db::selectFarmById(db(), 200)) << "no row of an over-long list is stored";
    }
}

struct ChoiceCase {
    const char *name;
    std::vector<qint64> farmIds;
    bool needsSelection;
    std::optional<qint64> selected;
    std::optional<qint64> loaded;
    int dialogs;
    std::optional<qint64> synced; ///< the farm whose marks were compared
};

TEST_F(EnginesTest, AFullSyncChoosesTheFarmOrLetsTheUserPickOne)
{
    const ChoiceCase cases[] = {
        {"a choice among two", {7, 8}, true, 7, std::nullopt, 1, std::nullopt},
        {"one farm needs no choice", {8}, true, 8, std::nullopt, 0, 8},
        {"the loaded farm when listed", {7, 8}, false, std::nullopt, 8, 0, 8},
        {"else the first", {7, 8}, false, std::nullopt, 9, 0, 7},
    };
    for (const ChoiceCase &c : cases) {
        SCOPED_TRACE(c.name);
        link->requests.clear();
        selection.dialogs = 0;
        selection.loaded = c.loaded;
        // Each farm's marks name only itself, so the request tells which farm was compared.
        json entitySync = json::object();
        for (const qint64 farm : {7, 8})
            entitySync[std::to_string(farm)] = test::marks(farm, {{"farm" + std::to_string(farm), 1}});
        const json message{{"code", "AUTHENTICATED"}, {"entitySync", entitySync}};
        ASSERT_TRUE(runTask(session->runFullSync(c.farmIds, message, c.needsSelection, c.selected)));
        EXPECT_EQ(selection.dialogs, c.dialogs);
        if (!c.synced) {
            EXPECT_TRUE(link->requests.empty());
            continue;
        }
        ASSERT_EQ(link->requests.size(), 1u);
        EXPECT_TRUE(lastTables().contains("farm" + std::to_string(*c.synced))) << lastTables().dump();
    }
}

TEST_F(EnginesTest, AnAcceptedFarmChangeSelectsTheFarmWithoutRemovingOthers)
{
    seed(u"farms"_s, test::farms({{7, u"owner-1"_s}, {8, u"owner-1"_s}}));
    // Refused, or naming no farm: a boolean, a real or a real beyond 64 bits is no farm id, and a code beyond
    // 32 bits is not 200.
    for (const json &refused : {json{{"success", false}, {"code", 200}, {"selectedFarmId", 8}},
                                json{{"success", true}, {"selectedFarmId", 8}},
                                json{{"success", true}, {"code", 200}, {"selectedFarmId", true}},
                                json{{"success", true}, {"code", 200}, {"selectedFarmId", 8.5}},
                                json{{"success", true}, {"code", 200}, {"selectedFarmId", 1e30}},
                                json{{"success", true}, {"code", 4294967496LL}, {"selectedFarmId", 8}}}) {
        SCOPED_TRACE(refused.dump());
        ASSERT_TRUE(runTask(session->onFarmChangeResponse(refused)));
        EXPECT_EQ(link->farm, Farm);
    }
    ASSERT_TRUE(runTask(session->onFarmChangeResponse({{"success", true}, {"code", 200}, {"selectedFarmId", 8}})));
    EXPECT_EQ(link->farm, 8);
    EXPECT_TRUE(db::selectFarmById(db(), 7));
}

} // namespace

namespace {

/// The reply the server gives to a recorded request: its request id and retry count, the rows and keys given.
json answer(const test::RecordingLink::Request &request, const json &rowsByTable, const json &keysByTable)
{
    json syncData = json::object();
    json activeRowIds = json::object();
    for (const auto &[table, mark] : request.tables.items()) {
        syncData[table] = rowsByTable.value(table, json());
        activeRowIds[table] = keysByTable.value(table, test::activeKeys(json::array(), 0));
    }
    return json{{"type", "sync_response"}, {"success", true},         {"retryCount", request.retryCount},
                {"requestId", request.requestId}, {"syncData", syncData}, {"activeRowIds", activeRowIds}};
}

TEST_F(EnginesTest, OnlyATableAskedForEveryRowAtTheSecondRetryIsEmptiedFirst)
{
    seed(u"animals"_s, test::animals(Farm, {1, 2, 3}));
    setMark(u"animals"_s, 50);
    seed(u"buildings"_s, test::buildings(Farm, {1}));
    setMark(u"buildings"_s, 40);

    // A healthy table is queued with its mark, and within the same batch wait a table fails its first retry.
    engine().requestTables({u"animals"_s});
    apply(reply({{"buildings", nullptr}}, {{"buildings", test::activeKeys({1, 2}, 2)}}, 1));
    ASSERT_TRUE(waitUntil([&] { return !link->requests.empty(); }));
    spin(250ms);

    const json rows{{"animals", test::animals(Farm, {2})}, {"buildings", test::buildings(Farm, {1, 2})}};
    const json keys{{"animals", test::activeKeys({1, 2, 3}, 3)}, {"buildings", test::activeKeys({1, 2}, 2)}};
    const std::vector<test::RecordingLink::Request> requests = link->requests;
    for (const test::RecordingLink::Request &request : requests)
        apply(answer(request, rows, keys));

    // The healthy table only took its changed row; the failing one was asked for every row and emptied first.
    EXPECT_EQ(localTableKeys(u"animals"_s, Farm, db()), json::array({1, 2, 3}));
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2}));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].tables, json({{"animals", 50}}));
    EXPECT_EQ(requests[0].retryCount, 0);
    EXPECT_EQ(requests[1].tables, json({{"buildings", nullptr}}));
    EXPECT_EQ(requests[1].retryCount, 2);
}

TEST_F(EnginesTest, ALateReplyForTheFarmLeftBehindIsNotAppliedToTheNewFarm)
{
    seed(u"buildings"_s, test::buildings(8, {1, 2, 3}));
    setMark(u"buildings"_s, 300, 8);
    setMark(u"coops"_s, 300, 8);

    // Farm 7 asks for its buildings and coops, and the user switches to farm 8 before the reply came; farm 8's
    // own comparison asks for its stale coops at once.
    engine().requestTables({u"buildings"_s, u"coops"_s});
    ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 1; }));
    ASSERT_TRUE(runTask(session->onFarmChangeResponse(
        {{"success", true}, {"code", 200}, {"selectedFarmId", 8},
         {"entitySync", {{"8", test::marks(8, {{"buildings", 300}, {"coops", 400}})}}}})));
    ASSERT_EQ(link->requests.size(), 2u);
    EXPECT_EQ(link->requests[1].tables, json({{"coops", 300}}));

    // Farm 7's reply arrives now, without a farm id: it is not applied to farm 8.
    QSignalSpy dropped(&engine(), &EntitySyncEngine::replyDropped);
    json late = reply({{"buildings", test::buildings(Farm, {1})}, {"coops", nullptr}},
                      {{"buildings", test::activeKeys({1}, 1)}, {"coops", test::activeKeys(json::array(), 0)}});
    late["entitySync"] = test::marks(Farm, {{"buildings", 900}, {"coops", 900}});
    apply(late);
    EXPECT_EQ(dropped.size(), 1);
    EXPECT_EQ(test::buildingIds(db(), 8), (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(mark(u"buildings"_s, 8), 300);
    EXPECT_EQ(mark(u"coops"_s, 8), 300);
    EXPECT_TRUE(test::buildingIds(db(), Farm).empty());

    // Farm 8's own reply is.
    json own = reply({{"coops", nullptr}}, {{"coops", test::activeKeys(json::array(), 0)}});
    own["entitySync"] = test::marks(8, {{"coops", 400}});
    apply(own);
    EXPECT_EQ(mark(u"coops"_s, 8), 400);
}

TEST_F(EnginesTest, AFarmListThatIsNullOrNoListOrEmptyWithoutASecondLookRemovesNoFarm)
{
    seed(u"farms"_s, test::farms({{7, u"owner-1"_s}, {8, u"owner-1"_s}}));
    seed(u"buildings"_s, test::buildings(8, {1}));
    for (const json &ids : {json(nullptr), json("7"), json{{"7", true}}, json::array()}) {
        SCOPED_TRACE(ids.dump());
        ASSERT_TRUE(runTask(session->runFullSync({}, json{{"code", "AUTHENTICATED"}, {"allFarmIds", ids}}, false, 7)));
        EXPECT_TRUE(db::selectFarmById(db(), 7));
        EXPECT_TRUE(db::selectFarmById(db(), 8));
        EXPECT_EQ(test::buildingIds(db(), 8), (std::vector<qint64>{1}));
    }
}

TEST_F(EnginesTest, AReplyThatEchoesARequestIdBelongsToThatRequestAndItsFarm)
{
    QSignalSpy dropped(&engine(), &EntitySyncEngine::replyDropped);
    // Farm 7 asks for its buildings; after a switch farm 8 asks for its own, and its reply comes first.
    engine().requestTables({u"buildings"_s});
    ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 1; }));
    link->farm = 8;
    ASSERT_TRUE(runTask(engine().sendNow(json{{"buildings", nullptr}}, 0)));
    ASSERT_EQ(link->requests.size(), 2u);
    const test::RecordingLink::Request first = link->requests[0];
    const test::RecordingLink::Request second = link->requests[1];
    EXPECT_NE(first.requestId, second.requestId);
    EXPECT_EQ(engine().unansweredRequests(), 2u);

    apply(answer(second, {{"buildings", test::buildings(8, {4, 5})}}, {{"buildings", test::activeKeys({4, 5}, 2)}}));
    EXPECT_EQ(test::buildingIds(db(), 8), (std::vector<qint64>{4, 5}));
    EXPECT_EQ(dropped.size(), 0);
    // Farm 7's reply names its request: dropped, and farm 8's rows stay.
    apply(answer(first, {{"buildings", test::buildings(Farm, {1})}}, {{"buildings", test::activeKeys({1}, 1)}}));
    EXPECT_EQ(dropped.size(), 1);
    EXPECT_EQ(test::buildingIds(db(), 8), (std::vector<qint64>{4, 5}));
    EXPECT_TRUE(test::buildingIds(db(), Farm).empty());
    EXPECT_EQ(engine().unansweredRequests(), 0u);

    // An id the engine does not know (already answered, or never sent) is not applied either.
    apply(answer(second, {{"buildings", test::buildings(8, {6})}}, {{"buildings", test::activeKeys({4, 5, 6}, 3)}}));
    EXPECT_EQ(dropped.size(), 2);
    EXPECT_EQ(test::buildingIds(db(), 8), (std::vector<qint64>{4, 5}));

    // A reply whose farm contradicts its request's, and a refusal, answer their requests without effect.
    ASSERT_TRUE(runTask(engine().sendNow(json{{"coops", nullptr}}, 0)));
    ASSERT_TRUE(runTask(engine().sendNow(json{{"flocks", nullptr}}, 0)));
    json contradicting = answer(link->requests[2], {{"coops", nullptr}}, json::object());
    contradicting["farmId"] = Farm;
    apply(contradicting);
    EXPECT_EQ(dropped.size(), 3);
    apply(json{{"type", "sync_response"}, {"success", false}, {"requestId", link->requests[3].requestId}});
    EXPECT_EQ(dropped.size(), 4);
    EXPECT_EQ(engine().unansweredRequests(), 0u);
}

TEST_F(EnginesTest, AJobEmptiesOnlyTheTablesItsRequestAskedForEveryRowAtTheSecondRetry)
{
    seed(u"animals"_s, test::animals(Farm, {1, 2, 3}));
    // A reply that says retry count 2 but matches no request of the engine (another sender's): nothing emptied.
    apply(reply({{"animals", test::animals(Farm, {2})}}, {{"animals", test::activeKeys({1, 2, 3}, 3)}}, 2));
    EXPECT_EQ(localTableKeys(u"animals"_s, Farm, db()), json::array({1, 2, 3}));
    // A table asked with its mark at retry count 2 is not emptied either; one asked for every row is.
    ASSERT_TRUE(runTask(engine().sendNow(json{{"animals", 5}, {"buildings", nullptr}}, 2)));
    seed(u"buildings"_s, test::buildings(Farm, {1, 2}));
    apply(answer(link->requests.back(),
                 {{"animals", test::animals(Farm, {2})}, {"buildings", test::buildings(Farm, {2})}},
                 {{"animals", test::activeKeys({1, 2, 3}, 3)}, {"buildings", test::activeKeys({2}, 1)}}));
    EXPECT_EQ(localTableKeys(u"animals"_s, Farm, db()), json::array({1, 2, 3}));
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{2}));
}

TEST_F(EnginesTest, AnEmptyFarmListRemovesOnlyTheFarmsTheServersOwnListLeftOut)
{
    seed(u"farms"_s, test::farms({{7, u"owner-1"_s}, {8, u"owner-1"_s}}));
    const json announcement{{"code", "AUTHENTICATED"}, {"allFarmIds", json::array()}};
    serverFarms = std::vector<qint64>{8};
    ASSERT_TRUE(runTask(session->runFullSync({}, announcement, false, 8)));
    EXPECT_FALSE(db::selectFarmById(db(), 7));
    EXPECT_TRUE(db::selectFarmById(db(), 8));
    // The server's own list says the user has no farms: then the last one goes too.
    serverFarms = std::vector<qint64>{};
    ASSERT_TRUE(runTask(session->runFullSync({}, announcement, false, std::nullopt)));
    EXPECT_FALSE(db::selectFarmById(db(), 8));
}

// --- answers in several replies ------------------------------------------------------------------------------

/// One reply of a paged answer to `request`: its tables' rows and the keys of those finished on it; every reply
/// but the last has "hasMore", and names the table whose rows go on in "partialTables".
json page(const test::RecordingLink::Request &request, json syncData, json activeRowIds, bool last,
          json partial = json::array(), json entitySync = json())
{
    json message{{"type", "sync_response"},           {"success", true},
                 {"retryCount", request.retryCount},  {"requestId", request.requestId},
                 {"syncData", std::move(syncData)},   {"activeRowIds", std::move(activeRowIds)},
                 {"hasMore", !last}};
    if (!partial.empty())
        message["partialTables"] = std::move(partial);
    if (!entitySync.is_null())
        message["entitySync"] = std::move(entitySync);
    return message;
}

TEST_F(EnginesTest, PagesOfOneAnswerAddUpToTheWholeTableAndOnlyTheLastOneMarksIt)
{
    setMark(u"buildings"_s, 40);
    engine().requestTables({u"buildings"_s});
    ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 1; }));
    const test::RecordingLink::Request request = link->requests[0];
    link->requests.clear();
    // A mark on a page whose table goes on is not recorded: the rows after it have not arrived.
    const json early = test::encodedMarks(Farm, {{"buildings", 90}});
    const json pages[] = {
        page(request, {{"buildings", test::buildings(Farm, {1, 2})}}, json::object(), false, {"buildings"}, early),
        page(request, {{"buildings", test::buildings(Farm, {3, 4})}}, json::object(), false, {"buildings"}, early),
        page(request, {{"buildings", test::buildings(Farm, {5})}}, {{"buildings", test::activeKeys({1, 2, 3, 4, 5}, 5)}},
             true, json::array(), test::encodedMarks(Farm, {{"buildings", 90}}))};
    for (std::size_t i = 0; i < std::size(pages); ++i) {
        SCOPED_TRACE(i);
        apply(pages[i]);
        const bool last = i + 1 == std::size(pages);
        EXPECT_EQ(mark(u"buildings"_s), last ? 90 : 40);
        EXPECT_EQ(engine().inFlight().contains(u"buildings"_s), !last);
        EXPECT_EQ(engine().unansweredRequests(), last ? 0u : 1u);
    }
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2, 3, 4, 5}));
    spin(250ms);
    EXPECT_TRUE(link->requests.empty()) << "nothing left to ask";
}

TEST_F(EnginesTest, AnAnswerCutOffPartWayLeavesTheMarkOldAndTheTableIsAskedAgainFromIt)
{
    setMark(u"buildings"_s, 40);
    engine().requestTables({u"buildings"_s});
    ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 1; }));
    apply(page(link->requests[0], {{"buildings", test::buildings(Farm, {1, 2})}}, json::object(), false,
               {"buildings"}, test::encodedMarks(Farm, {{"buildings", 90}})));
    // While the answer goes on, the table is not asked for again.
    engine().requestTables({u"buildings"_s});
    spin(250ms);
    EXPECT_EQ(link->requests.size(), 1u);

    // The socket closes before the last page: the session stops and starts again. The page written stays.
    session->deactivate();
    session->activate();
    EXPECT_EQ(mark(u"buildings"_s), 40);
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2}));
    engine().requestTables({u"buildings"_s});
    ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 2; }));
    EXPECT_EQ(link->requests[1].tables, json({{"buildings", 40}}));
}

TEST_F(EnginesTest, ThePagesOfOneAnswerShareOneDatabaseObjectWhichItsLastPageCloses)
{
    const auto kept = std::make_shared<KeptConnection>();
    SyncJob job;
    job.farmId = Farm;
    job.database = options();
    job.timings = fastTimings();
    job.kept = kept;
    job.lastPage = false;
    job.partialTables = {u"buildings"_s};
    job.syncData = {{"buildings", test::buildings(Farm, {1, 2})}};
    ASSERT_TRUE(runSyncJob(job).success());
    ASSERT_TRUE(kept->database);
    const db::FarmDatabase *first = kept->database.get();
    // Each page commits its own rows: another connection reads them before the answer ends.
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2}));

    job.syncData = {{"buildings", test::buildings(Farm, {3})}};
    ASSERT_TRUE(runSyncJob(job).success());
    EXPECT_EQ(kept->database.get(), first);
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2, 3}));

    job.lastPage = true;
    job.partialTables.clear();
    job.syncData = {{"buildings", test::buildings(Farm, {4})}};
    job.activeRowIds = {{"buildings", test::activeKeys({1, 2, 3, 4}, 4)}};
    job.entitySync = test::encodedMarks(Farm, {{"buildings", 90}});
    const SyncJobResult last = runSyncJob(job);
    EXPECT_EQ(last.successfulTables, QStringList{u"buildings"_s}) << last.results.dump();
    EXPECT_FALSE(kept->database);
    EXPECT_EQ(mark(u"buildings"_s), 90);
}

TEST_F(EnginesTest, KeysSentWithRowsStillToComeCutNoRowAndTheLastPageVerifiesTheWholeTable)
{
    seed(u"buildings"_s, test::buildings(Farm, {1, 2, 3, 4, 5}));
    setMark(u"buildings"_s, 40);
    engine().requestTables({u"buildings"_s});
    ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 1; }));
    const test::RecordingLink::Request request = link->requests[0];
    link->requests.clear();
    // The server holds 6 to 9 only, and says so already beside the first of two pages: seven local rows against a
    // count of four would be cut back at once, before rows 8 and 9 arrive.
    const json keys{{"buildings", test::activeKeys({6, 7, 8, 9}, 4)}};
    apply(page(request, {{"buildings", test::buildings(Farm, {6, 7})}}, keys, false, {"buildings"}));
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2, 3, 4, 5, 6, 7}));
    apply(page(request, {{"buildings", test::buildings(Farm, {8, 9})}}, keys, true, json::array(),
               test::encodedMarks(Farm, {{"buildings", 90}})));
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{6, 7, 8, 9}));
    EXPECT_EQ(mark(u"buildings"_s), 90);
    spin(250ms);
    EXPECT_TRUE(link->requests.empty());
}

TEST_F(EnginesTest, ManyPagesArrivingDuringAnApplyWaitInFilesAndAreAppliedInTheirOrder)
{
    engine().requestTables({u"buildings"_s});
    ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 1; }));
    const test::RecordingLink::Request request = link->requests[0];
    QSignalSpy applied(&engine(), &EntitySyncEngine::replyApplied);
    // Eight pages back to back, as a socket delivers them: all but the first wait, most of them in files. Each
    // page replaces the name of the building before it, so only their order gives the last page's names.
    constexpr int Pages = 8;
    // The test's own connection holds the write lock, so the first page's apply waits (within the busy timeout)
    // while the others arrive and are written aside, whatever the machine's cores.
    db().customStatement(u"BEGIN IMMEDIATE"_s);
    for (int i = 0; i < Pages; ++i) {
        const bool last = i + 1 == Pages;
        engine().applySyncResponse(page(request, {{"buildings", test::buildings(Farm, {1, qint64(i + 2)})}},
                                        last ? json{{"buildings", test::activeKeys({1, 2, 3, 4, 5, 6, 7, 8, 9}, 9)}}
                                             : json::object(),
                                        last, last ? json::array() : json::array({"buildings"}),
                                        last ? test::encodedMarks(Farm, {{"buildings", 90}}) : json()));
    }
    EXPECT_TRUE(waitUntil([&] { return !QDir(m_folder.path() + u"/sync-replies"_s).entryList(QDir::Files).isEmpty(); }));
    db().customStatement(u"ROLLBACK"_s);
    ASSERT_TRUE(waitUntil([&] { return applied.size() == Pages; }, 20s));
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(mark(u"buildings"_s), 90);
    EXPECT_TRUE(QDir(m_folder.path() + u"/sync-replies"_s).entryList(QDir::Files).isEmpty());

    // Replies still waiting when the session stops leave no file behind.
    engine().requestTables({u"coops"_s});
    ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 2; }));
    for (int i = 0; i < Pages; ++i)
        engine().applySyncResponse(
            page(link->requests[1], {{"coops", nullptr}}, json::object(), false, json::array({"coops"})));
    session->deactivate();
    spin(300ms);
    EXPECT_TRUE(QDir(m_folder.path() + u"/sync-replies"_s).entryList(QDir::Files).isEmpty());
}

TEST_F(EnginesTest, AReaderThatWaitsForRoomStaysAFewPagesAheadAndEveryPageIsAppliedInItsOrder)
{
    engine().requestTables({u"types"_s});
    ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 1; }));
    const test::RecordingLink::Request request = link->requests[0];
    QSignalSpy applied(&engine(), &EntitySyncEngine::replyApplied);
    const QString spool = m_folder.path() + u"/sync-replies"_s;
    // Each page renames type 1: only the pages' own order leaves the last page's name.
    constexpr int Pages = 12;
    int given = 0, stops = 0;
    bool spooled = false;
    const auto readOn = [&] {
        while (given < Pages && engine().wantsReplies()) {
            const bool last = given + 1 == Pages;
            engine().applySyncResponse(page(
                request, {{"types", test::types(Farm, {{1, "page " + std::to_string(given)}, {given + 2, "t"}})}},
                last ? json{{"types", json{{"count", Pages + 1}, {"isComposite", false}, {"rowsSent", true}}}}
                     : json::object(),
                last, last ? json::array() : json::array({"types"}),
                last ? test::encodedMarks(Farm, {{"types", 90}}) : json()));
            ++given;
            spooled = spooled || !QDir(spool).entryList(QDir::Files).isEmpty();
        }
        if (given < Pages)
            ++stops;
    };
    // The signal may come while the engine is still inside the call that gave it a page: the reader takes it
    // up from the event loop, as a socket's reader would, not from within that call.
    QObject::connect(&engine(), &EntitySyncEngine::readyForReplies, &engine(), readOn, Qt::QueuedConnection);
    HeldBackgroundThreads held;
    readOn();
    EXPECT_EQ(given, int(RepliesHeldWaiting) + 1) << "one applied, the rest waiting in memory, then the reader stops";
    EXPECT_EQ(stops, 1);
    held.release();
    ASSERT_TRUE(waitUntil([&] { return applied.size() == Pages; }, 20s));
    EXPECT_EQ(given, Pages);
    EXPECT_FALSE(spooled) << "a reader that waits for room never makes the engine write a page aside";
    const auto name = db().customSelect(u"SELECT type_name FROM types WHERE type_id = 1"_s).getSingleOrNull();
    ASSERT_TRUE(name);
    EXPECT_EQ(*name->at(0).text(), u"page %1"_s.arg(Pages - 1));
    EXPECT_EQ(mark(u"types"_s), 90);
    EXPECT_TRUE(engine().wantsReplies());
    for (int i = 0; i < applied.size(); ++i)
        EXPECT_EQ(applied[i][1].toStringList(), QStringList()) << i;
}

TEST_F(EnginesTest, ATableAskedForEveryRowAtTheSecondRetryIsEmptiedBeforeItsFirstPageOnly)
{
    seed(u"buildings"_s, test::buildings(Farm, {1, 2, 3}));
    runTask(engine().sendNow(json{{"buildings", nullptr}}, 2));
    ASSERT_EQ(link->requests.size(), 1u);
    const test::RecordingLink::Request request = link->requests[0];
    apply(page(request, {{"buildings", test::buildings(Farm, {10, 11})}}, json::object(), false, {"buildings"}));
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{10, 11}));
    apply(page(request, {{"buildings", test::buildings(Farm, {12})}}, {{"buildings", test::activeKeys({10, 11, 12}, 3)}},
               true, json::array(), test::encodedMarks(Farm, {{"buildings", 90}})));
    EXPECT_EQ(test::buildingIds(db()), (std::vector<qint64>{10, 11, 12}));
    EXPECT_EQ(mark(u"buildings"_s), 90);
}

TEST_F(EnginesTest, APageOverThePayloadLimitIsRefusedAndItsTableIsNeitherWrittenNorMarked)
{
    // Building records of one byte each (an id of 1), one more than a payload may hold.
    QByteArray records;
    for (std::size_t i = 0; i <= wire::PayloadLimits::rows; ++i)
        records.append("\x0a\x02\x08\x01", 4);
    const json tooLarge{{"type", "Buffer"},
                        {"data", json::binary(std::vector<std::uint8_t>(records.begin(), records.end()))}};

    SyncJob job;
    job.farmId = Farm;
    job.database = options();
    job.syncData = {{"buildings", tooLarge}};
    job.partialTables = {u"buildings"_s};
    const SyncJobResult refused = runSyncJob(job);
    EXPECT_EQ(refused.failedTables, QStringList{u"buildings"_s});
    EXPECT_NE(refused.results["buildings"].value("error", "").find("more than 500000 records"), std::string::npos)
        << refused.results.dump();

    setMark(u"buildings"_s, 40);
    engine().requestTables({u"buildings"_s});
    ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 1; }));
    const test::RecordingLink::Request request = link->requests[0];
    link->requests.clear();
    apply(page(request, {{"buildings", tooLarge}}, json::object(), false, {"buildings"}));
    EXPECT_TRUE(test::buildingIds(db()).empty());
    spin(250ms);
    EXPECT_TRUE(link->requests.empty()) << "asked again only once its answer is over";
    // The last page is whole, but the table misses the rows of the refused one: no mark, asked again from 40.
    apply(page(request, {{"buildings", test::buildings(Farm, {2})}}, {{"buildings", test::activeKeys({1, 2}, 2)}}, true,
               json::array(), test::encodedMarks(Farm, {{"buildings", 90}})));
    EXPECT_EQ(mark(u"buildings"_s), 40);
    ASSERT_TRUE(waitUntil([&] { return link->requests.size() == 1; }));
    EXPECT_EQ(link->requests[0].retryCount, 1);
    EXPECT_EQ(link->requests[0].tables, json({{"buildings", 40}}));
}

TEST(SignInFarms, AreReadFromTheUserFarmsOfTheSignIn)
{
    EXPECT_EQ(farmIdsOfSignIn({json{{"farm_id", 7}}, json{{"farmId", "8"}}, json{{"name", "x"}}}, false),
              (std::vector<qint64>{7, 8}));
    EXPECT_EQ(farmIdsOfSignIn({}, true), std::vector<qint64>{});
    EXPECT_EQ(farmIdsOfSignIn({}, false), std::nullopt);        // absent and empty look alike: unknown
    EXPECT_EQ(farmIdsOfSignIn({json{{"name", "x"}}}, false), std::nullopt);
}

} // namespace
