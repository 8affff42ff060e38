#pragma once

#include "net/httpclient.h"

#include <QtCore/QObject>
#include <QtNetwork/QSslConfiguration>

#include <optional>

class QNetworkAccessManager;

namespace tolvane::net {

/// The HTTP client over QNetworkAccessManager. TLS is always verified: `tls` may only add trusted authorities
/// (the local farm server's CA in tests); without it the process default configuration applies. Redirects are
/// followed only within the request's own origin (scheme, host and port); any other fails the request, so the
/// headers that carry tokens never reach another host.
class NetworkHttpClient final : public QObject, public HttpClient {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkHttpClient)
public:
    explicit NetworkHttpClient(std::optional<QSslConfiguration> tls = std::nullopt, QObject *parent = nullptr);
    ~NetworkHttpClient() override;

    QCoro::Task<Reply> send(HttpRequest request) override;

private:
    QNetworkAccessManager *m_manager;
    std::optional<QSslConfiguration> m_tls;
};

} // namespace tolvane::net
