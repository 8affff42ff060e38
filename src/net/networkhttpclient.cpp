#include "net/networkhttpclient.h"

#include "net/transportfailure.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <qcoro/qcorosignal.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace tolvane::net {

NetworkHttpClient::NetworkHttpClient(std::optional<QSslConfiguration> tls, QObject *parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_tls(std::move(tls))
{
}

NetworkHttpClient::~NetworkHttpClient() = default;

QCoro::Task<Reply> NetworkHttpClient::send(HttpRequest request)
{
    const bool idempotent = request.isIdempotent();
    QNetworkRequest networkRequest(request.url);
    for (auto it = request.headers.cbegin(); it != request.headers.cend(); ++it)
        networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    if (m_tls)
        networkRequest.setSslConfiguration(*m_tls);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);

    QNetworkReply *raw = request.body ? m_manager->sendCustomRequest(networkRequest, request.method, *request.body)
                                      : m_manager->sendCustomRequest(networkRequest, request.method);
    // Deleted later on every way out; the manager may have deleted it already when it went away first.
    struct ReplyGuard {
        QPointer<QNetworkReply> reply;
        ~ReplyGuard()
        {
            if (reply)
                reply->deleteLater();
        }
    } guard{raw};
    const QPointer<QNetworkReply> &watched = guard.reply;

    // Whether the request may have reached the server decides whether it can be sent again safely.
    auto sent = std::make_shared<bool>(false);
    connect(raw, &QNetworkReply::requestSent, raw, [sent] { *sent = true; });
    connect(raw, &QNetworkReply::uploadProgress, raw, [sent](qint64 bytesSent, qint64) {
        if (bytesSent > 0)
            *sent = true;
    });

    auto timedOut = std::make_shared<bool>(false);
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, raw, [raw, timedOut] {
        *timedOut = true;
        raw->abort();
    });
    deadline.start(engine::toTimerMs(request.timeout));

    if (!raw->isFinished())
        co_await qCoro(raw, &QNetworkReply::finished);
    deadline.stop();
    if (!watched)
        throw TransportFailure(TransportFailure::Kind::Other, *sent, idempotent, u"The request was dropped"_s);

    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!*timedOut && status.isValid()) {
        Reply result;
        result.statusCode = status.toInt();
        for (const auto &[name, value] : raw->rawHeaderPairs())
            result.headers.insert(QString::fromLatin1(name).toLower(), QString::fromUtf8(value));
        result.body = raw->readAll();
        co_return result;
    }
    if (*timedOut)
        throw TransportFailure(TransportFailure::Kind::Deadline, *sent, idempotent, u"No reply within the time limit"_s,
                               QNetworkReply::OperationCanceledError);
    throw TransportFailure(TransportFailure::classify(raw->error()), *sent, idempotent, raw->errorString(), raw->error());
}

} // namespace tolvane::net
