/*
 * Sends one request, runs the event loop until the reply ends or ten seconds pass, and copies what
 * came back into a plain value before the reply is destroyed.
 */
#include "fetch.h"

#include "support/core/coro.h"

#include <memory>

namespace tolvane::test {

Fetched fetch(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb,
              const QByteArray &body)
{
    Fetched fetched;
    const std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, verb, body));
    // The errors are recorded but not ignored, so an untrusted certificate still ends the
    // exchange.
    QObject::connect(reply.get(), &QNetworkReply::sslErrors, reply.get(),
                     [&fetched](const QList<QSslError> &errors) { fetched.sslErrors = errors; });
    fetched.finished = waitUntil([&] { return reply->isFinished(); }, std::chrono::seconds(10));
    fetched.error = reply->error();
    fetched.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    fetched.body = reply->readAll();
    fetched.contentType = reply->rawHeader("Content-Type");
    fetched.allow = reply->rawHeader("Allow");
    return fetched;
}

} // namespace tolvane::test
