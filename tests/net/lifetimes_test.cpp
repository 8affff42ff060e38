// Coroutines whose object dies while they wait (D4): the access controller dies with its session at sign-out and
// at every farm switch, an API client with the screen that owns it, the session service with the window. After
// the wait they must not touch the dead object: its memory is overwritten here as a reused block would be, with
// the address of a trap that records any call that still goes through it.
#include "engine/servicechannels.h"
#include "access/accesscontroller.h"
#include "net/apierror.h"
#include "net/authcontroller.h"
#include "settings/securestorage.h"

#include "support/core/accesstestkit.h"
#include "support/core/nettestkit.h"
#include "support/core/coro.h"
#include "support/core/scribbled.h"

#include <QtCore/QCborMap>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using net::HttpRequest;
using net::Reply;
using Kind = net::TransportFailure::Kind;
using nlohmann::json;

namespace {

/// Key-store calls that take a few milliseconds, as the desktop keyring's do, and then fail when the services say.
void slowKeyStore(engine::Channels &channels, test::FakeServices &services)
{
    namespace ks = engine::services::secureStorage;
    channels.registerChannel(
        ks::Channel, [&services](const QString &method, const QCborValue &args) -> QCoro::Task<QCborValue> {
            ++services.secureStoreCalls;
            co_await QCoro::sleepFor(5ms);
            if (!services.secureStoreFailure.isEmpty())
                throw engine::ChannelError(services.secureStoreFailure, u"key store failure (test)"_s);
            auto &store = services.secureStore;
            const QString key = args.toMap().value(u"key"_s).toString();
            if (method == ks::Read)
                co_return store.contains(key) ? QCborValue(store.value(key)) : QCborValue(nullptr);
            if (method == ks::Write)
                store.insert(key, args.toMap().value(u"value"_s).toString());
            else if (method == ks::Delete)
                store.remove(key);
            co_return QCborValue(nullptr);
        });
}

TEST(CoroutineLifetimeTest, AnAccessControllerDestroyedDuringAKeyStoreCallIsNotTouchedAgain)
{
    test::NetStack stack;
    net::AuthController auth(stack.transport, stack.session);
    slowKeyStore(stack.channels, stack.services);
    const json roleMap{{"farmowner", {500}}};
    test::storeAccessMap(stack.services, roleMap);

    engine::Channels trapChannels;
    test::FakeServices trapServices(trapChannels);
    settings::SecureStorage trap(trapChannels);

    struct Case {
        const char *name;
        std::function<QCoro::Task<>(access::AccessController &)> start;
    };
    const Case cases[] = {
        {"a load", [](access::AccessController &c) { return c.loadMaps(); }},
        {"a save", [roleMap](access::AccessController &c) { return c.saveMaps(roleMap, u"v2"_s); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        trapServices.secureStoreCalls = 0;
        test::Scribbled<access::AccessController> controller(auth, stack.session.secureStorage(), stack.clock);
        auto running = c.start(*controller);
        ASSERT_GT(stack.services.secureStoreCalls, 0) << "a key-store call is under way";
        const int callsBefore = stack.services.secureStoreCalls;
        controller.destroyAndFill(&trap); // the session ends: the controller goes with it
        EXPECT_TRUE(test::runTask(std::move(running)));
        test::spin(40ms);
        EXPECT_EQ(trapServices.secureStoreCalls, 0) << "the dead controller's key store was used";
        EXPECT_EQ(stack.services.secureStoreCalls, callsBefore) << "nothing more was asked of the key store";
    }
}

TEST(CoroutineLifetimeTest, AnApiClientDestroyedWhileItsRequestWaitsIsNotTouchedAgain)
{
    test::NetStack stack;
    stack.storeSession();
    test::FakeHttpClient trapHttp;
    trapHttp.handler = [](const HttpRequest &) -> QCoro::Task<Reply> {
        co_return test::jsonReply(200, json::object());
    };
    net::HttpTransport trap(trapHttp, stack.session, QUrl(u"https://trap.test"_s));

    struct Case {
        const char *name;
        Kind firstFailure;
        bool withRetries; ///< through sendWithRetry (its pause after a failed attempt) rather than send
        std::optional<QString> error;
    };
    const Case cases[] = {
        {"resend after a refused connection", Kind::Connection, false, std::nullopt},
        {"no reply in time", Kind::Deadline, false, u"Request timed out after 20 seconds"_s},
        {"pause before the next attempt", Kind::Timeout, true, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        stack.http.requests.clear();
        trapHttp.requests.clear();
        int calls = 0;
        stack.http.handler = [&calls, kind = c.firstFailure](const HttpRequest &r) -> QCoro::Task<Reply> {
            if (++calls == 1) {
                co_await QCoro::sleepFor(20ms);
                throw test::failureFor(r, kind);
            }
            co_return test::jsonReply(200, json{{"success", true}});
        };
        // The registration screen's client, checking a referral code while the screen is closed.
        test::Scribbled<net::ApiClient> api(stack.transport,
                                            net::ApiClientTimings{.attemptTimeout = 20s, .retryPauseUnit = 1ms});
        QCoro::Task<bool> running = [](net::ApiClient &client, bool retries) -> QCoro::Task<bool> {
            if (retries) {
                co_await client.sendWithRetry(client.request(u"GET"_s, u"/api/x"_s), u"test"_s);
                co_return true;
            }
            const Reply reply = co_await client.send(u"/api/affiliate/validate-code/ABC"_s, {}, u"GET"_s);
            co_return reply.statusCode == 200;
        }(*api, c.withRetries);
        api.destroyAndFill(&trap);

        try {
            EXPECT_EQ(test::runTask(std::move(running), 2s), true);
            EXPECT_FALSE(c.error) << "no failure";
        } catch (const net::ApiError &e) {
            ASSERT_TRUE(c.error) << e.message().toStdString();
            EXPECT_EQ(e.message(), *c.error);
        }
        EXPECT_TRUE(trapHttp.requests.isEmpty()) << "the dead client's transport was used";
        EXPECT_EQ(stack.http.requests.size(), c.error ? 1 : 2);
    }
}

TEST(CoroutineLifetimeTest, ASessionServiceDestroyedMidRestoreIsNotTouchedWhenItsCallEnds)
{
    // The window closes while the stored session is being restored: the service goes with it, and the channel
    // registry may go too, before the keyring answers.
    engine::Channels trapChannels;
    test::FakeServices trapServices(trapChannels);

    struct Case {
        const char *name;
        QString failure;
        bool registryGoes;
    };
    const Case cases[] = {
        {"the key store answers", {}, false},
        {"the key store fails", u"keyring_locked"_s, false},
        {"the registry went first", {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        trapServices.secureStoreCalls = 0;
        test::FakeClock clock;
        auto channels = std::make_unique<engine::Channels>();
        test::FakeServices services(*channels);
        slowKeyStore(*channels, services);
        services.secureStoreFailure = c.failure;
        test::Scribbled<net::SessionService> session(*channels, clock);
        QCoro::Task<bool> running = session->restore();
        ASSERT_EQ(services.secureStoreCalls, 1) << "the restore waits for the key store";
        session.destroyAndFill(&trapChannels);
        if (c.registryGoes)
            channels.reset();

        EXPECT_EQ(test::runTask(std::move(running)), false);
        test::spin(20ms);
        EXPECT_EQ(trapServices.secureStoreCalls, 0) << "the dead service's key store was used";
        EXPECT_EQ(services.secureStoreCalls, 1) << "nothing more was asked of the key store";
    }
}

} // namespace
