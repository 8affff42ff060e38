#pragma once

#include "dashboard/data/dashboarddatastate.h"
#include "dashboard/data/requestspec.h"
#include "engine/clock.h"
#include "engine/stateholder.h"
#include "farm/farmdatastates.h"
#include "net/authstates.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QTimer>

#include <atomic>
#include <functional>
#include <memory>

namespace tolvane::dashboard {

/// What the store is made from. The farm data holder is followed (its farm and generation), never changed.
struct DashboardDataServices {
    const engine::StateHolder<farm::FarmDataState> &farmData;
    /// The role gate by feature code (access::AccessController::hasFeatureAccess in the application).
    std::function<bool(qint64 featureCode)> hasFeatureAccess;
    /// The database file the jobs open their own objects on; the store itself holds no database handle.
    db::FarmDatabaseOptions database{};
    const engine::Clock &clock = engine::systemClock();
    DashboardTimings timings{};
    /// Who is signed in (the worker restriction of the activity figures); none: nobody is restricted.
    const engine::StateHolder<net::AuthState> *auth = nullptr;
    /// Whether the signed-in member may manage the farm (access::AccessController::canManageFarm); money figures
    /// of the overview need it. Unset: yes.
    std::function<bool()> canManageFarm{};
};

/// The activity figures' worker restriction: none unless the signed-in user's role on the selected farm is
/// exactly "Worker" ("Staff", managers and owners see every activity); then the staff id of their row in the
/// loaded farm data, or 0 when there is no such row (or the data is not loaded yet), which names nobody, so a
/// worker without a staff row sees no activity rather than every one.
std::optional<qint64> workerStaffIdFor(const net::AuthState &auth, const farm::FarmDataState &farmData);

/// Computes every dashboard figure from the local database and keeps it by data key (see DashboardDataState).
///
/// A request (`request`, or an event registered with `registerRequestEvent`) runs the protocol of its row:
///  1. dropped while the farm data is not loaded (unless its row says otherwise) or its feature is denied;
///  2. dropped while a job of the same request key runs, unless that job started at an older farm data
///     generation: then it runs once more when that job ends;
///  3. dropped when every data key holds a value for the same farm and inputs at the current generation;
///  4. inside its throttle window (and without a bypass word in its source) it waits as the key's trailing
///     request (a newer one replaces it) and runs when the window ends, so a last change is never lost;
///  5. otherwise its keys go `queued`, then `computing` on a pool thread, then `completed` with the value
///     (stamped with farm, inputs, generation, ticket) or `error` with the old value kept.
/// A result is stored only if no farm switch came between its start and its end and no later-started job of
/// the key stored first. A farm switch (or sign-out) clears the state, drops the trailing requests, stops the
/// running jobs' statements and makes their results void, so one farm's rows never show on another.
///
/// Handlers overlap: every event's handler starts at once. All of the store's own code runs on its thread.
class DashboardDataStore final : public engine::StateHolder<DashboardDataState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardDataStore)
public:
    explicit DashboardDataStore(DashboardDataServices services, QObject *parent = nullptr);
    ~DashboardDataStore() override;

    /// Runs one request through the protocol. Completes when its job's result is stored, or at once when it
    /// was dropped or left as the trailing request.
    QCoro::Task<> request(DashboardRequest request);

    /// Makes `Event` a request event: `add(event)` runs `request(toRequest(event))`, or
    /// `request(toRequest(event, requestContext()))` where the event's inputs need the farm data or the clock
    /// (found by ADL next to the event). Every request event of the table is registered in dashboardrequests.cpp.
    template<typename Event>
    void registerRequestEvent()
    {
        on<Event>(std::function<QCoro::Task<>(const Event &, Emitter &)>(
                      [this](const Event &event, Emitter &) -> QCoro::Task<> {
                          if constexpr (requires { toRequest(event, requestContext()); })
                              co_await request(toRequest(event, requestContext()));
                          else
                              co_await request(toRequest(event));
                      }),
                  engine::Concurrency::Overlapping);
    }

    /// Makes `Event` an event with a handler of its own (a request that runs several rows, such as the
    /// overview's); the handlers overlap like the request events'.
    template<typename Event>
    void registerHandler(std::function<QCoro::Task<>(const Event &)> handler)
    {
        on<Event>(std::function<QCoro::Task<>(const Event &, Emitter &)>(
                      [handler = std::move(handler)](const Event &event, Emitter &) { return handler(event); }),
                  engine::Concurrency::Overlapping);
    }

    /// The farm data and "now" a request's inputs are built from.
    RequestContext requestContext() const;

    /// Removes `key`'s entry (nothing happens when there is none). Ungated: it computes nothing.
    void removeEntry(const QString &key);
    /// Stores values computed on the store's thread (one per member of `values`) as completed, for `inputs`.
    void storeValues(const nlohmann::json &values, const RequestInputs &inputs);
    /// Voids every running job whose request key starts with `requestKeyPrefix`: its statements stop, its result
    /// is dropped and its key is free at once for a new request (a superseded overview scope); such requests
    /// waiting for their throttle window are dropped too.
    void voidRunning(const QString &requestKeyPrefix);
    /// Sets the overview fields of the state (the overview handler's record of its last request).
    void setOverviewFields(std::optional<QString> scopeType, std::optional<qint64> scopeId,
                           std::optional<QString> source);

    /// The farm whose values the state holds; none before a farm is selected.
    std::optional<qint64> farmId() const { return m_farmId; }
    /// The farm data generation values must reach to count as fresh.
    qint64 currentGeneration() const { return m_generation; }
    /// Jobs started since the store was made (the protocol's tests and the benchmark count them).
    quint64 jobsStarted() const { return m_jobsStarted; }
    /// Whether a job of this request key is running.
    bool isInFlight(const QString &requestKey) const { return m_inFlight.contains(requestKey); }
    /// The farm data holder's current state, for handlers that read loaded rows (accounts, staff scope).
    const farm::FarmDataState &farmDataState() const { return m_services.farmData.state(); }
    /// The role gate.
    bool hasFeatureAccess(qint64 featureCode) const;
    bool canManageFarm() const;

    /// Stops following the farm data, voids the running jobs and closes.
    void close() override;

Q_SIGNALS:
    /// Emitted beside stateChanged for each data key whose entry changed.
    void entryChanged(const QString &key);

private:
    struct InFlight {
        quint64 ticket = 0;
        std::shared_ptr<std::atomic_bool> cancel;
        qint64 generation = 0;
        bool rerun = false;
        DashboardRequest latest;
    };
    struct Trailing {
        DashboardRequest request;
        QTimer *timer = nullptr;
    };

    struct JobRelay;
    /// What a job gave: JSON, or a typed value for a row with a typed job.
    struct JobOutput {
        nlohmann::json json;
        TypedValue typed;
    };

    QCoro::Task<> runProtocol(DashboardRequest request, bool throttled);
    void markComputing(const std::vector<DataKeyRule> &keys, const RequestInputs &inputs, quint64 ticket);
    void onFarmDataChanged();
    void resetForFarm(std::optional<qint64> farmId);
    std::vector<DataKeyRule> allowedKeys(const DashboardRequest &request) const;
    bool isFresh(const DashboardRequest &request, const std::vector<DataKeyRule> &keys) const;
    engine::Duration throttleOf(Throttle throttle) const;
    bool bypassesThrottle(const DashboardRequest &request) const;
    bool farmArrivedSince(const QString &requestKey) const;
    void deferAsTrailing(const QString &requestKey, DashboardRequest request, qint64 waitMs);
    QCoro::Task<> start(DashboardRequest request, std::vector<DataKeyRule> keys);
    void markStatus(const std::vector<DataKeyRule> &keys, const RequestInputs &inputs, quint64 ticket,
                    ComputationStatus status);
    void storeResult(const DashboardRequest &request, const std::vector<DataKeyRule> &keys, quint64 ticket,
                     qint64 generation, const JobOutput &output);
    void publish(DashboardDataState state, const QStringList &changedKeys);
    RequestInputs identity(const DashboardRequest &request) const;

    DashboardDataServices m_services;
    std::optional<qint64> m_farmId;
    qint64 m_generation = 0;
    quint64 m_epoch = 0;
    quint64 m_tickets = 0;
    quint64 m_jobsStarted = 0;
    std::shared_ptr<std::atomic_bool> m_cancel = std::make_shared<std::atomic_bool>(false);
    QHash<QString, InFlight> m_inFlight;
    QHash<QString, qint64> m_lastStartMs;
    /// Requests whose last run saw no row of the farm yet: a new device before the farm's first sync came in.
    QSet<QString> m_startedBeforeFarmArrived;
    QHash<QString, Trailing> m_trailing;
    QSet<quint64> m_voided;
    QMetaObject::Connection m_farmListener;
    std::shared_ptr<JobRelay> m_relay;
};

} // namespace tolvane::dashboard
