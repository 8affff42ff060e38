#include "net/networkhttpclient.h"

#include "engine/completion.h"
#include "net/transportfailure.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace tolvane::net {

namespace {

// A request body that can be read once. Qt's HTTP layer silently resends a request whose connection closed
// before any reply arrived; with a body it cannot rewind, it reports ContentReSendError instead, so a POST
// that may already have been applied is never sent twice behind our back.
class SingleUseBody final : public QIODevice {
public:
    SingleUseBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 bytesAvailable() const override { return m_data.size() - m_position + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, m_data.size() - m_position);
        if (n <= 0)
            return m_position >= m_data.size() ? -1 : 0;
        std::memcpy(data, m_data.constData() + m_position, static_cast<std::size_t>(n));
        m_position += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_position = 0;
};

} // namespace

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
    // The tokens and the device id go only to the API's own origin: a redirect elsewhere fails the request
    // rather than carrying the Authorization and auth-token headers along.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

    // Requests that must not arrive twice go over a connection of their own: a kept-alive connection the server
    // has meanwhile closed would otherwise fail them after sending, where a fresh one fails before.
    // It is the client's child, so that it goes with the client like the shared one, and so do its replies.
    QNetworkAccessManager *manager = m_manager;
    struct OwnManager {
        QPointer<QNetworkAccessManager> manager;
        ~OwnManager() { delete manager.data(); }
    } ownManager;
    if (!idempotent) {
        ownManager.manager = new QNetworkAccessManager(this);
        manager = ownManager.manager;
    }
    QNetworkReply *raw = nullptr;
    if (request.body && !idempotent) {
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, request.body->size());
        networkRequest.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        auto *body = new SingleUseBody(*request.body, nullptr);
        raw = manager->sendCustomRequest(networkRequest, request.method, body);
        body->setParent(raw);
    } else if (request.body) {
        raw = manager->sendCustomRequest(networkRequest, request.method, *request.body);
    } else {
        raw = manager->sendCustomRequest(networkRequest, request.method);
    }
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

    // The manager deletes its replies when it goes (the client is being destroyed): the request then ends
    // here with a failure that is never resent, as no client is left to send it.
    bool finished = raw->isFinished();
    if (!finished)
        finished = co_await engine::Completion::signalOrDestroyed(raw, &QNetworkReply::finished);
    if (!finished) {
        ownManager.manager.clear(); // it is deleting its replies itself, on its way out
        throw TransportFailure(TransportFailure::Kind::Other, true, false, u"The request was dropped"_s);
    }
    deadline.stop();
    if (!watched)
        throw TransportFailure(TransportFailure::Kind::Other, *sent, idempotent, u"The request was dropped"_s);

    if (raw->error() == QNetworkReply::InsecureRedirectError || raw->error() == QNetworkReply::TooManyRedirectsError) {
        // The server answered (the request arrived) with a redirect that was not followed.
        throw TransportFailure(TransportFailure::Kind::Other, true, idempotent,
                               u"A redirect to another address was refused"_s, raw->error());
    }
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
    // Qt only fails to resend a request it had sent.
    const bool requestSent = *sent || raw->error() == QNetworkReply::ContentReSendError;
    throw TransportFailure(TransportFailure::classify(raw->error()), requestSent, idempotent, raw->errorString(),
                           raw->error());
}

} // namespace tolvane::net
