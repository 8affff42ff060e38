#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

namespace tolvane::net {

// The codes the server sends in the "errorCode" field of an error body, plus the client's own failure codes.
// UNKNOWN_ERROR stands for every code text that names no value. The X-macro keeps the names and the values in
// one list, so `fromName` and the text form can never drift apart.
#define TOLVANE_API_ERROR_CODES(X)                                                                              \
    X(USER_NOT_FOUND) X(INVALID_CREDENTIALS) X(TOKEN_EXPIRED) X(TOKEN_REFRESH_FAILED) X(FARM_ACCESS_DENIED)     \
    X(INSUFFICIENT_PERMISSIONS) X(INVALID_DEVICE) X(INVALID_TOKEN) X(SESSION_EXPIRED)                          \
    X(INVALID_FLOCK_DETAILS) X(INVALID_FARM_DATA) X(INVALID_FARM_TYPE) X(INVALID_STRUCTURAL_SYSTEM)            \
    X(INVALID_TYPE_IDS) X(INVALID_PATH_IDS) X(INVALID_LOCATION) X(CUSTOM_TYPE_CREATION_FAILED)                 \
    X(MISSING_REQUIRED_FIELDS) X(INVALID_INPUT_FORMAT) X(INVALID_DATE_FORMAT) X(INVALID_QUANTITY)              \
    X(INVALID_SCOPE) X(INVALID_STAFF_ID) X(INVALID_ACCOUNT_ID) X(INVALID_TRANSACTION_ID)                       \
    X(INVALID_ACTIVITY_TYPE) X(INVALID_REPORT_DATA) X(INVALID_INVENTORY_DATA) X(EMPTY_ARRAY) X(NEGATIVE_VALUE) \
    X(DUPLICATE_FLOCK_NAME) X(DUPLICATE_FARM_NAME) X(DUPLICATE_ACCOUNT_NAME) X(DUPLICATE_STAFF_NAME)           \
    X(DUPLICATE_ENTRY) X(NAME_ALREADY_EXISTS)                                                                  \
    X(FARM_NOT_FOUND) X(FLOCK_NOT_FOUND) X(ANIMAL_NOT_FOUND) X(BUILDING_NOT_FOUND) X(SECTION_NOT_FOUND)        \
    X(COOP_NOT_FOUND) X(STAFF_NOT_FOUND) X(ACCOUNT_NOT_FOUND) X(TRANSACTION_NOT_FOUND) X(ACTIVITY_NOT_FOUND)   \
    X(INVENTORY_NOT_FOUND) X(REPORT_NOT_FOUND) X(TYPE_NOT_FOUND) X(PATH_NOT_FOUND)                             \
    X(ROLE_HIERARCHY_VIOLATION) X(CANNOT_MODIFY_OWNER) X(CANNOT_DELETE_SELF) X(NOT_AUTHORIZED)                 \
    X(TOO_MANY_REQUESTS) X(SYNC_REQUEST_COOLDOWN)                                                              \
    X(FLOCK_CREATION_FAILED) X(FARM_CREATION_FAILED) X(BUILDING_CREATION_FAILED) X(SECTION_CREATION_FAILED)    \
    X(COOP_CREATION_FAILED) X(ANIMAL_CREATION_FAILED) X(STAFF_CREATION_FAILED) X(ACCOUNT_CREATION_FAILED)      \
    X(TRANSACTION_CREATION_FAILED) X(ACTIVITY_CREATION_FAILED) X(REPORT_CREATION_FAILED)                       \
    X(INVENTORY_UPDATE_FAILED) X(DATABASE_ERROR) X(INTERNAL_SERVER_ERROR) X(UPDATE_FAILED) X(DELETE_FAILED)    \
    X(FEED_REPORT_FAILED) X(PRODUCE_REPORT_FAILED) X(MORTALITY_REPORT_FAILED) X(HEALTH_REPORT_FAILED)          \
    X(MEDICATION_REPORT_FAILED) X(SANITATION_REPORT_FAILED) X(FARM_VISIT_REPORT_FAILED)                        \
    X(ITEM_MOVEMENT_FAILED)                                                                                    \
    X(NETWORK_ERROR) X(CONNECTION_TIMEOUT) X(NO_INTERNET) X(SSL_ERROR) X(STORAGE_ERROR) X(UNKNOWN_ERROR)

enum class ApiErrorCode {
#define TOLVANE_API_ERROR_ENUM(name) name,
    TOLVANE_API_ERROR_CODES(TOLVANE_API_ERROR_ENUM)
#undef TOLVANE_API_ERROR_ENUM
};

/// The value's own name ("TOKEN_EXPIRED").
QString apiErrorCodeName(ApiErrorCode code);
/// The enumeration text form shared by the program's enumerations: "ApiErrorCode.TOKEN_EXPIRED".
QString toString(ApiErrorCode code);
/// The value whose name equals `name` exactly (case-sensitive); UNKNOWN_ERROR when none does. Never fails.
ApiErrorCode apiErrorCodeFromName(const QString &name);

/// The error the server-access layer raises for a failed request: the HTTP status (0 when no reply arrived),
/// the symbolic code and a message for people.
class ApiError : public std::exception {
public:
    ApiError(int statusCode, ApiErrorCode errorCode, QString message);

    /// Builds the error from a decoded error body. Throws nlohmann::json::type_error when "errorCode" or
    /// "message" is present but not text, or "details" is present but not an object.
    static ApiError fromJson(const nlohmann::json &body, int statusCode);
    /// A failure without a reply: status 0, the code chosen by `kind` ("timeout", "ssl", "socket", ...).
    static ApiError network(const QString &kind, QString message);
    /// A failure without a reply worded by this program: the English table's text of `key` is its message (for
    /// the logs), and a screen shows the key's text in the language (`ownWords`).
    static ApiError ownNetworkFailure(const QString &kind, const QString &key,
                                      QList<std::pair<QString, QString>> params = {});
    /// A failure this program words itself, with a reply (`statusCode`) or without one (0): the English
    /// table's text of `key` is its message, and a screen shows the key's text in the language.
    static ApiError own(int statusCode, ApiErrorCode errorCode, const QString &key,
                        QList<std::pair<QString, QString>> params = {});
    /// The English table's text of `key` with `params`, the message of an error worded by this program.
    static QString englishText(const QString &key, const QList<std::pair<QString, QString>> &params = {});

    int statusCode() const { return m_statusCode; }
    ApiErrorCode errorCode() const { return m_errorCode; }
    const QString &message() const { return m_message; }

    /// A short description for people: the message, or the code when the message is empty.
    QString toString() const;

    /// The same error worded by this program rather than by the server: `message` is then our English (for
    /// the logs), and a screen shows the translation of `key` with `params` instead.
    ApiError ownWords(QString key, QList<std::pair<QString, QString>> params = {}) const;
    /// The table key of our own wording; empty where the message is the server's own words.
    const QString &textKey() const { return m_textKey; }
    const QList<std::pair<QString, QString>> &textParams() const { return m_textParams; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    int m_statusCode;
    ApiErrorCode m_errorCode;
    QString m_message;
    QByteArray m_what;
    QString m_textKey;
    QList<std::pair<QString, QString>> m_textParams;
};

} // namespace tolvane::net
