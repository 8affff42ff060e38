/*
 * Checks which status, code and message an ApiError holds when it is made from a decoded JSON
 * body, from the kind of a network failure or by hand, and how it reads as text. The first tests
 * run tables of rows and name the row in a trace, and their checks are non-fatal, so one bad row
 * does not hide those after it. The last test covers the translation key, which is set where the
 * client worded the message itself and stays empty where the server did.
 */
#include "net/apierror.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::net::ApiError;
using tolvane::net::ApiErrorCode;

namespace {

// One row for fromJson: body and status go in, code and message are expected back, and the status
// must come back unchanged.
struct FromJsonCase {
    const char *name;
    nlohmann::json body;
    int status;
    ApiErrorCode code;
    QString message;
};

TEST(ApiErrorTest, FromJsonReadsCodeAndMessage)
{
    // Null members count as absent, so both fall back to UNKNOWN_ERROR and the stock message,
    // while an empty message is kept as sent. Code names match exactly: "token_expired" in lower
    // case and the unlisted "VERSION_EXPIRED" both become UNKNOWN_ERROR.
    const FromJsonCase cases[] = {
        {"empty body", nlohmann::json::object(), 418, ApiErrorCode::UNKNOWN_ERROR, u"An error occurred"_s},
        {"known code", {{"errorCode", "DUPLICATE_FARM_NAME"}, {"message", "Taken"}}, 409, ApiErrorCode::DUPLICATE_FARM_NAME,
         u"Taken"_s},
        {"empty message kept", {{"errorCode", "DUPLICATE_FARM_NAME"}, {"message", ""}}, 409,
         ApiErrorCode::DUPLICATE_FARM_NAME, QString()},
        {"null members", {{"errorCode", nullptr}, {"message", nullptr}, {"details", nullptr}}, 400,
         ApiErrorCode::UNKNOWN_ERROR, u"An error occurred"_s},
        {"code in other case", {{"errorCode", "token_expired"}}, 401, ApiErrorCode::UNKNOWN_ERROR, u"An error occurred"_s},
        {"code of no value", {{"errorCode", "VERSION_EXPIRED"}}, 403, ApiErrorCode::UNKNOWN_ERROR, u"An error occurred"_s},
        {"details object ignored", {{"errorCode", "FARM_NOT_FOUND"}, {"details", {{"id", 3}}}}, 404,
         ApiErrorCode::FARM_NOT_FOUND, u"An error occurred"_s},
        {"last client code", {{"errorCode", "STORAGE_ERROR"}, {"message", "disk"}}, 500, ApiErrorCode::STORAGE_ERROR,
         u"disk"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ApiError error = ApiError::fromJson(c.body, c.status);
        EXPECT_EQ(error.statusCode(), c.status);
        EXPECT_EQ(error.errorCode(), c.code);
        // A null and an empty QString compare equal, so the row with the empty message passes with
        // either.
        EXPECT_EQ(error.message(), c.message);
    }
}

TEST(ApiErrorTest, FromJsonRejectsMembersOfTheWrongKind)
{
    // Each body has one member of a JSON type that fromJson cannot read: a number as code, an
    // object as message, a string as details.
    const nlohmann::json bodies[] = {
        {{"errorCode", 12}},
        {{"message", {{"text", "x"}}}},
        {{"details", "not an object"}},
    };
    for (const auto &body : bodies) {
        SCOPED_TRACE(body.dump());
        // Unlike null, a wrong type does not fall back to UNKNOWN_ERROR. The library's own
        // type_error leaves fromJson, so a caller that catches only ApiError would miss it.
        EXPECT_THROW(ApiError::fromJson(body, 400), nlohmann::json::type_error);
    }
}

TEST(ApiErrorTest, NetworkKindChoosesTheCode)
{
    // "Timeout" and "timeout" give the same code, and a kind without a code of its own, such as
    // "dns", ends as NETWORK_ERROR.
    const std::pair<QString, ApiErrorCode> cases[] = {
        {u"timeout"_s, ApiErrorCode::CONNECTION_TIMEOUT}, {u"Timeout"_s, ApiErrorCode::CONNECTION_TIMEOUT},
        {u"ssl"_s, ApiErrorCode::SSL_ERROR},              {u"certificate"_s, ApiErrorCode::SSL_ERROR},
        {u"socket"_s, ApiErrorCode::NO_INTERNET},         {u"connection"_s, ApiErrorCode::NO_INTERNET},
        {u"unknown"_s, ApiErrorCode::NETWORK_ERROR},      {u"dns"_s, ApiErrorCode::NETWORK_ERROR},
    };
    for (const auto &[kind, code] : cases) {
        SCOPED_TRACE(kind.toStdString());
        const ApiError error = ApiError::network(kind, u"msg"_s);
        // Status 0 stands for a failure without any HTTP reply.
        EXPECT_EQ(error.statusCode(), 0);
        EXPECT_EQ(error.errorCode(), code);
        EXPECT_EQ(error.message(), u"msg"_s);
    }
}

TEST(ApiErrorTest, TextForms)
{
    EXPECT_EQ(tolvane::net::toString(ApiErrorCode::TOKEN_EXPIRED), u"ApiErrorCode.TOKEN_EXPIRED"_s);
    EXPECT_EQ(tolvane::net::toString(ApiErrorCode::USER_NOT_FOUND), u"ApiErrorCode.USER_NOT_FOUND"_s);
    EXPECT_EQ(tolvane::net::toString(ApiErrorCode::UNKNOWN_ERROR), u"ApiErrorCode.UNKNOWN_ERROR"_s);
    // Every name maps back to its own value.
    for (int i = 0; i <= static_cast<int>(ApiErrorCode::UNKNOWN_ERROR); ++i) {
        // The cast relies on the enumerators running from 0 without gaps and on UNKNOWN_ERROR
        // being the last; a code added after it would not be visited.
        const auto code = static_cast<ApiErrorCode>(i);
        EXPECT_EQ(tolvane::net::apiErrorCodeFromName(tolvane::net::apiErrorCodeName(code)), code);
    }
    EXPECT_STREQ(ApiError(500, ApiErrorCode::DATABASE_ERROR, u"Broken"_s).what(), "Broken");
    // With an empty message the text is just the code's name and the status, without the
    // "ApiErrorCode." prefix that the free toString puts in front.
    EXPECT_EQ(ApiError(409, ApiErrorCode::DUPLICATE_FARM_NAME, QString()).toString(), u"DUPLICATE_FARM_NAME (status 409)"_s);
}

} // namespace

// A body without a message leaves the words to us: the English stays for the logs and a key tells the screens.
TEST(ApiErrorTest, OurOwnWordsCarryTheirKey)
{
    const ApiError bare = ApiError::fromJson({{"errorCode", "FARM_NOT_FOUND"}}, 404);
    EXPECT_EQ(bare.message(), u"An error occurred"_s);
    EXPECT_EQ(bare.textKey(), u"apiErrors.noMessage"_s);
    EXPECT_TRUE(ApiError::fromJson({{"message", "Farm gone"}}, 404).textKey().isEmpty()) << "the server's words";
    // ownWords adds the key and its parameters to an error that already has its text; the checks
    // below make sure that message and status survive the call.
    const ApiError worded = ApiError(502, ApiErrorCode::UNKNOWN_ERROR, u"Server returned 502"_s)
                                .ownWords(u"apiErrors.serverReturned"_s, {{u"status"_s, u"502"_s}});
    EXPECT_EQ(worded.message(), u"Server returned 502"_s);
    EXPECT_EQ(worded.statusCode(), 502);
    EXPECT_EQ(worded.textParams(), (QList<std::pair<QString, QString>>{{u"status"_s, u"502"_s}}));
}
