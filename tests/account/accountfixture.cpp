/*
 * Puts account screens into a navigator and drives them as a user would, by typing into fields and
 * clicking buttons found on the current page. A derived SetUp() has to call setUpScreens() before
 * any page helper runs, because the navigator and the services are made there. Scripted tests
 * answer requests from a map keyed by URL path, and lastBody() reads back what the screens sent.
 */
#include "accountfixture.h"

#include "account/screens/formfield.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::test {

account::AccountTimings fastAccountTimings()
{
    account::AccountTimings t;
    t.sessionStartDelay = 20ms;
    t.signInWelcomeDelay = 10ms;
    t.introDelay = 10ms;
    t.completionDelay = 10ms;
    t.focusScrollDelay = 5ms;
    t.focusScrollAnimation = 5ms;
    t.resetDoneDelay = 30ms;
    t.roleSheetDelay = 5ms;
    t.referralDebounce = 40ms;
    t.countdownPoll = 2ms;
    t.roleUpdatedSnack = 2s;
    t.roleFailedSnack = 2s;
    return t;
}

void AccountScreenFixture::setUpScreens(net::HttpTransport &transport)
{
    m_services = std::make_unique<account::AccountServices>(
        transport, english, fastAccountTimings(),
        [this]() -> QCoro::Task<> {
            ++sessionStarts;
            // A zero bound is answered before the modulo, which would otherwise divide by zero.
            // With randomPick at 2, a bound of 5 gives 2 and a bound of 2 gives 0.
            co_return;
        },
        clock, [this](quint32 bound) { return bound == 0 ? 0u : randomPick % bound; });
    m_navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{0ms, 4s});
    show(m_navigator);
}

void AccountScreenFixture::TearDown()
{
    // Requests and waits still running finish before the stack under them goes.
    spin(50ms);
    WidgetFixture::TearDown();
    QApplication::processEvents();
}

QString AccountScreenFixture::tr(const QString &key, const locale::TranslationParams &params) const
{
    return english->translate(key, params);
}

QLineEdit *AccountScreenFixture::field(const QString &name) const
{
    QWidget *page = m_navigator->currentPage();
    for (QLineEdit *edit : page->findChildren<QLineEdit *>(name)) {
        if (edit->isVisibleTo(page))
            return edit;
    }
    ADD_FAILURE() << "no visible field " << name.toStdString();
    return nullptr;
}

void AccountScreenFixture::type(const QString &name, const QString &text)
{
    QLineEdit *edit = field(name);
    if (!edit)
        return;
    edit->setFocus();
    edit->selectAll();
    // The Backspace removes the selected text even when `text` is empty, so type(name, "") really
    // clears a field.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

QString AccountScreenFixture::fieldError(const QString &name) const
{
    QLineEdit *edit = field(name);
    // Works only while the line edit is a direct child of its FormField.
    auto *formField = edit ? qobject_cast<account::FormField *>(edit->parentWidget()) : nullptr;
    return formField ? formField->error() : u"<no field>"_s;
}

void AccountScreenFixture::press(const QString &text)
{
    QWidget *page = m_navigator->currentPage();
    for (QPushButton *b : page->findChildren<QPushButton *>()) {
        if (b->isVisibleTo(page) && b->text() == text) {
            // A fatal failure here returns from press() alone; the calling test goes on with its
            // next line.
            ASSERT_TRUE(b->isEnabled()) << "button \"" << text.toStdString() << "\" is disabled";
            QTest::mouseClick(b, Qt::LeftButton);
            QApplication::processEvents();
            return;
        }
    }
    FAIL() << "no visible button \"" << text.toStdString() << "\"";
}

void ScriptedScreenTest::SetUp()
{
    net.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
        // The map is read at request time, so answer() may add or replace a reply after the screen
        // has opened.
        const auto it = m_replies.find(request.url.path(QUrl::FullyEncoded));
        net::Reply reply = jsonReply(404, nlohmann::json::object());
        if (it != m_replies.end())
            reply = it->second;
        co_return reply;
    };
    setUpScreens(net.transport);
}

nlohmann::ordered_json ScriptedScreenTest::lastBody(const QString &path) const
{
    // Searches from the newest request back and skips those without a body. A body that is not
    // JSON gives a discarded value instead of an exception.
    for (auto it = net.http.requests.crbegin(); it != net.http.requests.crend(); ++it) {
        if (it->url.path(QUrl::FullyEncoded) == path && it->body)
            return nlohmann::ordered_json::parse(it->body->toStdString(), nullptr, false);
    }
    return nullptr;
}

} // namespace tolvane::test
