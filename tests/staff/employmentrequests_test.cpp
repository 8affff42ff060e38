// The farm's employment requests screen and the request detail view over a scripted server: what each load
// asks, what the list and the sheet show, and what accept and reject send.
#include "staff/screens/employmentrequestsscreen.h"
#include "staff/screens/requestdetailview.h"
#include "staff/screens/staffwidgets.h"
#include "staff/sessionfarm.h"

#include "staffscreenfixture.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::staff;
using nlohmann::json;

namespace {

// Method and path in one text, the form answer() and sentTo() take. The filter tabs add their
// status query to it.
const QString List = u"GET /api/farm/7/employment/requests"_s;

// Two requests that differ wherever the screen has a choice to make. The first is a pending
// application with an alias and a numeric id; the second is an accepted offer with its id as text,
// no alias and no role, so its card has to use the fallbacks.
json demoRequests()
{
    return json::array({
        {{"request_id", 41}, {"status", "pending"}, {"initiated_by", "employee"}, {"employee_user_alias", "Amina Hassan"},
         {"offered_role", "Worker"}, {"salary_amount", 320}, {"requested_at", "2026-12-14T09:00:00"}},
        {{"request_id", "42"}, {"status", "accepted"}, {"initiated_by", "employer"}, {"employee_username", "joseph"},
         {"salary_amount", 350}, {"salary_currency", "KES"}, {"requested_at", "2026-12-11T08:00:00"},
         {"responded_at", "2026-12-13T10:15:00"}},
    });
}

// Signs in as the owner and scripts a good list before each test, so open() can be called at once.
// A test that needs another first reply calls answer() before open(), since opening the screen
// already loads.
class EmploymentRequestsTest : public test::StaffScreenFixture {
protected:
    void SetUp() override
    {
        signInAs(u"FarmOwner"_s);
        answer(List, 200, {{"requests", demoRequests()}});
    }
    // Returns as soon as the screen has left its loading view, which may be for the list, the
    // empty view or an error; the caller checks which.
    EmploymentRequestsScreen *open()
    {
        auto *screen = push(new EmploymentRequestsScreen(services()));
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // cannot stand in a function that returns one.
        EXPECT_TRUE(test::waitUntil([&] { return screen->shownView() != u"loading"_s; }));
        return screen;
    }
    // Opens the sheet the way a user does, by a click on the card. The result is null if no sheet
    // came up, so check it before use.
    EmploymentRequestDetailView *openCard(EmploymentRequestsScreen *screen, int index)
    {
        QTest::mouseClick(screen->cards().at(index), Qt::LeftButton);
        EXPECT_TRUE(test::waitUntil([&] { return topSheet<EmploymentRequestDetailView>() != nullptr; }));
        return topSheet<EmploymentRequestDetailView>();
    }
};

TEST_F(EmploymentRequestsTest, ListsTheFarmsRequestsWithTheirStatusesAndTheAdmitBadge)
{
    EmploymentRequestsScreen *screen = open();
    ASSERT_EQ(screen->shownView(), u"list"_s);
    ASSERT_EQ(screen->cards().size(), 2);
    // Opening loads once, and without a status query.
    EXPECT_EQ(sentTo(List), 1);
    EXPECT_EQ(screen->cards()[0]->statusText(), u"PENDING"_s);
    EXPECT_EQ(screen->cards()[1]->statusText(), u"ACCEPTED"_s);
    // The badge belongs to a request that can be admitted now: the accepted one has it, the
    // pending one does not.
    EXPECT_EQ(screen->cards()[0]->findChildren<QLabel *>(u"AdmitNowBadge"_s).size(), 0);
    EXPECT_EQ(screen->cards()[1]->findChildren<QLabel *>(u"AdmitNowBadge"_s).size(), 1);
    // This request has no alias, so the user name is shown.
    EXPECT_EQ(screen->cards()[1]->findChild<QLabel *>(u"RequestName"_s)->text(), u"joseph"_s);
    // The second request carries no role; the card then says "Worker".
    EXPECT_EQ(screen->cards()[1]->findChild<QLabel *>(u"RequestRole"_s)->text(), u"Worker"_s);
    EXPECT_EQ(screen->cards()[1]->findChild<QLabel *>(u"RequestSalary"_s)->text(),
              tr(u"employment.viewRequests.salary"_s) + u": KES 350"_s);
}

// Walks through the tabs and checks the exact request of each and the words of the empty view,
// which name the filter except on the "all" tab.
TEST_F(EmploymentRequestsTest, EachTabLoadsItsStatusAndTheEmptyViewNamesTheFilter)
{
    EmploymentRequestsScreen *screen = open();
    answer(List, 200, json::object()); // a reply without "requests" is an empty list
    // "pending" stands here twice because a tap on the tab already chosen has to load again. "all"
    // sends no status.
    const struct {
        QString filter;
        QString path;
        QString message;
    } tabs[] = {
        {u"pending"_s, List + u"?status=pending"_s, tr(u"employment.viewRequests.noRequestsFilter"_s, {{u"filter"_s, u"pending"_s}})},
        {u"pending"_s, List + u"?status=pending"_s, tr(u"employment.viewRequests.noRequestsFilter"_s, {{u"filter"_s, u"pending"_s}})},
        {u"accepted"_s, List + u"?status=accepted"_s, tr(u"employment.viewRequests.noRequestsFilter"_s, {{u"filter"_s, u"accepted"_s}})},
        {u"all"_s, List, tr(u"employment.viewRequests.noRequestsMessage"_s)},
    };
    // Starts at 1 for the load that open() has already sent.
    int sent = 1;
    for (const auto &tab : tabs) {
        // The tabs are found by object name, made of "FilterTab_" and the filter's own value.
        QTest::mouseClick(screen->findChild<QPushButton *>(u"FilterTab_"_s + tab.filter), Qt::LeftButton);
        // The view alone would prove nothing, since right after the click it may still be the one
        // from the tab before. The raised request count shows that the new load has gone out.
        ASSERT_TRUE(test::waitUntil([&] { return int(requests.size()) == sent + 1 && screen->shownView() != u"loading"_s; }));
        ++sent;
        EXPECT_EQ(requests.back().method + u' ' + requests.back().path, tab.path);
        EXPECT_EQ(screen->shownView(), u"empty"_s);
        EXPECT_TRUE(showsText(tab.message)) << tab.message.toStdString();
    }
}

TEST_F(EmploymentRequestsTest, TheProgramsOwnFailuresAndBadgesReadInTheChosenLanguage)
{
    // Where the server gives no words of its own the client's read in German; the server's stay as sent.
    t = locale::Translations::load(u"de"_s);
    // The 201 carries a good list and still counts as a failure; having no message, it gets the
    // client's own words. The numbers in place of maps make a 200 unreadable. The 500 brings its
    // own message, which stays in English.
    const struct {
        int status;
        json body;
        QString shown;
    } cases[] = {
        {201, {{"requests", demoRequests()}}, u"Die Beschäftigungsanfragen konnten nicht geladen werden"_s},
        {200, {{"requests", json::array({1, 2})}}, u"Die Antwort des Servers konnte nicht gelesen werden"_s},
        {500, {{"message", "Database offline"}}, u"Database offline"_s},
    };
    // The first case has to be scripted before open(), because that first load is its only one.
    answer(List, cases[0].status, cases[0].body);
    EmploymentRequestsScreen *screen = open();
    // Case 0 was loaded by open() and is just compared; the later ones are loaded through the
    // retry button.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].shown.toStdString());
        if (i > 0) {
            answer(List, cases[i].status, cases[i].body);
            click(tr(u"employment.viewRequests.tryAgain"_s));
            // The view is already "error" from the case before, so the count has to show that the
            // reply is new: for i = 1 the second request, for i = 2 the third.
            ASSERT_TRUE(test::waitUntil([&] { return sentTo(List) == i + 1 && screen->shownView() == u"error"_s; }));
        }
        EXPECT_EQ(screen->errorText(), cases[i].shown);
    }
    // A good reply after the failures brings the list back, and with it the accepted request whose
    // badge is read next.
    answer(List, 200, {{"requests", demoRequests()}});
    click(tr(u"employment.viewRequests.tryAgain"_s));
    ASSERT_TRUE(test::waitUntil([&] { return screen->shownView() == u"list"_s; }));
    ASSERT_NE(screen->findChild<QLabel *>(u"AdmitNowBadge"_s), nullptr);
    EXPECT_EQ(screen->findChild<QLabel *>(u"AdmitNowBadge"_s)->text(), u"Jetzt aufnehmen"_s);
}

// Goes through three kinds of failure on one screen, then a good reply, to show that the retry
// works from each of them.
TEST_F(EmploymentRequestsTest, AFailedLoadShowsTheServersMessageAndTryAgainReloads)
{
    // Replaces the good list from SetUp() before the screen asks for it.
    answer(List, 403, {{"message", "Only owners and managers may see the farm's employment requests"}});
    EmploymentRequestsScreen *screen = open();
    EXPECT_EQ(screen->shownView(), u"error"_s);
    EXPECT_EQ(screen->errorText(), u"Only owners and managers may see the farm's employment requests"_s);
    // A reply whose requests are no list of maps fails too; a success status other than 200 as well.
    answer(List, 200, {{"requests", json::array({1, 2})}});
    click(tr(u"employment.viewRequests.tryAgain"_s));
    // The request count tells this error view from the one already on screen before the click.
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(List) == 2 && screen->shownView() == u"error"_s; }));
    answer(List, 201, {{"requests", demoRequests()}});
    click(tr(u"employment.viewRequests.tryAgain"_s));
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(List) == 3 && screen->shownView() == u"error"_s; }));
    // The 201 reply has no message to show, so the client's own English words appear.
    EXPECT_EQ(screen->errorText(), u"Failed to get employment requests"_s);
    answer(List, 200, {{"requests", demoRequests()}});
    click(tr(u"employment.viewRequests.tryAgain"_s));
    ASSERT_TRUE(test::waitUntil([&] { return screen->shownView() == u"list"_s; }));
}

// Two loads are under way at once, the older one with two requests and the newer one with none.
// The newer one must win, whichever reply is handled last.
TEST_F(EmploymentRequestsTest, TheLoadStartedLastDecidesWhatIsShown)
{
    EmploymentRequestsScreen *screen = open();
    // Holds the replies back until it is cleared, so that both loads can be waiting together.
    hold = true;
    answer(List, 200, {{"requests", demoRequests()}});
    screen->setFilter(u"pending"_s);
    // The pending load has to be sent while its own answer is still scripted, before the next
    // answer() replaces it.
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(List + u"?status=pending"_s) == 1; }));
    // The older load is answered after the newer one was asked for.
    answer(List, 200, {{"requests", json::array()}});
    screen->setFilter(u"accepted"_s);
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(List + u"?status=accepted"_s) == 1; }));
    // Lets both waiting replies go.
    hold = false;
    ASSERT_TRUE(test::waitUntil([&] { return screen->shownView() != u"loading"_s; }));
    // The view may leave "loading" with the first reply that counts. The extra time lets the other
    // one arrive too, so that a late overwrite would be noticed.
    test::spin(50ms);
    EXPECT_EQ(screen->filter(), u"accepted"_s);
    // Empty is the answer of the accepted load; the two demo requests would have shown "list".
    EXPECT_EQ(screen->shownView(), u"empty"_s);
}

// Follows one accept to its end: the buttons offered, the request sent, the green message, the
// closed sheet and the fresh list.
TEST_F(EmploymentRequestsTest, APendingApplicationIsAcceptedFromTheSheetAndTheListReloads)
{
    EmploymentRequestsScreen *screen = open();
    EmploymentRequestDetailView *sheet = openCard(screen, 0);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->acceptButton());
    ASSERT_TRUE(sheet->rejectButton());
    // A pending request has to be accepted before it can be admitted.
    EXPECT_FALSE(sheet->admitButton());
    // An accept is posted below /api/user/employment, a reject below /api/employment; the two
    // paths do not share a prefix.
    answer(u"POST /api/user/employment/41/accept"_s, 200, {{"success", true}});
    QTest::mouseClick(sheet->acceptButton(), Qt::LeftButton);
    EXPECT_EQ(snack(), tr(u"employment.viewRequests.requestAccepted"_s));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Green);
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_EQ(sentTo(u"POST /api/user/employment/41/accept"_s), 1);
    // The second list request is the reload; the first came from open().
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(List) == 2; }));
}

// Goes through the confirmation twice, once cancelled and once confirmed, on a request the server
// then refuses to reject.
TEST_F(EmploymentRequestsTest, RejectAsksFirstAndACancelSendsNothing)
{
    EmploymentRequestsScreen *screen = open();
    // An accepted offer: reject (and admit), never accept.
    EmploymentRequestDetailView *sheet = openCard(screen, 1);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->acceptButton());
    ASSERT_TRUE(sheet->rejectButton());
    QTest::mouseClick(sheet->rejectButton(), Qt::LeftButton);
    // The reject button opens a dialog and sends nothing by itself.
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<widgets::ConfirmDialog>() != nullptr; }));
    QTest::mouseClick(topSheet<widgets::ConfirmDialog>()->cancelButton(), Qt::LeftButton);
    // Gives a request sent by mistake the time to show up before the count is checked.
    test::spin(30ms);
    // The card's id came as the text "42" and ends up in the path as the plain number.
    EXPECT_EQ(sentTo(u"POST /api/employment/42/reject"_s), 0);
    EXPECT_TRUE(navigator->snackBarText().isEmpty());

    // Asked again and confirmed; the server refuses (the request changed elsewhere): red, and the list reloads.
    answer(u"POST /api/employment/42/reject"_s, 409, {{"message", "This request is admitted and can no longer be rejected"}});
    sheet = openCard(screen, 1);
    QTest::mouseClick(sheet->rejectButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return topSheet<widgets::ConfirmDialog>() != nullptr; }));
    QTest::mouseClick(topSheet<widgets::ConfirmDialog>()->confirmButton(), Qt::LeftButton);
    // The server's reason is placed inside the translated sentence, so the user reads why it
    // failed.
    EXPECT_EQ(snack(), tr(u"employment.viewRequests.failedToReject"_s,
                          {{u"error"_s, u"This request is admitted and can no longer be rejected"_s}}));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Red);
    EXPECT_EQ(sentTo(u"POST /api/employment/42/reject"_s), 1);
    // The list reloads after a refusal as well, since the status on screen no longer matches the
    // server's.
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(List) == 2; }));
}

// While an accept is unanswered, the sheet can still be opened to read the request but offers no
// action, so the same request cannot be answered twice.
TEST_F(EmploymentRequestsTest, ASecondTapWhileAnActionWaitsOffersNothing)
{
    EmploymentRequestsScreen *screen = open();
    hold = true;
    answer(u"POST /api/user/employment/41/accept"_s, 200, {{"success", true}});
    EmploymentRequestDetailView *sheet = openCard(screen, 0);
    QTest::mouseClick(sheet->acceptButton(), Qt::LeftButton);
    // The second sheet is opened once the accept is on its way; before that there would be no
    // waiting action to test.
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(u"POST /api/user/employment/41/accept"_s) == 1; }));
    sheet = openCard(screen, 0);
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(sheet->acceptButton());
    EXPECT_FALSE(sheet->rejectButton());
    // Lets the held reply go before the fixture is taken down.
    hold = false;
}

TEST_F(EmploymentRequestsTest, TheSessionsFarmIsTheDetailsFarmElseTheSelectedOne)
{
    net::AuthState none = net::Unauthenticated{};
    // Without a session there is no farm.
    EXPECT_FALSE(sessionFarmId(none));
    net::Authenticated details;
    // Both places name a farm, 12 in the details and 7 as the selected id; the details win, and
    // their id may be text.
    details.selectedFarmDetails = json{{"farmId", "12"}};
    details.selectedFarmId = u"7"_s;
    EXPECT_EQ(sessionFarmId(details), 12);
    // Details whose farm id is no number give no farm at all. The selected id "7" is still set and
    // is not used in their place, so no action can land on a farm the details did not name.
    details.selectedFarmDetails = json{{"farmId", "x"}};
    EXPECT_FALSE(sessionFarmId(details));
}

// Shows the detail sheet by itself, without the list screen, so a test can hand it any request and
// any set of actions.
class RequestDetailViewTest : public test::StaffScreenFixture {
protected:
    void SetUp() override { signInAs(u"FarmOwner"_s); }
    // With the default actions the sheet has nothing to offer; a test that needs a button passes
    // the callback for it.
    EmploymentRequestDetailView *show(json request, bool application = true, RequestActions actions = {})
    {
        // The sheet opens over the screen it is asked from: a page of the navigator.
        auto *page = new QWidget;
        navigator->pushPage(page, u"RequestsPage"_s);
        // The task is not awaited: a QCoro task starts when it is called, which is enough to open
        // the sheet. processEvents() then lets queued work run before the sheet is looked up.
        QCoro::Task<> shown = showRequestDetail(page, std::move(request), application, std::move(actions), t);
        Q_UNUSED(shown);
        QCoreApplication::processEvents();
        return topSheet<EmploymentRequestDetailView>();
    }
    static QString text(QWidget *view, const QString &name)
    {
        auto *label = view->findChild<QLabel *>(name);
        return label ? label->text() : u"<none>"_s;
    }
    // The rows each hold a label named "Value", so the search has to start inside the row and not
    // at the sheet.
    static QString value(QWidget *view, const QString &row)
    {
        QWidget *box = view->findChild<QWidget *>(row);
        return box ? text(box, u"Value"_s) : u"<none>"_s;
    }
};

// The sheet has to stay readable when nearly every key is missing: labels fall back to words,
// while sections without content are not built at all.
TEST_F(RequestDetailViewTest, ARequestOfOnlyAStatusShowsTheFallbacksAndNoSections)
{
    EmploymentRequestDetailView *view = show(json{{"status", "Pending"}}, false);
    ASSERT_TRUE(view);
    EXPECT_EQ(text(view, u"DetailTitle"_s), u"Employment Offer"_s);
    // The badge puts the status in capitals, so "Pending" reads the same as "pending" here.
    EXPECT_EQ(text(view, u"StatusBadge"_s), u"PENDING"_s);
    EXPECT_EQ(text(view, u"PersonName"_s), u"Unknown"_s);
    // The letter is taken from the fallback name "Unknown".
    EXPECT_EQ(text(view, u"AvatarLetter"_s), u"U"_s);
    EXPECT_EQ(text(view, u"PersonId"_s), u"ID: "_s);
    EXPECT_EQ(text(view, u"FarmName"_s), u"Unknown Farm"_s);
    EXPECT_EQ(text(view, u"FarmLocation"_s), u"Not specified"_s);
    EXPECT_EQ(value(view, u"RoleRow"_s), u"Not specified"_s);
    EXPECT_EQ(value(view, u"SalaryRow"_s), u"Not specified"_s);
    // findChild() finds hidden widgets too, so null proves that the section was never created, not
    // just that it is out of sight.
    for (const QString &absent : {u"ShiftRow"_s, u"FinanceNotice"_s, u"TasksSection"_s, u"WorkScheduleSection"_s,
                                  u"MessageSection"_s, u"SkillsSection"_s, u"ActionBar"_s})
        EXPECT_EQ(view->findChild<QWidget *>(absent), nullptr) << absent.toStdString();
    // The request has no timestamps, so the timeline has no entries.
    EXPECT_TRUE(view->findChildren<QWidget *>(u"TimelineEntry"_s).isEmpty());
}

TEST_F(RequestDetailViewTest, AFullOfferShowsItsTermsScheduleAndTimeline)
{
    // Mixes the forms the server may use: one shift time as a number and one as text, the tasks as
    // JSON text and the days as a real array. "soon" is a timestamp that cannot be read.
    const json offer{{"status", "accepted"}, {"employee_user_alias", "joseph o"}, {"employee_username", "joseph"},
                     {"farm_name", "Green Valley Farm"}, {"farm_location", {{"city", "Nakuru"}}},
                     {"offered_role", "Worker"}, {"salary_amount", 1500.5}, {"salary_currency", "EUR"},
                     {"salary_frequency", "weekly"}, {"shift_type", "morning"}, {"shift_start_time", 28800},
                     {"shift_end_time", "61200"}, {"has_finance_access", true}, {"tasks", "[\"Feeding\",\"Cleaning\"]"},
                     {"work_days", json::array({"Monday", "Friday"})}, {"requested_at", "2025-03-05T14:30:00"},
                     {"responded_at", "soon"}};
    int admits = 0;
    EmploymentRequestDetailView *view = show(offer, false, RequestActions{{}, {}, [&] { ++admits; }});
    ASSERT_TRUE(view);
    EXPECT_EQ(text(view, u"StatusBadge"_s), u"ACCEPTED"_s);
    // The first letter of "joseph o" in capitals.
    EXPECT_EQ(text(view, u"AvatarLetter"_s), u"J"_s);
    EXPECT_EQ(text(view, u"FarmLocation"_s), u"Nakuru"_s);
    EXPECT_EQ(value(view, u"SalaryRow"_s), u"EUR 1500.5 / Weekly"_s);
    // The shift type is worded and the times follow in brackets: 28800 seconds are 8:00 AM and
    // 61200 are 5:00 PM.
    EXPECT_EQ(value(view, u"ShiftRow"_s), u"Morning (8:00 AM - 5:00 PM)"_s);
    EXPECT_NE(view->findChild<QWidget *>(u"FinanceNotice"_s), nullptr);
    EXPECT_NE(view->findChild<QWidget *>(u"TasksSection"_s), nullptr);
    EXPECT_EQ(text(view, u"ShiftTimes"_s), u"8:00 AM - 5:00 PM"_s);
    const QList<QLabel *> times = view->findChildren<QLabel *>(u"TimelineTime"_s);
    // The answer keeps its place in the timeline although its time cannot be read; the entry then
    // says so.
    ASSERT_EQ(times.size(), 2);
    EXPECT_EQ(times[0]->text(), u"Mar 5, 2025 - 2:30 PM"_s);
    EXPECT_EQ(times[1]->text(), u"Not available"_s);
    // A connector stands between two entries, so two entries need one.
    EXPECT_EQ(view->findChildren<QWidget *>(u"TimelineConnector"_s).size(), 1);
    // Only the admit action was given: one full-width button, run once per tap.
    EXPECT_FALSE(view->rejectButton());
    ASSERT_TRUE(view->admitButton());
    // The sheet calls the action at each tap and keeps no guard of its own, so whoever passes the
    // callback has to deal with a second tap.
    QTest::mouseClick(view->admitButton(), Qt::LeftButton);
    QTest::mouseClick(view->admitButton(), Qt::LeftButton);
    EXPECT_EQ(admits, 2);
}

TEST_F(RequestDetailViewTest, TheFinanceNoticeNeedsTrueAndTheHandleDragsBetweenHalfAndMost)
{
    // Nothing but the JSON value true counts as finance access. The text "true" and the number 1
    // must not bring up the notice.
    for (const json &flag : {json("true"), json(1), json(false)}) {
        EmploymentRequestDetailView *view = show(json{{"has_finance_access", flag}});
        ASSERT_TRUE(view);
        EXPECT_EQ(view->findChild<QWidget *>(u"FinanceNotice"_s), nullptr) << flag.dump();
        // The sheet has to be closed before the next round, or show() could find this one as the
        // topmost.
        navigator->finish(view);
        QCoreApplication::processEvents();
    }
    EmploymentRequestDetailView *view = show(json::object());
    ASSERT_TRUE(view);
    // The sheet opens at three quarters of the height.
    EXPECT_DOUBLE_EQ(view->heightShare(), 0.75);
    // A negative distance drags upwards. A whole height more would pass the top, so the share
    // stops at 0.95.
    view->dragBy(-view->height());
    EXPECT_DOUBLE_EQ(view->heightShare(), 0.95);
    // Three tenths downwards: 0.95 - 0.3 = 0.65. The tolerance covers the cut to whole pixels.
    view->dragBy(int(view->height() * 0.3));
    EXPECT_NEAR(view->heightShare(), 0.65, 0.01);
    // Another 0.4 would leave about 0.25, less than half, and the sheet closes instead of staying
    // that low.
    view->dragBy(int(view->height() * 0.4));
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator->sheetCount(), 0);
}

} // namespace
