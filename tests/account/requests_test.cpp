// The account requests on their own: error forms and what follows a sign-in.
#include "locale/translations.h"
#include "accountfixture.h"
#include "engine/servicechannels.h"
#include "net/apierror.h"

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using net::ApiErrorCode;
using nlohmann::json;

namespace {

// Runs the account requests without a screen. Most tests script a reply for a path with answer(),
// run the request's coroutine with runTask, and check the value or ApiError that comes out;
// failureOf turns the thrown error into a value to inspect. The last test builds its own
// AccountRequests over a slow key store, to watch the order of storing the tokens and starting the
// session.
class AccountRequestsTest : public test::ScriptedScreenTest {
public:
    account::AccountRequests &requests() { return services().requests(); }

    /// Runs a request and returns the ApiError it failed with.
    template<typename T> std::optional<net::ApiError> failureOf(QCoro::Task<T> task)
    {
        // Only ApiError is caught, so an exception of another type leaves the helper and fails the
        // test. The value of a request that succeeds is dropped.
        try {
            test::runTask(std::move(task));
        } catch (const net::ApiError &e) {
            return e;
        }
        return std::nullopt;
    }
};

struct FixedFailure {
    const char *name;
    QString path;
    // Takes the fixture as well as the requests, because failureOf is its member and the lambdas
    // in the table capture nothing.
    std::function<std::optional<net::ApiError>(AccountRequestsTest &, account::AccountRequests &)> run;
    // The status of the error, not of the reply: the login row expects 401 although the reply came
    // with 200.
    int status;
    ApiErrorCode code;
    QString key; ///< our own wording: the logs keep its English, the screens show it in the language
};

} // namespace

TEST_F(AccountRequestsTest, AnUnreadableReplyBecomesTheRequestsOwnError)
{
    const auto login = [](AccountRequestsTest &t, account::AccountRequests &r) {
        return t.failureOf(r.login(nlohmann::ordered_json{{"login", "jo"}}));
    };
    const FixedFailure cases[] = {
        {"login", u"/user/login"_s, login, 401, ApiErrorCode::INVALID_CREDENTIALS, u"auth.failures.loginFailed"_s},
        {"register", u"/user/register"_s,
         [](auto &t, auto &r) { return t.failureOf(r.registerAccount(nlohmann::ordered_json::object())); }, 500,
         ApiErrorCode::INTERNAL_SERVER_ERROR, u"auth.failures.registrationFailed"_s},
        {"recovery", u"/user/requestPasswordReset"_s,
         [](auto &t, auto &r) { return t.failureOf(r.requestPasswordReset(u"jo"_s)); }, 400,
         ApiErrorCode::INVALID_INPUT_FORMAT, u"auth.failures.recoveryFailed"_s},
        {"reset code", u"/user/verifyPasswordReset"_s,
         [](auto &t, auto &r) { return t.failureOf(r.verifyPasswordReset(u"jo"_s, 12)); }, 400,
         ApiErrorCode::INVALID_INPUT_FORMAT, u"auth.failures.verifyCodeFailed"_s},
        {"get started", u"/user/unverified/create"_s,
         [](auto &t, auto &r) { return t.failureOf(r.createUnverifiedUser(u"a@farm.example"_s)); }, 500,
         ApiErrorCode::INTERNAL_SERVER_ERROR, u"auth.failures.createUnverifiedFailed"_s},
        {"confirmation", u"/user/unverified/verify"_s,
         [](auto &t, auto &r) { return t.failureOf(r.verifyUnverifiedEmail(u"a@farm.example"_s, 5)); }, 400,
         ApiErrorCode::INVALID_INPUT_FORMAT, u"auth.failures.confirmationFailed"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The status is 200, so nothing but the unreadable body can make the request fail.
        answer(c.path, test::rawReply(200, "<html>not json</html>", u"text/html"_s));
        const auto error = c.run(*this, requests());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->statusCode(), c.status);
        EXPECT_EQ(error->errorCode(), c.code);
        EXPECT_EQ(error->message(), locale::Translations::english()->translate(c.key));
        EXPECT_EQ(error->textKey(), c.key);
        const auto german = locale::Translations::load(u"de"_s);
        EXPECT_EQ(account::describeFailure(*error, *german), german->translate(c.key));
        // Guards the check above: if both languages had the same words, an untranslated message
        // would pass it too.
        EXPECT_NE(german->translate(c.key), error->message());

        // A refusal of the server passes through as it is.
        answer(c.path, test::jsonReply(429, {{"errorCode", "TOO_MANY_REQUESTS"}, {"message", "Slow down"}}));
        // The same request now meets the 429. Login, for example, gives 429 here and not the 401
        // of its row.
        const auto refusal = c.run(*this, requests());
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->statusCode(), 429);
        EXPECT_EQ(refusal->message(), u"Slow down"_s);
        EXPECT_EQ(account::describeFailure(*refusal, *locale::Translations::load(u"de"_s)), u"Slow down"_s)
            << "the server's own words stay as they came";
    }
}

TEST_F(AccountRequestsTest, AVerificationReplyWithoutAnAddressIsAFailure)
{
    // Valid JSON with status 200, but the address is a number and not a string, which ends in the
    // same error as an unreadable reply.
    answer(u"/user/verifyPasswordReset"_s, test::jsonReply(200, {{"email", 42}}));
    const auto error = failureOf(requests().verifyPasswordReset(u"jo"_s, 12));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->textKey(), u"auth.failures.verifyCodeFailed"_s);
}

TEST_F(AccountRequestsTest, OnlyTheUsualAcknowledgementCountsAsSent)
{
    // Status and shape equal those of the next reply. Only the message differs, so its text alone
    // decides between false and true, and neither case throws.
    answer(u"/user/requestPasswordReset"_s, test::jsonReply(200, {{"message", "Sent"}}));
    EXPECT_EQ(test::runTask(requests().requestPasswordReset(u"jo"_s)), false);
    answer(u"/user/requestPasswordReset"_s,
           test::jsonReply(200, {{"message", "If your account exists, you will receive a password reset code."}}));
    EXPECT_EQ(test::runTask(requests().requestPasswordReset(u"jo"_s)), true);
}

TEST_F(AccountRequestsTest, TheSocketStartsOnlyOnceTheTokensAreStoredEvenWithASlowKeyStore)
{
    // A key store whose writes take longer than the pause before the socket starts.
    QMap<QString, QString> store;
    namespace storage = engine::services::secureStorage;
    net.channels.registerChannel(
        storage::Channel, [&store](const QString &method, const QCborValue &arguments) -> QCoro::Task<QCborValue> {
            const QString key = arguments.toMap().value(u"key"_s).toString();
            if (method == storage::Write) {
                // The key enters the map only after the pause, so for 80 ms a write has begun
                // while a look into the store still finds nothing.
                co_await QCoro::sleepFor(80ms);
                store.insert(key, arguments.toMap().value(u"value"_s).toString());
                co_return QCborValue();
            }
            // A missing key reads as null and not as an empty string, which keeps "absent" apart
            // from "stored but empty".
            if (method == storage::Read)
                co_return store.contains(key) ? QCborValue(store.value(key)) : QCborValue(QCborValue::Null);
            if (method == storage::Delete)
                store.remove(key);
            co_return QCborValue();
        });
    bool storedAtStart = false;
    // The callback notes what the store holds at the moment it runs. A look after completeSignIn
    // would find both tokens whatever the order had been.
    account::AccountRequests slow(net.transport, test::fastAccountTimings(), [&]() -> QCoro::Task<> {
        storedAtStart = store.contains(u"jwt"_s) && store.contains(u"refreshToken"_s);
        co_return;
    });
    const QString token = test::makeToken(net.clock, 1h, u"user-9"_s);
    const auto userId = test::runTask(slow.completeSignIn(token, test::makeToken(net.clock, 24h, u"user-9"_s)));
    ASSERT_TRUE(userId);
    // Two optionals are nested here: the outer one belongs to runTask, the inner one is the user
    // id that completeSignIn read for the token's user.
    EXPECT_EQ(*userId, std::optional<QString>(u"user-9"_s));
    EXPECT_TRUE(storedAtStart);
}
