// Employing from the farm's side over a scripted server: the employing screen's pending count, the user search,
// the offer form's body and checks, and the admission's body and its manager check.
#include "staff/screens/addstaffscreen.h"
#include "staff/screens/admitemployeescreen.h"
#include "staff/screens/searchuserscreen.h"
#include "staff/screens/sendrequestscreen.h"

#include "access/screens/noaccesspanel.h"
#include "ui/switchtoggle.h"
#include "staffscreenfixture.h"
#include "support/gui/wheelturns.h"
#include "ui/wheelguard.h"

#include <QtCore/QDir>
#include <QtWidgets/QLabel>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::staff;
using nlohmann::json;

namespace {

// Scripted answers are matched by method and path without the query, while recorded paths keep it.
// Counting requests with sentTo therefore needs the query added where there is one.
const QString Pending = u"GET /api/farm/7/employment/requests"_s;
const QString Search = u"GET /api/employment/users/search"_s;
const QString Send = u"POST /api/farm/employment/send"_s;

// Signs in as the farm's owner; the offer and admission fixtures below build on this.
class EmployingTest : public test::StaffScreenFixture {
protected:
    void SetUp() override { signInAs(u"FarmOwner"_s); }
};

TEST_F(EmployingTest, ThePendingCardCountsTheFarmsPendingRequests)
{
    answer(Pending, 200, {{"requests", json::array({json::object(), json::object(), json::object()})}});
    auto *screen = new AddStaffScreen(services());
    navigator->pushPage(screen, QString::fromUtf16(AddStaffScreen::RouteName));
    // The count is fetched after the page opens, so nothing about it can be checked until loading
    // ends.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loadingPending(); }));
    EXPECT_EQ(screen->pendingCount(), 3);
    EXPECT_TRUE(screen->viewApplicationsButton()->isEnabled());
    EXPECT_EQ(requests.back().path, u"/api/farm/7/employment/requests?status=pending"_s);
    EXPECT_TRUE(showsText(tr(u"staff.employNew.pendingCount"_s, {{u"count"_s, u"3"_s}})));
    // The job market is the shell's coming-soon sheet; the scanner only says it is coming.
    screen->findChild<QWidget *>(u"JobMarketOption"_s);
    QTest::mouseClick(screen->findChild<QWidget *>(u"JobMarketOption"_s), Qt::LeftButton);
    EXPECT_EQ(comingSoon, (std::vector<QString>{u"jobs"_s}));
    QTest::mouseClick(screen->findChild<QWidget *>(u"ScanOption"_s), Qt::LeftButton);
    EXPECT_EQ(snack(), tr(u"staff.employNew.qrScannerComing"_s));
}

TEST_F(EmployingTest, AFailedCountShowsNoneAndKeepsTheButtonOff)
{
    answer(Pending, 500, {{"message", "down"}});
    auto *screen = push(new AddStaffScreen(services()));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loadingPending(); }));
    EXPECT_EQ(screen->pendingCount(), 0);
    EXPECT_FALSE(screen->viewApplicationsButton()->isEnabled());
    // The failure stays quiet: the zero and the disabled button are the only signs, with no snack
    // bar.
    EXPECT_TRUE(navigator->snackBarText().isEmpty());
}

class NoStaffAccessTest : public test::StaffScreenFixture {
protected:
    // The empty second argument leaves the worker without any feature in the access map.
    void SetUp() override { signInAs(u"Worker"_s, {}); }
};

TEST_F(NoStaffAccessTest, WithoutTheFeatureNothingIsAskedOfTheServer)
{
    auto *screen = push(new AddStaffScreen(services()));
    // An absent request gives nothing to wait for, so the event loop runs for a while before the
    // list is checked.
    test::spin(30ms);
    EXPECT_NE(screen->findChild<access::NoAccessPanel *>(), nullptr);
    EXPECT_TRUE(requests.empty());
}

TEST_F(NoStaffAccessTest, AnAccessMapThatArrivesWhileOpenDecidesThePageAgain)
{
    answer(Pending, 200, {{"requests", json::array({json::object()})}});
    auto *screen = push(new AddStaffScreen(services()));
    EXPECT_FALSE(screen->featureShown());
    // Saving a new map is enough to switch the open page from the panel to its content, and the
    // count is fetched only then.
    ASSERT_TRUE(test::runTask(access->saveMaps(json{{"staff", {113}}}, u"v2"_s)));
    ASSERT_TRUE(test::waitUntil([&] { return screen->featureShown(); }));
    EXPECT_EQ(screen->findChild<access::NoAccessPanel *>(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->loadingPending(); }));
    EXPECT_EQ(screen->pendingCount(), 1);
    // Taken away again: the panel, and no second count.
    ASSERT_TRUE(test::runTask(access->saveMaps(json{{"staff", json::array()}}, u"v3"_s)));
    // An empty staff list takes the feature away, and the same open page goes back to the panel.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->featureShown(); }));
    EXPECT_NE(screen->findChild<access::NoAccessPanel *>(), nullptr);
    // Covers the whole test: one request when the feature arrived, none before that and none after
    // it was removed.
    EXPECT_EQ(sentTo(Pending + u"?status=pending"_s), 1);
}

TEST_F(EmployingTest, TheUserSearchTrimsEncodesAndShowsTheAnswerOfTheLatestSearch)
{
    auto *screen = push(new SearchUserScreen(services()));
    // Trimming comes before the length check: " j " is three characters long but leaves one, below
    // the minimum of two, so nothing is sent.
    screen->searchField()->setText(u" j "_s);
    QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
    EXPECT_EQ(screen->messageText(), tr(u"staff.searchUser.minTwoChars"_s));
    EXPECT_TRUE(requests.empty());

    // The second user is an empty object, which must still give a card, with placeholder texts for
    // its name and id.
    answer(Search, 200, {{"users", json::array({{{"user_id", "p-1"}, {"username", "joseph"}, {"user_alias", "Joseph Otieno"}},
                                                json::object()})}});
    screen->searchField()->setText(u"  jo seph "_s);
    QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return screen->shownView() == u"results"_s; }));
    // Outer spaces are dropped and the inner one is encoded, so "  jo seph " is sent as
    // "jo%20seph".
    EXPECT_EQ(requests.back().path, u"/api/employment/users/search?query=jo%20seph"_s);
    EXPECT_EQ(screen->results().size(), 2u);
    EXPECT_TRUE(showsText(u"Joseph Otieno"_s));
    EXPECT_TRUE(showsText(tr(u"staff.searchUser.unknownUser"_s)));
    EXPECT_TRUE(showsText(tr(u"staff.searchUser.idLabel"_s, {{u"id"_s, u"N/A"_s}})));

    // A long address gives up its middle; the card's button stays inside the card at 430 px.
    answer(Search, 200, {{"users", json::array({{{"username", "joseph"},
                                                 {"email", "joseph.otieno.the.longest.address.of.the.farm@example-cooperative.co.ke"}}})}});
    QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
    // The view already says "results" from the search before, so the wait also needs the count to
    // go from 2 to 1.
    ASSERT_TRUE(test::waitUntil([&] { return screen->shownView() == u"results"_s && screen->results().size() == 1; }));
    // Lets the layout of the new card settle before its geometry is read.
    QCoreApplication::processEvents();
    auto *card = screen->findChild<QWidget *>(u"UserCard"_s);
    auto *send = card->findChild<QPushButton *>(u"SendRequestButton"_s);
    ASSERT_TRUE(card && send);
    EXPECT_LE(send->geometry().right(), card->rect().right()) << "the button stays on the card";
    EXPECT_LE(card->width(), window()->width());

    // A failure clears the results and names the error.
    answer(Search, 400, {{"message", "The search needs at least 2 characters"}});
    QTest::mouseClick(screen->searchButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return screen->shownView() == u"message"_s; }));
    EXPECT_TRUE(screen->results().empty());
    // The server's own message is appended to the translated text after a colon.
    EXPECT_EQ(screen->messageText(), tr(u"staff.searchUser.errorOccurred"_s) + u": The search needs at least 2 characters"_s);

    // Two searches at once: the one asked last decides.
    hold = true;
    // With hold set, requests are recorded but their answers are kept back, so both searches are
    // open at the same time.
    answer(Search, 200, {{"users", json::array({{{"username", "first"}}})}});
    screen->searchField()->setText(u"first"_s);
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    // The first request has to be out before the scripted answer and the field change, or there
    // would be no older search to overtake.
    ASSERT_TRUE(test::waitUntil([&] { return requests.back().path.endsWith(u"first"_s); }));
    answer(Search, 200, {{"users", json::array()}});
    screen->searchField()->setText(u"second"_s);
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] { return requests.back().path.endsWith(u"second"_s); }));
    hold = false;
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isSearching(); }));
    // Searching may end with the newer answer, so a late answer to "first" gets time to arrive and
    // do harm before the message is read.
    test::spin(30ms);
    EXPECT_EQ(screen->messageText(), tr(u"staff.searchUser.noResultsMessage"_s, {{u"query"_s, u"second"_s}}));
}

class OfferFormTest : public EmployingTest {
protected:
    // Opens the form for a user with an id and a name unless a test passes another. The form check
    // only reports a failure, so the screen is returned either way.
    SendEmploymentRequestScreen *open(json user = {{"user_id", "p-1"}, {"username", "joseph"}})
    {
        auto *screen = push(new SendEmploymentRequestScreen(services(), std::move(user)));
        EXPECT_TRUE(screen->showsForm());
        return screen;
    }
};

TEST_F(OfferFormTest, TasksComeBeforeDaysAndTheBodyHasTheTwelveKeysInTheirOrder)
{
    // The employing screen lies under the form: a sent offer closes it too, back to the first screen.
    QWidget *first = navigator->currentPage();
    navigator->pushPage(new AddStaffScreen(services()), QString::fromUtf16(AddStaffScreen::RouteName));
    SendEmploymentRequestScreen *screen = open();
    EXPECT_FALSE(screen->findChild<QPushButton *>(u"StartTimeTile"_s)->text().contains(u":00:00"_s))
        << "the shift's times are shown to the minute";
    // The checks answer at once.
    QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    // Neither a task nor a day is chosen yet, and the message about tasks wins. Once tasks are
    // chosen, the same click asks for days.
    EXPECT_EQ(navigator->snackBarText(), tr(u"employment.sendRequest.selectAtLeastOneTask"_s));
    // Chips keep the order in which they were chosen. The clicks give Cleaning, then Cleaning and
    // Feeding, then Feeding alone, then Feeding and Cleaning, which is the order expected in the
    // body.
    screen->chip(u"Cleaning"_s)->click();
    screen->chip(u"Feeding"_s)->click();
    screen->chip(u"Cleaning"_s)->click();
    screen->chip(u"Cleaning"_s)->click();
    QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    EXPECT_EQ(navigator->snackBarText(), tr(u"employment.sendRequest.selectWorkDays"_s));
    EXPECT_EQ(sentTo(Send), 0);
    // Friday is clicked before Monday on purpose: the body keeps the order of the clicks, not that
    // of the week.
    screen->chip(u"Friday"_s)->click();
    screen->chip(u"Monday"_s)->click();
    // A night shift ends at an earlier clock time than it starts, and the form must accept that.
    screen->setShift(QTime(22, 0), QTime(6, 0));
    screen->salaryField()->setText(u"1500"_s);
    screen->shiftTypeBox()->setCurrentIndex(2);
    hold = true;
    answer(Send, 201, {{"success", true}, {"message", "Offer on its way"}});
    QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    // Waits for the request to be recorded; as its answer is held back, the button can be seen
    // disabled while the offer is under way.
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(Send) == 1; }));
    EXPECT_FALSE(screen->sendButton()->isEnabled());
    // A reference into the recorded requests, so everything is read from it before the answer is
    // released.
    const json &body = requests.back().body;
    std::vector<std::string> keys;
    for (const auto &[key, value] : body.items())
        keys.push_back(key);
    // The farm id goes out as text, not as a number.
    EXPECT_EQ(body["farmId"], "7");
    EXPECT_EQ(body["targetUserId"], "p-1");
    EXPECT_EQ(body["offeredRole"], "Worker");
    EXPECT_EQ(body["tasks"], json::array({"Feeding", "Cleaning"}));
    EXPECT_EQ(body["workDays"], json::array({"Friday", "Monday"}));
    // The JSON library treats 1500 and 1500.0 as equal, so the value check alone would not notice
    // an integer.
    EXPECT_TRUE(body["salaryAmount"].is_number_float());
    EXPECT_EQ(body["salaryAmount"], 1500.0);
    EXPECT_EQ(body["salaryFrequency"], "monthly");
    EXPECT_EQ(body["shiftType"], "night");
    // Times are sent as seconds since midnight: 22 × 3600 = 79200 and 6 × 3600 = 21600.
    EXPECT_EQ(body["shiftStartTime"], 79200);
    EXPECT_EQ(body["shiftEndTime"], 21600);
    // Ten keys are checked by value above; the size accounts for the other two.
    EXPECT_EQ(body.size(), 12u);
    hold = false;
    // Two pages close after the answer, the form and the employing screen, which leaves a depth of
    // 1.
    EXPECT_TRUE(test::waitUntil([&] { return navigator->currentPage() == first; }));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->snackBarText(), u"Offer on its way"_s);
}

TEST_F(OfferFormTest, TurningTheWheelDownTheFormScrollsItAndChangesNoChoice)
{
    ui::installWheelGuard(QCoreApplication::instance()); // as the app does when it starts
    // A low window makes the form taller than its view; without that there would be nothing to
    // scroll.
    window()->resize(430, 600);
    SendEmploymentRequestScreen *screen = open();
    QComboBox *paid = screen->frequencyBox();
    QScrollBar *page = nullptr;
    // Climbs from the drop-down through its parents and stops at the nearest scroll area, whose
    // vertical bar is the one that should move.
    for (QWidget *w = paid; w && !page; w = w->parentWidget())
        if (auto *area = qobject_cast<QScrollArea *>(w))
            page = area->verticalScrollBar();
    ASSERT_NE(page, nullptr);
    ASSERT_GT(page->maximum(), 0) << "the form is taller than the window";
    // The drop-down has no focus yet, so these turns must pass it by and reach the page.
    for (int turn = 0; turn < 3; ++turn)
        test::turnWheel(paid, -1);
    EXPECT_EQ(paid->currentData().toString(), u"monthly"_s);
    EXPECT_GT(page->value(), 0) << "the page scrolled instead";
    // Tries the rest of the form as well; the list names controls that the wheel would change, and
    // it has to be empty.
    EXPECT_EQ(test::controlsTheWheelChanges(screen), QStringList());

    // Chosen with a click first, the drop-down takes the wheel.
    paid->setFocus(Qt::MouseFocusReason);
    test::turnWheel(paid, -1);
    EXPECT_EQ(paid->currentData().toString(), u"yearly"_s);
}

TEST_F(OfferFormTest, ATaskOrDayChipShowsWhetherItIsChosen)
{
    SendEmploymentRequestScreen *screen = open();
    for (const QString &text : {u"Feeding"_s, u"Monday"_s}) {
        QPushButton *chip = screen->chip(text);
        ASSERT_NE(chip, nullptr);
        // Samples one pixel near the top edge of the chip as it is drawn, so the test sees the
        // real look and not just the checked flag.
        const auto tint = [chip] {
            // Just inside the rounded border, away from the text.
            const QImage image = chip->grab().toImage();
            // The grabbed image is in device pixels while the widget's size is in logical ones. At
            // a ratio of 2, a chip 100 wide is read at (100, 6) instead of (50, 3).
            return image.pixelColor(QPoint(chip->width() / 2, 3) * image.devicePixelRatio());
        };
        const QColor off = tint();
        chip->click();
        ASSERT_TRUE(chip->isChecked());
        const QColor on = tint();
        // The gap between blue and red measures the tint without fixing an exact colour: more than
        // 40 counts as blue, less than 20 either way as neutral.
        EXPECT_GT(on.blue() - on.red(), 40) << text.toStdString() << ": a chosen chip is tinted blue, not "
                                            << on.name().toStdString();
        EXPECT_LT(std::abs(off.blue() - off.red()), 20) << text.toStdString() << ": an open chip is not tinted";
        chip->click();
        // A second click must bring back exactly the first colour, with no trace of the choice.
        EXPECT_EQ(tint(), off);
    }
}

TEST_F(OfferFormTest, AnUnreadableSalaryOrARefusalKeepsTheFormFilled)
{
    // This user has no id and a null name; the form must still open, and the id goes out as null
    // further down.
    SendEmploymentRequestScreen *screen = open(json{{"username", nullptr}});
    screen->chip(u"Feeding"_s)->click();
    screen->chip(u"Monday"_s)->click();
    // Each text fails for its own reason: no number, negative, not a number, infinite, too large.
    // Qt's own conversion reads "nan", "inf" and "2e9" as doubles, so a successful conversion is
    // not enough to accept a salary.
    for (const QString &typed : {u"abc"_s, u"-5"_s, u"nan"_s, u"inf"_s, u"2e9"_s}) {
        screen->salaryField()->setText(typed);
        QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return screen->sendButton()->isEnabled(); }));
        EXPECT_EQ(sentTo(Send), 0) << typed.toStdString();
    }
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Red);
    bool valid = false;
    // The result and the flag say different things: "12.5" gives a value and is valid, while a
    // blank text gives no value and is valid too, because the salary may be left out.
    EXPECT_EQ(SendEmploymentRequestScreen::parseSalary(u"12.5"_s, &valid), 12.5);
    EXPECT_TRUE(valid);
    EXPECT_FALSE(SendEmploymentRequestScreen::parseSalary(u" "_s, &valid));
    EXPECT_TRUE(valid);

    screen->salaryField()->clear();
    // Sending counts as done only with 201, as in the test above; a plain 200 is handled as a
    // refusal, and its message is shown as the error.
    answer(Send, 200, {{"message", "Wrong status"}});
    // Kept to check that the button gets its own text back once the busy label is gone.
    const QString idleText = screen->sendButton()->text();
    hold = true;
    QTest::mouseClick(screen->sendButton(), Qt::LeftButton);
    // While the offer is on its way: a ring and "Sending…", and no second tap.
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(Send) == 1; }));
    const auto *busyText = screen->sendButton()->findChild<QLabel *>(u"buttonBusyText"_s);
    ASSERT_NE(busyText, nullptr);
    EXPECT_TRUE(busyText->isVisible());
    EXPECT_EQ(busyText->text(), tr(u"employment.sendRequest.sending"_s));
    EXPECT_FALSE(screen->sendButton()->isEnabled());
    hold = false;
    // The button is enabled again only after the refusal was handled, and the count shows that the
    // offer was not sent a second time.
    ASSERT_TRUE(test::waitUntil([&] { return sentTo(Send) == 1 && screen->sendButton()->isEnabled(); }));
    EXPECT_EQ(screen->sendButton()->text(), idleText);
    EXPECT_FALSE(busyText->isVisible());
    // Missing values stay in the body as null instead of being left out.
    EXPECT_TRUE(requests.back().body["salaryAmount"].is_null());
    EXPECT_TRUE(requests.back().body["targetUserId"].is_null());
    EXPECT_EQ(navigator->snackBarText(), tr(u"employment.sendRequest.failedToSend"_s, {{u"error"_s, u"Wrong status"_s}}));
    EXPECT_EQ(navigator->currentPage(), screen);
}

TEST_F(OfferFormTest, TheFormWaitsForTheFarmData)
{
    // Set before the screen is built, so it opens without its form.
    farmData.set(farm::FarmDataLoadingState{});
    auto *screen = push(new SendEmploymentRequestScreen(services(), json::object()));
    EXPECT_FALSE(screen->showsForm());
    // No wait follows: the open screen must react to the new state within this call. The empty
    // user object then shows the text for an unknown name.
    farmData.set(test::SelectorFarm::loaded());
    EXPECT_TRUE(screen->showsForm());
    EXPECT_TRUE(showsText(tr(u"employment.sendRequest.unknown"_s)));
}

class AdmitTest : public EmployingTest {
protected:
    // Returns once the manager check is over, so tests can look at the button and the body at
    // once. A test that wants to see the check pending has to push the screen itself.
    AdmitEmployeeScreen *open(json request)
    {
        auto *screen = push(new AdmitEmployeeScreen(services(), std::move(request)));
        EXPECT_TRUE(test::waitUntil([&] { return !screen->checkingManager(); }));
        return screen;
    }
};

TEST_F(AdmitTest, AWorkerIsAdmittedWithTheWholeFarmOrTheChosenPlaces)
{
    AdmitEmployeeScreen *screen = open({{"request_id", "42"}, {"employee_username", "joseph"}, {"offered_role", "Worker"}});
    EXPECT_EQ(sentTo(u"GET /api/farm/7/check-manager"_s), 0); // no check for a worker
    // With the whole farm assigned, the body carries no id lists at all.
    EXPECT_EQ(screen->admissionBody(), (nlohmann::ordered_json{{"isWholeFarmAssigned", true}, {"hasFinanceAccess", false}}));
    screen->wholeFarmSwitch()->setChecked(false);
    // Turning the switch off with no place chosen would admit someone to nothing, so admission is
    // blocked until a scope is set.
    EXPECT_FALSE(screen->canAdmit());
    ui::SelectableEntity coop;
    coop.id = 101;
    coop.type = u"Coop"_s;
    coop.name = u"Coop One"_s;
    // Copies the coop with the same id, 101, so only the type can decide which list each entry
    // goes to.
    ui::SelectableEntity building = coop;
    building.type = u"Building"_s;
    screen->setChosenScopes({coop, building});
    EXPECT_TRUE(screen->canAdmit());
    const nlohmann::ordered_json body = screen->admissionBody();
    // All five lists are present even when empty, and comparing the text pins the order of the
    // keys too.
    EXPECT_EQ(body.dump(), R"({"isWholeFarmAssigned":false,"assignedBuildingIds":[101],"assignedSectionIds":[],)"
                           R"("assignedCoopIds":[101],"assignedFlockIds":[],"assignedAnimalIds":[],"hasFinanceAccess":false})");
    // Whole farm again clears the choice.
    screen->wholeFarmSwitch()->setChecked(true);
    EXPECT_TRUE(screen->chosenScopes().isEmpty());

    // The request id given as the text "42" becomes part of the path.
    answer(u"POST /api/farm/employment/42/admit"_s, 201, {{"message", "Joseph is now on the farm's staff"}});
    QCoro::Task<> admitting = screen->submitAdmission();
    Q_UNUSED(admitting);
    EXPECT_EQ(snack(), u"Joseph is now on the farm's staff"_s);
    // The places chosen earlier must not come back in what is sent, since the switch was turned on
    // again.
    EXPECT_EQ(requests.back().body, (json{{"isWholeFarmAssigned", true}, {"hasFinanceAccess", false}}));
}

TEST_F(AdmitTest, AManagerOfferWaitsForTheCheckAndStopsWhenTheFarmHasAManager)
{
    hold = true;
    answer(u"GET /api/farm/7/check-manager"_s, 200, {{"hasManager", true}, {"managerName", nullptr}});
    // Pushed directly because open() waits for the check to end, and here its answer is held back.
    auto *screen = push(new AdmitEmployeeScreen(services(), {{"request_id", 9}, {"offered_role", "Farm Manager"}}));
    EXPECT_TRUE(screen->isManagerOffer());
    EXPECT_TRUE(screen->checkingManager());
    // The button stays off while it is unknown whether the farm has a manager.
    EXPECT_FALSE(screen->admitButton()->isEnabled());
    hold = false;
    ASSERT_TRUE(test::waitUntil([&] { return !screen->checkingManager(); }));
    EXPECT_TRUE(screen->hasExistingManager());
    EXPECT_FALSE(screen->admitButton()->isEnabled());
    // The server named no manager, so the null is shown as "Unknown".
    EXPECT_TRUE(showsText(tr(u"employment.admit.managerExists.message"_s, {{u"managerName"_s, u"Unknown"_s}})));
    EXPECT_TRUE(showsText(u"Staff"_s));

    // Without a manager: the whole farm and the finance switch.
    answer(u"GET /api/farm/7/check-manager"_s, 404, {{"message", "no"}});
    AdmitEmployeeScreen *free = open({{"request_id", 9}, {"offered_role", "MANAGER"}});
    EXPECT_NE(qobject_cast<ui::SwitchToggle *>(free->financeSwitch()), nullptr) << "drawn as a switch";
    EXPECT_FALSE(free->hasExistingManager());
    ASSERT_TRUE(free->financeSwitch());
    free->financeSwitch()->setChecked(true);
    // A manager gets the whole farm, and the finance switch goes straight into the body.
    EXPECT_EQ(free->admissionBody(), (nlohmann::ordered_json{{"isWholeFarmAssigned", true}, {"hasFinanceAccess", true}}));
    EXPECT_TRUE(showsText(tr(u"general.yes"_s)));
}

TEST_F(AdmitTest, ARefusedAdmissionKeepsTheScreenAndItsChoices)
{
    // The id is a number this time and leads to the same path as the text "42". With no offered
    // role, the request is not treated as a manager's.
    AdmitEmployeeScreen *screen = open({{"request_id", 42}});
    answer(u"POST /api/farm/employment/42/admit"_s, 409, {{"message", "The farm already has an active manager"}});
    QCoro::Task<> admitting = screen->submitAdmission();
    Q_UNUSED(admitting);
    EXPECT_EQ(snack(), tr(u"employment.admit.failed"_s, {{u"error"_s, u"The farm already has an active manager"_s}}));
    EXPECT_EQ(navigator->currentPage(), screen);
    // A refusal must leave the button usable so that the owner can try again on the same screen.
    EXPECT_TRUE(screen->admitButton()->isEnabled());
    // An id that is no number sends nothing.
    AdmitEmployeeScreen *broken = open({{"request_id", "abc"}});
    // Earlier requests are already in the list, so the check compares with this count instead of
    // expecting an empty list.
    const std::size_t sent = requests.size();
    QCoro::Task<> failing = broken->submitAdmission();
    Q_UNUSED(failing);
    test::spin(20ms);
    EXPECT_EQ(requests.size(), sent);
}

TEST_F(AdmitTest, ARequestForTheOwnersRoleIsNotOfferedForAdmission)
{
    // Three spellings of the owner's role must all be refused; the trace names the one that fails.
    for (const char *role : {"Owner", "farm_owner", "Farm Owner"}) {
        SCOPED_TRACE(role);
        AdmitEmployeeScreen *screen = open({{"request_id", 5}, {"offered_role", role}});
        EXPECT_EQ(screen->refusalKey(), u"employment.admit.ownerRole"_s);
        EXPECT_FALSE(screen->admitButton()->isEnabled());
        EXPECT_TRUE(showsText(tr(u"employment.admit.ownerRole"_s)));
    }
}

class ManagerAdmitTest : public AdmitTest {
protected:
    // Replaces the owner's sign-in from the base fixture instead of adding to it.
    void SetUp() override { signInAs(u"FarmManager"_s); }
};

TEST_F(ManagerAdmitTest, AManagerIsToldOnlyTheOwnerAdmitsAManager)
{
    // The farm has no manager, so the refusal can only come from the role of the person signed in.
    answer(u"GET /api/farm/7/check-manager"_s, 200, {{"hasManager", false}});
    AdmitEmployeeScreen *manager = open({{"request_id", 9}, {"offered_role", "Farm Manager"}});
    EXPECT_EQ(manager->refusalKey(), u"employment.admit.ownerAdmitsManager"_s);
    EXPECT_FALSE(manager->admitButton()->isEnabled());
    EXPECT_TRUE(showsText(tr(u"employment.admit.ownerAdmitsManager"_s)));
    // The same person may still admit a worker: no refusal key, and the button is on.
    AdmitEmployeeScreen *worker = open({{"request_id", 10}, {"offered_role", "Worker"}});
    EXPECT_EQ(worker->refusalKey(), std::nullopt);
    EXPECT_TRUE(worker->admitButton()->isEnabled());
}

} // namespace

// Renders three screens at a narrow and a wide size for viewing. It is skipped unless the variable
// names a folder, which is created if needed.
TEST_F(AdmitTest, Screenshot)
{
    const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "set TOLVANE_SCREENSHOT_DIR to render the employing screens";
    QDir().mkpath(shots);
    for (const int width : {430, 1280}) {
        window()->resize(width, 900);
        // Answers that there is no manager, so the page is drawn open for admission and not with
        // the notice about an existing one.
        answer(u"GET /api/farm/7/check-manager"_s, 404, {{"message", "no"}});
        open({{"request_id", 9}, {"employee_username", "joseph"}, {"offered_role", "FarmManager"}});
        test::spin(200ms);
        EXPECT_TRUE(grab(shots + u"/admit-%1.png"_s.arg(width)));
        // Each screen is closed before the next one opens, so every picture starts from the same
        // page.
        navigator->pop();
        auto *form = push(new SendEmploymentRequestScreen(services(), {{"user_id", "p-1"}, {"username", "joseph"}}));
        test::spin(200ms);
        EXPECT_TRUE(grab(shots + u"/offer-%1.png"_s.arg(width)));
        navigator->finish(form);
        auto *search = push(new SearchUserScreen(services()));
        // Scripted before the click, with one very long address and one short one to show both
        // layouts.
        answer(Search, 200, {{"users", json::array({{{"username", "joseph"}, {"user_alias", "Joseph Otieno"},
                                                     {"email", "joseph.otieno.the.longest.address.of.the.farm@example-cooperative.co.ke"}},
                                                    {{"username", "amina"}, {"email", "amina@example.com"}}})}});
        search->searchField()->setText(u"jo"_s);
        QTest::mouseClick(search->searchButton(), Qt::LeftButton);
        ASSERT_TRUE(test::waitUntil([&] { return search->shownView() == u"results"_s; }));
        test::spin(200ms);
        EXPECT_TRUE(grab(shots + u"/usersearch-%1.png"_s.arg(width)));
        navigator->finish(search);
        QCoreApplication::processEvents();
    }
}
