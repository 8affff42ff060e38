#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolvane::devserver::accounts {

/// Signs and checks the JSON web tokens of the account endpoints (HS256 with the server's own key).
class TokenSigner
{
public:
    explicit TokenSigner(QByteArray key);

    QString sign(const nlohmann::json &payload) const;
    /// The payload of a token this signer made; nullopt for any other token (wrong signature, another algorithm,
    /// malformed). Expiry is the caller's to check.
    std::optional<nlohmann::json> verify(const QString &token) const;

private:
    QByteArray signature(const QByteArray &signingInput) const;
    QByteArray m_key;
};

} // namespace tolvane::devserver::accounts
