#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>
#include <QtNetwork/QSslError>

#include <nlohmann/json.hpp>

namespace tolvane::test {

/// What a client saw of one HTTP exchange.
struct Fetched {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray allow;
    QList<QSslError> sslErrors;
    bool finished = false;

    nlohmann::json json() const { return nlohmann::json::parse(body.cbegin(), body.cend(), nullptr, false); }
};

/// Sends one request and waits (event loop running) up to 10 s for its end.
Fetched fetch(QNetworkAccessManager &network, const QNetworkRequest &request, const QByteArray &verb = "GET",
              const QByteArray &body = {});

} // namespace tolvane::test
