/*
 * Runs dashboard requests as jobs on a thread pool and publishes their results as entries by data
 * key. A request passes the checks in runProtocol (farm, features, a run in flight, freshness,
 * throttle); start then hands the job to the pool and, once it ends, stores or drops the outcome.
 * Tickets order the runs, the epoch changes on a farm switch or close, and the generation tells
 * whether farm data changed after a job began. Each change edits a copy of the state and goes
 * through publish.
 */
#include "dashboard/data/dashboarddatastore.h"

#include "engine/startuptrace.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/dashboardrequests.h"
#include "dashboard/data/logging.h"
#include "farm/owndatabase.h"
#include "farm/staffscope.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

/// Hands a pool thread's "job started" note to the store's thread while the store lives: the store clears the
/// target under the lock before it goes, so a late job never reaches a destroyed object (Qt drops queued calls
/// to an object deleted meanwhile).
struct DashboardDataStore::JobRelay {
    std::mutex mutex;
    DashboardDataStore *target = nullptr;

    void computing(std::vector<DataKeyRule> keys, RequestInputs inputs, quint64 ticket)
    {
        // The lock is held until the call is posted, so the store's destructor, which takes the
        // same lock, cannot finish between the check of the target and the post.
        std::lock_guard lock(mutex);
        if (!target)
            return;
        DashboardDataStore *store = target;
        QMetaObject::invokeMethod(
            store, [store, keys = std::move(keys), inputs = std::move(inputs), ticket] { store->markComputing(keys, inputs, ticket); },
            Qt::QueuedConnection);
    }
};

namespace {

/// The rows of a paged value: the value itself, or its `pageRowsField` member; nullptr when it holds no list.
const nlohmann::json *pageRows(const RequestSpec &spec, const nlohmann::json &value)
{
    if (spec.pageRowsField.isEmpty())
        return value.is_array() ? &value : nullptr;
    if (!value.is_object())
        return nullptr;
    const auto it = value.find(spec.pageRowsField.toStdString());
    // A missing member and one that is no array both give nullptr. An empty array does not:
    // storeResult takes it as a valid page of 0 rows.
    return it != value.end() && it->is_array() ? &*it : nullptr;
}

qint64 rowCount(const nlohmann::json *rows)
{
    return rows ? qint64(rows->size()) : 0;
}

/// The rows an entry holds: its paged value's count, else those of its plain value.
qint64 heldRowCount(const RequestSpec &spec, const DataEntry &entry)
{
    if (const PagedRows *paged = entry.typed.get<PagedRows>())
        return paged->rowCount;
    return rowCount(pageRows(spec, *entry.value));
}

/// A row's id as the pages are deduplicated by; empty when the row has none.
std::string rowId(const nlohmann::json &row, const std::string &idField)
{
    if (idField.empty() || !row.is_object())
        return {};
    const auto it = row.find(idField);
    // The id is compared as JSON text, so the number 7 and the string "7" are different ids: the
    // string keeps its quotes.
    return it == row.end() ? std::string() : it->dump();
}

/// `held` (none: a new list) with `value`'s rows added, less those whose id is held already.
PagedRows withPage(const RequestSpec &spec, const PagedRows *held, const nlohmann::json &value,
                   const nlohmann::json &rows)
{
    // Copying the held value copies pointers to its pages, not their rows. The value already
    // published stays as it was, since the new page is added to the copy only.
    PagedRows out = held ? *held : PagedRows{};
    out.rowsField = spec.pageRowsField.toStdString();
    if (!out.rowsField.empty()) {
        // The members always come from the newest page, so a total sent along with each page is
        // the latest one. When the value is the list itself, the members stay null.
        out.members = value;
        out.members.erase(out.rowsField);
    }
    const std::string idField = spec.pageIdField.toStdString();
    auto page = std::make_shared<PagedRows::Page>();
    for (const nlohmann::json &row : rows) {
        const std::string id = rowId(row, idField);
        // A row without an id is always kept, as there is nothing to compare it by. The others are
        // checked against the held pages and against this page, so a row repeated within one page
        // is dropped too.
        if (!id.empty()) {
            if ((held && held->holdsId(id)) || page->ids.contains(id))
                continue;
            page->ids.insert(id);
        }
        page->rows.push_back(row);
    }
    // Only the rows kept are counted. A first page of 50 and a second of 50 that repeats 3 give
    // 97, and storeResult accepts the next page only at offset 97.
    out.rowCount += qint64(page->rows.size());
    out.pages.push_back(std::move(page));
    return out;
}

} // namespace

DashboardDataStore::DashboardDataStore(DashboardDataServices services, QObject *parent)
    : StateHolder(DashboardDataState{}, parent), m_services(std::move(services)),
      m_relay(std::make_shared<JobRelay>())
{
    m_relay->target = this;
    registerRequestEvents(*this);
    // Once the entry is gone, a request for this list cannot count as fresh, and only a page at
    // offset 0 can begin the list again, because a later page needs held rows to join.
    on<ClearPaginatedTransactionsData>(std::function<QCoro::Task<>(const ClearPaginatedTransactionsData &, Emitter &)>(
                                           [this](const ClearPaginatedTransactionsData &event, Emitter &) -> QCoro::Task<> {
                                               removeEntry(u"paginatedTransactionsData_"_s + event.keySuffix);
                                               co_return;
                                           }),
                                       engine::Concurrency::Overlapping);
    m_farmListener = connect(&m_services.farmData, &engine::StateHolderBase::stateChanged, this,
                             &DashboardDataStore::onFarmDataChanged);
    // The listener reports later changes only, so the farm and generation already in place are
    // read here.
    const farm::FarmDataFields &fields = farm::farmData(m_services.farmData.state());
    m_farmId = fields.selectedFarmId;
    m_generation = fields.generation;
}

DashboardDataStore::~DashboardDataStore()
{
    // Closing comes first, so that running jobs are told to stop before the relay is cut off. The
    // lock then waits for a pool thread that is just posting its note.
    close();
    std::lock_guard lock(m_relay->mutex);
    m_relay->target = nullptr;
}

// Stops everything that could still change the state: the farm listener, the running jobs through
// their stop flags, and the requests waiting for a timer. The raised epoch makes a run suspended
// in start drop its result when it resumes. A second call does nothing.
void DashboardDataStore::close()
{
    if (isClosed())
        return;
    disconnect(m_farmListener);
    m_cancel->store(true);
    for (const InFlight &running : std::as_const(m_inFlight)) {
        if (running.cancel)
            running.cancel->store(true);
    }
    for (const Trailing &t : std::as_const(m_trailing))
        t.timer->deleteLater();
    m_trailing.clear();
    ++m_epoch;
    StateHolder::close();
}

// None means the user is not a signed-in worker. 0 means a worker whose staff id is not known: the
// farm is not loaded, no staff row carries the user id, or the id found is not above 0. Callers
// must keep the two apart.
std::optional<qint64> workerStaffIdFor(const net::AuthState &auth, const farm::FarmDataState &farmData)
{
    const auto *signedIn = std::get_if<net::Authenticated>(&auth);
    if (!signedIn || signedIn->farmRole.value_or(QString()) != u"Worker"_s)
        return std::nullopt;
    if (!farm::isFarmDataLoaded(farmData))
        return 0;
    const farm::FarmDataFields &fields = farm::farmData(farmData);
    for (const farm::StaffSummary &member : *fields.staff) {
        if (member.userId == signedIn->userId)
            return member.staffId > 0 ? member.staffId : 0;
    }
    return 0;
}

RequestContext DashboardDataStore::requestContext() const
{
    RequestContext context{m_services.farmData.state(), m_services.clock.now()};
    // With an auth service the finance right needs a loaded farm, because it is worked out from
    // the farm's staff list. Without one the canManageFarm callback decides, and a missing
    // callback counts as yes.
    if (m_services.auth) {
        context.workerStaffId = workerStaffIdFor(m_services.auth->state(), context.farmData);
        const farm::FarmDataFields &fields = farm::farmData(context.farmData);
        context.financeRight = farm::isFarmDataLoaded(context.farmData) &&
                               farm::hasFinanceRight(m_services.auth->state(), *fields.staff);
    } else {
        context.financeRight = canManageFarm();
    }
    return context;
}

bool DashboardDataStore::hasFeatureAccess(qint64 featureCode) const
{
    return !m_services.hasFeatureAccess || m_services.hasFeatureAccess(featureCode);
}

bool DashboardDataStore::canManageFarm() const
{
    return !m_services.canManageFarm || m_services.canManageFarm();
}

// Takes every waiting and running request whose key begins with the prefix out of play. The match
// is plain text, so "tasks_7" also takes "tasks_70". The last start times stay, so a request that
// follows is still subject to its throttle window.
void DashboardDataStore::voidRunning(const QString &requestKeyPrefix)
{
    // A request waiting for its throttle window is as old as the running ones: it would store under the same
    // keys after them.
    for (auto it = m_trailing.begin(); it != m_trailing.end();) {
        if (!it.key().startsWith(requestKeyPrefix)) {
            ++it;
            continue;
        }
        if (it->timer) {
            it->timer->stop();
            it->timer->deleteLater();
        }
        it = m_trailing.erase(it);
    }
    for (auto it = m_inFlight.begin(); it != m_inFlight.end();) {
        if (!it.key().startsWith(requestKeyPrefix)) {
            ++it;
            continue;
        }
        if (it->cancel)
            it->cancel->store(true);
        // The job may be past the point where it looks at its flag, so its ticket is remembered
        // and start drops the result. With the in-flight record erased, a new request for the same
        // key starts its own run instead of being folded into the old one.
        m_voided.insert(it->ticket);
        it = m_inFlight.erase(it);
    }
}

// Stores values that came without a job of their own, one entry for each member of the object.
// Anything but a filled object is ignored.
void DashboardDataStore::storeValues(const nlohmann::json &values, const RequestInputs &inputs)
{
    if (isClosed() || !values.is_object() || values.empty())
        return;
    DashboardDataState next = state();
    QStringList changed;
    const QDateTime now = m_services.clock.now();
    for (const auto &[name, value] : values.items()) {
        const QString key = QString::fromStdString(name);
        // The ticket comes from the same counter as the jobs' tickets, so a job that started
        // before this call finds a higher ticket in the entry and cannot replace the value.
        const quint64 ticket = ++m_tickets;
        DataEntry &entry = next.entries[key];
        entry.value = farm::Immutable<nlohmann::json>(value);
        entry.hasValue = true;
        entry.loadedAt = now;
        entry.farmId = m_farmId.value_or(0);
        entry.inputs = inputs;
        entry.generation = m_generation;
        entry.ticket = ticket;
        entry.status = ComputationStatus::completed;
        entry.statusInputs = inputs;
        entry.statusTicket = ticket;
        changed.push_back(key);
    }
    publish(std::move(next), changed);
}

void DashboardDataStore::onFarmDataChanged()
{
    if (isClosed())
        return;
    const farm::FarmDataFields &fields = farm::farmData(m_services.farmData.state());
    // The reset runs before the generation is raised. The generation never goes down, so a value
    // stored under an older one stays recognisable as stale.
    if (fields.selectedFarmId != m_farmId)
        resetForFarm(fields.selectedFarmId);
    m_generation = std::max(m_generation, fields.generation);
}

// Drops all that belongs to the old farm. Running jobs are not waited for: the raised epoch makes
// start discard their results, even if the same farm is selected again before they end. The ticket
// counter runs on, so a ticket of the old farm is never given out again.
void DashboardDataStore::resetForFarm(std::optional<qint64> farmId)
{
    ++m_epoch;
    m_cancel->store(true);
    m_cancel = std::make_shared<std::atomic_bool>(false);
    for (const Trailing &t : std::as_const(m_trailing))
        t.timer->deleteLater();
    m_trailing.clear();
    for (const InFlight &running : std::as_const(m_inFlight)) {
        if (running.cancel)
            running.cancel->store(true);
    }
    m_inFlight.clear();
    m_voided.clear();
    m_lastStartMs.clear();
    m_startedBeforeFarmArrived.clear();
    m_farmId = farmId;
    // The keys are taken before the empty state replaces the old one, so that readers of each
    // vanished entry are told.
    const QStringList keys = state().entries.keys();
    publish(DashboardDataState{}, keys);
}

// The inputs a stored value is known by. Offset and limit are left out for paged requests, so the
// first and the third page of one list belong to the same entry.
RequestInputs DashboardDataStore::identity(const DashboardRequest &request) const
{
    if (request.spec->paging == Paging::none)
        return request.inputs;
    return request.inputs.without({request.spec->offsetInput, request.spec->limitInput});
}

std::vector<DataKeyRule> DashboardDataStore::allowedKeys(const DashboardRequest &request) const
{
    std::vector<DataKeyRule> keys;
    if (!request.spec->dataKeys)
        return keys;
    // A key whose feature is not granted is left out while the others still run. If no key is
    // left, runProtocol ends without starting a job.
    for (DataKeyRule &rule : request.spec->dataKeys(request.inputs)) {
        if (!rule.feature || hasFeatureAccess(*rule.feature))
            keys.push_back(std::move(rule));
    }
    return keys;
}

bool DashboardDataStore::isFresh(const DashboardRequest &request, const std::vector<DataKeyRule> &keys) const
{
    const RequestInputs ident = identity(request);
    const RequestSpec &spec = *request.spec;
    // One failing key makes the whole request stale, because a run computes its keys together. A
    // value from an older generation fails even when its inputs match.
    for (const DataKeyRule &rule : keys) {
        const auto it = state().entries.constFind(rule.key);
        if (it == state().entries.cend() || !it->hasValue || it->inputs != ident || !m_farmId ||
            it->farmId != *m_farmId || it->generation < m_generation)
            return false;
        if (spec.paging == Paging::offset) {
            const qint64 offset = request.inputs.integer(spec.offsetInput).value_or(0);
            const qint64 limit = request.inputs.integer(spec.limitInput).value_or(0);
            const qint64 held = heldRowCount(spec, *it);
            // With 100 rows held, offset 50 and limit 50 need 100 and are fresh, while offset 100
            // needs 150 and is not. A list marked complete covers any page, since no further rows
            // are to come.
            if (!it->complete && held < offset + limit)
                return false;
        }
    }
    return true;
}

engine::Duration DashboardDataStore::throttleOf(Throttle throttle) const
{
    switch (throttle) {
    case Throttle::none:
        return engine::Duration{0};
    case Throttle::short500ms:
        return m_services.timings.shortThrottle;
    case Throttle::medium1s:
        return m_services.timings.mediumThrottle;
    case Throttle::long2s:
        return m_services.timings.longThrottle;
    }
    return engine::Duration{0};
}

bool DashboardDataStore::bypassesThrottle(const DashboardRequest &request) const
{
    for (const QString &word : request.spec->bypassWords) {
        // A word matches anywhere in the source but with its exact case: "refresh" is found in
        // "pull_refresh" and not in "pullRefresh".
        if (request.source.contains(word, Qt::CaseSensitive))
            return true;
    }
    return false;
}

bool DashboardDataStore::farmArrivedSince(const QString &requestKey) const
{
    // A run over a farm this device did not hold yet (signed in on a new device, its first sync on the way)
    // read empty tables: the first request once the farm's rows are in is no repeat of it, and waiting out the
    // window would keep the first figures of a new device off the screen for no reason. It happens once per
    // request and farm, so the window still holds back every later burst.
    return m_startedBeforeFarmArrived.contains(requestKey) && farm::farmData(m_services.farmData.state()).farm;
}

QCoro::Task<> DashboardDataStore::request(DashboardRequest request)
{
    co_await runProtocol(std::move(request), false);
}

// The gate each request goes through, whether it comes from a caller, a timer or a rerun.
// `throttled` is true for the last two, which have done their waiting and must not be put off
// again. The other checks are repeated for them, as the farm, the features or the stored values
// may have changed meanwhile.
QCoro::Task<> DashboardDataStore::runProtocol(DashboardRequest request, bool throttled)
{
    if (isClosed() || !request.spec)
        co_return;
    const RequestSpec &spec = *request.spec;
    if (spec.needsLoadedFarm && !farm::isFarmDataLoaded(m_services.farmData.state()))
        co_return;
    if (spec.feature && !hasFeatureAccess(*spec.feature))
        co_return;
    std::vector<DataKeyRule> keys = allowedKeys(request);
    if (keys.empty())
        co_return;
    const QString requestKey = request.requestKey();
    if (const auto running = m_inFlight.find(requestKey); running != m_inFlight.end()) {
        // The same computation runs; it is only worth another run when the data changed after it started.
        if (running->generation < m_generation) {
            running->rerun = true;
            running->latest = std::move(request);
        }
        co_return;
    }
    if (spec.freshSkip && isFresh(request, keys))
        co_return;
    const qint64 window = throttleOf(spec.throttle).count();
    if (!throttled && !request.skipThrottle && window > 0 && !bypassesThrottle(request) && !farmArrivedSince(requestKey)) {
        if (const auto last = m_lastStartMs.constFind(requestKey); last != m_lastStartMs.cend()) {
            // With a window of 500 ms and a last start 200 ms ago the request waits 300 ms. A
            // negative difference means the clock was set back, and the request then runs at once.
            const qint64 elapsed = m_services.clock.nowMsecs() - *last;
            if (elapsed >= 0 && elapsed < window) {
                deferAsTrailing(requestKey, std::move(request), window - elapsed);
                co_return;
            }
        }
    }
    if (const auto trailing = m_trailing.find(requestKey); trailing != m_trailing.end()) {
        trailing->timer->deleteLater(); // this run is newer than the one that waited
        m_trailing.erase(trailing);
    }
    co_await start(std::move(request), std::move(keys));
}

// Keeps one waiting request for each key. A burst within the window replaces the waiting request
// again and again, so one run follows at the window's end, with the newest arguments.
void DashboardDataStore::deferAsTrailing(const QString &requestKey, DashboardRequest request, qint64 waitMs)
{
    Trailing &trailing = m_trailing[requestKey];
    trailing.request = std::move(request);
    if (trailing.timer)
        return; // the window's end stays where it was; only the request waiting for it changed
    trailing.timer = new QTimer(this);
    trailing.timer->setSingleShot(true);
    connect(trailing.timer, &QTimer::timeout, this, [this, requestKey] {
        const auto it = m_trailing.find(requestKey);
        if (it == m_trailing.end())
            return;
        // The request is moved out before the record is erased, and the record is erased before
        // the protocol runs, which would otherwise find it as still waiting.
        DashboardRequest waiting = std::move(it->request);
        it->timer->deleteLater();
        m_trailing.erase(it);
        QCoro::connect(runProtocol(std::move(waiting), true), this, [] {});
    });
    // QTimer takes an int, so a longer wait is capped rather than wrapped to a wrong value.
    trailing.timer->start(int(std::min<qint64>(waitMs, std::numeric_limits<int>::max())));
}

// Starts one run and sees it through. Everything up to the co_await happens at once, so a second
// request for the key already finds the in-flight record. After it the store may be gone, closed
// or on another farm, so the checks there come before any member is used.
QCoro::Task<> DashboardDataStore::start(DashboardRequest request, std::vector<DataKeyRule> keys)
{
    const QString requestKey = request.requestKey();
    const quint64 ticket = ++m_tickets;
    // Taken before the job reads anything. If the data changes during the run, the result is
    // stored with the older generation and isFresh turns it down next time.
    const qint64 generation = m_generation;
    const quint64 epoch = m_epoch;
    ++m_jobsStarted;
    engine::startup::mark(qPrintable(u"dashboard job started: "_s + request.spec->prefix));
    // The throttle window is measured from the start of a run, not from its end, so a failed run
    // counts as well.
    m_lastStartMs[requestKey] = m_services.clock.nowMsecs();
    if (farm::farmData(m_services.farmData.state()).farm)
        m_startedBeforeFarmArrived.remove(requestKey);
    else
        m_startedBeforeFarmArrived.insert(requestKey);
    // Each job has its own stop flag: a farm switch sets them all, a superseded request only its own.
    std::shared_ptr<std::atomic_bool> cancel = std::make_shared<std::atomic_bool>(m_cancel->load());
    m_inFlight.insert(requestKey, InFlight{ticket, cancel, generation, false, {}});
    const RequestInputs ident = identity(request);
    // The relay's note takes effect only on an entry that is queued under this same ticket, which
    // this call sets up.
    markStatus(keys, ident, ticket, ComputationStatus::queued);

    QPointer<DashboardDataStore> self(this);
    QStringList keyNames;
    for (const DataKeyRule &rule : keys)
        keyNames << rule.key;
    // The job gets copies and shared pointers rather than the store itself, so it can end after
    // the store is gone. The relay is its way to report that it has started.
    QFuture<JobOutput> future = QtConcurrent::run(
        &dashboardPool(), [relay = m_relay, cancel, options = m_services.database, job = request.spec->job,
                           typedJob = request.spec->typedJob, inputs = request.inputs, now = m_services.clock.now(),
                           keys, keyNames, ident, ticket]() {
            relay->computing(keys, ident, ticket);
            // A job cancelled while it waited for a pool thread ends here without running. Its
            // exception does not show as an error status: whatever sets the flag also closes the
            // store, raises the epoch or records the ticket as voided, and those are checked
            // first.
            if (cancel->load())
                throw farm::DatabaseJobError(QStringLiteral("cancelled before it started"));
            JobOutput output;
            if (typedJob)
                output.typed = runDashboardJob(options, typedJob, inputs, now, *cancel, keyNames);
            else
                output.json = runDashboardJob(options, job, inputs, now, *cancel, keyNames);
            return output;
        });
    std::optional<JobOutput> result;
    QString failure;
    try {
        result = co_await future;
    } catch (const std::exception &e) {
        // An exception from the job is thrown again by the co_await. It leaves the result empty,
        // which leads to the error status below.
        failure = QString::fromUtf8(e.what());
    }
    if (!self || self->isClosed() || self->m_epoch != epoch)
        co_return; // a farm switch or close came in between: this result belongs to nobody
    if (m_voided.remove(ticket))
        co_return; // superseded while it ran: its key may already belong to a newer run
    DashboardRequest again;
    bool rerun = false;
    // The record is removed only if it still carries this run's ticket. The rerun request is taken
    // out first, as erasing the record would destroy it.
    if (const auto it = m_inFlight.find(requestKey); it != m_inFlight.end() && it->ticket == ticket) {
        rerun = it->rerun;
        again = std::move(it->latest);
        m_inFlight.erase(it);
    }
    if (result) {
        storeResult(request, keys, ticket, generation, *result);
        engine::startup::mark(qPrintable(u"dashboard job done: "_s + request.spec->prefix));
    } else {
        qCWarning(lcDashboard) << "dashboard job" << requestKey << "failed:" << failure;
        markStatus(keys, ident, ticket, ComputationStatus::error);
    }
    // The rerun follows the storing of the first result, so readers have that to show meanwhile.
    // It was stored with the older generation, so the freshness check does not stop the rerun.
    if (rerun && again.spec)
        co_await runProtocol(std::move(again), true);
}

// Moves the keys of a run from queued to computing. The note arrives through the event loop and
// may be late, so a key that has been completed, failed or taken over by a newer ticket is left
// alone.
void DashboardDataStore::markComputing(const std::vector<DataKeyRule> &keys, const RequestInputs &inputs,
                                       quint64 ticket)
{
    if (isClosed())
        return;
    DashboardDataState next = state();
    QStringList changed;
    for (const DataKeyRule &rule : keys) {
        auto it = next.entries.find(rule.key);
        if (it == next.entries.end() || it->statusTicket != ticket || it->status != ComputationStatus::queued)
            continue;
        it->status = ComputationStatus::computing;
        it->statusInputs = inputs;
        changed.push_back(rule.key);
    }
    if (!changed.isEmpty())
        publish(std::move(next), changed);
}

void DashboardDataStore::markStatus(const std::vector<DataKeyRule> &keys, const RequestInputs &inputs, quint64 ticket,
                                    ComputationStatus status)
{
    DashboardDataState next = state();
    QStringList changed;
    for (const DataKeyRule &rule : keys) {
        // A key seen for the first time gets its entry here, with a status but no value, so
        // readers can show it as queued before anything is stored.
        DataEntry &entry = next.entries[rule.key];
        if (ticket < entry.statusTicket)
            continue; // a later request owns the status
        entry.status = status;
        entry.statusInputs = inputs;
        entry.statusTicket = ticket;
        changed.push_back(rule.key);
    }
    if (!changed.isEmpty())
        publish(std::move(next), changed);
}

// Applies one job's outcome to each of its keys. Value and status are decided apart: a newer
// request may own the status while this result is still newer than the stored value, and then only
// the value changes.
void DashboardDataStore::storeResult(const DashboardRequest &request, const std::vector<DataKeyRule> &keys,
                                     quint64 ticket, qint64 generation, const JobOutput &output)
{
    const nlohmann::json &result = output.json;
    const RequestSpec &spec = *request.spec;
    const RequestInputs ident = identity(request);
    const bool several = spec.resultPerKey;
    DashboardDataState next = state();
    QStringList changed;
    const QDateTime now = m_services.clock.now();
    for (const DataKeyRule &rule : keys) {
        DataEntry &entry = next.entries[rule.key];
        // The run's own ticket was written when it was queued, so an equal ticket means that no
        // later request has taken the status.
        const bool ownsStatus = ticket >= entry.statusTicket;
        // A JSON result meant to hold one member per key lacks this one. The key alone is marked
        // as failed, and a value stored earlier stays with its own inputs.
        if (several && !output.typed.hasValue() && !(result.is_object() && result.contains(rule.key.toStdString()))) {
            if (ownsStatus) {
                entry.status = ComputationStatus::error;
                entry.statusInputs = ident;
                entry.statusTicket = ticket;
                changed.push_back(rule.key);
            }
            continue;
        }
        const nlohmann::json &value = several ? result.at(rule.key.toStdString()) : result;
        bool stored = false;
        // A job that started earlier but ended later must not overwrite the newer value. Without a
        // value there is nothing to protect.
        if (ticket > entry.ticket || !entry.hasValue) {
            if (spec.paging == Paging::offset) {
                const qint64 offset = request.inputs.integer(spec.offsetInput).value_or(0);
                const qint64 limit = request.inputs.integer(spec.limitInput).value_or(0);
                const PagedRows *held = entry.hasValue ? entry.typed.get<PagedRows>() : nullptr;
                const nlohmann::json *pageRowsOfValue = pageRows(spec, value);
                const qint64 rows = rowCount(pageRowsOfValue);
                // The first page replaces the whole list, whatever was held. A value without a
                // list in it is kept as plain JSON.
                if (offset <= 0) {
                    if (pageRowsOfValue) {
                        entry.typed = TypedValue::of(withPage(spec, nullptr, value, *pageRowsOfValue));
                        entry.value = farm::Immutable<nlohmann::json>();
                    } else {
                        entry.typed = TypedValue();
                        entry.value = farm::Immutable<nlohmann::json>(value);
                    }
                    // The rows as they came are counted, before repeated ones are dropped. With a
                    // limit of 50, a page of 50 leaves the list open and a page of 20 completes
                    // it; a missing limit reads as 0 and never completes it.
                    entry.complete = rows < limit;
                    // A later page joins only if it continues exactly what is held: same inputs,
                    // same generation, and an offset equal to the held row count. With 50 rows
                    // held, offset 50 fits and offset 100 would leave a gap, so that page is not
                    // stored.
                    stored = true;
                } else if (held && entry.inputs == ident && entry.generation == generation &&
                           held->rowCount == offset && pageRowsOfValue) {
                    // The held pages are shared, not copied: only the new page's rows are added.
                    entry.typed = TypedValue::of(withPage(spec, held, value, *pageRowsOfValue));
                    entry.complete = rows < limit;
                    stored = true;
                }
            } else if (output.typed.hasValue()) {
                entry.value = farm::Immutable<nlohmann::json>();
                entry.typed = output.typed;
                stored = true;
            } else {
                entry.value = farm::Immutable<nlohmann::json>(value);
                entry.typed = TypedValue();
                stored = true;
            }
        }
        // These fields describe the stored value and change only together with it; isFresh and the
        // readers rely on their match.
        if (stored) {
            entry.hasValue = true;
            entry.loadedAt = now;
            entry.farmId = m_farmId.value_or(0);
            entry.inputs = ident;
            entry.generation = generation;
            entry.ticket = ticket;
        }
        if (ownsStatus) {
            // A page that did not fit leaves the value as it was: the status returns to that value's.
            entry.status = stored || entry.hasValue ? ComputationStatus::completed : ComputationStatus::notStarted;
            // For a page that was not stored, the status takes the inputs of the value still held,
            // so a reader asking for that value sees it as completed.
            entry.statusInputs = stored ? ident : entry.inputs;
            entry.statusTicket = ticket;
        }
        if (stored || ownsStatus)
            changed.push_back(rule.key);
    }
    if (!changed.isEmpty())
        publish(std::move(next), changed);
}

// An unknown key publishes nothing. A run still in flight for the key creates the entry anew when
// it ends.
void DashboardDataStore::removeEntry(const QString &key)
{
    if (isClosed() || !state().entries.contains(key))
        return;
    DashboardDataState next = state();
    next.entries.remove(key);
    publish(std::move(next), {key});
}

// Replaces the three fields together, so an argument without a value clears its field. No data key
// changes, so the state is published with no entryChanged signal.
void DashboardDataStore::setOverviewFields(std::optional<QString> scopeType, std::optional<qint64> scopeId,
                                           std::optional<QString> source)
{
    if (isClosed())
        return;
    DashboardDataState next = state();
    next.overviewScopeType = std::move(scopeType);
    next.overviewScopeId = scopeId;
    next.overviewSource = std::move(source);
    publish(std::move(next), {});
}

// The state is set before the signals go out, so a slot connected to entryChanged already reads
// the new entry, or finds it gone after a removal.
void DashboardDataStore::publish(DashboardDataState state, const QStringList &changedKeys)
{
    setState(std::move(state));
    for (const QString &key : changedKeys)
        Q_EMIT entryChanged(key);
}

} // namespace tolvane::dashboard
