/*
 * Reads claims out of a token in stages: tokenExpiryMsecs calls decodeJwtPayload, which passes the
 * middle of three dot-separated parts through decodeBase64UrlText and parses the result as JSON.
 * Each stage throws JwtError for input it rejects, so the next one starts from well-formed data.
 * Nothing is kept between calls.
 */
#include "net/jwt.h"

#include <QtCore/QStringDecoder>
#include <QtCore/QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::net {

QString decodeBase64UrlText(const QString &text)
{
    QString standard = text;
    standard.replace(u'-', u'+').replace(u'_', u'/');
    // Four characters carry three bytes, so "QQ" is padded to "QQ==" and "QUI" to "QUI="; a single
    // leftover character holds six bits, less than a byte.
    switch (standard.size() % 4) {
    case 0:
        break;
    case 2:
        standard += u"=="_s;
        break;
    case 3:
        standard += u"="_s;
        break;
    default:
        throw JwtError(u"Illegal base64url string!\""_s);
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(standard.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw JwtError(u"Illegal base64url string!\""_s);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8.decode(*decoded);
    if (utf8.hasError())
        throw JwtError(u"Invalid payload"_s);
    return result;
}

nlohmann::json decodeJwtPayload(const QString &token)
{
    const QStringList parts = token.split(u'.');
    if (parts.size() != 3)
        throw JwtError(u"Invalid token"_s);
    const QString text = decodeBase64UrlText(parts.at(1));
    // With exceptions off, a syntax error yields a discarded value, which is not an object either,
    // so one check covers both.
    nlohmann::json payload = nlohmann::json::parse(text.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!payload.is_object())
        throw JwtError(u"Invalid payload"_s);
    return payload;
}

qint64 tokenExpiryMsecs(const QString &token)
{
    const nlohmann::json payload = decodeJwtPayload(token);
    const auto exp = payload.find("exp");
    if (exp == payload.end() || !exp->is_number())
        throw JwtError(u"Invalid token"_s);
    // Reading a double keeps fractions of a second: 1700000000.5 becomes 1700000000500.
    const double seconds = exp->get<double>();
    if (!std::isfinite(seconds))
        throw JwtError(u"Invalid token"_s);
    return static_cast<qint64>(std::llround(seconds * 1000.0));
}

} // namespace tolvane::net
