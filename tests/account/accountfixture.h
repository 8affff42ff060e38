#pragma once

#include "support/core/nettestkit.h"
#include "support/server/serverstack.h"
#include "engine/widgets/navigator.h"
#include "account/accountservices.h"
#include "account/screens/accountnavigation.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/gui/widgetfixture.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <map>

#include <memory>

// Readable texts in failure messages.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tolvane::test {

/// Waits shrunk to milliseconds; the countdown counts whole seconds of the fake clock, looked at every 2 ms.
account::AccountTimings fastAccountTimings();

/// An account screen in a navigator in an offscreen window, with the English texts, a fake clock and the
/// account services over a transport the test gives.
class AccountScreenFixture : public WidgetFixture {
protected:
    void TearDown() override;

    /// Builds the account services over `transport` and shows an empty navigator.
    void setUpScreens(net::HttpTransport &transport);
    account::AccountServices &services() { return *m_services; }
    engine::Navigator &navigator() { return *m_navigator; }

    /// Makes `screen` the only page.
    template<typename Screen> Screen *open(Screen *screen)
    {
        m_navigator->setRoot(screen, account::screenRouteName(screen));
        QApplication::processEvents();
        return screen;
    }
    /// The top page when it is a `Screen`.
    template<typename Screen> Screen *current() const { return qobject_cast<Screen *>(m_navigator->currentPage()); }
    template<typename Screen> Screen *waitForScreen(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        waitUntil([this] { return current<Screen>() != nullptr; }, timeout);
        return current<Screen>();
    }

    QString tr(const QString &key, const locale::TranslationParams &params = {}) const;
    /// The visible field named `name` on the top page.
    QLineEdit *field(const QString &name) const;
    /// Replaces the field's text by typing `text` into it.
    void type(const QString &name, const QString &text);
    /// The message under the field named `name` (empty when it passed).
    QString fieldError(const QString &name) const;
    /// Clicks a visible button on the top page by its text.
    void press(const QString &text);

    FakeClock clock;
    std::shared_ptr<const locale::Translations> english = locale::Translations::load(QStringLiteral("en"));
    /// Every start of the websocket session by a sign-in.
    int sessionStarts = 0;
    /// What the random source of the greetings answers.
    quint32 randomPick = 2;

private:
    std::unique_ptr<account::AccountServices> m_services;
    engine::Navigator *m_navigator = nullptr;
};

/// Screens against the local farm server over TLS on loopback.
class ServerScreenTest : public AccountScreenFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(stack.started);
        setUpScreens(stack.transport);
    }
    ServerStack stack;
};

/// Screens against scripted replies, for answers the local server never gives.
class ScriptedScreenTest : public AccountScreenFixture {
protected:
    void SetUp() override;
    /// Every later request to `path` gets `reply`; unknown paths get a 404.
    void answer(const QString &path, net::Reply reply) { m_replies[path] = std::move(reply); }
    /// The JSON body of the last request to `path` (null when none was sent).
    nlohmann::ordered_json lastBody(const QString &path) const;

    NetStack net;

private:
    std::map<QString, net::Reply> m_replies;
};

} // namespace tolvane::test
