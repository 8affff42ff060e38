#pragma once

#include "engine/timings.h"
#include "net/apierror.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tolvane::net { class HttpTransport; }
namespace tolvane::staff {

/// A failure worded by this program rather than the server: the English table's text of `key` for the logs, and
/// the key's text in the chosen language where a screen shows it (farm::shownErrorText). `status` is the reply's,
/// 0 where no request was sent.
net::ApiError ownFailure(const QString &key, int status = 0);

struct EmploymentTimings {
    /// A load or search that has not been answered in this long fails (and may simply be asked again).
    engine::Duration read{std::chrono::seconds(60)};
    /// An action waits this long; a timed-out action is never sent again (the screen reloads instead).
    engine::Duration write{std::chrono::seconds(300)};
};

/// The employment endpoints: one request each, with the signed-in user's headers, no retry of its own and no
/// token refresh. Each yields the reply's JSON object on its exact success status; any other status fails with
/// the reply's "message" (thrown as sync::OperationFailed), else the operation's own words (`ownFailure`); show a
/// failure with farm::shownErrorText. Nothing is kept: a screen may drop the client while a request runs.
class EmploymentClient {
public:
    explicit EmploymentClient(net::HttpTransport &transport, EmploymentTimings timings = {});

    /// {"hasManager", "managerName"}; any failure gives {"hasManager": false, "managerName": null}.
    QCoro::Task<nlohmann::json> checkFarmManager(qint64 farmId) const;
    /// The signed-in user's requests; `status` "all" or none asks for every status.
    QCoro::Task<nlohmann::json> fetchUserEmploymentRequests(std::optional<QString> status) const;
    /// The farm's requests.
    QCoro::Task<nlohmann::json> fetchFarmEmploymentRequests(qint64 farmId, std::optional<QString> status) const;
    QCoro::Task<nlohmann::json> admitEmployee(qint64 requestId, nlohmann::ordered_json body) const;
    QCoro::Task<nlohmann::json> applyToFarm(nlohmann::ordered_json body) const;
    QCoro::Task<nlohmann::json> sendEmploymentRequest(nlohmann::ordered_json body) const;
    QCoro::Task<nlohmann::json> searchUsers(const QString &query) const;
    QCoro::Task<nlohmann::json> searchFarms(const QString &query) const;
    /// The worker's answer to an offer, and the withdrawal of their own application.
    QCoro::Task<nlohmann::json> rejectEmploymentOffer(qint64 requestId) const;
    QCoro::Task<nlohmann::json> acceptEmploymentOffer(qint64 requestId) const;
    /// The farm's answer to a request.
    QCoro::Task<nlohmann::json> rejectEmploymentRequest(qint64 requestId) const;
    QCoro::Task<nlohmann::json> acceptEmploymentRequest(qint64 requestId) const;

    /// A query value percent-encoded as a URL component: everything but A-Z, a-z, 0-9 and - _ . ! ~ * ' ( ) as
    /// the %XX of its UTF-8 bytes.
    static QString encodeUriComponent(const QString &text);

private:
    struct Call {
        QString method;
        QString path;
        std::optional<nlohmann::ordered_json> body;
        int successStatus;
        /// The table key of the failure's own words where the reply gives none.
        QString failureKey;
    };
    QCoro::Task<nlohmann::json> run(Call call) const;

    net::HttpTransport &m_transport;
    EmploymentTimings m_timings;
};

} // namespace tolvane::staff
