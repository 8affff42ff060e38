/*
 * Makes and checks signed tokens of three dot-joined parts: header, payload and signature, each in
 * unpadded base64url. Signing and verifying run the same keyed SHA-256 hash over the encoded
 * header and payload text, so verifying works on the characters received and does not depend on
 * how JSON is written out again.
 */
#include "devserver/accountstokens.h"

#include "devserver/accountscrypto.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QList>
#include <QtCore/QMessageAuthenticationCode>

namespace tolvane::devserver::accounts {

namespace {

constexpr auto Base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray encodePart(const nlohmann::json &json)
{
    return QByteArray::fromStdString(json.dump()).toBase64(Base64Url);
}

std::optional<nlohmann::json> decodePart(const QByteArray &part)
{
    const auto bytes = QByteArray::fromBase64Encoding(part, Base64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    // With exceptions off, broken text parses to a discarded value, which is not an object either,
    // so the next test refuses both that and valid non-objects such as `[1]`.
    nlohmann::json json = nlohmann::json::parse((*bytes).toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!json.is_object())
        return std::nullopt;
    return json;
}

} // namespace

TokenSigner::TokenSigner(QByteArray key) : m_key(std::move(key)) {}

QString TokenSigner::sign(const nlohmann::json &payload) const
{
    const QByteArray input = encodePart({{"alg", "HS256"}, {"typ", "JWT"}}) + '.' + encodePart(payload);
    return QString::fromLatin1(input + '.' + signature(input).toBase64(Base64Url));
}

std::optional<nlohmann::json> TokenSigner::verify(const QString &token) const
{
    const QByteArray raw = token.toLatin1();
    const QList<QByteArray> parts = raw.split('.');
    // split() keeps empty pieces, so this asks for exactly two dots.
    if (parts.size() != 3 || token.size() > 16384)
        return std::nullopt;
    const auto header = decodePart(parts.at(0));
    // Only our own algorithm: a token that names another ("none" among them) is refused before anything else.
    if (!header || header->value("alg", "") != "HS256")
        return std::nullopt;
    const auto given = QByteArray::fromBase64Encoding(parts.at(2), Base64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!given || !constantTimeEquals(*given, signature(parts.at(0) + '.' + parts.at(1))))
        return std::nullopt;
    // The payload is decoded only once the signature over it has matched.
    return decodePart(parts.at(1));
}

QByteArray TokenSigner::signature(const QByteArray &signingInput) const
{
    return QMessageAuthenticationCode::hash(signingInput, m_key, QCryptographicHash::Sha256);
}

} // namespace tolvane::devserver::accounts
