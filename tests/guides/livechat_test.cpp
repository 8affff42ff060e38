// Live support: who the chat is told about, the chat page's address, the chat account's configuration and the
// screen over a stand-in web view.
#include "engine/widgets/webview.h"
#include "guides/livechat.h"
#include "guides/screens/livesupportscreen.h"
#include "settings/securestorage.h"

#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/gui/uifixture.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace tolvane;
using guides::LiveChatConfigService;
using guides::LiveSupportScreen;

// The name comes from userAlias, then username, then the fixed word User. A token that cannot be
// split or parsed gives no visitor at all, which is not the same as a readable token without a
// name.
TEST(LiveChat, TheVisitorComesFromTheTokensClaimsAndTravelsEncoded)
{
    struct Case {
        const char *name;
        QString token;
        std::optional<QString> expectedName;
        QString email;
    };
    const Case cases[] = {
        {"alias first", test::makeToken({{"userAlias", "Demo Farmer"}, {"username", "demo"}, {"email", "d@x.io"}, {"_id", "u1"}}),
         u"Demo Farmer"_s, u"d@x.io"_s},
        {"user name without alias", test::makeToken({{"username", "demo"}}), u"demo"_s, QString()},
        {"neither", test::makeToken({{"role", "owner"}}), u"User"_s, QString()},
        {"two parts", u"abc.def"_s, std::nullopt, QString()},
        {"payload not JSON", u"a.bm90IGpzb24.c"_s, std::nullopt, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto visitor = guides::visitorIdentityFromToken(c.token);
        // Past this line a visitor exists exactly when a name is expected, so both dereferences
        // below are valid.
        ASSERT_EQ(visitor.has_value(), c.expectedName.has_value());
        if (visitor) {
            EXPECT_EQ(visitor->name, *c.expectedName);
            EXPECT_EQ(visitor->email, c.email);
        }
    }

    // The base address keeps its own path: /ext is followed by livechat/chat, the property id and
    // the widget id.
    const guides::LiveChatEndpoints endpoints = guides::LiveChatEndpoints::under(QUrl(u"https://127.0.0.1:9/ext"_s));
    const guides::LiveChatConfig config{u"demo"_s, u"default"_s};
    EXPECT_EQ(guides::chatUrl(endpoints, config, std::nullopt).toString(), u"https://127.0.0.1:9/ext/livechat/chat/demo/default"_s);
    const guides::VisitorIdentity visitor{u"Zoë O'Neil & co"_s, u"z+1@farm.io"_s, u"id 7"_s, {}, {}};
    // Each value is encoded before it enters the query. A bare & in the name would start a new
    // parameter, and a bare + may be read back as a blank. So & becomes %26, + becomes %2B and ë
    // its two UTF-8 bytes %C3%AB, while the visitor's third field, id 7, travels as hash.
    EXPECT_EQ(guides::chatUrl(endpoints, config, visitor).toString(QUrl::FullyEncoded),
              u"https://127.0.0.1:9/ext/livechat/chat/demo/default?name=Zo%C3%AB%20O'Neil%20%26%20co&email=z%2B1%40farm.io&hash=id%207"_s);

    // The ids become path segments of the chat address, so a slash or a question mark would change
    // where it leads. A length of 64 still passes and 65 does not; letters outside ASCII are
    // refused too.
    for (const QString &good : {u"demo"_s, u"A-b_9"_s, QString(64, u'x')})
        EXPECT_TRUE(guides::isChatId(good)) << good.toStdString();
    for (const QString &bad : {QString(), u"../admin"_s, u"a/b"_s, u"a?b"_s, QString(65, u'x'), u"dé"_s})
        EXPECT_FALSE(guides::isChatId(bad)) << bad.toStdString();
}

namespace {

// The chat service is built from http and secure, and secure from the stack's channels. Members
// are initialised in the order of their declaration, so the service has to stay last.
class LiveChatServiceTest : public ::testing::Test {
protected:
    void answer(int status, const nlohmann::json &body)
    {
        // The captures of a coroutine lambda live in the closure, here the one held by
        // http.handler, and not in the coroutine's frame. Replace the handler only when no request
        // is still running; the tests do so by finishing each runTask first.
        http.handler = [status, body](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
            co_return test::jsonReply(status, body);
        };
    }
    void signIn(const nlohmann::json &claims)
    {
        // The token goes straight into the fake store, without any sign-in, and the next address
        // built picks it up.
        stack.services.secureStore[u"jwt"_s] = test::makeToken(claims);
    }

    test::NetStack stack;
    test::FakeHttpClient http;
    settings::SecureStorage secure{stack.channels};
    LiveChatConfigService chat{http, secure, guides::LiveChatEndpoints::under(QUrl(u"https://127.0.0.1:9/ext"_s))};
};

} // namespace

TEST_F(LiveChatServiceTest, TheAccountIsAskedUntilKnownAndTheVisitorAtEveryAddress)
{
    // Three answers that must not give an address: one without a widget id, one whose property id
    // would climb out of its path, and an error status whose body would otherwise be complete.
    answer(200, {{"propertyId", "demo"}});
    EXPECT_FALSE(*test::runTask(chat.buildChatUrl()));
    answer(200, {{"propertyId", "../x"}, {"widgetId", "default"}});
    EXPECT_FALSE(*test::runTask(chat.buildChatUrl()));
    answer(503, {{"propertyId", "demo"}, {"widgetId", "default"}});
    EXPECT_FALSE(*test::runTask(chat.buildChatUrl()));
    // None of the three failures was kept as an answer, so each call sent its own request.
    EXPECT_EQ(http.count(u"/ext/api/config/tawkto"_s), 3);
    EXPECT_TRUE(http.requests.last().headers.isEmpty()); // no token, no device id

    answer(200, {{"propertyId", "demo"}, {"widgetId", "default"}});
    signIn({{"userAlias", "Demo Farmer"}, {"email", "demo@tolvane.local"}, {"_id", "u1"}});
    const std::optional<QUrl> first = *test::runTask(chat.buildChatUrl());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->query(QUrl::FullyEncoded).contains(u"name=Demo%20Farmer"_s));

    // Another user signs in: the next address names them, and the account is not asked again.
    signIn({{"userAlias", "Peter Otieno"}, {"email", "demo-manager@tolvane.local"}, {"_id", "u2"}});
    const std::optional<QUrl> second = *test::runTask(chat.buildChatUrl());
    ASSERT_TRUE(second);
    EXPECT_TRUE(first->path().endsWith(u"/chat/demo/default"_s)) << first->path().toStdString();
    EXPECT_EQ(second->path(), first->path()) << "the ids learnt once hold for the whole session";
    EXPECT_TRUE(second->query(QUrl::FullyEncoded).contains(u"name=Peter%20Otieno"_s));
    EXPECT_FALSE(second->query().contains(u"Demo"_s));
    // Three failures and one success make four requests; the second address was built from the ids
    // already known.
    EXPECT_EQ(http.count(u"/ext/api/config/tawkto"_s), 4);

    stack.services.secureStore.remove(u"jwt"_s);
    // The token is read again for each address, so its removal takes the visitor away at once,
    // while the ids learnt earlier still lead to the chat.
    const std::optional<QUrl> anonymous = *test::runTask(chat.buildChatUrl());
    ASSERT_TRUE(anonymous);
    EXPECT_FALSE(anonymous->hasQuery());
}

namespace {

/// A web view that records what it was asked and reports what the test says.
class FakeWebView final : public engine::WebView {
public:
    using engine::WebView::WebView;
    // Nothing is loaded and no signal is sent from here. The test emits loadFinished and
    // loadFailed itself and so decides when each outcome happens.
    void load(const QUrl &url) override { loaded.append(url); }
    void runScript(const QString &script) override { scripts.append(script); }
    QList<QUrl> loaded;
    QStringList scripts;
};

// Hands the screen a factory instead of a real web view. Each view the screen asks for is kept in
// views and the rules it came with in rules, so a test can see what was requested and answer in
// the view's place.
class LiveSupportScreenTest : public test::UiFixture {
protected:
    LiveSupportScreen *open()
    {
        auto *screen = new LiveSupportScreen({chat, [this](const engine::WebViewRules &r, QWidget *parent) -> engine::WebView * {
                                                  rules = r;
                                                  views.append(new FakeWebView(parent));
                                                  return views.last();
                                              },
                                              t});
        navigator->pushPage(screen);
        QApplication::processEvents();
        return screen;
    }

    test::NetStack stack;
    test::FakeHttpClient http;
    settings::SecureStorage secure{stack.channels};
    LiveChatConfigService chat{http, secure, guides::LiveChatEndpoints::under(QUrl(u"https://127.0.0.1:9/ext"_s))};
    // A QPointer turns null when its widget is destroyed, which is how the test notices that a
    // view has been replaced; a plain pointer would dangle.
    QList<QPointer<FakeWebView>> views;
    engine::WebViewRules rules;
};

} // namespace

TEST_F(LiveSupportScreenTest, LoadsTheChatHidesTheBrandingAndShowsFailuresWithRetry)
{
    http.handler = [](const net::HttpRequest &) -> QCoro::Task<net::Reply> { co_return test::jsonReply(500, {}); };
    LiveSupportScreen *screen = open();
    ASSERT_TRUE(test::waitUntil([screen] { return screen->error().has_value(); }));
    EXPECT_EQ(*screen->error(), t->translate(u"live_support.noChat"_s));
    // The status 500 gives no ids and hence no address, so the screen reports its error before it
    // ever asks for a view.
    EXPECT_TRUE(views.isEmpty());

    http.handler = [](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
        co_return test::jsonReply(200, {{"propertyId", "demo"}, {"widgetId", "default"}});
    };
    screen->findChild<QPushButton *>(u"liveSupportRetry"_s)->click();
    // Retrying clears the old error within the click itself, before the new answer has arrived.
    EXPECT_FALSE(screen->error());
    ASSERT_TRUE(test::waitUntil([this] { return !views.isEmpty() && !views.last()->loaded.isEmpty(); }));
    // An origin is scheme, host and port, so the /ext path of the base address does not appear in
    // it.
    EXPECT_EQ(rules.allowedOrigin, QUrl(u"https://127.0.0.1:9"_s));
    EXPECT_TRUE(screen->isLoading());
    // The screen counts as loading from the request until the view reports the end of the load,
    // and that report also triggers the script checked below.
    Q_EMIT views.last()->loadFinished();
    EXPECT_FALSE(screen->isLoading());
    ASSERT_EQ(views.last()->scripts.size(), 1);
    EXPECT_TRUE(views.last()->scripts.first().contains(u"poweredby"_s));

    // The reason may be a whole error page. The head with its title 404 is dropped, the tags go,
    // and the line break with its blanks shrinks to a single blank, which leaves "Not Found No
    // such chat".
    Q_EMIT views.last()->loadFailed(u"<html><head><title>404</title></head><body><h1>Not Found</h1>\n  <p>No such"
                                    u" chat</p></body></html>"_s);
    ASSERT_TRUE(screen->error());
    EXPECT_EQ(*screen->error(), t->translate(u"live_support.loadFailed"_s, {{u"reason"_s, u"Not Found No such chat"_s}}))
        << "no markup on show";
    // A reason without markup passes through unchanged.
    Q_EMIT views.last()->loadFailed(u"Connection refused"_s);
    ASSERT_TRUE(screen->error());
    EXPECT_EQ(*screen->error(), t->translate(u"live_support.loadFailed"_s, {{u"reason"_s, u"Connection refused"_s}}));
    EXPECT_TRUE(screen->findChild<QPushButton *>(u"liveSupportRetry"_s)->isVisibleTo(screen));

    screen->findChild<QPushButton *>(u"liveSupportRefresh"_s)->click();
    // Refreshing asks the factory for a second view instead of loading again in the first, so the
    // wait is for two entries and an address in the newer one.
    ASSERT_TRUE(test::waitUntil([this] { return views.size() == 2 && !views.last()->loaded.isEmpty(); }));
    EXPECT_FALSE(screen->error());
    test::spin(std::chrono::milliseconds(5));
    EXPECT_TRUE(views.first().isNull()); // the old view is replaced
}
