/*
 * Checks the session-expired notice in two ways: as a sheet that the prompt opens on a live
 * navigator, and as a bare widget built with a chosen language. The fixture shows a navigator
 * holding one root page, so a test can count sheets and pages from a known start.
 */
#include "realtime/screens/navigatorsessionprompt.h"
#include "realtime/screens/sessionexpiredsheet.h"

#include "engine/widgets/navigator.h"
#include "locale/translations.h"
#include "support/core/coro.h"
#include "support/gui/widgetfixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;

namespace {

class SessionExpiredSheetTest : public test::WidgetFixture {
protected:
    void SetUp() override
    {
        navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{.sheetAnimation = 1ms});
        navigator->setRoot(new QLabel(u"Home"_s));
        show(navigator);
    }
    engine::Navigator *navigator = nullptr;
};

TEST_F(SessionExpiredSheetTest, ShowsTheMessageAsTextAndClosesOnlyThroughOk)
{
    realtime::NavigatorSessionPrompt prompt(navigator);
    EXPECT_TRUE(prompt.isMounted());
    int acknowledged = 0;
    const QString message = u"<b>This device</b> has been logged out"_s;
    prompt.showSessionExpired(message, [&] { ++acknowledged; });
    ASSERT_EQ(navigator->sheetCount(), 1);
    auto *sheet = qobject_cast<realtime::SessionExpiredSheet *>(navigator->topSheetContent());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->heading(), u"Authentication Error"_s);
    EXPECT_TRUE(showsText(message)); // shown as it stands, never as markup

    // The dismissal is refused, so the task yields false. A task that gives no value at all
    // becomes true through value_or and fails the check too, so a missing answer cannot pass for a
    // refusal.
    EXPECT_FALSE(test::runTask<bool>(navigator->requestDismissTopSheet()).value_or(true));
    EXPECT_EQ(navigator->sheetCount(), 1);

    click(u"OK"_s);
    EXPECT_EQ(acknowledged, 1);
    EXPECT_EQ(navigator->sheetCount(), 0);
}

TEST_F(SessionExpiredSheetTest, SpeaksTheChosenLanguageAndKeepsTheServersWords)
{
    const auto german = locale::Translations::load(u"de"_s);
    struct Case {
        const char *name;
        QString message;
        QString shown;
    };
    const Case cases[] = {
        {"no words of the server's: the notice's own", QString(), german->translate(u"sessionExpired.message"_s)},
        {"the server's words as they came", u"Signed in elsewhere"_s, u"Signed in elsewhere"_s},
    };
    // A null message makes the sheet use its own translated text; a message that came with words
    // is kept in the server's language, while the heading and the button stay German.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        realtime::SessionExpiredSheet sheet(c.message, german.get());
        EXPECT_EQ(sheet.heading(), u"Anmeldefehler"_s);
        EXPECT_EQ(sheet.message(), c.shown);
        EXPECT_EQ(sheet.okButton()->text(), german->translate(u"common.ok"_s));
    }
    // Guards the first case above: if the lookup merely gave back its key, both sides there would
    // match without any translation.
    EXPECT_NE(german->translate(u"sessionExpired.message"_s), u"sessionExpired.message"_s);
}

TEST_F(SessionExpiredSheetTest, PopToFirstRouteClosesSheetsAndPages)
{
    realtime::NavigatorSessionPrompt prompt(navigator);
    navigator->pushPage(new QLabel(u"Flocks"_s));
    navigator->pushPage(new QLabel(u"Flock"_s));
    prompt.showSessionExpired(u"Expired"_s, {});
    // One call has to clear both layers: the open sheet goes, and the depth falls from three (root
    // and two pages) to the root alone.
    prompt.popToFirstRoute();
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_EQ(navigator->depth(), 1);

    // With the navigator gone the prompt has to notice by itself, and both later calls must return
    // without touching it.
    delete navigator;
    EXPECT_FALSE(prompt.isMounted());
    prompt.showSessionExpired(u"Expired"_s, {}); // nothing to show it on
    prompt.popToFirstRoute();
}

} // namespace
