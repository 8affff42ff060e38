/*
 * Tests a queue that keeps reports in the secure store and replays them once there is a
 * connection. The fixture's start() builds the queue on fakes for the services, farm data, clock
 * and replayer, so a test seeds the store, session or fakes first when loading depends on them.
 * Events go in through add(), while delayed runs come from timers on the event loop, so tests poll
 * with waitUntil or let real time pass with spin. Results are read in two places that must agree:
 * the queue's state and the JSON saved under offline_reports.
 */
#include "sync/offlinereportqueue.h"

#include "locale/translations.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/fakeservices.h"

#include "engine/channels.h"
#include "realtime/connectionstatuscontroller.h"
#include "realtime/connectivitymonitor.h"
#include "settings/securestorage.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::sync;
using json = nlohmann::json;

namespace {

// Lets a test decide when farm data counts as loaded. It begins as loaded, so a reconnect is held
// up by farm data only in a test that sets another phase.
class FakeFarmData final : public OfflineFarmDataWatch {
public:
    FarmDataPhase phase() const override { return m_phase; }
    void set(FarmDataPhase phase)
    {
        // The member is updated before the signal goes out, so a slot that calls phase() reads the
        // same value it was passed.
        m_phase = phase;
        Q_EMIT phaseChanged(phase);
    }

private:
    FarmDataPhase m_phase = FarmDataPhase::loaded;
};

/// The data-report controller: records every replayed event and answers with the outcome set for the
/// report's "name" (success by default). A held replay waits until it is released.
class FakeReplayer final : public OfflineReportReplayer {
public:
    // The parameters are taken by value because the coroutine can suspend, and references to the
    // caller's objects might not outlive that. The call is recorded before any waiting, so a test
    // can see that a replay is out while hold is still set. The three record lists each grow by
    // one per call and can be read by the same index.
    QCoro::Task<ReplayOutcome> replay(ReportCreateEvent event, json reportData) override
    {
        const QString name = QString::fromStdString(reportData.value("name", std::string()));
        calls.push_back(name);
        events.push_back(event);
        sent.push_back(reportData);
        // Sleeping in short steps gives control back to the event loop, which the test needs in
        // order to run on and clear hold.
        while (hold)
            co_await QCoro::sleepFor(5ms);
        // Checked only after the hold, so a held replay can still end in an exception. The
        // exception travels through the task to whoever awaits it.
        if (name == raiseFor)
            throw std::runtime_error("socket closed");
        const auto it = outcomes.find(name);
        co_return it == outcomes.end() ? ReplayOutcome{true, {}} : it->second;
    }

    QStringList calls;
    std::vector<ReportCreateEvent> events;
    std::vector<json> sent;
    std::map<QString, ReplayOutcome> outcomes;
    QString raiseFor;
    bool hold = false;
};

// Builds an entry in the stored form: pending, never retried and without a clientRequestId. Tests
// that need another shape change or erase keys on the returned object before passing it to
// store().
json storedEntry(const QString &id, const QString &user, qint64 farm, const QString &name, const QDateTime &created)
{
    return {{"id", id.toStdString()},
            {"eventType", "CreateMortalityReport"},
            {"reportData", {{"name", name.toStdString()}}},
            {"createdAt", created.toString(Qt::ISODateWithMs).toStdString()},
            {"displayName", name.toStdString()},
            {"farmId", farm},
            {"status", "pending"},
            {"errorMessage", nullptr},
            {"retryCount", 0},
            {"userId", user.toStdString()}};
}

// The order of the members matters. m_channels comes first because the services, the storage and
// the monitor are constructed with it, and m_queue comes after the collaborators handed to it, so
// it is destroyed before them.
class OfflineQueueTest : public ::testing::Test {
protected:
    // Adds no load event: it waits for the load that the queue begins by itself and returns once
    // the state is a list or a failure. Whatever the load should find must be in the store
    // beforehand. The assertion leaves only this function, so after a timeout the test body still
    // runs on.
    void start()
    {
        // The session is passed as a callable that reads m_session on each call, so a test can
        // sign the user out or change the user without rebuilding the fixture.
        m_queue = std::make_unique<OfflineReportQueue>(
            m_storage, m_connection, m_farmData, m_replayer, [this] { return m_session; }, m_clock, m_timings);
        // Connected after construction, so states set inside the constructor are not recorded. The
        // queue is also the context object, which ends the connection when the queue is destroyed.
        QObject::connect(m_queue.get(), &engine::StateHolderBase::stateChanged, m_queue.get(),
                         [this] { m_states.push_back(m_queue->state()); });
        ASSERT_TRUE(test::waitUntil([this] { return !std::holds_alternative<OfflineReportsInitial>(m_queue->state()) &&
                                                    !std::holds_alternative<OfflineReportsLoading>(m_queue->state()); }));
    }
    // Outside the list state this returns a shared empty list, so empty reports can also mean
    // loading or failure. A test that must tell these apart looks at the state itself. The
    // reference points into the queue's state, so it is fetched anew after each event.
    const OfflineReportsState &list() const
    {
        static const OfflineReportsState none;
        const auto *state = std::get_if<OfflineReportsState>(&m_queue->state());
        return state ? *state : none;
    }
    // Returns the first match, so names have to be unique among the listed reports. The pointer
    // refers into the current state and must not be kept across a wait; the polling conditions
    // look it up again and check for null before reading the status.
    const QueuedReport *report(const QString &name) const
    {
        for (const QueuedReport &r : list().reports)
            if (r.displayName == name)
                return &r;
        return nullptr;
    }
    QStringList names() const
    {
        QStringList out;
        for (const QueuedReport &r : list().reports)
            out.append(r.displayName);
        return out;
    }
    // Waits for the controller to handle the event, not for what the queue does about it, since
    // those runs start after a delay.
    void setStatus(realtime::ConnectionStatus status) { test::runTask(m_connection.add(realtime::ConnectionStatusChanged{status})); }
    // The name goes both into the display name and into the report data. The first is what names()
    // and storedNames() read, the second is what FakeReplayer records, so the lists can be
    // compared. Farm 1 is the farm of the default session.
    void queueReport(const QString &name, const QString &eventType = u"CreateMortalityReport"_s, qint64 farm = 1)
    {
        test::runTask(m_queue->add(QueueReport{eventType, {{"name", name.toStdString()}}, name, farm}));
    }
    // Runs the event loop until the task for the event has finished. Work that the event leaves to
    // a timer is still to come when this returns.
    template<typename Event>
    void add(Event event)
    {
        test::runTask(m_queue->add(std::move(event)));
    }
    // Gives a null value if the key was never written, which differs from the empty array left
    // behind by a queue that has emptied. Text that is not JSON makes the parse throw.
    json stored() const
    {
        const auto it = m_services.secureStore.find(u"offline_reports"_s);
        return it == m_services.secureStore.end() ? json() : json::parse(it->toStdString());
    }
    // Looping over a null value visits nothing, so a missing key gives an empty list here.
    QStringList storedNames() const
    {
        QStringList out;
        for (const json &entry : stored())
            out.append(QString::fromStdString(entry.at("displayName").get<std::string>()));
        return out;
    }
    void store(const json &value) { m_services.secureStore[u"offline_reports"_s] = QString::fromStdString(value.dump()); }

    engine::Channels m_channels;
    test::FakeServices m_services{m_channels};
    settings::SecureStorage m_storage{m_channels};
    realtime::ConnectivityMonitor m_monitor{m_channels};
    realtime::ConnectionStatusController m_connection{m_monitor};
    FakeFarmData m_farmData;
    FakeReplayer m_replayer;
    test::FakeClock m_clock;
    // Matches the defaults of queueReport(). An empty optional means that nobody is signed in.
    std::optional<OfflineQueueSession> m_session = OfflineQueueSession{u"user-a"_s, 1};
    // Short enough for real time, and the spins in the tests are chosen against these values: 100
    // ms stays below the reconnect delay of 300 ms, 400 ms goes beyond it. The purge interval of
    // one hour keeps the periodic purge out of the tests.
    OfflineReportQueueTimings m_timings{.submitDelay = 40ms,
                                        .reconnectDelay = 300ms,
                                        .afterFarmDataDelay = 40ms,
                                        .farmDataWait = 600ms,
                                        .clearSubmittedDelay = 150ms,
                                        .purgeInterval = 1h};
    std::unique_ptr<OfflineReportQueue> m_queue;
    std::vector<OfflineQueueState> m_states;
};

} // namespace

TEST_F(OfflineQueueTest, LoadingNothingStoresNothing)
{
    start();
    // Forgets what start() recorded, so that only the states of the second load are compared.
    m_states.clear();
    add(LoadQueuedReports{});
    // Leaves time for a late extra state or a late save to show up before the checks.
    test::spin(50ms);
    EXPECT_EQ(m_states, (std::vector<OfflineQueueState>{OfflineReportsLoading{}, OfflineReportsState{}}));
    EXPECT_FALSE(m_services.secureStore.contains(u"offline_reports"_s));
}

TEST_F(OfflineQueueTest, AReportQueuedOfflineWaitsForTheConnection)
{
    start();
    queueReport(u"morning count"_s);
    EXPECT_EQ(list().pendingCount(), 1);
    EXPECT_EQ(storedNames(), QStringList{u"morning count"_s});
    // The saved entry carries the user from the session, which decides later who sees it.
    EXPECT_EQ(stored()[0].at("userId"), "user-a");

    test::spin(100ms);
    EXPECT_TRUE(m_replayer.calls.isEmpty());

    // A connection that drops before the run starts cancels it.
    setStatus(realtime::ConnectionStatus::connected);
    // Uses up 100 ms of the 300 ms delay. The 400 ms after the drop then pass the moment at which
    // a surviving timer would have fired.
    test::spin(100ms);
    setStatus(realtime::ConnectionStatus::reconnecting);
    test::spin(400ms);
    EXPECT_TRUE(m_replayer.calls.isEmpty());

    setStatus(realtime::ConnectionStatus::connected);
    test::spin(100ms);
    EXPECT_TRUE(m_replayer.calls.isEmpty()); // the farm data is loaded: the run waits the reconnect delay
    ASSERT_TRUE(test::waitUntil([this] { return !m_replayer.calls.isEmpty(); }));
    EXPECT_EQ(m_replayer.events, std::vector{ReportCreateEvent::CreateMortalityReport});
    ASSERT_TRUE(test::waitUntil([this] { return list().reports.empty(); }));
    // Once the last report is gone the key stays and holds an empty array.
    EXPECT_EQ(stored(), json::array());
}

TEST_F(OfflineQueueTest, AReconnectWaitsForTheFarmData)
{
    // Set before start(), so the queue never sees loaded data before the connection comes up.
    m_farmData.set(FarmDataPhase::loading);
    start();
    queueReport(u"first"_s);
    setStatus(realtime::ConnectionStatus::connected);
    test::spin(150ms);
    EXPECT_TRUE(m_replayer.calls.isEmpty());
    m_farmData.set(FarmDataPhase::loaded);
    // The connection came up at least 150 ms ago; what is left after the phase change is the 40 ms
    // delay, well within the second allowed.
    ASSERT_TRUE(test::waitUntil([this] { return m_replayer.calls.size() == 1; }, 1s));

    // Farm data that never finishes loading: the run starts when the wait runs out.
    setStatus(realtime::ConnectionStatus::reconnecting);
    // Changed while the connection is down, so the next connect starts a new wait on data that is
    // still loading.
    m_farmData.set(FarmDataPhase::loading);
    queueReport(u"second"_s);
    setStatus(realtime::ConnectionStatus::connected);
    // Longer than the 40 ms that follow loaded data, shorter than the 600 ms the queue waits for
    // it, so nothing may have been sent yet.
    test::spin(250ms);
    EXPECT_EQ(m_replayer.calls.size(), 1);
    ASSERT_TRUE(test::waitUntil([this] { return m_replayer.calls.size() == 2; }, 3s));
    // Two calls with this one last also show that the first report was not sent a second time.
    EXPECT_EQ(m_replayer.calls.last(), u"second"_s);
}

// Sends four reports in one run, three of which fail in different ways, to show that a failure
// neither stops the run nor removes the report.
TEST_F(OfflineQueueTest, FailedReplaysStayQueuedWithTheirReason)
{
    start();
    queueReport(u"unknown kind"_s, u"CreateSomethingElse"_s);
    queueReport(u"rejected"_s);
    queueReport(u"lost"_s);
    queueReport(u"sent"_s);
    m_replayer.outcomes[u"rejected"_s] = ReplayOutcome{false, u"No connection to the server"_s};
    m_replayer.raiseFor = u"lost"_s;

    add(SubmitQueuedReports{});
    // The submitted status is visible only until the clearing delay of 150 ms is over, so it is
    // polled for rather than read after a fixed pause.
    ASSERT_TRUE(test::waitUntil([this] { return !list().isSubmitting && report(u"sent"_s) &&
                                                report(u"sent"_s)->status == OfflineReportStatus::submitted; }));
    EXPECT_EQ(m_replayer.calls, (QStringList{u"rejected"_s, u"lost"_s, u"sent"_s})); // the unknown kind is never replayed
    struct Expect {
        QString name;
        QString message;
    };
    // Each failure gets its text from a different place: the queue's general text for an event
    // type it does not know, the message of the outcome for a refusal, and the text of the
    // exception for a replay that throws.
    for (const Expect &e : {Expect{u"unknown kind"_s, u"Submission failed"_s}, Expect{u"rejected"_s, u"No connection to the server"_s},
                            Expect{u"lost"_s, u"socket closed"_s}}) {
        SCOPED_TRACE(e.name.toStdString());
        ASSERT_NE(report(e.name), nullptr);
        EXPECT_EQ(report(e.name)->status, OfflineReportStatus::failed);
        EXPECT_EQ(report(e.name)->retryCount, 1);
        EXPECT_EQ(report(e.name)->errorMessage, e.message);
    }
    EXPECT_EQ(list().failedCount(), 3);

    // The clearing removes the submitted report alone; the failed ones keep their places in the
    // list and in the store.
    ASSERT_TRUE(test::waitUntil([this] { return !report(u"sent"_s); }));
    EXPECT_EQ(names(), (QStringList{u"unknown kind"_s, u"rejected"_s, u"lost"_s}));
    EXPECT_EQ(storedNames(), names());
}

TEST_F(OfflineQueueTest, AReportLeavesOnlyAfterItsOwnReplaySucceeded)
{
    start();
    queueReport(u"slow"_s);
    m_replayer.hold = true;
    // Added without waiting for the task, because the held replay could keep it from finishing and
    // hold is cleared only further down.
    m_queue->add(SubmitQueuedReports{});
    ASSERT_TRUE(test::waitUntil([this] { return m_replayer.calls.size() == 1; }));
    EXPECT_TRUE(list().isSubmitting);
    EXPECT_EQ(report(u"slow"_s)->status, OfflineReportStatus::submitting);

    // While it is out, a second run does not start and nothing is cleared.
    add(SubmitQueuedReports{});
    add(ClearSubmittedReports{});
    // Twice the clearing delay of 150 ms, so a clearing wrongly set off by now would have shown.
    test::spin(300ms);
    EXPECT_EQ(m_replayer.calls.size(), 1);
    EXPECT_EQ(names(), QStringList{u"slow"_s});
    ASSERT_EQ(stored().size(), 1u);
    // Leaves open whether the saved status is pending or submitting. It must not be submitted
    // before the replay has answered.
    EXPECT_NE(stored()[0].at("status"), "submitted");

    m_replayer.hold = false;
    // The status has to be seen as submitted before the report disappears, so the two waits must
    // stay in this order.
    ASSERT_TRUE(test::waitUntil([this] { return report(u"slow"_s) && report(u"slow"_s)->status == OfflineReportStatus::submitted; }));
    ASSERT_TRUE(test::waitUntil([this] { return list().reports.empty(); }));
}

TEST_F(OfflineQueueTest, RetryMakesAReportPendingAndRunsAtOnce)
{
    json entry = storedEntry(u"1"_s, u"user-a"_s, 1, u"retry me"_s, m_clock.now());
    entry["status"] = "failed";
    entry["retryCount"] = 2;
    entry["errorMessage"] = "Submission failed";
    store(json::array({entry}));
    start();
    ASSERT_EQ(list().failedCount(), 1);

    // No connection status is set in this test, so the run that follows comes from the retry and
    // not from a reconnect.
    add(RetryQueuedReport{u"1"_s});
    ASSERT_TRUE(test::waitUntil([this] { return m_replayer.calls.size() == 1; }, 1s));
    ASSERT_TRUE(test::waitUntil([this] { return report(u"retry me"_s) && report(u"retry me"_s)->status == OfflineReportStatus::submitted; }));
    // A retry does not count by itself. The number goes up when a replay fails, as from 0 to 1 in
    // the test of failed replays, so it is still 2 after this success.
    EXPECT_EQ(report(u"retry me"_s)->retryCount, 2);
}

TEST_F(OfflineQueueTest, AnEntryStoredWithoutARequestIdIsReplayedUnderOneIdItKeeps)
{
    // Stored before reports carried their id: every replay must send the same one, or a replay whose reply was
    // lost stores the report twice.
    json kept = storedEntry(u"2"_s, u"user-a"_s, 1, u"kept"_s, m_clock.now());
    kept["reportData"]["clientRequestId"] = "given-before";
    json someoneElses = storedEntry(u"3"_s, u"user-b"_s, 1, u"someone else's"_s, m_clock.now());
    store(json::array({storedEntry(u"1"_s, u"user-a"_s, 1, u"old"_s, m_clock.now()), kept, someoneElses}));
    start();
    // Gives an empty string for an entry that has no id yet, so a missing id can be tested without
    // an exception.
    const auto idOf = [](const json &entry) { return entry.at("reportData").value("clientRequestId", std::string()); };
    // The ids are added on load and saved afterwards, so the store is polled. The size is checked
    // first because the index needs an entry to be there.
    ASSERT_TRUE(test::waitUntil([&] { return stored().size() == 3 && !idOf(stored()[0]).empty(); }));
    const json given = stored();
    EXPECT_EQ(idOf(given[1]), "given-before");
    // The other user's entry also gets an id, although this queue never lists it.
    EXPECT_FALSE(idOf(given[2]).empty());
    EXPECT_EQ(report(u"old"_s)->reportData.value("clientRequestId", std::string()), idOf(given[0]));

    // Loaded again (the next start), the ids stay; queued now, a report gets its own at once.
    add(LoadQueuedReports{});
    // Compares the whole stored value, so a load that finds the ids in place must leave the other
    // fields unchanged too.
    EXPECT_EQ(stored(), given);
    queueReport(u"new"_s);
    EXPECT_FALSE(idOf(stored()[2]).empty());
    EXPECT_NE(idOf(stored()[2]), idOf(given[0]));

    // A replay that failed (its reply may have been lost) and the retry send the same id.
    m_replayer.raiseFor = u"old"_s;
    add(SubmitQueuedReports{});
    ASSERT_TRUE(test::waitUntil([this] {
        return !list().isSubmitting && report(u"old"_s) && report(u"old"_s)->status == OfflineReportStatus::failed;
    }));
    m_replayer.raiseFor.clear();
    add(RetryQueuedReport{u"1"_s});
    ASSERT_TRUE(test::waitUntil([this] { return m_replayer.calls.count(u"old"_s) == 2; }, 2s));
    std::vector<std::string> oldIds;
    // The record can hold other reports of the same run, so the bodies are picked by name. Both
    // lists grow together in replay(), which makes the shared index valid.
    for (std::size_t i = 0; i < m_replayer.sent.size(); ++i)
        if (m_replayer.calls[qsizetype(i)] == u"old"_s)
            oldIds.push_back(m_replayer.sent[i].value("clientRequestId", std::string()));
    EXPECT_EQ(oldIds, (std::vector<std::string>{idOf(given[0]), idOf(given[0])}));
}

TEST_F(OfflineQueueTest, PurgeDropsReportsOlderThanSevenDays)
{
    const QDateTime now = m_clock.now();
    // Seven days are 7 × 86400 = 604800 seconds. An age of exactly that is kept, and 604801 is
    // dropped.
    store(json::array({storedEntry(u"1"_s, u"user-a"_s, 1, u"exactly a week"_s, now.addSecs(-604800)),
                       storedEntry(u"2"_s, u"user-a"_s, 1, u"a week and a second"_s, now.addSecs(-604801)),
                       storedEntry(u"3"_s, u"user-b"_s, 1, u"someone else's, too old"_s, now.addDays(-8)),
                       storedEntry(u"4"_s, u"user-b"_s, 1, u"someone else's"_s, now)}));
    start();
    // The purge reaches entries of other users as well: their old entry leaves the store while
    // their recent one stays, though neither is listed.
    ASSERT_TRUE(test::waitUntil([this] { return storedNames().size() == 2; }));
    EXPECT_EQ(names(), QStringList{u"exactly a week"_s});
    EXPECT_EQ(storedNames(), (QStringList{u"exactly a week"_s, u"someone else's"_s}));

    // Moves the fake clock only. The remaining report is now 604801 seconds old and crosses the
    // limit.
    m_clock.advance(1s);
    add(PurgeExpiredReports{});
    EXPECT_TRUE(list().reports.empty());
}

TEST_F(OfflineQueueTest, StoredEntriesLoadLeniently)
{
    json old = storedEntry(u"1"_s, u"user-a"_s, 1, u"old form"_s, m_clock.now());
    old.erase("status");
    old.erase("retryCount");
    json interrupted = storedEntry(u"2"_s, u"user-a"_s, 1, u"interrupted"_s, m_clock.now());
    // An entry saved in the middle of a submission has no known result, so it loads as pending and
    // will be sent again.
    interrupted["status"] = "submitting";
    json broken = storedEntry(u"3"_s, u"user-a"_s, 1, u"broken"_s, m_clock.now());
    // The farm id as text makes this one entry unreadable. It sits between two readable ones to
    // show that loading goes on behind it.
    broken["farmId"] = "1";
    const json value = json::array({old, broken, interrupted});
    store(value);
    start();

    EXPECT_EQ(names(), (QStringList{u"old form"_s, u"interrupted"_s}));
    EXPECT_EQ(list().pendingCount(), 2);
    EXPECT_EQ(report(u"old form"_s)->retryCount, 0);
    // The unreadable value is set aside before a save replaces it.
    EXPECT_EQ(json::parse(m_services.secureStore.value(u"offline_reports_unreadable"_s).toStdString()), value);

    // This time the value as a whole cannot be parsed. The list comes out empty, and the raw text
    // takes the place of the value set aside before.
    m_services.secureStore[u"offline_reports"_s] = u"{not json"_s;
    add(LoadQueuedReports{});
    EXPECT_TRUE(list().reports.empty());
    EXPECT_EQ(m_services.secureStore.value(u"offline_reports_unreadable"_s), u"{not json"_s);
}

TEST_F(OfflineQueueTest, EachUserSeesAndReplaysOnlyTheirOwnReports)
{
    const QDateTime now = m_clock.now();
    store(json::array({storedEntry(u"1"_s, u"user-a"_s, 1, u"a on farm 1"_s, now),
                       storedEntry(u"2"_s, u"user-a"_s, 2, u"a on farm 2"_s, now),
                       storedEntry(u"3"_s, u"user-b"_s, 1, u"b on farm 1"_s, now),
                       storedEntry(u"4"_s, u""_s, 1, u"nobody's"_s, now)}));
    start();
    EXPECT_EQ(names(), (QStringList{u"a on farm 1"_s, u"a on farm 2"_s}));

    add(SubmitQueuedReports{});
    ASSERT_TRUE(test::waitUntil([this] { return !list().isSubmitting && m_replayer.calls.size() == 1; }));
    EXPECT_EQ(m_replayer.calls, QStringList{u"a on farm 1"_s}); // only the selected farm's

    // Signed out: nothing is replayed, and a new report has nobody to belong to.
    m_session.reset();
    add(SubmitQueuedReports{});
    queueReport(u"after sign-out"_s);
    EXPECT_TRUE(std::holds_alternative<OfflineReportsFailure>(m_queue->state()));
    EXPECT_EQ(m_replayer.calls.size(), 1);

    // Another user signs in: a new queue of theirs.
    test::spin(50ms);
    // The old queue goes before the session changes, because it reads the same m_session and could
    // otherwise act for the new user.
    m_queue.reset();
    m_session = OfflineQueueSession{u"user-b"_s, 1};
    start();
    EXPECT_EQ(names(), QStringList{u"b on farm 1"_s});
    queueReport(u"b again"_s);
    add(SubmitQueuedReports{});
    ASSERT_TRUE(test::waitUntil([this] { return !list().isSubmitting && m_replayer.calls.size() == 3; }));
    // The replayer belongs to the fixture and keeps its record across both queues. Index 0 is user
    // A's report, so the new user's calls begin at 1.
    EXPECT_EQ(m_replayer.calls.mid(1), (QStringList{u"b on farm 1"_s, u"b again"_s}));
    ASSERT_TRUE(test::waitUntil([this] { return list().reports.empty(); }));
    // User A's report of the other farm and the entry without a user are still stored.
    EXPECT_EQ(storedNames(), (QStringList{u"a on farm 2"_s, u"nobody's"_s}));
}

// The fake clock stands still between the two calls, so both reports are created in the same
// millisecond. The first takes that time as its id and the second has to get a different one.
TEST_F(OfflineQueueTest, ReportsQueuedInOneMillisecondGetTheirOwnIds)
{
    start();
    queueReport(u"one"_s);
    queueReport(u"two"_s);
    ASSERT_EQ(list().reports.size(), 2u);
    EXPECT_NE(list().reports[0].id, list().reports[1].id);
    EXPECT_EQ(list().reports[0].id, QString::number(m_clock.nowMsecs()));

    // With a shared id this would remove both reports.
    add(DeleteQueuedReport{list().reports[0].id});
    EXPECT_EQ(names(), QStringList{u"two"_s});
    EXPECT_EQ(storedNames(), QStringList{u"two"_s});
}

TEST_F(OfflineQueueTest, AKeyStoreThatCannotBeReadIsNeverOverwritten)
{
    const json value = json::array({storedEntry(u"1"_s, u"user-a"_s, 1, u"kept"_s, m_clock.now())});
    store(value);
    // Set after the value is stored and before start(), so the first read already fails.
    m_services.secureStoreFailure = u"locked"_s;
    start();
    ASSERT_TRUE(std::holds_alternative<OfflineReportsFailure>(m_queue->state()));
    const auto &failure = std::get<OfflineReportsFailure>(m_queue->state());
    EXPECT_TRUE(failure.message.startsWith(u"Failed to load offline reports: "_s));
    // The stored message is English, while the shown text is put together from the translation and
    // the detail of the failure.
    EXPECT_EQ(shownMessage(failure, *locale::Translations::load(u"de"_s)),
              u"Offline-Berichte konnten nicht geladen werden: "_s + failure.detail);

    // The store answers again: a report queued now joins the stored ones instead of replacing them.
    m_services.secureStoreFailure.clear();
    // Queued while the state is still the failure. The stored report appearing ahead of the new
    // one shows that the store was read again before it was written.
    queueReport(u"new"_s);
    ASSERT_TRUE(test::waitUntil([this] { return names().size() == 2; }));
    EXPECT_EQ(names(), (QStringList{u"kept"_s, u"new"_s}));
    ASSERT_TRUE(test::waitUntil([this] { return storedNames().size() == 2; }));
    EXPECT_EQ(storedNames(), names());
}

TEST_F(OfflineQueueTest, AQueueLoadedWhileConnectedSendsItsPendingReportsSoon)
{
    store(json::array({storedEntry(u"1"_s, u"user-a"_s, 1, u"from yesterday"_s, m_clock.now().addDays(-1))}));
    // The status is set before the queue exists, so no change of status can set off the run.
    // Loading itself has to notice that the connection is up.
    setStatus(realtime::ConnectionStatus::connected);
    start();
    EXPECT_TRUE(m_replayer.calls.isEmpty());
    ASSERT_TRUE(test::waitUntil([this] { return m_replayer.calls.size() == 1; }, 1s));
    EXPECT_EQ(m_replayer.calls, QStringList{u"from yesterday"_s});

    // Closed with its application: no timer adds anything any more.
    m_queue->close();
    setStatus(realtime::ConnectionStatus::reconnecting);
    setStatus(realtime::ConnectionStatus::connected);
    // Longer than the reconnect delay of 300 ms, so a timer started by the reconnect would have
    // fired.
    test::spin(500ms);
    EXPECT_EQ(m_replayer.calls.size(), 1);
}
