/*
 * Turns a failed call into the notice shown for it: title, message, kind and, for some errors, an
 * action label. An exception pointer is unpacked and passed on as an API error or as plain text.
 * For an API error the HTTP status picks a table and the error code a row in it, while 401 and 429
 * are answered before the tables are asked. Plain text is sorted by the words found in it. All
 * wording goes through Texts, which settles whether the translation, the server's message or an
 * English fallback is used.
 */
#include "access/errornotice.h"

#include "locale/translations.h"
#include "net/apierror.h"

#include <span>

using namespace Qt::StringLiterals;

namespace tolvane::access {

namespace {

/// Which text a notice's message prefers.
enum class MessageRule {
    TranslationFirst, ///< the code's own translated message, else the server's, else "An error occurred"
    ServerFirst,      ///< the server's message, else the translation of the key (the key itself without one)
};

/// One notice of a status: its key stem (".title" / ".message"), the English title used when the title has no
/// translation, the key of the action label (empty: none), the kind, and the message rule.
struct Row {
    net::ApiErrorCode code;
    QStringView stem;
    QStringView titleFallback;
    QStringView actionKey;
    ErrorType kind;
    // The rows written without a rule take this default; the catch-all row of each table names
    // ServerFirst, since a text for any code says less than the server's own message.
    MessageRule rule = MessageRule::TranslationFirst;
};

/// The notices of one status: by code, and the one for every other code.
struct Table {
    // A view of a static array below, so the array has to be defined before its table and live as
    // long as it does.
    std::span<const Row> rows;
    // Used when no row matches. Its code is a filler that the lookup does not compare.
    Row otherwise;
};

using C = net::ApiErrorCode;
using K = ErrorType;
constexpr auto ServerFirst = MessageRule::ServerFirst;

// Codes are looked up within the table of their status: INVALID_QUANTITY finds its row here on a
// 400, but on a 500 it would get the catch-all row of the server table.
const Row validationRows[] = {
    {C::INVALID_FLOCK_DETAILS, u"error.validation.invalid_flock", u"Invalid Flock Data", {}, K::warning},
    {C::INVALID_FARM_TYPE, u"error.validation.invalid_farm_type", u"Invalid Farm Type", {}, K::warning},
    {C::INVALID_TYPE_IDS, u"error.validation.invalid_types", u"Invalid Type Selection", {}, K::warning},
    {C::INVALID_PATH_IDS, u"error.validation.invalid_path", u"Invalid Location", {}, K::warning},
    {C::CUSTOM_TYPE_CREATION_FAILED, u"error.validation.custom_type_failed", u"Custom Type Failed", {}, K::warning},
    {C::MISSING_REQUIRED_FIELDS, u"error.validation.missing_required", u"Missing Information", {}, K::warning},
    {C::INVALID_DATE_FORMAT, u"error.validation.invalid_date", u"Invalid Date", {}, K::warning},
    {C::INVALID_QUANTITY, u"error.validation.invalid_quantity", u"Invalid Quantity", {}, K::warning},
    {C::INVALID_SCOPE, u"error.validation.invalid_scope", u"Invalid Scope", {}, K::warning},
    {C::INVALID_STAFF_ID, u"error.validation.invalid_staff", u"Invalid Staff", {}, K::warning},
    {C::INVALID_REPORT_DATA, u"error.validation.invalid_report", u"Invalid Report Data", {}, K::warning},
    {C::EMPTY_ARRAY, u"error.validation.empty_data", u"No Data Provided", {}, K::warning},
    {C::NEGATIVE_VALUE, u"error.validation.negative_value", u"Invalid Value", {}, K::warning},
};
const Table validation{validationRows,
                       {C::UNKNOWN_ERROR, u"error.validation.invalid_input", u"Invalid Input", {}, K::warning, ServerFirst}};

// The one row here with an action key gives its notice a label without a callback, because fromRow
// fills in no action.
const Row accessRows[] = {
    {C::FARM_ACCESS_DENIED, u"error.access.farm_denied", u"Farm Access Denied", {}, K::error},
    {C::INSUFFICIENT_PERMISSIONS, u"error.access.insufficient_permissions", u"Insufficient Permissions",
     u"error.access.contact_owner", K::error},
    {C::ROLE_HIERARCHY_VIOLATION, u"error.access.role_hierarchy", u"Permission Denied", {}, K::error},
    {C::CANNOT_MODIFY_OWNER, u"error.access.cannot_modify_owner", u"Cannot Modify Owner", {}, K::error},
    {C::NOT_AUTHORIZED, u"error.access.not_authorized", u"Not Authorized", {}, K::error},
};
const Table access{accessRows, {C::UNKNOWN_ERROR, u"error.access.denied", u"Access Denied", {}, K::error, ServerFirst}};

const Row notFoundRows[] = {
    {C::FARM_NOT_FOUND, u"error.not_found.farm", u"Farm Not Found", {}, K::error},
    {C::FLOCK_NOT_FOUND, u"error.not_found.flock", u"Flock Not Found", {}, K::error},
    {C::ANIMAL_NOT_FOUND, u"error.not_found.animal", u"Animal Not Found", {}, K::error},
    {C::STAFF_NOT_FOUND, u"error.not_found.staff", u"Staff Not Found", {}, K::error},
    {C::ACCOUNT_NOT_FOUND, u"error.not_found.account", u"Account Not Found", {}, K::error},
    {C::ACTIVITY_NOT_FOUND, u"error.not_found.activity", u"Activity Not Found", {}, K::error},
    {C::REPORT_NOT_FOUND, u"error.not_found.report", u"Report Not Found", {}, K::error},
};
const Table notFound{notFoundRows, {C::UNKNOWN_ERROR, u"error.not_found.default", u"Not Found", {}, K::error, ServerFirst}};

// The last two rows share their stem and rule with the catch-all row. They differ from it in the
// title used when no translation exists: "Already Exists" instead of "Conflict".
const Row conflictRows[] = {
    {C::DUPLICATE_FLOCK_NAME, u"error.conflict.duplicate_flock", u"Duplicate Flock Name", {}, K::warning},
    {C::DUPLICATE_FARM_NAME, u"error.conflict.duplicate_farm", u"Duplicate Farm Name", {}, K::warning},
    {C::DUPLICATE_ACCOUNT_NAME, u"error.conflict.duplicate_account", u"Duplicate Account Name", {}, K::warning},
    {C::DUPLICATE_STAFF_NAME, u"error.conflict.duplicate_staff", u"Duplicate Staff Entry", {}, K::warning},
    {C::DUPLICATE_ENTRY, u"error.conflict.already_exists", u"Already Exists", {}, K::warning, ServerFirst},
    {C::NAME_ALREADY_EXISTS, u"error.conflict.already_exists", u"Already Exists", {}, K::warning, ServerFirst},
};
const Table conflict{conflictRows,
                     {C::UNKNOWN_ERROR, u"error.conflict.already_exists", u"Conflict", {}, K::warning, ServerFirst}};

constexpr QStringView RetryAction = u"error.server.retry_action";
constexpr QStringView RetryLaterAction = u"error.server.retry_later_action";
// Several codes may share one stem: every failed report, whatever its kind, reads the same to the
// user. A database error is of kind error with the "later" label, unlike the rows above it, which
// offer a retry.
const Row serverRows[] = {
    {C::FLOCK_CREATION_FAILED, u"error.server.flock_creation", u"Flock Creation Failed", RetryAction, K::retry},
    {C::FARM_CREATION_FAILED, u"error.server.farm_creation", u"Farm Creation Failed", RetryAction, K::retry},
    {C::STAFF_CREATION_FAILED, u"error.server.staff_failed", u"Staff Operation Failed", RetryAction, K::retry},
    {C::TRANSACTION_CREATION_FAILED, u"error.server.transaction_failed", u"Transaction Failed", RetryAction, K::retry},
    {C::ACTIVITY_CREATION_FAILED, u"error.server.activity_failed", u"Activity Creation Failed", RetryAction, K::retry},
    {C::REPORT_CREATION_FAILED, u"error.server.report_failed", u"Report Submission Failed", RetryAction, K::retry},
    {C::FEED_REPORT_FAILED, u"error.server.report_failed", u"Report Submission Failed", RetryAction, K::retry},
    {C::PRODUCE_REPORT_FAILED, u"error.server.report_failed", u"Report Submission Failed", RetryAction, K::retry},
    {C::MORTALITY_REPORT_FAILED, u"error.server.report_failed", u"Report Submission Failed", RetryAction, K::retry},
    {C::HEALTH_REPORT_FAILED, u"error.server.report_failed", u"Report Submission Failed", RetryAction, K::retry},
    {C::MEDICATION_REPORT_FAILED, u"error.server.report_failed", u"Report Submission Failed", RetryAction, K::retry},
    {C::SANITATION_REPORT_FAILED, u"error.server.report_failed", u"Report Submission Failed", RetryAction, K::retry},
    {C::FARM_VISIT_REPORT_FAILED, u"error.server.report_failed", u"Report Submission Failed", RetryAction, K::retry},
    {C::INVENTORY_UPDATE_FAILED, u"error.server.inventory_failed", u"Inventory Update Failed", RetryAction, K::retry},
    {C::ITEM_MOVEMENT_FAILED, u"error.server.inventory_failed", u"Inventory Update Failed", RetryAction, K::retry},
    {C::UPDATE_FAILED, u"error.server.update_failed", u"Update Failed", RetryAction, K::retry},
    {C::DELETE_FAILED, u"error.server.delete_failed", u"Delete Failed", RetryAction, K::retry},
    {C::DATABASE_ERROR, u"error.server.database", u"Database Error", RetryLaterAction, K::error},
};
const Table server{serverRows,
                   {C::UNKNOWN_ERROR, u"error.server.internal", u"Server Error", RetryLaterAction, K::error, ServerFirst}};

// Null stands for a status without a table, such as 422, which then gets the unknown-error notice.
// The four 5xx statuses listed share one table.
const Table *tableFor(int status)
{
    switch (status) {
    case 400:
        return &validation;
    case 403:
        return &access;
    case 404:
        return &notFound;
    case 409:
        return &conflict;
    case 500:
    case 502:
    case 503:
    case 504:
        return &server;
    default:
        return nullptr;
    }
}

// Looks up texts and applies the fallback orders. It keeps a reference to the translations, so it
// must not outlive them; the builders below create one on the stack for each call.
class Texts {
public:
    explicit Texts(const locale::Translations &t) : m_t(t) {}

    QString t(QStringView key) const { return m_t.translate(key.toString()); }
    /// The translation when there is one, else the fallback.
    QString translatedOr(QStringView key, const QString &fallback) const
    {
        const QString text = t(key);
        // A key without a translation comes back as the key itself, so getting the key back counts
        // as missing, and so does an empty text.
        return text != key && !text.isEmpty() ? text : fallback;
    }
    /// The translation when there is one, else the server's message, else a fixed sentence.
    QString translatedMessageOr(QStringView key, const QString &serverMessage) const
    {
        // The fixed sentence is the table's, or the English table's where the table lacks it.
        const QString fixed =
            translatedOr(u"apiErrors.noMessage", locale::Translations::english()->translate(u"apiErrors.noMessage"_s));
        // With no translation, a server message "Pen is full" is shown as it is; an empty one
        // gives way to the fixed sentence.
        return translatedOr(key, serverMessage.isEmpty() ? fixed : serverMessage);
    }
    /// The server's message when it has one, else the translation of the key.
    QString serverMessageOr(const QString &serverMessage, QStringView key) const
    {
        return serverMessage.isEmpty() ? t(key) : serverMessage;
    }

private:
    const locale::Translations &m_t;
};

// Words one row. For FLOCK_NOT_FOUND the title key is "error.not_found.flock.title", with "Flock
// Not Found" as its fallback, and the message key is "error.not_found.flock.message".
ErrorNotice fromRow(const Row &row, const QString &serverMessage, const Texts &texts)
{
    const QString stem = row.stem.toString();
    ErrorNotice notice;
    notice.title = texts.translatedOr(QString(stem + u".title"_s), row.titleFallback.toString());
    const QString messageKey = stem + u".message"_s;
    notice.message = row.rule == MessageRule::TranslationFirst ? texts.translatedMessageOr(messageKey, serverMessage)
                                                               : texts.serverMessageOr(serverMessage, messageKey);
    // Without an action key the label stays unset, so the notice offers no action.
    if (!row.actionKey.isEmpty())
        notice.actionLabel = texts.t(row.actionKey);
    notice.kind = row.kind;
    return notice;
}

ErrorNotice authenticationNotice(net::ApiErrorCode code, const Texts &texts, std::function<void()> openSignIn)
{
    // The server's own wording is not shown here: it may say more than a stranger should learn.
    ErrorNotice notice;
    QString stem;
    // An unknown user gets a support label and no callback; `openSignIn` is dropped in this
    // branch.
    if (code == C::USER_NOT_FOUND) {
        stem = u"error.authentication.user_not_found"_s;
        notice.actionLabel = texts.t(u"error.authentication.contact_support");
        notice.kind = K::error;
    } else {
        // A failed token refresh reads as an expired session. Any code other than these two and
        // USER_NOT_FOUND is worded as a failed sign-in.
        const bool expired = code == C::TOKEN_EXPIRED || code == C::TOKEN_REFRESH_FAILED;
        stem = expired ? u"error.authentication.expired"_s : u"error.authentication.failed"_s;
        notice.actionLabel = texts.t(expired ? u"error.authentication.expired.action" : u"error.authentication.login_again");
        notice.action = std::move(openSignIn);
        notice.kind = K::login;
    }
    // No English fallback is passed here, unlike in fromRow: a key missing from the translations
    // would itself appear as the text.
    notice.title = texts.t(QString(stem + u".title"_s));
    notice.message = texts.t(QString(stem + u".message"_s));
    return notice;
}

} // namespace

QString toString(ErrorType type)
{
    // Indexed by the enumerator's value, so a new kind needs its name at the matching position.
    static const QString names[] = {u"warning"_s, u"error"_s, u"retry"_s, u"login"_s, u"connection"_s};
    return u"ErrorType."_s + names[static_cast<int>(type)];
}

// `openSignIn` reaches the notice for a 401 alone; for other statuses it is discarded.
ErrorNotice buildErrorNotice(const net::ApiError &error, const locale::Translations &t, std::function<void()> openSignIn)
{
    const Texts texts(t);
    const int status = error.statusCode();
    // Our own English for a reply without the server's words is not shown: the table's message stands for it.
    const QString serverMessage = error.textKey().isEmpty() ? error.message() : QString();
    // Must come before the tables and the final return, both of which may show the server's
    // message.
    if (status == 401)
        return authenticationNotice(error.errorCode(), texts, std::move(openSignIn));
    if (status == 429)
        return {texts.t(u"error.rate_limit.title"), texts.t(u"error.rate_limit.message"),
                texts.t(u"error.rate_limit.wait_action"), {}, K::warning};
    if (const Table *table = tableFor(status)) {
        // The first row with the code wins, so a second row for the same code in one table would
        // have no effect.
        for (const Row &row : table->rows) {
            if (row.code == error.errorCode())
                return fromRow(row, serverMessage, texts);
        }
        return fromRow(table->otherwise, serverMessage, texts);
    }
    // Reached for a status without a table. The server's message comes first here too, and the
    // translated text stands in when it is empty.
    return {texts.t(u"error.unknown.title"), texts.serverMessageOr(serverMessage, u"error.unknown.message"),
            std::nullopt, {}, K::error};
}

// Sorts an error by its text, which itself does not appear in the notice.
ErrorNotice buildErrorNotice(const QString &errorText, const locale::Translations &t)
{
    const Texts texts(t);
    const QString lower = errorText.toLower();
    // Tested before the timeout, so "Connection timeout" gives the connection notice. The text was
    // lowercased above, so the search words must be lowercase too.
    if (lower.contains(u"socket"_s) || lower.contains(u"connection"_s))
        return {texts.t(u"error.network.connection.title"), texts.t(u"error.network.connection.message"),
                texts.t(u"error.network.check_connection_action"), {}, K::connection};
    if (lower.contains(u"timeout"_s))
        return {texts.t(u"error.network.timeout.title"), texts.t(u"error.network.timeout.message"),
                texts.t(u"error.network.retry_action"), {}, K::retry};
    return {texts.t(u"error.unexpected.title"), texts.t(u"error.unexpected.message"), std::nullopt, {}, K::error};
}

// Rethrows the stored exception to learn its type, then passes it to the overload that fits.
ErrorNotice buildErrorNotice(const std::exception_ptr &error, const locale::Translations &t,
                             std::function<void()> openSignIn)
{
    try {
        // Rethrowing a null pointer is undefined, so a null one skips the throw and falls through
        // to the last return.
        if (error)
            std::rethrow_exception(error);
    } catch (const net::ApiError &apiError) {
        // Stands ahead of the general handler so that an API error keeps its status and code
        // instead of being reduced to its text.
        return buildErrorNotice(apiError, t, std::move(openSignIn));
    } catch (const std::exception &other) {
        return buildErrorNotice(QString::fromUtf8(other.what()), t);
    } catch (...) {
    }
    // Serves a null pointer and exceptions not derived from std::exception. The empty text matches
    // no search word, so the result is the unexpected-error notice.
    return buildErrorNotice(QString(), t);
}

} // namespace tolvane::access
