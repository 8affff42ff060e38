/*
 * Checks how an error becomes a notice with a title, a message, an optional label, an optional
 * action and a kind. Errors go in as an ApiError, as an exception pointer or as bare text,
 * together with a translation table. The identity table exposes which key or English fallback was
 * chosen, a small table written to disk tests partial translations, and the real tables test the
 * wording. The last test also covers the farm functions that give an error's English text and its
 * translated text.
 */
#include "access/errornotice.h"

#include "farm/operationcalls.h"

#include "locale/translations.h"
#include "net/apierror.h"
#include "net/jwt.h"
#include "net/requestfailure.h"
#include "sync/syncresultreply.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::net;
using namespace tolvane::access;
using C = tolvane::net::ApiErrorCode;
using K = tolvane::access::ErrorType;

namespace {

// Label and action are separate because a notice can have a label with nothing to call, as for
// status 429. The action is recorded only as present or absent, since callables cannot be
// compared.
struct Expected {
    QString title;
    QString message;
    std::optional<QString> label;
    bool action;
    ErrorType kind;
};

void expectNotice(const ErrorNotice &notice, const Expected &e)
{
    EXPECT_EQ(notice.title, e.title);
    EXPECT_EQ(notice.message, e.message);
    EXPECT_EQ(notice.actionLabel, e.label);
    EXPECT_EQ(static_cast<bool>(notice.action), e.action);
    // Compared by name so that a failure prints the kind in words instead of a bare enum value.
    EXPECT_EQ(toString(notice.kind), toString(e.kind));
}

/// A language with a few of the keys only (and one empty title), written where Translations can load it.
std::shared_ptr<const locale::Translations> partialLanguage(QTemporaryDir &dir)
{
    // The file name has to be the language plus ".json", because the load below is given only "en"
    // and the directory. The caller owns the directory, which is deleted together with its
    // QTemporaryDir.
    QFile file(dir.filePath(u"en.json"_s));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"error": {"validation": {"invalid_quantity": {"title": "Bad Quantity", "message": "Quantities are whole grams."},
                                            "invalid_scope": {"title": "", "message": ""}},
                              "authentication": {"login_again": "Sign in again"}}})");
    // Closing flushes the buffered text; without it the loader could read an empty or cut-off
    // file.
    file.close();
    return locale::Translations::load(u"en"_s, dir.path());
}

} // namespace

// The status picks the family first and the code refines it within that family. INVALID_QUANTITY
// is a warning titled "Invalid Quantity" under 400, but a plain "Server Error" under 500. The
// server family is not simply every 5xx status: 501 gets the unknown notice, just as 0 does.
TEST(ErrorNoticeTest, ByStatusAndCodeWithoutTranslations)
{
    struct Case {
        int status;
        ApiErrorCode code;
        // An empty text stands for a server that gave no message, and what replaces it depends on
        // the code. Under 400, INVALID_QUANTITY falls back to "An error occurred", while
        // INVALID_INPUT_FORMAT has a general message key that shows instead. Where a translated
        // message takes precedence the server's text is dropped: "Wrong password for bob" and
        // "slow down" appear in no expected notice.
        QString serverMessage;
        // Among the server errors, the failed flock creation and the failed sanitation report are
        // of kind retry, while the others are errors with a "retry later" label. Under 401, bad
        // credentials and a failed token refresh lead to a login, but an unknown user is only
        // pointed to support.
        Expected expected;
    };
    // Every key translates to itself here, so the English fallbacks and the server's message show.
    const Case cases[] = {
        {0, C::NETWORK_ERROR, u"Connection refused"_s, {u"error.unknown.title"_s, u"Connection refused"_s, {}, false, K::error}},
        {501, C::UNKNOWN_ERROR, u""_s, {u"error.unknown.title"_s, u"error.unknown.message"_s, {}, false, K::error}},
        {400, C::INVALID_QUANTITY, u"must be positive"_s, {u"Invalid Quantity"_s, u"must be positive"_s, {}, false, K::warning}},
        {400, C::INVALID_QUANTITY, u""_s, {u"Invalid Quantity"_s, u"An error occurred"_s, {}, false, K::warning}},
        {400, C::INVALID_INPUT_FORMAT, u"bad"_s, {u"Invalid Input"_s, u"bad"_s, {}, false, K::warning}},
        {400, C::INVALID_INPUT_FORMAT, u""_s, {u"Invalid Input"_s, u"error.validation.invalid_input.message"_s, {}, false, K::warning}},
        {401, C::INVALID_CREDENTIALS, u"Wrong password for bob"_s,
         {u"error.authentication.failed.title"_s, u"error.authentication.failed.message"_s, u"error.authentication.login_again"_s, true, K::login}},
        {401, C::TOKEN_REFRESH_FAILED, u""_s,
         {u"error.authentication.expired.title"_s, u"error.authentication.expired.message"_s, u"error.authentication.expired.action"_s, true, K::login}},
        {401, C::USER_NOT_FOUND, u""_s,
         {u"error.authentication.user_not_found.title"_s, u"error.authentication.user_not_found.message"_s, u"error.authentication.contact_support"_s, false, K::error}},
        {403, C::INSUFFICIENT_PERMISSIONS, u"no"_s, {u"Insufficient Permissions"_s, u"no"_s, u"error.access.contact_owner"_s, false, K::error}},
        {403, C::CANNOT_DELETE_SELF, u"not you"_s, {u"Access Denied"_s, u"not you"_s, {}, false, K::error}},
        {404, C::FLOCK_NOT_FOUND, u""_s, {u"Flock Not Found"_s, u"An error occurred"_s, {}, false, K::error}},
        {404, C::TRANSACTION_NOT_FOUND, u"gone"_s, {u"Not Found"_s, u"gone"_s, {}, false, K::error}},
        {409, C::DUPLICATE_FARM_NAME, u"taken"_s, {u"Duplicate Farm Name"_s, u"taken"_s, {}, false, K::warning}},
        {409, C::NAME_ALREADY_EXISTS, u""_s, {u"Already Exists"_s, u"error.conflict.already_exists.message"_s, {}, false, K::warning}},
        {409, C::DUPLICATE_ENTRY, u"twice"_s, {u"Already Exists"_s, u"twice"_s, {}, false, K::warning}},
        {409, C::UNKNOWN_ERROR, u""_s, {u"Conflict"_s, u"error.conflict.already_exists.message"_s, {}, false, K::warning}},
        {429, C::TOO_MANY_REQUESTS, u"slow down"_s,
         {u"error.rate_limit.title"_s, u"error.rate_limit.message"_s, u"error.rate_limit.wait_action"_s, false, K::warning}},
        {502, C::FLOCK_CREATION_FAILED, u"db down"_s, {u"Flock Creation Failed"_s, u"db down"_s, u"error.server.retry_action"_s, false, K::retry}},
        {503, C::SANITATION_REPORT_FAILED, u""_s, {u"Report Submission Failed"_s, u"An error occurred"_s, u"error.server.retry_action"_s, false, K::retry}},
        {500, C::DATABASE_ERROR, u""_s, {u"Database Error"_s, u"An error occurred"_s, u"error.server.retry_later_action"_s, false, K::error}},
        {504, C::INTERNAL_SERVER_ERROR, u""_s, {u"Server Error"_s, u"error.server.internal.message"_s, u"error.server.retry_later_action"_s, false, K::error}},
        {500, C::INVALID_QUANTITY, u"odd"_s, {u"Server Error"_s, u"odd"_s, u"error.server.retry_later_action"_s, false, K::error}},
    };
    const auto t = locale::Translations::identity();
    for (const Case &c : cases) {
        // Names both status and code, because the same code occurs in several rows.
        SCOPED_TRACE(std::to_string(c.status) + " " + apiErrorCodeName(c.code).toStdString());
        // Every row is offered a callable, so an expected false means that the notice left it out,
        // not that there was none to take.
        expectNotice(buildErrorNotice(ApiError(c.status, c.code, c.serverMessage), *t, [] {}), c.expected);
    }
}

TEST(ErrorNoticeTest, TranslationsComeFirstAndEmptyOnesCountAsMissing)
{
    QTemporaryDir dir;
    const auto t = partialLanguage(dir);
    // Stops here if the file was not found or not read, since the later expectations would then
    // test only the fallbacks.
    ASSERT_TRUE(t->isLoaded());
    // A translated message wins over the server's: "from server" must not appear.
    expectNotice(buildErrorNotice(ApiError(400, C::INVALID_QUANTITY, u"from server"_s), *t, {}),
                 {u"Bad Quantity"_s, u"Quantities are whole grams."_s, {}, false, K::warning});
    // Both entries exist but are empty. The title falls back to English and the message to the
    // server's text, so a blank entry cannot blank out a notice.
    expectNotice(buildErrorNotice(ApiError(400, C::INVALID_SCOPE, u"from server"_s), *t, {}),
                 {u"Invalid Scope"_s, u"from server"_s, {}, false, K::warning});
    // Only the label has a translation here. It stays on the notice even without an action, so
    // code that shows a notice has to check the action before offering a button.
    const ErrorNotice login = buildErrorNotice(ApiError(401, C::INVALID_CREDENTIALS, {}), *t, {});
    EXPECT_EQ(login.actionLabel, u"Sign in again"_s);
    EXPECT_FALSE(login.action) << "no sign-in action given";
}

TEST(ErrorNoticeTest, TheRealEnglishTableCoversEveryNotice)
{
    const auto t = locale::Translations::load(u"en"_s);
    ASSERT_TRUE(t->isLoaded());
    // Crosses 9 statuses with 10 codes, 90 notices in all, including unlikely pairs such as 404
    // with TOKEN_EXPIRED, so that the general branches are reached too. The server message is left
    // empty so that it cannot hide a key the table lacks.
    for (const int status : {0, 400, 401, 403, 404, 409, 429, 500, 502}) {
        for (const ApiErrorCode code : {C::UNKNOWN_ERROR, C::INVALID_QUANTITY, C::TOKEN_EXPIRED, C::USER_NOT_FOUND,
                                        C::INSUFFICIENT_PERMISSIONS, C::FARM_NOT_FOUND, C::DUPLICATE_ENTRY,
                                        C::DUPLICATE_STAFF_NAME, C::ITEM_MOVEMENT_FAILED, C::DATABASE_ERROR}) {
            const ErrorNotice n = buildErrorNotice(ApiError(status, code, {}), *t, {});
            // A key without a translation shows as its own name, so the "error." prefix gives it
            // away. An absent label is replaced by "x", which passes.
            for (const QString &text : {n.title, n.message, n.actionLabel.value_or(u"x"_s)})
                EXPECT_FALSE(text.startsWith(u"error."_s)) << status << " " << apiErrorCodeName(code).toStdString()
                                                           << ": " << text.toStdString();
        }
    }
    // The overload for bare text gets one text that mentions a socket, one that mentions a timeout
    // and one that mentions neither.
    for (const QString &text : {u"socket closed"_s, u"timeout"_s, u"boom"_s}) {
        const ErrorNotice n = buildErrorNotice(text, *t);
        EXPECT_FALSE(n.title.startsWith(u"error."_s) || n.message.startsWith(u"error."_s)) << text.toStdString();
    }
}

// Errors other than ApiError are sorted by words in their text, whatever the case: "Socket closed
// by peer" and "CONNECTION reset" both become connection notices, and "Request Timeout" becomes a
// retry. A JwtError about an invalid token matches none of these words and stays unexpected; it
// does not lead to a login.
TEST(ErrorNoticeTest, OtherErrorsByTheirText)
{
    const auto t = locale::Translations::identity();
    struct Case {
        // A pointer can hold something that is not a std::exception, such as the thrown 42, or
        // nothing at all. Neither has a text to sort by, so both end as unexpected. The null case
        // needs its own guard, because rethrowing a null pointer is undefined.
        std::exception_ptr error;
        Expected expected;
    };
    const Case cases[] = {
        {std::make_exception_ptr(std::runtime_error("Socket closed by peer")),
         {u"error.network.connection.title"_s, u"error.network.connection.message"_s, u"error.network.check_connection_action"_s, false, K::connection}},
        {std::make_exception_ptr(std::runtime_error("CONNECTION reset")),
         {u"error.network.connection.title"_s, u"error.network.connection.message"_s, u"error.network.check_connection_action"_s, false, K::connection}},
        {std::make_exception_ptr(std::runtime_error("Request Timeout")),
         {u"error.network.timeout.title"_s, u"error.network.timeout.message"_s, u"error.network.retry_action"_s, false, K::retry}},
        {std::make_exception_ptr(JwtError(u"Invalid token"_s)),
         {u"error.unexpected.title"_s, u"error.unexpected.message"_s, {}, false, K::error}},
        {std::make_exception_ptr(42), {u"error.unexpected.title"_s, u"error.unexpected.message"_s, {}, false, K::error}},
        {std::exception_ptr(), {u"error.unexpected.title"_s, u"error.unexpected.message"_s, {}, false, K::error}},
        // An ApiError goes by its status, whatever its text says.
        {std::make_exception_ptr(ApiError(0, C::NETWORK_ERROR, u"socket timeout"_s)),
         {u"error.unknown.title"_s, u"socket timeout"_s, {}, false, K::error}},
    };
    // A callable is offered each time, yet no row expects an action: none of these errors is a
    // login notice.
    for (const Case &c : cases)
        expectNotice(buildErrorNotice(c.error, *t, [] {}), c.expected);
}

TEST(ErrorNoticeTest, LoginNoticesCarryTheSignInAction)
{
    int signIns = 0;
    // Goes through the exception pointer, so the ApiError must be recovered with its status and
    // code before the login branch can be chosen.
    const ErrorNotice notice =
        buildErrorNotice(std::make_exception_ptr(ApiError(401, C::TOKEN_EXPIRED, {})), *locale::Translations::identity(),
                         [&] { ++signIns; });
    ASSERT_TRUE(notice.action);
    notice.action();
    // Exactly one call also shows that building the notice did not run the action itself.
    EXPECT_EQ(signIns, 1);
    EXPECT_EQ(toString(ErrorType::connection), u"ErrorType.connection"_s);
}

// Where the server answered without words of its own, the notice and the failure texts read the language's
// words, never our English.
TEST(ErrorNoticeTest, OurOwnEnglishIsNotShown)
{
    const auto german = locale::Translations::load(u"de"_s);
    // Attaches a translation key and its values to an error whose English text was made on our
    // side. Without that mark the text would look like the server's own message and be shown as it
    // is.
    const ApiError worded = ApiError(502, C::UNKNOWN_ERROR, u"Server returned 502"_s)
                                .ownWords(u"apiErrors.serverReturned"_s, {{u"status"_s, u"502"_s}});
    const ErrorNotice notice = buildErrorNotice(worded, *german, {});
    // The notice's exact wording is left open. It only has to differ from our English, be
    // non-empty and not be a bare key.
    EXPECT_NE(notice.message, u"Server returned 502"_s);
    EXPECT_FALSE(notice.message.isEmpty() || notice.message.startsWith(u"error."_s)) << notice.message.toStdString();
    // The key's German sentence is used with the status value filled in, giving "Fehler 502".
    EXPECT_EQ(farm::shownErrorText(worded, *german), u"Der Server hat mit Fehler 502 geantwortet."_s);

    // Every layer's own failure keeps its English for the logs and reads the language's words on a screen; the
    // server's words stay as they came.
    using RF = net::RequestFailure;
    struct Case {
        const char *name;
        std::exception_ptr error;
        // What operationErrorText returns; no table is passed to it, so it does not depend on the
        // language.
        QString english;
        // What shownErrorText returns with the German table. It equals the English field when the
        // error carries no key.
        QString shown;
    };
    // The two OperationFailed rows differ only in the key: with one, the text is ours and gets
    // translated; without one, it is taken as the server's reason and kept. Values put into a
    // sentence are not translated, so "bad count" stays English inside the German one.
    const Case cases[] = {
        {"a refusal worded by us", std::make_exception_ptr(ApiError::own(401, C::TOKEN_EXPIRED, u"apiErrors.tokenExpired"_s)),
         u"Authentication token expired"_s, u"Anmeldetoken abgelaufen"_s},
        {"a request never sent", std::make_exception_ptr(RF::own(RF::Kind::MissingToken, u"apiErrors.tokenNotFound"_s)),
         u"Token not found"_s, u"Token nicht gefunden"_s},
        {"a reply that would not parse",
         std::make_exception_ptr(RF::own(RF::Kind::Parse, u"apiErrors.parseFailed"_s, {{u"detail"_s, u"bad count"_s}})),
         u"Failed to parse server response: bad count"_s, u"Serverantwort konnte nicht gelesen werden: bad count"_s},
        {"a refusal without the server's reason",
         std::make_exception_ptr(sync::OperationFailed(u"Failed to create farm"_s, u"farmOutcomes.refused.createFarm"_s)),
         u"Failed to create farm"_s, u"Betrieb konnte nicht erstellt werden"_s},
        {"the server's reason", std::make_exception_ptr(sync::OperationFailed(u"Building limit reached"_s)),
         u"Building limit reached"_s, u"Building limit reached"_s},
        {"the server's refusal", std::make_exception_ptr(ApiError(409, C::DUPLICATE_ENTRY, u"Schon vorhanden"_s)),
         u"Schon vorhanden"_s, u"Schon vorhanden"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Rethrowing is the way to get from the pointer to the exception. Catching by reference
        // keeps the real type, such as ApiError, which a copy into std::exception would slice away
        // along with the key.
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception &e) {
            EXPECT_EQ(farm::operationErrorText(e), c.english);
            EXPECT_EQ(farm::shownErrorText(e, *german), c.shown);
        }
    }
}
