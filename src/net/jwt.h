#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <stdexcept>

// Reading (never checking) the payload of the JSON web tokens the server issues: the client trusts the server
// it talks to over verified TLS, and only reads the claims to know who is signed in.
namespace tolvane::net {

/// A token or payload that cannot be read: "Invalid token", "Invalid payload", or the base64url text.
class JwtError : public std::runtime_error {
public:
    explicit JwtError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

/// Decodes base64url text without padding (every length that is not 1 modulo 4) into UTF-8 text.
QString decodeBase64UrlText(const QString &text);

/// The payload object of a token "header.payload.signature".
nlohmann::json decodeJwtPayload(const QString &token);

/// The token's "exp" as milliseconds since the epoch. Throws JwtError when it has no numeric "exp".
qint64 tokenExpiryMsecs(const QString &token);

} // namespace tolvane::net
