#pragma once

#include "database/farmdatabase.h"
#include "engine/timings.h"
#include "farm/farmdataevents.h"
#include "farm/operationoutcome.h"
#include "net/apiclient.h"
#include "net/repeatrequestids.h"
#include "reports/datareportevents.h"
#include "sync/offlinequeuelinks.h"
#include "sync/syncresultreply.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace tolvane::access { class AccessController; }
namespace tolvane::net { class AuthController; class HttpTransport; }

namespace tolvane::reports {

/// What one kind of report is to the controller: its event, access check, request and texts.
struct ReportKind {
    sync::ReportCreateEvent event;
    /// The event's type name, under which the offline queue stores the report ("CreateFarmVisit").
    const char *eventType;
    /// The feature its access check asks for; the no-access dialog names it by this code.
    qint64 featureCode;
    /// The operation tag the API client logs and retries under.
    const char *tag;
    const char *path;
    /// The entity list a successful reply must carry; "" when any reply will do.
    const char *requiredList;
    /// The source the farm data reload is tagged with, and the stem of the kind's texts in the tables
    /// ("reportOutcomes.action.<tag>", "reportOutcomes.missing.<tag>", the failure when the server refuses
    /// without a message "reportOutcomes.refused.<tag>", the title a network failure and the offline queue
    /// carry "reportOutcomes.title.<tag>").
    const char *sourceTag;
};

/// The English title of a report kind, which a network failure and the offline queue carry ("Farm Visit").
QString englishTitleOf(const ReportKind &kind);

/// The title of the report kind of `eventType` in `t`'s language; `title` (what was carried) for a kind this
/// build does not know.
QString shownTitleOf(const QString &eventType, const QString &title, const locale::Translations &t);

/// The table row of a report kind.
const ReportKind &reportKind(sync::ReportCreateEvent event);

/// The report map's farm id: the first integer among "farms", "farmId" and "farm_id"; 0 when none is one.
qint64 farmIdFromResponse(const nlohmann::json &reportData);

/// Only a request that got no answer is a network failure: a refusal, a reply that would not parse or anything
/// after the server accepted is not, whatever its text says (offering those for offline saving would send a
/// refused or already stored report again).
bool isNetworkFailure(const std::exception &error);

/// The success text of a create operation in `t`'s language, from the lengths of the reply's entity lists.
QString resultTextOf(sync::ReportCreateEvent event, const sync::SyncResult &result, const locale::Translations &t);

/// A report reply as the handlers read it: the parsed result and the values outside the entity lists.
struct ReportReply {
    sync::OperationReply reply;
    /// The reply's "affectedAnimalIds" (not the report map's); empty when absent.
    std::vector<qint64> affectedAnimalIds;
    /// The reply's "flowType" as it came; none when absent.
    std::optional<nlohmann::json> flowType;
};
/// Reads the values outside the entity lists of an accepted reply. Entries of "affectedAnimalIds" that are no
/// whole numbers are skipped: the marking they feed is a courtesy the next sync makes good anyway.
ReportReply reportReplyOf(sync::OperationReply reply);

struct DataReportTimings {
    /// From a feed, produce or weight report's success to the assistant's notice.
    engine::Duration reportedNotice{800};
};

/// What the controller works with. The hooks may be empty: nothing is refreshed or noticed then.
struct DataReportServices {
    net::AuthController &auth;
    access::AccessController &access;
    net::HttpTransport &transport;
    /// The local database file; every write runs in a background job on a database object of its own.
    db::FarmDatabaseOptions database;
    std::function<void(farm::FarmRefresh)> refresh;
    /// The assistant's "a data report came in" notice.
    std::function<void()> reported;
    /// The selected farm; empty for the auth controller's selection.
    std::function<std::optional<qint64>()> selectedFarm;
    DataReportTimings timings{};
    net::ApiClientTimings apiTimings{};
};

/// The one road by which data reports, visits, item movements and inventory updates reach the server: each
/// operation checks the user's access to its feature, sends the report map, writes the reply's entities into
/// the local database and asks the farm data store to reload. A report that got no answer ends in a network
/// failure that carries the report, so it can be kept and sent later. Handlers overlap; each state echoes the
/// request id of its event, and `run` waits for one event's own outcome. It is also the offline queue's
/// replayer.
class DataReportOperationsController final : public farm::OperationController<DataReportState>,
                                             public sync::OfflineReportReplayer {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataReportOperationsController)
public:
    explicit DataReportOperationsController(DataReportServices services, QObject *parent = nullptr);
    ~DataReportOperationsController() override;

    QCoro::Task<sync::ReplayOutcome> replay(sync::ReportCreateEvent event, nlohmann::json reportData) override;

private:
    template<sync::ReportCreateEvent Kind>
    QCoro::Task<> onCreate(const CreateReport<Kind> &event, Emitter &emit);
    template<sync::ReportCreateEvent Kind>
    QCoro::Task<farm::OperationOutcome> replayAs(nlohmann::json reportData);
    QCoro::Task<> create(const ReportKind &kind, nlohmann::json reportData, RequestId id, ReportOrigin origin,
                         Emitter &emit);
    QCoro::Task<> onDelete(const DataReportDeleteRequested &event, Emitter &emit);
    template<typename Event>
    /// `failureKey` under "reportOutcomes." words its failure.
    void registerAbsent(qint64 featureCode, QString failureKey);

    bool checkAccess(qint64 featureCode, RequestId id, Emitter &emit);
    /// `refusalKey` words the failure of a refusal without the server's own message.
    QCoro::Task<ReportReply> send(QString method, QString path, std::optional<nlohmann::json> body, QString tag,
                                  QString refusalKey);
    /// Whether the farm a reply belongs to is the selected one (replies of another farm are not written here).
    bool isSelected(std::optional<qint64> farmId) const;
    std::optional<qint64> selectedFarm() const;

    /// The outcome's message is `words` in English; the screens word it by their own table.
    void succeed(Emitter &emit, RequestId id, farm::Wording words, std::shared_ptr<const sync::SyncResult> result);
    void fail(Emitter &emit, RequestId id, farm::Wording words, farm::OutcomeKind kind, bool serverApplied,
              bool localWriteFailed = false);
    /// Fails with the text of "reportOutcomes.<key>" (of `reportKind`'s action when given), `error`'s words as
    /// its "{error}".
    void failWith(Emitter &emit, RequestId id, const ReportKind *reportKind, const QString &key, farm::Wording error,
                  farm::OutcomeKind kind, bool serverApplied);
    /// Reports the network failure of a create that got no answer (its state is emitted by the caller).
    void reportUnanswered(RequestId id, const ReportKind &kind, farm::Wording error);
    void refresh(farm::FarmRefresh request);
    void noticeLater();

    DataReportServices m_services;
    net::ApiClient m_api;
    /// The ids of deletions (and sale reversals) under way, kept until each one succeeds.
    net::RepeatRequestIds m_deletions;
};

} // namespace tolvane::reports
