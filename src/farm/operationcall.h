#pragma once

// The two halves every operation controller shares around its request: sending it and reading the server's
// verdict, then writing the accepted reply into the local database off the UI thread.

#include "database/farmdatabase.h"
#include "net/apiclient.h"
#include "sync/syncresult.h"
#include "sync/syncresultreply.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace tolvane::farm {

/// The text a failure shows after its operation's prefix: the server's own message for a refusal, the API
/// error's text, the request failure's message or the local write's text - never a nested "Exception: ...".
QString operationErrorText(const std::exception &error);

/// Sends one operation request with retries and parses its reply. The server's refusal (sync::OperationFailed)
/// reaches the caller as it stands; only a reply of the wrong shape becomes the API client's parse failure.
QCoro::Task<sync::OperationReply> sendOperation(net::ApiClient &api, QString method, QString path,
                                                std::optional<nlohmann::json> body, QString tag, QString defaultText);

/// What writing a reply did: the kinds written and whether any failed.
struct AppliedReply {
    sync::KindResults kinds;
    bool failed = false;
};

/// True when any kind of `kinds` was not written.
bool anyKindFailed(const sync::KindResults &kinds);

/// Writes the reply's entities (and, for `deletionsFarmId` > 0, its deleted ids) in a background job on a
/// database object of its own, then runs `afterwards` (when set) on that object. A failure of the job is
/// raised as a DatabaseJobError with its text.
QCoro::Task<AppliedReply> applyReplyInBackground(db::FarmDatabaseOptions options,
                                                 std::shared_ptr<const sync::SyncResult> result,
                                                 std::optional<qint64> deletionsFarmId,
                                                 std::function<void(db::FarmDatabase &)> afterwards = {});

} // namespace tolvane::farm
