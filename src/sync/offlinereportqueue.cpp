/*
 * Keeps unsent reports in secure storage and replays them one at a time when the connection is
 * back. Reports live in three places: the owner's in the list state, other users' in m_others, and
 * those queued before a load in m_early; a save writes all three as one array. Loading comes
 * first, because it sets the owner and the list that submitting relies on. Handlers may overlap,
 * so a submit run reads the state again after each wait. Connection and farm data changes start
 * timers, which in turn post events.
 */
#include "sync/offlinereportqueue.h"

#include "sync/syncresultlogging.h"

#include "realtime/connectionstatuscontroller.h"
#include "settings/securestorage.h"
#include "locale/translations.h"

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace tolvane::sync {

namespace {

/// The reason a report is kept as failed when the replay gave none; stored with the report, in English.
QString submissionFailedText()
{
    return locale::Translations::translateOrEnglish(nullptr, u"offlineQueue.submissionFailed"_s);
}

QString storageKey()
{
    return QString::fromLatin1(OfflineReportQueue::kStorageKey);
}

// Failed reports are sent again by the next run, with no limit on retryCount here. A submitting
// report belongs to the run in progress, and a submitted one is finished.
bool sendable(const QueuedReport &report)
{
    return report.status == OfflineReportStatus::pending || report.status == OfflineReportStatus::failed;
}

// The pointer refers into the given vector and is valid until that vector changes; null when no
// report has the id.
QueuedReport *findReport(std::vector<QueuedReport> &reports, const QString &id)
{
    const auto it = std::find_if(reports.begin(), reports.end(), [&](const QueuedReport &r) { return r.id == id; });
    return it == reports.end() ? nullptr : &*it;
}

QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

/// The one line to the key store: reads and writes one at a time, and a write takes the newest list. Shared
/// with the writes still running, so it outlives the holder.
struct OfflineReportQueue::StoreLine {
    // Held across the whole storage call, so a load cannot read while a save is half done.
    engine::AsyncMutex lock;
    // The newest list not yet taken by a write; none once a write has picked it up.
    std::optional<QString> latest;
};

namespace {

QCoro::Task<> writeLatest(std::shared_ptr<OfflineReportQueue::StoreLine> line, settings::SecureStorage &storage);

} // namespace

OfflineReportQueue::OfflineReportQueue(settings::SecureStorage &storage, realtime::ConnectionStatusController &connection,
                                       OfflineFarmDataWatch &farmData, OfflineReportReplayer &replayer,
                                       OfflineSessionSource session, const engine::Clock &clock,
                                       OfflineReportQueueTimings timings, QObject *parent)
    : StateHolder(OfflineReportsInitial{}, parent), m_storage(storage), m_connection(connection), m_farmData(farmData),
      m_replayer(replayer), m_session(std::move(session)), m_clock(clock), m_timings(timings),
      m_store(std::make_shared<StoreLine>())
{
    using engine::Concurrency;
    // Overlapping lets a report be queued or deleted while a long replay is waiting. What must not
    // run twice at once, submitting, is guarded by m_busy instead.
    on<LoadQueuedReports>(&OfflineReportQueue::load, Concurrency::Overlapping);
    on<QueueReport>(&OfflineReportQueue::onQueue, Concurrency::Overlapping);
    on<SubmitQueuedReports>(&OfflineReportQueue::submitAll, Concurrency::Overlapping);
    on<DeleteQueuedReport>(&OfflineReportQueue::onDelete, Concurrency::Overlapping);
    on<RetryQueuedReport>(&OfflineReportQueue::onRetry, Concurrency::Overlapping);
    on<ClearSubmittedReports>(&OfflineReportQueue::onClearSubmitted, Concurrency::Overlapping);
    on<PurgeExpiredReports>(&OfflineReportQueue::purgeOld, Concurrency::Overlapping);

    m_submitTimer.setSingleShot(true);
    connect(&m_submitTimer, &QTimer::timeout, this, [this] {
        if (!m_busy)
            post(SubmitQueuedReports{});
    });
    m_farmDataWaitTimer.setSingleShot(true);
    // Farm data that takes too long no longer holds up the reports. Clearing the flag first keeps
    // a late loaded phase from scheduling another run.
    connect(&m_farmDataWaitTimer, &QTimer::timeout, this, [this] {
        if (!m_waitingForFarmData)
            return;
        m_waitingForFarmData = false;
        post(SubmitQueuedReports{});
    });
    connect(&m_dailyTimer, &QTimer::timeout, this, [this] { post(PurgeExpiredReports{}); });

    // Takes over the present status, since the signal reports later changes only. Without it, a
    // queue created while connected would not submit after its first load.
    if (const auto *status = std::get_if<realtime::ConnectionStatusState>(&m_connection.state()))
        m_lastStatus = status->status;
    m_watches.push_back(connect(&m_connection, &engine::StateHolderBase::stateChanged, this,
                                &OfflineReportQueue::onConnectionState));
    m_watches.push_back(
        connect(&m_farmData, &OfflineFarmDataWatch::phaseChanged, this, &OfflineReportQueue::onFarmDataPhase));

    // Posted last, when the handlers are registered and the known status is set, as the load
    // depends on both.
    post(LoadQueuedReports{});
}

OfflineReportQueue::~OfflineReportQueue()
{
    close();
}

void OfflineReportQueue::close()
{
    // Closing the base first makes post do nothing from here on, so a timer or signal cannot add
    // an event during the teardown.
    StateHolder::close();
    for (const QMetaObject::Connection &watch : m_watches)
        disconnect(watch);
    m_watches.clear();
    m_submitTimer.stop();
    m_farmDataWaitTimer.stop();
    m_dailyTimer.stop();
}

template<typename Event>
void OfflineReportQueue::post(Event event)
{
    if (isClosed())
        return;
    QCoro::connect(add(std::move(event)), this, [] {});
}

const OfflineReportsState *OfflineReportQueue::listState() const
{
    return std::get_if<OfflineReportsState>(&state());
}

// Leaving out the flag keeps the present one, so deleting a report during a run does not hide the
// progress. A state that is no list counts as not submitting.
void OfflineReportQueue::emitList(Emitter &emit, std::vector<QueuedReport> reports, std::optional<bool> submitting)
{
    const OfflineReportsState *current = listState();
    const bool flag = submitting.value_or(current && current->isSubmitting);
    emit(OfflineReportsState{std::move(reports), flag});
}

// The list belongs to the user who was signed in when it was loaded. If someone else has signed in
// since, this gives none and nothing of that list is sent in their name.
std::optional<OfflineQueueSession> OfflineReportQueue::ownerSession() const
{
    std::optional<OfflineQueueSession> session = m_session ? m_session() : std::nullopt;
    if (!session || m_owner.isEmpty() || session->userId != m_owner)
        return std::nullopt;
    return session;
}

// Looks in all three places, because they are stored as one array and a load refuses the second of
// two entries with the same id.
bool OfflineReportQueue::hasId(const QString &id) const
{
    const auto in = [&](const std::vector<QueuedReport> &reports) {
        return std::any_of(reports.begin(), reports.end(), [&](const QueuedReport &r) { return r.id == id; });
    };
    const OfflineReportsState *list = listState();
    return (list && in(list->reports)) || in(m_others) || in(m_early);
}

QueuedReport OfflineReportQueue::newReport(const QueueReport &event, const QString &userId) const
{
    const QDateTime now = m_clock.now();
    qint64 stamp = now.toMSecsSinceEpoch();
    while (hasId(QString::number(stamp))) // two reports in one millisecond still get ids of their own
        ++stamp;
    QueuedReport report;
    report.id = QString::number(stamp);
    report.eventType = event.eventType;
    // Anything but an object is replaced by an empty one, as fromJson would reject the stored
    // entry and giveRequestId could not add its id.
    report.reportData = event.reportData.is_object() ? event.reportData : nlohmann::json::object();
    report.giveRequestId();
    report.createdAt = now;
    report.displayName = event.displayName;
    report.farmId = event.farmId;
    report.userId = userId;
    return report;
}

std::vector<QueuedReport> OfflineReportQueue::storedList() const
{
    std::vector<QueuedReport> all;
    if (const OfflineReportsState *list = listState())
        all = list->reports;
    all.insert(all.end(), m_others.begin(), m_others.end());
    all.insert(all.end(), m_early.begin(), m_early.end());
    return all;
}

// Not a coroutine itself, so the list becomes text at the moment of the call, however long the
// write waits for the lock. If saves B and C arrive while A is being written, B's write stores C's
// text and C's write finds nothing left to do.
QCoro::Task<> OfflineReportQueue::saveQueue()
{
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const QueuedReport &report : storedList())
        array.push_back(report.toJson());
    m_store->latest = QString::fromStdString(array.dump());
    return writeLatest(m_store, m_storage);
}

namespace {

QCoro::Task<> writeLatest(std::shared_ptr<OfflineReportQueue::StoreLine> line, settings::SecureStorage &storage)
{
    auto guard = co_await line->lock.lock();
    if (!line->latest)
        co_return; // a write that started later already took this list
    const QString text = *std::exchange(line->latest, std::nullopt);
    // A failed write is logged and the caller carries on. The text is not put back, but each save
    // holds the complete list, so the next one makes up for it.
    try {
        co_await storage.write(storageKey(), text);
    } catch (const std::exception &e) {
        qCWarning(lcSyncResults) << "saving the offline reports failed:" << e.what();
    }
}

struct StoredQueue {
    std::vector<QueuedReport> reports;
    std::optional<QString> unreadable; // the raw value, when any of it could not be read
};

// Holds the lock over both the read and the setting aside. A failing read is raised to load,
// whereas a failure to set the value aside is only logged.
QCoro::Task<StoredQueue> readStored(std::shared_ptr<OfflineReportQueue::StoreLine> line, settings::SecureStorage &storage)
{
    auto guard = co_await line->lock.lock();
    const std::optional<QString> text = co_await storage.read(storageKey());
    StoredQueue out;
    if (!text || text->isEmpty())
        co_return out;
    // Broken text gives a discarded value instead of an exception. That is no array either, so
    // both cases are set aside below and load as an empty queue.
    const nlohmann::json value = nlohmann::json::parse(text->toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!value.is_array())
        out.unreadable = *text;
    for (const nlohmann::json &entry : value.is_array() ? value : nlohmann::json::array()) {
        std::optional<QueuedReport> report = QueuedReport::fromJson(entry);
        if (report && report->status == OfflineReportStatus::submitted)
            continue; // sent; only its removal was cut short
        // The first of two entries with one id wins, since reports are found by id alone and a
        // second could not be addressed.
        if (!report || std::any_of(out.reports.begin(), out.reports.end(),
                                   [&](const QueuedReport &r) { return r.id == report->id; })) {
            out.unreadable = *text;
            continue;
        }
        out.reports.push_back(std::move(*report));
    }
    // The next save replaces the main value with the readable entries only, so the raw text has to
    // be copied to its own key before the list is handed out.
    if (out.unreadable) {
        qCWarning(lcSyncResults) << "skipped unreadable offline report entries; the stored value is set aside";
        try {
            co_await storage.write(QString::fromLatin1(OfflineReportQueue::kUnreadableStorageKey), *out.unreadable);
        } catch (const std::exception &e) {
            qCWarning(lcSyncResults) << "setting the unreadable offline reports aside failed:" << e.what();
        }
    }
    co_return out;
}

} // namespace

QCoro::Task<std::vector<QueuedReport>> OfflineReportQueue::loadQueue()
{
    StoredQueue stored = co_await readStored(m_store, m_storage);
    co_return std::move(stored.reports);
}

QCoro::Task<> OfflineReportQueue::load(const LoadQueuedReports &, Emitter &emit)
{
    emit(OfflineReportsLoading{});
    std::vector<QueuedReport> all;
    try {
        all = co_await loadQueue();
    } catch (const std::exception &e) {
        if (emit.isActive()) {
            // Reports queued after a failed load go to m_early and ask for a new load, so the
            // stored list is not overwritten by one that lacks it.
            m_loaded = false;
            emit(OfflineReportsFailure::of(u"offlineQueue.loadFailed"_s, errorText(e)));
        }
        co_return;
    }
    if (!emit.isActive())
        co_return;

    // Asked after the read has finished, so a user who signed in during the wait becomes the
    // owner.
    const std::optional<OfflineQueueSession> session = m_session ? m_session() : std::nullopt;
    m_owner = session ? session->userId : QString();
    std::vector<QueuedReport> mine;
    m_others.clear();
    bool gaveIds = false;
    for (QueuedReport &report : all) {
        // Kept from now on: each replay of an entry stored without its id sends the same one.
        gaveIds = report.giveRequestId() || gaveIds;
        // With nobody signed in, the owner is empty and all entries go to m_others, including
        // those stored without a user.
        if (!m_owner.isEmpty() && report.userId == m_owner)
            mine.push_back(std::move(report));
        else
            m_others.push_back(std::move(report));
    }
    // Reports queued before this list was in hand join it now.
    const std::vector<QueuedReport> early = std::exchange(m_early, {});
    for (QueuedReport report : early) {
        // The id was chosen before the stored reports were known, so it may clash now. With 1000
        // and 1001 taken, an early 1000 becomes 1002.
        while (std::any_of(mine.begin(), mine.end(), [&](const QueuedReport &r) { return r.id == report.id; })
               || std::any_of(m_others.begin(), m_others.end(), [&](const QueuedReport &r) { return r.id == report.id; }))
            report.id = QString::number(report.id.toLongLong() + 1);
        if (!m_owner.isEmpty() && report.userId == m_owner)
            mine.push_back(std::move(report));
        else
            m_others.push_back(std::move(report));
    }
    m_loaded = true;
    const bool anyPending = std::any_of(mine.begin(), mine.end(),
                                        [](const QueuedReport &r) { return r.status == OfflineReportStatus::pending; });
    emit(OfflineReportsState{std::move(mine), false});
    // A plain load changes nothing and is not written back. New request ids must be stored before
    // a replay uses them, or a restart would give the report another one.
    if (!early.empty() || gaveIds)
        co_await saveQueue();
    if (!emit.isActive())
        co_return;
    // No connection change will come when the link is already up, so the load has to schedule the
    // run itself. Failed reports alone do not start one here, though a run sends them too.
    if (m_lastStatus == realtime::ConnectionStatus::connected && anyPending)
        scheduleSubmit(m_timings.submitDelay);
    startDailyCheck();
}

QCoro::Task<> OfflineReportQueue::onQueue(const QueueReport &event, Emitter &emit)
{
    const std::optional<OfflineQueueSession> session = m_session ? m_session() : std::nullopt;
    if (!session || session->userId.isEmpty()) {
        emit(OfflineReportsFailure::of(u"offlineQueue.saveNotSignedIn"_s));
        co_return;
    }
    QueuedReport report = newReport(event, session->userId);
    // The report joins the shown list only when that list is loaded and belongs to the signed-in
    // user.
    if (const OfflineReportsState *list = listState(); list && m_loaded && session->userId == m_owner) {
        std::vector<QueuedReport> reports = list->reports;
        reports.push_back(std::move(report));
        emitList(emit, std::move(reports), false);
    } else if (list && m_loaded) {
        m_others.push_back(std::move(report)); // another user's list is shown: keep it out of sight
    } else {
        m_early.push_back(std::move(report));
        // A load under way collects m_early when it finishes. After a failure, or before any load,
        // a new one has to be requested.
        if (!std::holds_alternative<OfflineReportsLoading>(state()))
            post(LoadQueuedReports{});
        co_return; // saved with the list once it is loaded, never over a list not yet read
    }
    co_await saveQueue();
}

QCoro::Task<> OfflineReportQueue::submitAll(const SubmitQueuedReports &, Emitter &emit)
{
    const OfflineReportsState *list = listState();
    // Handlers overlap, so without this check two runs could send the same report twice.
    if (!list || m_busy)
        co_return;
    const std::optional<OfflineQueueSession> session = ownerSession();
    if (!session || !session->farmId)
        co_return;
    const qint64 farmId = *session->farmId;
    // The run is fixed to these ids; a report queued later waits for the next run.
    std::vector<std::pair<QString, OfflineReportStatus>> toSend; // id and status before the run
    for (const QueuedReport &report : list->reports)
        if (sendable(report) && report.farmId == farmId)
            toSend.emplace_back(report.id, report.status);
    if (toSend.empty())
        co_return;

    m_busy = true;
    std::size_t done = 0;
    try {
        std::vector<QueuedReport> reports = list->reports;
        // The lookup cannot fail, because the ids were taken from this same list with no wait in
        // between.
        for (const auto &[id, before] : toSend)
            findReport(reports, id)->status = OfflineReportStatus::submitting;
        emitList(emit, std::move(reports), true);

        for (; done < toSend.size(); ++done) {
            // Checked again before each report, since the user or farm may change during a replay.
            // Having no farm selected also counts as a change.
            const std::optional<OfflineQueueSession> now = ownerSession();
            if (!now || now->farmId != farmId || !listState())
                break; // signed out or switched farm: the rest waits for its own user and farm
            std::vector<QueuedReport> current = listState()->reports;
            const QueuedReport *report = findReport(current, toSend[done].first);
            if (!report)
                continue; // deleted or purged meanwhile
            const QString reportId = report->id;
            // An unknown event type is not replayed. It keeps the prepared failure, so the report
            // stays visible as failed.
            const std::optional<ReportCreateEvent> event = reportCreateEventFromName(report->eventType);
            ReplayOutcome outcome{false, submissionFailedText()};
            if (event) {
                // An exception fails this one report and the run goes on with the next.
                try {
                    const nlohmann::json data = report->reportData;
                    outcome = co_await m_replayer.replay(*event, data);
                } catch (const std::exception &e) {
                    outcome = ReplayOutcome{false, errorText(e)};
                }
            }
            if (!emit.isActive())
                co_return;
            const OfflineReportsState *after = listState();
            if (!after)
                break;
            // Starts from the present list, not the copy made before the replay, so reports queued
            // or deleted meanwhile are respected. If this one was deleted, its outcome is dropped.
            std::vector<QueuedReport> updated = after->reports;
            if (QueuedReport *target = findReport(updated, reportId)) {
                if (outcome.success) {
                    target->status = OfflineReportStatus::submitted;
                } else {
                    target->status = OfflineReportStatus::failed;
                    target->retryCount += 1;
                    target->errorMessage = outcome.message.isEmpty() ? submissionFailedText() : outcome.message;
                }
            }
            emitList(emit, std::move(updated), true);
            co_await saveQueue(); // a report sent stays sent even if the application stops mid-run
            if (!emit.isActive())
                co_return;
        }

        // Gives unsent reports their earlier status back. If three were chosen and the run stopped
        // with done at 1, the second and third return to pending or failed. One that is no longer
        // submitting, for example after a retry request, keeps its newer status.
        if (const OfflineReportsState *last = listState()) {
            std::vector<QueuedReport> finalList = last->reports;
            for (std::size_t i = done; i < toSend.size(); ++i)
                if (QueuedReport *left = findReport(finalList, toSend[i].first);
                    left && left->status == OfflineReportStatus::submitting)
                    left->status = toSend[i].second;
            emitList(emit, std::move(finalList), false);
        }
    } catch (const std::exception &e) {
        emit(OfflineReportsFailure::of(u"offlineQueue.submitFailed"_s, errorText(e)));
    }
    m_busy = false;
    // Without a list in the state, storedList would lack the owner's reports and saving would
    // erase them from storage.
    if (listState())
        co_await saveQueue();
    if (!emit.isActive())
        co_return;
    // Sent reports stay visible as submitted for a while. If the application stops before they are
    // cleared, the next load skips them.
    QTimer::singleShot(engine::toTimerMs(m_timings.clearSubmittedDelay), this,
                       [this] { post(ClearSubmittedReports{}); });
}

// An unknown id leaves the list as it is. Deleting a report that is being sent does not stop its
// replay; the run just finds no entry to update.
QCoro::Task<> OfflineReportQueue::onDelete(const DeleteQueuedReport &event, Emitter &emit)
{
    const OfflineReportsState *list = listState();
    if (!list)
        co_return;
    std::vector<QueuedReport> reports = list->reports;
    std::erase_if(reports, [&](const QueuedReport &r) { return r.id == event.id; });
    emitList(emit, std::move(reports));
    co_await saveQueue();
}

// Posts a general submit, so other sendable reports of the selected farm go out too. During a run
// that submit returns at once and the report waits for a later one. Its retry count and last error
// are kept.
QCoro::Task<> OfflineReportQueue::onRetry(const RetryQueuedReport &event, Emitter &emit)
{
    const OfflineReportsState *list = listState();
    if (!list)
        co_return;
    std::vector<QueuedReport> reports = list->reports;
    if (QueuedReport *report = findReport(reports, event.id))
        report->status = OfflineReportStatus::pending;
    emitList(emit, std::move(reports));
    post(SubmitQueuedReports{});
    co_await saveQueue();
}

QCoro::Task<> OfflineReportQueue::onClearSubmitted(const ClearSubmittedReports &, Emitter &emit)
{
    const OfflineReportsState *list = listState();
    if (!list)
        co_return;
    std::vector<QueuedReport> reports = list->reports;
    std::erase_if(reports, [](const QueuedReport &r) { return r.status == OfflineReportStatus::submitted; });
    emitList(emit, std::move(reports));
    co_await saveQueue();
}

QCoro::Task<> OfflineReportQueue::purgeOld(const PurgeExpiredReports &, Emitter &emit)
{
    const OfflineReportsState *list = listState();
    if (!list)
        co_return;
    const QDateTime cutOff = m_clock.now().addSecs(-kMaxAgeSeconds);
    // The comparison is strict, so a report exactly at the age limit is kept.
    const auto expired = [&](const QueuedReport &r) { return r.createdAt < cutOff; };
    std::vector<QueuedReport> reports = list->reports;
    // Other users' reports expire too, although they are not shown. The shown list is changed in a
    // copy and published below; m_others is changed in place.
    const std::size_t dropped = std::erase_if(reports, expired) + std::erase_if(m_others, expired);
    if (dropped == 0)
        co_return;
    emitList(emit, std::move(reports), m_busy);
    co_await saveQueue();
}

// Starting the timer again replaces a pending start, so several triggers close together lead to
// one run after the last delay.
void OfflineReportQueue::scheduleSubmit(engine::Duration delay)
{
    m_submitTimer.start(engine::toTimerMs(delay));
}

// Purges once right away, then at each interval. It runs after every load, so the timer is
// restarted instead of doubled.
void OfflineReportQueue::startDailyCheck()
{
    m_dailyTimer.stop();
    post(PurgeExpiredReports{});
    m_dailyTimer.start(engine::toTimerMs(m_timings.purgeInterval));
}

void OfflineReportQueue::onConnectionState()
{
    const auto *current = std::get_if<realtime::ConnectionStatusState>(&m_connection.state());
    const realtime::ConnectionStatus status = current ? current->status : realtime::ConnectionStatus::initial;
    // The state can change without a new status. Reacting to a repeated connected would push the
    // scheduled run back each time.
    if (status == m_lastStatus)
        return;
    m_lastStatus = status;
    if (status == realtime::ConnectionStatus::connected) {
        onConnected();
        return;
    }
    // Cancels what is planned but does not stop a run already sending; reports whose replay fails
    // then are marked failed.
    m_submitTimer.stop();
    m_farmDataWaitTimer.stop();
    m_waitingForFarmData = false;
}

// Loaded farm data leads to a run after the reconnect delay, and loading data is waited for up to
// the time limit. When nothing is loaded, a run is scheduled but the waiting flag stays set, so
// data arriving first restarts the timer with its own delay.
void OfflineReportQueue::onConnected()
{
    m_submitTimer.stop();
    m_waitingForFarmData = true;
    switch (m_farmData.phase()) {
    case FarmDataPhase::loaded:
        m_waitingForFarmData = false;
        scheduleSubmit(m_timings.reconnectDelay);
        break;
    case FarmDataPhase::loading:
        m_farmDataWaitTimer.start(engine::toTimerMs(m_timings.farmDataWait));
        break;
    case FarmDataPhase::notLoaded:
        scheduleSubmit(m_timings.reconnectDelay);
        break;
    }
}

void OfflineReportQueue::onFarmDataPhase(FarmDataPhase phase)
{
    if (!m_waitingForFarmData || phase != FarmDataPhase::loaded)
        return;
    m_waitingForFarmData = false;
    m_farmDataWaitTimer.stop();
    scheduleSubmit(m_timings.afterFarmDataDelay);
}

// Keeps the key and detail beside the English message, so the failure can be shown in another
// language later.
OfflineReportsFailure OfflineReportsFailure::of(const QString &key, const QString &detail)
{
    OfflineReportsFailure failure{{}, key, detail};
    failure.message = shownMessage(failure, *locale::Translations::english());
    return failure;
}

QString shownMessage(const OfflineReportsFailure &failure, const locale::Translations &t)
{
    // A failure without a key has nothing to translate and shows its message as it stands.
    if (failure.textKey.isEmpty())
        return failure.message;
    return t.translate(failure.textKey, {{u"error"_s, failure.detail}});
}

} // namespace tolvane::sync
