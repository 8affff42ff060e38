// The worker's own employment screen over a scripted server: both lists at opening split by who started each
// request, the answers and the withdrawal, the farm search and the application form.
#include "support/gui/languagescope.h"
#include "ui/icontabbar.h"
#include "ui/pulltorefresharea.h"
#include "staff/screens/applytofarmscreen.h"
#include "staff/screens/myemploymentscreen.h"
#include "staff/screens/staffwidgets.h"

#include "staffscreenfixture.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::staff;
using nlohmann::json;

namespace {

// Method and path form the key that answer() and sentTo() share. The tests rely on an exact match:
// the same path with "?status=pending" is counted under its own key and leaves this count alone.
const QString Mine = u"GET /api/user/employment/requests"_s;

// Both lists are fed from this one payload, so the split is the screen's own work. Row 7 carries
// no status and still has to count as pending, since it is the row whose accept button the tests
// press.
json requestsOfTheSeeker()
{
    return json::array({
        {{"request_id", 7}, {"initiated_by", "employer"}, {"farm_name", "Sunrise Dairy"}, {"salary_amount", 0}},
        {{"request_id", 8}, {"initiated_by", "employer"}, {"status", "accepted"}, {"farm_name", "Green Valley Farm"}},
        {{"request_id", 9}, {"initiated_by", "employee"}, {"status", "pending"}, {"farm_name", "Hillside Plot"}},
        {{"request_id", 10}, {"status", "pending"}}, // no side: in neither list
    });
}

class MyEmploymentTest : public test::StaffScreenFixture {
protected:
    // The answer is scripted before a screen exists, because the screen asks for its lists as soon
    // as it opens.
    void SetUp() override
    {
        signInAs(u"Worker"_s, {});
        answer(Mine, 200, {{"requests", requestsOfTheSeeker()}});
    }
    MyEmploymentScreen *open()
    {
        auto *screen = push(new MyEmploymentScreen(services()));
        // EXPECT and not ASSERT: a fatal gtest assertion returns without a value, which a function
        // returning a pointer cannot do. After a timeout the screen is still handed back and the
        // test goes on, marked as failed.
        EXPECT_TRUE(test::waitUntil([&] {
            return screen->shownView(MyEmploymentScreen::ReceivedOffers) == u"list"_s
                && screen->shownView(MyEmploymentScreen::MyApplications) == u"list"_s;
        }));
        return screen;
    }

    /// The tab bar in `code`'s language and direction: a tap on a tab shows its page, a page chosen elsewhere
    /// moves the bar (screenshots with TOLVANE_SCREENSHOT_DIR set, 430 and 1280 wide).
    void tabsReadIn(const QString &code)
    {
        // Held as a local to the end of the function, so the language covers the checks and the
        // screenshots alike.
        const test::LanguageScope language(code);
        t = language.table(); // before the shared services are made
        MyEmploymentScreen *screen = open();
        auto *bar = screen->findChild<ui::IconTabBar *>(u"MyEmploymentTabs"_s);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->layoutDirection(), code == u"ar"_s ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_EQ(bar->tabText(MyEmploymentScreen::FindFarms), t->translate(u"myEmployment.tabs.findFarms"_s));
        // The click point comes from the bar's own tabRect, so it hits the right tab in a mirrored
        // layout too, where positions counted from the left edge would not.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(MyEmploymentScreen::FindFarms).center());
        EXPECT_EQ(screen->currentTab(), MyEmploymentScreen::FindFarms);
        screen->selectTab(MyEmploymentScreen::ReceivedOffers);
        EXPECT_EQ(bar->currentIndex(), int(MyEmploymentScreen::ReceivedOffers)) << "the bar follows a page chosen elsewhere";
        // An unset variable reads as an empty string, so a normal run skips the screenshots and
        // their waiting time.
        if (const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR"); !shots.isEmpty()) {
            for (const int width : {430, 1280}) {
                window()->resize(width, 900);
                test::spin(200ms);
                // The first arg() fills %1 and the second %2, giving names such as
                // myemployment-de-430.png; the two languages and two widths never overwrite one
                // another.
                grab(shots + u"/myemployment-%1-%2.png"_s.arg(code).arg(width));
            }
        }
    }
};

TEST_F(MyEmploymentTest, OpeningLoadsBothListsAndSplitsThemBySide)
{
    MyEmploymentScreen *screen = open();
    // One request per list, although both go to the same address.
    EXPECT_EQ(sentTo(Mine), 2);
    EXPECT_EQ(screen->tabState(MyEmploymentScreen::ReceivedOffers).items.size(), 2u);
    // Fatal on a wrong size, because the next check indexes the first item.
    ASSERT_EQ(screen->tabState(MyEmploymentScreen::MyApplications).items.size(), 1u);
    EXPECT_EQ(screen->tabState(MyEmploymentScreen::MyApplications).items[0]["request_id"], 9);
    // Only the pending offer has buttons; a salary of 0 is a salary.
    EXPECT_EQ(screen->actionButtons(MyEmploymentScreen::ReceivedOffers, u"AcceptOffer"_s).size(), 1);
    // Row 7 names no currency, so this text also fixes USD as the one shown when the server sends
    // none.
    EXPECT_TRUE(showsText(tr(u"myEmployment.receivedOffers.offeredSalary"_s, {{u"salary"_s, u"USD 0"_s}})));
    // A filter chip asks for its status; switching tabs reloads the list switched to.
    screen->setFilter(MyEmploymentScreen::ReceivedOffers, u"pending"_s);
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(Mine + u"?status=pending"_s) == 1; }));
    screen->selectTab(MyEmploymentScreen::FindFarms);
    screen->selectTab(MyEmploymentScreen::MyApplications);
    // Two loads at opening plus this one make three. The filter set on the offers does not carry
    // over: the applications are asked for by the plain address, and the farm search page adds no
    // list request.
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(Mine) == 3; }));
    // Choosing the tab already on show must not load again. The short spin gives a wrong request
    // time to turn up before the count is checked.
    screen->selectTab(MyEmploymentScreen::MyApplications);
    test::spin(20ms);
    EXPECT_EQ(sentTo(Mine), 3);
}

TEST_F(MyEmploymentTest, TheListsPullToRefreshAndThePagesSwipeAndFollowTheKeyboard)
{
    MyEmploymentScreen *screen = open();
    const int before = sentTo(Mine);
    ui::PullToRefreshArea *area = nullptr;
    // Each list may have its own area, and findChildren also returns those on hidden pages, so
    // visibility decides which one to pull.
    for (auto *each : screen->findChildren<ui::PullToRefreshArea *>())
        if (each->isVisible())
            area = each;
    ASSERT_NE(area, nullptr) << "the list on show is a pull-to-refresh area";
    area->pull();
    // Exactly one more request: a pull reloads the list on show and not the other one.
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(Mine) == before + 1; }));

    auto *pages = screen->findChild<QStackedWidget *>();
    ASSERT_NE(pages, nullptr);
    ASSERT_EQ(screen->currentTab(), MyEmploymentScreen::ReceivedOffers);
    // A sideways drag to the left over the page brings the next one; one page per drag.
    QWidget *page = pages->currentWidget();
    const QPoint from(page->width() - 20, page->height() / 2);
    QTest::mousePress(page, Qt::LeftButton, {}, from);
    // The pointer moves in 30 pixel steps with a 4 pixel drop, a mostly level drag. On a page 400
    // wide it goes from 380 down to 50 and is released at 20; that is nearly the whole width, yet
    // it turns only one page.
    for (int x = from.x(); x > 20; x -= 30)
        QTest::mouseMove(page, QPoint(x, from.y() + 4));
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(20, from.y() + 4));
    EXPECT_EQ(screen->currentTab(), MyEmploymentScreen::MyApplications);
    // The keyboard steps on and back, and stops at the ends.
    QTest::keyClick(window(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(screen->currentTab(), MyEmploymentScreen::FindFarms);
    // Ctrl+Tab steps on like Ctrl+PageDown, and does not wrap round to the first page.
    QTest::keyClick(window(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(screen->currentTab(), MyEmploymentScreen::FindFarms) << "the last page stays";
    QTest::keyClick(window(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(screen->currentTab(), MyEmploymentScreen::MyApplications);
    EXPECT_EQ(pages->currentIndex(), int(MyEmploymentScreen::MyApplications));
}

TEST_F(MyEmploymentTest, TheTabsChooseTheirPageAndReadInGerman)
{
    tabsReadIn(u"de"_s);
}

TEST_F(MyEmploymentTest, TheTabsChooseTheirPageAndReadInArabicRightToLeft)
{
    tabsReadIn(u"ar"_s);
}

TEST_F(MyEmploymentTest, AnAcceptKeepsItsButtonsOffUntilTheServerAnswers)
{
    MyEmploymentScreen *screen = open();
    // Set before the click, so that the reply cannot arrive before the buttons have been checked
    // in their waiting state.
    hold = true;
    answer(u"POST /api/user/employment/7/accept"_s, 200, {{"success", true}});
    QTest::mouseClick(screen->actionButtons(MyEmploymentScreen::ReceivedOffers, u"AcceptOffer"_s)[0], Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(u"POST /api/user/employment/7/accept"_s) == 1; }));
    // The buttons are looked up again after the click, so the check holds even if the list has
    // rebuilt its cards. Index 0 is offer 7, the only one with an accept button.
    EXPECT_FALSE(screen->actionButtons(MyEmploymentScreen::ReceivedOffers, u"AcceptOffer"_s)[0]->isEnabled());
    EXPECT_FALSE(screen->actionButtons(MyEmploymentScreen::ReceivedOffers, u"RejectOffer"_s)[0]->isEnabled());
    // A second accept, called directly past the disabled button while the first is still waiting.
    // It must send nothing, which the count of one POST below confirms.
    QCoro::Task<> second = screen->acceptOffer(screen->tabState(MyEmploymentScreen::ReceivedOffers).items[0]);
    Q_UNUSED(second);
    hold = false;
    EXPECT_EQ(snack(), tr(u"myEmployment.receivedOffers.acceptSuccess"_s));
    EXPECT_EQ(sentTo(u"POST /api/user/employment/7/accept"_s), 1);
    // The success brings one fresh load on top of the two from opening.
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(Mine) == 3; }));
}

TEST_F(MyEmploymentTest, AWithdrawalAsksFirst)
{
    MyEmploymentScreen *screen = open();
    answer(u"POST /api/employment/9/reject"_s, 200, {{"success", true}});
    // Withdrawing uses the reject address with the request's id, here 9, the only application in
    // the list.
    QTest::mouseClick(screen->actionButtons(MyEmploymentScreen::MyApplications, u"WithdrawApplication"_s)[0],
                      Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<widgets::ConfirmDialog>() != nullptr; }));
    EXPECT_TRUE(showsText(tr(u"myEmployment.myApplications.withdrawConfirmMessage"_s, {{u"farmName"_s, u"Hillside Plot"_s}})));
    QTest::mouseClick(topSheet<widgets::ConfirmDialog>()->cancelButton(), Qt::LeftButton);
    test::spin(20ms);
    // Cancelling must leave the server untouched; the spin before this gives a stray request the
    // chance to show.
    EXPECT_EQ(sentTo(u"POST /api/employment/9/reject"_s), 0);
    // The second round calls the method itself with the row's data and must meet the same
    // question, so the confirmation belongs to the method and not to the button.
    QCoro::Task<> withdrawing = screen->withdrawApplication(screen->tabState(MyEmploymentScreen::MyApplications).items[0]);
    Q_UNUSED(withdrawing);
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<widgets::ConfirmDialog>() != nullptr; }));
    QTest::mouseClick(topSheet<widgets::ConfirmDialog>()->confirmButton(), Qt::LeftButton);
    EXPECT_EQ(snack(), tr(u"myEmployment.myApplications.withdrawSuccess"_s));
    EXPECT_EQ(sentTo(u"POST /api/employment/9/reject"_s), 1);
}

TEST_F(MyEmploymentTest, AFailedLoadShowsTheErrorAndRetries)
{
    answer(Mine, 500, json::object());
    // The screen is pushed by hand because open() waits for both lists to show, which a failed
    // load never reaches.
    auto *screen = push(new MyEmploymentScreen(services()));
    ASSERT_TRUE(test::waitUntil([&] { return screen->shownView(MyEmploymentScreen::ReceivedOffers) == u"error"_s; }));
    // The reply body is empty, so this text is the client's own and is not translated. Reading
    // through the optional is sound here because the error view is already on show.
    EXPECT_EQ(*screen->tabState(MyEmploymentScreen::ReceivedOffers).error, u"Failed to get user employment requests"_s);
    // The new answer has to be in place before the retry is clicked. An empty array leads to the
    // "empty" view, not to "list".
    answer(Mine, 200, {{"requests", json::array()}});
    click(tr(u"myEmployment.retry"_s));
    ASSERT_TRUE(test::waitUntil([&] { return screen->shownView(MyEmploymentScreen::ReceivedOffers) == u"empty"_s; }));
}

TEST_F(MyEmploymentTest, TheFarmSearchNeedsTwoCharactersAndShowsThePlaces)
{
    MyEmploymentScreen *screen = open();
    screen->selectTab(MyEmploymentScreen::FindFarms);
    // Three characters as typed but one once trimmed, so the length check must run on the trimmed
    // text.
    screen->farmSearchField()->setText(u" g "_s);
    QTest::mouseClick(screen->farmSearchButton(), Qt::LeftButton);
    EXPECT_EQ(screen->searchMessage(), tr(u"myEmployment.findFarms.minTwoChars"_s));
    answer(u"GET /api/employment/farms/search"_s, 200,
           {{"farms", json::array({{{"farm_id", "9001"}, {"farm_name", "Green Valley Farm"}, {"location", {{"city", "Nakuru"}}}},
                                   {{"farm_name", "No Place"}}})}});
    screen->farmSearchField()->setText(u"gre"_s);
    QTest::mouseClick(screen->farmSearchButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return screen->farmResults().size() == 2; }));
    EXPECT_TRUE(showsText(u"Nakuru"_s));
    EXPECT_TRUE(showsText(u"Unknown"_s));
    // Neither farm sends a type, so "Farm" is the fallback, as "Unknown" is for the farm without a
    // location.
    EXPECT_TRUE(showsText(tr(u"myEmployment.findFarms.farmType"_s, {{u"type"_s, u"Farm"_s}})));
}

class ApplyTest : public test::StaffScreenFixture {
protected:
    void SetUp() override { signInAs(u"Worker"_s, {}); }
};

TEST_F(ApplyTest, TheApplicationBodyAndItsChecks)
{
    // The farm id arrives as a string, and the location here is plain text rather than the object
    // with a city that the search returns.
    auto *screen = push(new ApplyToFarmScreen(services(), {{"farm_id", "9001"}, {"farm_name", "Green Valley Farm"},
                                                           {"location", "Nakuru, Kenya"}}));
    EXPECT_TRUE(showsText(u"Nakuru, Kenya"_s));
    // Spaces alone count as no message; the refusal comes before anything is sent.
    screen->messageField()->setPlainText(u"   "_s);
    QCoro::Task<> refused = screen->submitApplication();
    Q_UNUSED(refused);
    EXPECT_EQ(screen->validationText(), tr(u"myEmployment.applyToFarm.validationError"_s));
    EXPECT_TRUE(requests.empty());

    screen->skillField()->setText(u" Milking "_s);
    screen->addSkill();
    screen->skillField()->setText(u"Milking"_s);
    screen->addSkill();
    // Skills are trimmed and kept once. The refused duplicate stays in its field, while the list
    // does not grow.
    EXPECT_EQ(screen->skills(), QStringList{u"Milking"_s});
    EXPECT_EQ(screen->skillField()->text(), u"Milking"_s);
    // The box shows the role in the language and sends the server's word.
    screen->roleBox()->setCurrentIndex(screen->roleBox()->findData(u"Farm Manager"_s));
    EXPECT_EQ(screen->roleBox()->currentText(), u"Manager"_s);
    screen->messageField()->setPlainText(u" I know cows. "_s);
    screen->salaryField()->setText(u"letters"_s);
    screen->immediatelySwitch()->setChecked(false);
    screen->setAvailableFrom(QDate(2025, 3, 5));
    EXPECT_EQ(screen->dateBox()->text(), u"5/3/2025"_s);
    // The whole text is compared, so key order counts as well as values. A salary that is not a
    // number goes out as null, and the chosen day goes out as midnight with milliseconds and no
    // zone.
    EXPECT_EQ(screen->applicationBody(9001).dump(),
              R"({"farm_id":9001,"application_message":"I know cows.","desired_role":"Farm Manager","skills":["Milking"],)"
              R"("expected_salary":null,"available_immediately":false,"available_from_date":"2025-03-05T00:00:00.000"})");
    // Back to "now": no date goes out.
    screen->immediatelySwitch()->setChecked(true);
    screen->salaryField()->setText(u"1500"_s);
    // The 5 March date is still set in the form; the switch alone decides that it is left out.
    EXPECT_TRUE(screen->applicationBody(1)["available_from_date"].is_null());
    EXPECT_EQ(screen->applicationBody(1)["expected_salary"], 1500.0);

    // The message typed earlier is still in the field, so this submission passes the check that
    // refused the first. The server's own wording then appears inside the translated failure text.
    answer(u"POST /api/user/employment/apply"_s, 409, {{"message", "A request between this user and the farm is already pending"}});
    QCoro::Task<> sending = screen->submitApplication();
    Q_UNUSED(sending);
    EXPECT_EQ(snack(), tr(u"myEmployment.applyToFarm.submitFailed"_s,
                          {{u"error"_s, u"A request between this user and the farm is already pending"_s}}));
    // The string "9001" the screen was opened with is sent as a number.
    EXPECT_EQ(requests.back().body["farm_id"], 9001);
    // After a failure the button is usable again, so the worker can retry without reopening the
    // form.
    EXPECT_TRUE(screen->submitButton()->isEnabled());
}

} // namespace
