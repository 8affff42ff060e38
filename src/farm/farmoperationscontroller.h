#pragma once

#include "database/farmdatabase.h"
#include "engine/timings.h"
#include "farm/farmdataevents.h"
#include "farm/farmoperationevents.h"
#include "farm/operationoutcome.h"
#include "net/apiclient.h"
#include "net/repeatrequestids.h"
#include "sync/syncresultreply.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <variant>

namespace tolvane::access { class AccessController; }
namespace tolvane::net { class AuthController; class HttpTransport; }
namespace tolvane::settings { class SecureStorage; }

namespace tolvane::farm {

/// The delays after an operation; shrunk by tests.
struct FarmOperationsTimings {
    /// From a created farm's success to the farm data reload.
    engine::Duration createdFarmReload{2000};
    /// From a created farm's success to its announcement.
    engine::Duration createdFarmAnnouncement{1500};
    /// From a created flock's refresh to its announcement.
    engine::Duration createdFlockAnnouncement{1000};
};

/// What the controller works with. The hooks may be empty: nothing is refreshed or announced then.
struct FarmOperationsServices {
    net::AuthController &auth;
    access::AccessController &access;
    settings::SecureStorage &secure;
    net::HttpTransport &transport;
    /// The local database file; every write runs in a background job on a database object of its own.
    db::FarmDatabaseOptions database;
    std::function<void(FarmRefresh)> refresh;
    /// The assistant's announcements: "FarmCreatedAssistantEvent" or "FlockAddedAssistantEvent" with the name.
    std::function<void(const QString &event, const QString &name)> announce;
    FarmOperationsTimings timings{};
    net::ApiClientTimings apiTimings{};
};

/// The one road by which screens change farms, farm settings, types, flocks, their animals, staff and the farm
/// structure: each operation checks the user's access to its feature, calls the farm API, writes the reply's
/// entities into the local database and asks the farm data store to reload. Handlers overlap; each state
/// echoes the request id of its event, and `run` waits for one event's own outcome.
class FarmOperationsController final : public OperationController<FarmOperationsState> {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmOperationsController)
public:
    explicit FarmOperationsController(FarmOperationsServices services, QObject *parent = nullptr);
    ~FarmOperationsController() override;

private:
    struct Call;
    struct Applied;
    /// A call the server answered with success, written locally.
    struct Served {
        sync::OperationReply reply;
        std::shared_ptr<const sync::SyncResult> result;
        bool localWriteFailed = false;
    };

    QCoro::Task<> onCreateFarm(const CreateFarmEvent &event, Emitter &emit);
    QCoro::Task<> onDeleteFarm(const DeleteFarm &event, Emitter &emit);
    QCoro::Task<> onUpdateFarmSettings(const UpdateFarmSettingsEvent &event, Emitter &emit);
    QCoro::Task<> onCreateOrUpdateType(const CreateOrUpdateTypeEvent &event, Emitter &emit);
    QCoro::Task<> onDeleteAllFarms(const DeleteAllFarmsEvent &event, Emitter &emit);
    QCoro::Task<> onFarmsRequested(const FarmsRequested &event, Emitter &emit);
    QCoro::Task<> onCreateFlock(const CreateFlockEvent &event, Emitter &emit);
    QCoro::Task<> onDeleteFlock(const DeleteFlockEvent &event, Emitter &emit);
    QCoro::Task<> onAddAnimals(const AddAnimalsEvent &event, Emitter &emit);
    QCoro::Task<> onRemoveAnimals(const RemoveAnimalsEvent &event, Emitter &emit);
    QCoro::Task<> onUpdateStaff(const UpdateStaffRequested &event, Emitter &emit);
    QCoro::Task<> onDeleteStaff(const DeleteStaffRequested &event, Emitter &emit);
    QCoro::Task<> onUpdateStructures(const UpdateStructuresEvent &event, Emitter &emit);
    template<typename Event>
    void registerAbsent(qint64 featureCode, QString failureKey);

    /// The access check: true when the operation may go on; otherwise the denial is emitted and reported.
    bool checkAccess(qint64 featureCode, RequestId id, Emitter &emit);
    /// Sends the call and parses its reply; raises the call's failure.
    QCoro::Task<sync::OperationReply> send(const Call &call);
    /// Writes the reply's entities (and, for `deletionsFarmId` > 0, its deleted ids) into the local database.
    QCoro::Task<Applied> apply(std::shared_ptr<const sync::SyncResult> result, std::optional<qint64> deletionsFarmId,
                               std::function<void(db::FarmDatabase &)> afterwards = {});
    /// A step on the local database after a reply's rows are written, in the same job.
    using AfterWrite = std::function<void(db::FarmDatabase &, const sync::SyncResult &)>;
    /// Which farm the deleted ids of a reply belong to.
    struct Deletions {
        enum class Scope {
            None,             ///< not applied
            Farm,             ///< `farmId`; a reply that deletes rows without one fails the operation
            FirstFarmOfReply, ///< the first farm row of the reply (none: left to the next sync)
        };
        Scope scope = Scope::None;
        std::optional<qint64> farmId;
        static Deletions of(qint64 farmId) { return Deletions{Scope::Farm, farmId}; }
    };
    /// The local half of a deletion the server carried out.
    struct LocalDeletion {
        enum class What { Farm, Flock };
        What what = What::Farm;
        qint64 farmId = 0;
        qint64 flockId = 0;
        /// The keys of its failure text (which takes "{error}") and of its success text.
        QString failureKey;
        QString doneKind;
        QString successKey;
    };
    /// The common course up to the local write: access check, loading, call, apply. None when it ended
    /// otherwise; its failure or denial is emitted then.
    QCoro::Task<std::optional<Served>> serve(RequestId id, Emitter &emit, Call call, Deletions deletions,
                                             AfterWrite afterwards = {});
    /// A server-side deletion followed by the local one.
    QCoro::Task<> deletion(RequestId id, Emitter &emit, Call call, LocalDeletion local);

    /// The outcome is worded by `words`; its message is that wording in English.
    void succeed(Emitter &emit, RequestId id, Wording words, std::shared_ptr<const sync::SyncResult> result,
                 bool localWriteFailed);
    void fail(Emitter &emit, RequestId id, Wording words, OutcomeKind kind, bool serverApplied);
    /// Fails with the text of `key`, `error` (the server's or a lower layer's words) as its "{error}".
    void failWith(Emitter &emit, RequestId id, const QString &key, Wording error, OutcomeKind kind,
                  bool serverApplied);
    void refresh(FarmRefresh request);
    /// Runs `action` after `delay` unless the controller was closed or destroyed by then.
    void later(engine::Duration delay, std::function<void()> action);
    void later(engine::Duration delay, FarmRefresh request);
    void announceLater(engine::Duration delay, const QString &event, const QString &name);
    /// Deletes "selectedFarmId_<user>" when it names `farmId` or is not a whole number.
    QCoro::Task<> forgetSelectedFarm(qint64 farmId, const Emitter &emit);
    QString selectedFarmKey() const;

    FarmOperationsServices m_services;
    net::ApiClient m_api;
    /// The ids of staff removals under way, kept until each one succeeds.
    net::RepeatRequestIds m_deletions;
};

/// The body of an "update farm settings" request: {"farmId": farmId}, the flat keys present in `settings`
/// (also when empty), then the grouped forms "unitPreferences", "primaryProduce" and "marketPrices", each only
/// when present and not empty, overwriting the flat keys with the sub-keys that have a value.
nlohmann::json farmSettingsBody(qint64 farmId, const nlohmann::json &settings);

} // namespace tolvane::farm
