#include "realtime/screens/navigatorsessionprompt.h"
#include "realtime/screens/sessionexpiredsheet.h"

#include "engine/widgets/navigator.h"
#include "support/core/coro.h"
#include "support/gui/widgetfixture.h"

#include <QtTest/QTest>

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

    EXPECT_FALSE(test::runTask<bool>(navigator->requestDismissTopSheet()).value_or(true));
    EXPECT_EQ(navigator->sheetCount(), 1);

    click(u"OK"_s);
    EXPECT_EQ(acknowledged, 1);
    EXPECT_EQ(navigator->sheetCount(), 0);
}

TEST_F(SessionExpiredSheetTest, PopToFirstRouteClosesSheetsAndPages)
{
    realtime::NavigatorSessionPrompt prompt(navigator);
    navigator->pushPage(new QLabel(u"Flocks"_s));
    navigator->pushPage(new QLabel(u"Flock"_s));
    prompt.showSessionExpired(u"Expired"_s, {});
    prompt.popToFirstRoute();
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_EQ(navigator->depth(), 1);

    delete navigator;
    EXPECT_FALSE(prompt.isMounted());
    prompt.showSessionExpired(u"Expired"_s, {}); // nothing to show it on
    prompt.popToFirstRoute();
}

} // namespace
