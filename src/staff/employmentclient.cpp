/*
 * Sends the employment requests and turns the reply into a JSON object or a thrown failure. The
 * public methods choose a verb, path, body, success status and failure key, and pack them into a
 * Call. run() adds the timeout and the serialised body, then hands plain values to sendOnce(),
 * which does the waiting and judges the reply. checkFarmManager() differs from the rest: it awaits
 * its own request and answers a failure with a fixed object instead of letting it through.
 */
#include "staff/employmentclient.h"

#include "locale/translations.h"
#include "net/apiclient.h"
#include "net/httptransport.h"
#include "sync/syncresultreply.h"

#include <QtCore/QUrl>

using namespace Qt::StringLiterals;

namespace tolvane::staff {

namespace {

// The match on "all" is exact, so "All" would be sent as a filter. "pending" gives
// "?status=pending", while no value, "" and "all" leave the path without a query.
QString statusQuery(const std::optional<QString> &status)
{
    if (!status || status->isEmpty() || *status == u"all"_s)
        return {};
    return u"?status="_s + EmploymentClient::encodeUriComponent(*status);
}

// Uses only the transport and plain values after its waits: the client may be gone when the reply comes.
QCoro::Task<nlohmann::json> sendOnce(net::HttpTransport &transport, engine::Duration timeout, QString method,
                                     QString path, std::optional<QString> body, int successStatus, QString failureKey)
{
    // Lives in the coroutine's frame, so it lasts across both waits below. The transport is held
    // by reference and must outlive the request.
    net::ApiClient api(transport, net::ApiClientTimings{timeout});
    net::Headers headers = co_await api.authHeaders();
    const net::Reply reply = co_await api.send(path, std::move(headers), method, std::move(body));
    // With exceptions off, a body that is not JSON becomes a discarded value. is_object() is false
    // for it, so it takes the same branches as JSON of the wrong shape.
    nlohmann::json decoded = nlohmann::json::parse(reply.text().toStdString(), nullptr, /*allow_exceptions=*/false);
    // The comparison is exact: where 201 is expected, a 200 counts as a failure even with a good
    // body.
    if (reply.statusCode == successStatus) {
        if (!decoded.is_object())
            throw ownFailure(u"employment.failures.unreadableReply"_s, reply.statusCode);
        co_return decoded;
    }
    // A "message" that is missing, empty or not a text falls through to the operation's own words,
    // as does a 500 with an HTML body.
    if (decoded.is_object()) {
        const auto message = decoded.find("message");
        if (message != decoded.end() && message->is_string() && !message->get<std::string>().empty())
            throw sync::OperationFailed(QString::fromStdString(message->get<std::string>()));
    }
    throw ownFailure(failureKey, reply.statusCode);
}

} // namespace

net::ApiError ownFailure(const QString &key, int status)
{
    return net::ApiError(status, net::ApiErrorCode::UNKNOWN_ERROR, locale::Translations::english()->translate(key))
        .ownWords(key);
}

EmploymentClient::EmploymentClient(net::HttpTransport &transport, EmploymentTimings timings)
    : m_transport(transport), m_timings(timings)
{
}

QString EmploymentClient::encodeUriComponent(const QString &text)
{
    // The second argument lists characters to leave alone besides letters, digits and - . _ ~. The
    // result is pure ASCII, so reading it as Latin-1 loses nothing: "a b&é" becomes
    // "a%20b%26%C3%A9".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

// Not a coroutine itself: it prepares the values, starts sendOnce() and returns that task. Adding
// a co_await here would tie the running request to `this`, which callers may already have
// destroyed.
QCoro::Task<nlohmann::json> EmploymentClient::run(Call call) const
{
    std::optional<QString> body;
    if (call.body)
        body = QString::fromStdString(call.body->dump());
    const engine::Duration timeout = call.method == u"GET"_s ? m_timings.read : m_timings.write;
    return sendOnce(m_transport, timeout, call.method, call.path, std::move(body), call.successStatus,
                    call.failureKey);
}

// A coroutine, unlike the other public methods, because it has to catch what the request throws.
// It uses the client just for run(), before its own wait; afterwards it touches locals alone.
QCoro::Task<nlohmann::json> EmploymentClient::checkFarmManager(qint64 farmId) const
{
    // The inner pairs start with a text, so the library builds an object here and not a list of
    // lists.
    const nlohmann::json none{{"hasManager", false}, {"managerName", nullptr}};
    try {
        // A named call, not a braced temporary inside the co_await: GCC 12 destroys such a temporary twice.
        Call call{u"GET"_s, u"/api/farm/%1/check-manager"_s.arg(farmId), std::nullopt, 200,
                  u"employment.failures.checkManager"_s};
        QCoro::Task<nlohmann::json> checking = run(std::move(call));
        nlohmann::json reply = co_await std::move(checking);
        co_return reply;
    } catch (const std::exception &) {
        // A caller cannot tell "no manager" from "could not ask".
        co_return none;
    }
}

QCoro::Task<nlohmann::json> EmploymentClient::fetchUserEmploymentRequests(std::optional<QString> status) const
{
    return run({u"GET"_s, u"/api/user/employment/requests"_s + statusQuery(status), std::nullopt, 200,
                u"employment.failures.userRequests"_s});
}

QCoro::Task<nlohmann::json> EmploymentClient::fetchFarmEmploymentRequests(qint64 farmId,
                                                                         std::optional<QString> status) const
{
    // The id is filled in before the encoded query is appended, so arg() does not scan the query's
    // % signs for place markers.
    return run({u"GET"_s, u"/api/farm/%1/employment/requests"_s.arg(farmId) + statusQuery(status), std::nullopt, 200,
                u"employment.failures.farmRequests"_s});
}

QCoro::Task<nlohmann::json> EmploymentClient::admitEmployee(qint64 requestId, nlohmann::ordered_json body) const
{
    // The POSTs that carry a body expect 201; the accept and reject POSTs below send none and
    // expect 200.
    return run({u"POST"_s, u"/api/farm/employment/%1/admit"_s.arg(requestId), std::move(body), 201,
                u"employment.failures.admit"_s});
}

QCoro::Task<nlohmann::json> EmploymentClient::applyToFarm(nlohmann::ordered_json body) const
{
    return run({u"POST"_s, u"/api/user/employment/apply"_s, std::move(body), 201,
                u"employment.failures.apply"_s});
}

QCoro::Task<nlohmann::json> EmploymentClient::sendEmploymentRequest(nlohmann::ordered_json body) const
{
    return run({u"POST"_s, u"/api/farm/employment/send"_s, std::move(body), 201, u"employment.failures.send"_s});
}

QCoro::Task<nlohmann::json> EmploymentClient::searchUsers(const QString &query) const
{
    // The query is encoded into the path before this returns, so the caller's string need not
    // outlive the call.
    return run({u"GET"_s, u"/api/employment/users/search?query="_s + encodeUriComponent(query), std::nullopt, 200,
                u"employment.failures.searchUsers"_s});
}

QCoro::Task<nlohmann::json> EmploymentClient::searchFarms(const QString &query) const
{
    return run({u"GET"_s, u"/api/employment/farms/search?query="_s + encodeUriComponent(query), std::nullopt, 200,
                u"employment.failures.searchFarms"_s});
}

QCoro::Task<nlohmann::json> EmploymentClient::rejectEmploymentOffer(qint64 requestId) const
{
    return run({u"POST"_s, u"/api/employment/%1/reject"_s.arg(requestId), std::nullopt, 200,
                u"employment.failures.rejectOffer"_s});
}

QCoro::Task<nlohmann::json> EmploymentClient::acceptEmploymentOffer(qint64 requestId) const
{
    return run({u"POST"_s, u"/api/user/employment/%1/accept"_s.arg(requestId), std::nullopt, 200,
                u"employment.failures.acceptOffer"_s});
}

// Same verb and path as rejectEmploymentOffer(); the failure key is the one difference.
QCoro::Task<nlohmann::json> EmploymentClient::rejectEmploymentRequest(qint64 requestId) const
{
    return run({u"POST"_s, u"/api/employment/%1/reject"_s.arg(requestId), std::nullopt, 200,
                u"employment.failures.rejectRequest"_s});
}

// Same verb and path as acceptEmploymentOffer(), again with its own failure key.
QCoro::Task<nlohmann::json> EmploymentClient::acceptEmploymentRequest(qint64 requestId) const
{
    return run({u"POST"_s, u"/api/user/employment/%1/accept"_s.arg(requestId), std::nullopt, 200,
                u"employment.failures.acceptRequest"_s});
}

} // namespace tolvane::staff
