/*
 * Builds the errors of failed requests and keeps two wordings apart: an English message for logs
 * and what(), and an optional table key with parameters for the screen. The factories settle the
 * status, the code and the message through the constructor, and ownWords then adds the key to a
 * copy. An error without a key shows the server's own words.
 */
#include "net/apierror.h"

#include "locale/translations.h"

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace tolvane::net {

namespace {

// Expanded from the same list as the enumeration, whose values start at 0, so a value is also the
// index of its name.
constexpr std::array codeNames{
#define TOLVANE_API_ERROR_NAME(name) #name,
    TOLVANE_API_ERROR_CODES(TOLVANE_API_ERROR_NAME)
#undef TOLVANE_API_ERROR_NAME
};

// A member that is absent or null yields the fallback; any other non-text value is a type error.
QString optionalText(const nlohmann::json &body, const char *key, const QString &fallback)
{
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return fallback;
    return QString::fromStdString(it->get<std::string>()); // throws type_error for non-text values
}

} // namespace

QString apiErrorCodeName(ApiErrorCode code)
{
    // at() throws std::out_of_range for a number cast to the enumeration that names no value.
    return QString::fromLatin1(codeNames.at(static_cast<std::size_t>(code)));
}

QString toString(ApiErrorCode code)
{
    return u"ApiErrorCode."_s + apiErrorCodeName(code);
}

ApiErrorCode apiErrorCodeFromName(const QString &name)
{
    for (std::size_t i = 0; i < codeNames.size(); ++i) {
        if (name == QLatin1StringView(codeNames[i]))
            return static_cast<ApiErrorCode>(i);
    }
    return ApiErrorCode::UNKNOWN_ERROR;
}

// toString() runs while members are still being initialised; it reads only the three declared
// before m_what. Keeping the bytes here lets what() return a pointer that lives as long as the
// error.
ApiError::ApiError(int statusCode, ApiErrorCode errorCode, QString message)
    : m_statusCode(statusCode), m_errorCode(errorCode), m_message(std::move(message)), m_what(toString().toUtf8())
{
}

ApiError ApiError::fromJson(const nlohmann::json &body, int statusCode)
{
    if (!body.is_object())
        throw nlohmann::json::type_error::create(302, "error body is not an object", &body);
    const QString codeText = optionalText(body, "errorCode", u"UNKNOWN_ERROR"_s);
    const QString message = optionalText(body, "message", englishText(u"apiErrors.noMessage"_s));
    // Only the shape of "details" is checked; its content is not kept in the error.
    if (const auto details = body.find("details"); details != body.end() && !details->is_null() && !details->is_object())
        throw nlohmann::json::type_error::create(302, "\"details\" is not an object", &body);
    ApiError error(statusCode, apiErrorCodeFromName(codeText), message);
    // A body without a message of its own leaves the words to us.
    const auto given = body.find("message");
    // Only an absent or null message gets here as non-text, since optionalText has thrown for the
    // rest. An empty text still counts as the server's own.
    if (given == body.end() || !given->is_string())
        return error.ownWords(u"apiErrors.noMessage"_s);
    return error;
}

ApiError ApiError::ownWords(QString key, QList<std::pair<QString, QString>> params) const
{
    ApiError worded = *this;
    worded.m_textKey = std::move(key);
    worded.m_textParams = std::move(params);
    return worded;
}

QString ApiError::englishText(const QString &key, const QList<std::pair<QString, QString>> &params)
{
    locale::TranslationParams filled;
    for (const auto &[name, value] : params)
        filled.append({name, value});
    return locale::Translations::translateOrEnglish(nullptr, key, filled);
}

ApiError ApiError::ownNetworkFailure(const QString &kind, const QString &key, QList<std::pair<QString, QString>> params)
{
    // `params` is read for the English text before it is moved: since C++17 the object expression
    // is evaluated before the arguments of ownWords.
    return network(kind, englishText(key, params)).ownWords(key, std::move(params));
}

ApiError ApiError::own(int statusCode, ApiErrorCode errorCode, const QString &key,
                       QList<std::pair<QString, QString>> params)
{
    return ApiError(statusCode, errorCode, englishText(key, params)).ownWords(key, std::move(params));
}

ApiError ApiError::network(const QString &kind, QString message)
{
    // Lower-cased first, so "SSL" and "ssl" both give SSL_ERROR; an unlisted kind stays
    // NETWORK_ERROR.
    const QString k = kind.toLower();
    ApiErrorCode code = ApiErrorCode::NETWORK_ERROR;
    if (k == u"timeout"_s)
        code = ApiErrorCode::CONNECTION_TIMEOUT;
    else if (k == u"ssl"_s || k == u"certificate"_s)
        code = ApiErrorCode::SSL_ERROR;
    else if (k == u"socket"_s || k == u"connection"_s)
        code = ApiErrorCode::NO_INTERNET;
    return ApiError(0, code, std::move(message));
}

QString ApiError::toString() const
{
    if (!m_message.isEmpty())
        return m_message;
    // With an empty message, status 401 and TOKEN_EXPIRED give "TOKEN_EXPIRED (status 401)"; with
    // status 0 the name stands alone.
    return m_statusCode > 0 ? u"%1 (status %2)"_s.arg(apiErrorCodeName(m_errorCode)).arg(m_statusCode)
                            : apiErrorCodeName(m_errorCode);
}

} // namespace tolvane::net
