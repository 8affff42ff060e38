#pragma once

// What every operation controller does with a call of the farm API: send it, read its reply, write the reply
// into the local database in a background job, and word a failure after the operation's prefix.

#include "database/farmdatabase.h"
#include "farm/operationoutcome.h"
#include "net/apiclient.h"
#include "net/repeatrequestids.h"
#include "sync/syncresultmaps.h"
#include "sync/syncresultreply.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace tolvane::locale { class Translations; }

namespace tolvane::farm {

/// One request of an operation and the text its reply reader falls back on.
struct OperationCall {
    QString method;
    QString path;
    /// Sent with its members in their order.
    std::optional<nlohmann::ordered_json> body;
    QString tag;
    /// The table key of the failure text when the server refuses without a message of its own.
    QString refusalKey;
    /// Set for a request the server must carry out once (a deletion): it goes with the client request id these
    /// keep for its method and path, on its query, so a resend after a lost reply (the API client's own or the
    /// user's next try) is answered as the first one was.
    std::optional<net::RepeatRequestIds> once = std::nullopt;
};

/// Sends the call with the API client's retries and parses its reply. The server's refusal is raised as the
/// OperationFailed it is, so its message reaches the user without wrapping; only a reply of the wrong shape
/// becomes a parse failure.
QCoro::Task<sync::OperationReply> sendOperation(net::ApiClient &api, OperationCall call);

/// Writes the reply's entities, and for `deletionsFarmId` > 0 also its deleted ids within that farm, on a
/// database object of the job's own, then runs `afterwards` (when set) on that object in the same job. The
/// kinds written; a kind that failed is false.
QCoro::Task<sync::KindResults> applyOperationResult(db::FarmDatabaseOptions options,
                                                   std::shared_ptr<const sync::SyncResult> result,
                                                   std::optional<qint64> deletionsFarmId,
                                                   std::function<void(db::FarmDatabase &)> afterwards = {});

/// Whether any kind of the map failed.
bool anyFailed(const sync::KindResults &kinds);

/// The text that follows an operation's failure prefix: the server's own message for a refusal, the API
/// error's text form, or the failure's message.
QString operationErrorText(const std::exception &error);
/// The same as a person reads it: where the request got an answer but the text is our own English (no error
/// body from the server), its translation in the chosen language.
QString shownErrorText(const std::exception &error, const locale::Translations &t);
/// `shownErrorText` in whichever table is given, for an outcome's wording to put after its prefix.
Wording errorWordsOf(const std::exception &error);

/// Gives a request body of an operation that must not apply twice its "clientRequestId" unless it has one; the
/// server answers a repeated id with the answer it gave the first time.
void withClientRequestId(nlohmann::json &body);

/// The client request ids of one screen's requests: sending the same request again (Retry after a reply was
/// lost) keeps its id, so the server applies it once; a changed request is a new one and gets a new id.
class ClientRequestIds {
public:
    /// `body` with its "clientRequestId".
    nlohmann::json stamped(nlohmann::json body);

private:
    nlohmann::json m_last;
    std::string m_id;
};

/// An integer member of a change map: json integers, and whole numbers sent as text. None for anything else,
/// so that a value that is no id never reaches a request path.
std::optional<qint64> integerIn(const nlohmann::json &map, const char *key);
std::optional<qint64> integerIn(const nlohmann::ordered_json &map, const char *key);

} // namespace tolvane::farm
