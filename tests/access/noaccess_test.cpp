/*
 * Checks the panel shown in place of a feature the user may not open. The panel takes an access
 * code and looks up, in the role maps held by AccessController, which role to name. Maps saved
 * later reach a panel already on display, so tests either save first or watch the row appear. The
 * remaining tests cover leaving the panel and its animated lock.
 */
#include "access/screens/noaccesspanel.h"

#include "support/core/accesstestkit.h"
#include "access/accesscontroller.h"
#include "net/authcontroller.h"
#include "support/core/nettestkit.h"
#include "support/gui/screenfixture.h"
#include "support/core/coro.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::net;
using namespace tolvane::access;
using nlohmann::json;

namespace {

class NoAccessPanelTest : public test::ScreenFixture {
protected:
    NoAccessPanel *panel(qint64 code, std::function<void()> onBack = {}, std::optional<QString> message = std::nullopt)
    {
        // The caller receives a bare pointer and must hand it on, to the navigator or to a
        // unique_ptr.
        return new NoAccessPanel(access, t, code, u"Feeding Schedules"_s, std::move(message), std::move(onBack),
                                 NoAccessPanelTimings{40ms});
    }

    test::NetStack stack;
    AuthController auth{stack.transport, stack.session};
    AccessController access{auth, stack.session.secureStorage(), stack.clock};
};

} // namespace

TEST_F(NoAccessPanelTest, TheFarmRoleRowAppearsOnceTheMapLoads)
{
    NoAccessPanel *shown = panel(1100);
    navigator->pushPage(shown);
    EXPECT_TRUE(shows(shown, u"Feeding Schedules"_s));
    EXPECT_TRUE(shows(shown, t->translate(u"noAccessWidget.requirementsTitle"_s)));
    EXPECT_EQ(shown->shownRole(), std::nullopt);
    EXPECT_FALSE(shows(shown, t->translate(u"noAccessWidget.farmRoleLabel"_s)));
    // Saving the maps must update the open panel without rebuilding it. Both roles hold 1100, and
    // the lower one, manager, is named.
    ASSERT_TRUE(test::runTask(access.saveMaps(json{{"farmowner", {1100}}, {"manager", {1100}}}, u"v"_s)));
    EXPECT_EQ(shown->shownRole(), u"Manager"_s);
    EXPECT_TRUE(shows(shown, t->translate(u"noAccessWidget.farmRoleLabel"_s)));
}

TEST_F(NoAccessPanelTest, TheLowestRoleHoldingTheCode)
{
    ASSERT_TRUE(test::runTask(access.saveMaps(json{{"guest", {5}}, {"staff", {5, 6}}, {"farmowner", {5, 6}}}, u"v"_s)));
    // The roles the texts name by their names ("farmowner" is no word), any other as spelt, capitalised.
    const std::pair<qint64, QString> cases[] = {{5, u"Guest"_s}, {6, u"Worker"_s}, {7, u"Owner"_s}};
    // Code 5 is held by guest, staff and farmowner, so guest wins; 6 starts at staff, which reads
    // "Worker"; 7 is in no list and falls back to "Owner".
    for (const auto &[code, role] : cases) {
        std::unique_ptr<NoAccessPanel> p(panel(code));
        EXPECT_EQ(p->shownRole(), role) << code;
    }
}

TEST_F(NoAccessPanelTest, GoBackClosesWhatHoldsThePanelUnlessTheCallerDecides)
{
    navigator->pushPage(panel(1));
    click(t->translate(u"noAccessWidget.goBack"_s));
    EXPECT_EQ(navigator->depth(), 1);

    navigator->openSheet(panel(1));
    click(t->translate(u"noAccessWidget.goBack"_s));
    EXPECT_EQ(navigator->sheetCount(), 0);

    int backs = 0;
    // A given callback replaces the closing: it runs once, and the depth stays at 2, the root plus
    // the panel.
    navigator->pushPage(panel(1, [&] { ++backs; }));
    click(t->translate(u"noAccessWidget.goBack"_s));
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(navigator->depth(), 2);
}

TEST_F(NoAccessPanelTest, TheLockPulsesWhileShown)
{
    NoAccessPanel *shown = panel(1, {}, u"Ask the owner."_s);
    navigator->pushPage(shown);
    EXPECT_TRUE(shows(shown, u"Ask the owner."_s));
    QList<double> scales;
    for (int i = 0; i < 12; ++i) {
        test::spin(10ms);
        scales.append(shown->pulseScale());
    }
    // Twelve samples about 10 ms apart span some 120 ms, three times the 40 ms timing. The bounds
    // allow for rounding, and the spread proves that the scale moves at all.
    const auto [low, high] = std::minmax_element(scales.cbegin(), scales.cend());
    EXPECT_GE(*low, 0.95 - 1e-9);
    EXPECT_LE(*high, 1.05 + 1e-9);
    EXPECT_GT(*high - *low, 0.02) << "forward and back, repeatedly";
}
