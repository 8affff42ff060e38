#pragma once

#include "activities/activityoperationevents.h"
#include "database/farmdatabase.h"
#include "farm/farmdataevents.h"
#include "farm/operationcalls.h"
#include "farm/operationoutcome.h"
#include "net/apiclient.h"
#include "net/repeatrequestids.h"

#include <functional>
#include <optional>

namespace tolvane::access { class AccessController; }
namespace tolvane::net { class AuthController; class HttpTransport; }

namespace tolvane::activities {

using farm::OperationOutcome;
using farm::OutcomeKind;

/// What the controller works with. The refresh hook may be empty: nothing is reloaded then.
struct ActivityOperationsServices {
    net::AuthController &auth;
    access::AccessController &access;
    net::HttpTransport &transport;
    /// The local database file; every write runs in a background job on a database object of its own.
    db::FarmDatabaseOptions database;
    std::function<void(farm::FarmRefresh)> refresh;
    net::ApiClientTimings apiTimings{};
};

/// The one writer of activity masters: creating one from the scheduling wizard's request and deleting one. Each
/// operation checks the user's access to its feature, calls the farm API, writes the reply's entities into the
/// local database and asks the farm data store to reload. The other operations of the event set have no server
/// call: they check their feature and report that they are not available. Handlers overlap; each state echoes
/// the request id of its event, and `run` waits for one event's own outcome.
class ActivityOperationsController final : public farm::OperationController<ActivityState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityOperationsController)
public:
    explicit ActivityOperationsController(ActivityOperationsServices services, QObject *parent = nullptr);
    ~ActivityOperationsController() override;

    /// The signed-in user's id; none while nobody is signed in.
    std::optional<QString> currentUserId() const;

private:
    QCoro::Task<> onCreateMasters(const ActivityCreateMastersEvent &event, Emitter &emit);
    QCoro::Task<> onUpdateMaster(const ActivityUpdateMasterEvent &event, Emitter &emit);
    QCoro::Task<> onRecordCompletion(const ActivityRecordCompletionEvent &event, Emitter &emit);
    QCoro::Task<> onFetchMasters(const ActivityFetchMastersEvent &event, Emitter &emit);
    QCoro::Task<> onFetchCompletions(const ActivityFetchCompletionsEvent &event, Emitter &emit);
    QCoro::Task<> onDeleteMaster(const ActivityDeleteMasterEvent &event, Emitter &emit);
    QCoro::Task<> onDeleteCompletion(const ActivityDeleteCompletionEvent &event, Emitter &emit);
    QCoro::Task<> onCreateSchedules(const ActivityCreateSchedulesEvent &event, Emitter &emit);

    /// The access check: true when the operation may go on; otherwise the denial is emitted and reported.
    bool checkAccess(qint64 featureCode, RequestId id, Emitter &emit);
    /// An operation without a server call: the access check (code 0: none), loading, then the failure.
    QCoro::Task<> unavailable(RequestId id, Emitter &emit, qint64 featureCode, QString failureKey);

    void succeed(Emitter &emit, RequestId id, std::shared_ptr<const sync::SyncResult> result, bool localWriteFailed);
    /// Fails with the text of `key`, `error`'s words as its "{error}"; the outcome's message is its English.
    void fail(Emitter &emit, RequestId id, const QString &key, farm::Wording error, OutcomeKind kind,
              bool serverApplied);
    void refresh();

    ActivityOperationsServices m_services;
    net::ApiClient m_api;
    /// The ids of deletions under way, kept until each one succeeds.
    net::RepeatRequestIds m_deletions;
};

} // namespace tolvane::activities
