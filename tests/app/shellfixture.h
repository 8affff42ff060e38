#pragma once

#include "support/server/serverstack.h"
#include "app/appservices.h"
#include "app/widgets/approot.h"
#include "app/widgets/authgate.h"
#include "app/widgets/roleapp.h"
#include "devserver/sessionendpoint.h"
#include "support/core/coro.h"
#include "support/gui/widgetfixture.h"

#include <QtCore/QPointer>

namespace tolvane::test {

/// Every wait of the application shrunk to milliseconds.
inline app::AppTimings fastAppTimings()
{
    using namespace std::chrono_literals;
    app::AppTimings t;
    t.shell.languagePrompt = 30ms;
    t.shell.connectAfterSignIn = 5ms;
    t.shell.installDenyListeners = 10ms;
    t.sessionWatch.pauseDrop = 60ms;
    t.sessionWatch.reconnectCheck = 30ms;
    t.connection.listenDelay = 5ms;
    t.connection.reconnectDelays = {10ms, 20ms, 50ms, 100ms, 150ms, 200ms, 250ms, 300ms};
    t.account.sessionStartDelay = 5ms;
    t.account.signInWelcomeDelay = 5ms;
    t.sheetAnimation = 0ms;
    return t;
}

/// The whole application (root, gate, applications) in an offscreen window, against the local farm server
/// with its websocket session, with in-memory native services.
class ShellFixture : public WidgetFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stack.started);
        new devserver::SessionEndpoint(stack.server.server());
    }
    void TearDown() override
    {
        WidgetFixture::TearDown();
        spin(std::chrono::milliseconds(20));
    }

    /// Builds and shows the application as the entry point does.
    void startApp(app::ShellHooks hooks = {})
    {
        app::AppServicesOptions options;
        options.server.apiBase = stack.server.apiBase();
        options.server.socketBase = stack.server.socketBase();
        options.tls = stack.server.sslConfiguration();
        options.timings = fastAppTimings();
        options.deviceLocale = [] { return QStringLiteral("en_GB"); };
        options.desktopDark = [this] { return desktopDark; };
        auto services = std::make_unique<app::AppServices>(stack.channels, std::move(options));
        services->start();
        root = new app::AppRoot(std::move(services), std::move(hooks));
        show(root);
    }

    app::AppServices &services() { return root->services(); }
    app::AuthGate &gate() { return root->gate(); }
    app::AppKind kind() { return gate().currentKind(); }
    bool waitForKind(app::AppKind wanted) { return waitUntil([&] { return kind() == wanted; }); }
    app::RoleApp *roleApp() { return qobject_cast<app::RoleApp *>(gate().currentApp()); }

    /// Signs in through the account requests, as the sign-in screen does.
    void signIn(const QString &email, const QString &password)
    {
        const std::optional<QString> device = runTask(services().session().deviceId());
        ASSERT_TRUE(device);
        nlohmann::ordered_json body{{"deviceId", device->toStdString()},
                                    {"login", email.toStdString()},
                                    {"password", password.toStdString()}};
        const std::optional<account::AccountReply> reply = runTask(services().accounts().requests().login(body));
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->statusCode, 200) << reply->body.dump();
    }

    ServerStack stack;
    QPointer<app::AppRoot> root;
    /// The desktop's own scheme, as the entry point reads it before the first frame.
    bool desktopDark = false;
};

} // namespace tolvane::test
