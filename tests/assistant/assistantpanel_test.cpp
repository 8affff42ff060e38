// The assistant's sheet and the set-up journey on screen: the chat against a scripted server (greeting, thinking
// bubble, reply chips and what they do), a text typed before the chat has loaded, the Updates badge, the analysis
// card over the farm record, and the journey's progress and cards.
#include "assistant/assistantcontroller.h"
#include "assistant/assistantreplies.h"
#include "assistant/screens/assistantpanel.h"
#include "assistant/screens/journeymappanel.h"
#include "database/daynumbers.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "net/sessionsnapshot.h"

#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/core/selectorfarm.h"
#include "support/gui/languagescope.h"
#include "support/gui/uifixture.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::assistant;
using nlohmann::json;

namespace {

// Builds one action of a server reply. A route of nullptr becomes a JSON null, as for a topic
// chip, which asks a question and opens no screen.
json chip(const char *label, const char *action, json route, json parameters)
{
    return {{"label", label}, {"action", action}, {"route", std::move(route)}, {"parameters", std::move(parameters)}};
}

// Puts the real panel over a real controller, with a scripted server and a fixed farm behind them.
// Typed text goes through the panel to the controller and on to the handler, and the reply comes
// back as bubbles and chips that the tests look up by object name. The set-up neither signs in nor
// builds the controller, so a test can choose that order itself.
class AssistantPanelTest : public test::UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        stack.storeSession(u"user-1"_s);
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            const json body = json::parse(request.body.value_or(QByteArray("{}")).toStdString());
            // Recorded before the pause, so a waiting request can already be counted.
            bodies.push_back(body);
            // Stands at 1 while a request is in its pause and returns to 0 before the answer. The
            // analysis test uses it to see that a request is open.
            ++running;
            if (pause > 0ms)
                co_await QCoro::sleepFor(pause);
            --running;
            if (request.url.path() == u"/api/ai/analyze-farm"_s)
                co_return test::jsonReply(200, {{"success", true}});
            // Each path other than the analysis gets this reply, with one chip that asks and one
            // that opens a screen. "Harvest" is there on purpose as a report type the app does not
            // take over as it is.
            co_return test::jsonReply(200, {{"success", true},
                                            {"message", "Hello Demo! Pick a topic."},
                                            {"actions", json::array({chip("Finance Setup", "topic", nullptr,
                                                                          {{"topicKey", "financial_setup"}}),
                                                                     chip("Report Today's Data", "navigate",
                                                                          "/report-data", {{"reportType", "Harvest"}})})}});
        };
        farmData.set(test::SelectorFarm::loaded());
    }
    void TearDown() override
    {
        // The base class goes first. The short spin then runs what is still queued while the
        // controller, auth and the session exist, since the members are destroyed after this
        // method.
        UiFixture::TearDown();
        test::spin(5ms);
    }

    void signIn()
    {
        net::SessionSnapshot snapshot = net::SessionSnapshot::withStatus(net::TokenStatus::valid);
        snapshot.userId = u"user-1"_s;
        snapshot.deviceId = u"device-1"_s;
        snapshot.userRole = u"FarmOwner"_s;
        snapshot.selectedFarmId = u"7"_s;
        Q_EMIT stack.session.snapshotPublished(snapshot);
    }
    // Returns without waiting for the chat to load; a test that needs the chat waits for loaded().
    // There is no event bus here, and the open farm is always 7.
    void makeController()
    {
        controller = std::make_unique<AssistantController>(AssistantServices{
            auth, stack.session.secureStorage(), stack.transport, [] { return std::optional<qint64>(7); },
            [] { return u"en"_s; }, nullptr, stack.clock, test::fastApiTimings(), [this] { return table; }});
    }
    // Needs makeController() first, because the panel's services refer to the controller. The
    // routes open no screens but note their names in opened, which the tests compare. Returns null
    // when no panel came up.
    AssistantPanel *open()
    {
        AssistantRoutes routes;
        routes.reportData = [this](QWidget *, const QString &type) { opened.append(u"report:"_s + type); };
        routes.farm = [this](QWidget *) { opened.append(u"farm"_s); };
        auto services = std::make_shared<const AssistantPanelServices>(AssistantPanelServices{
            *controller, auth, farmData,
            []() -> QCoro::Task<AssistantPanelUser> { co_return AssistantPanelUser{u"Demo Farmer"_s, {}}; },
            std::move(routes), stack.clock, AssistantPanelTimings{0ms, 0ms, 0ms, 5s}});
        // The task is not awaited: the sheet stays up after this function returns, and the tests
        // work on it meanwhile.
        QCoro::Task<> showing = showAssistantSheet(home, std::move(services));
        Q_UNUSED(showing);
        // Lets the sheet build its panel before the lookup below.
        QApplication::processEvents();
        return panel();
    }
    // Searched anew on each call, so it turns null once the sheet has closed, where a kept pointer
    // would be left dangling.
    AssistantPanel *panel() const { return navigator->findChild<AssistantPanel *>(); }
    /// Signs in, loads the chat with `language` in force and opens the panel; false when it did not open.
    bool openSignedInWith(std::shared_ptr<const locale::Translations> language)
    {
        // Set before the controller is made, so that already its first texts come from this
        // language.
        table = std::move(language);
        signIn();
        makeController();
        // The sheet is opened only once the chat has loaded; if that wait fails, open() is not
        // called.
        return test::waitUntil([&] { return loaded() != nullptr; }) && open() != nullptr;
    }
    /// With TOLVANE_SCREENSHOT_DIR set: `name`-430.png and `name`-1280.png of the window as it stands.
    void shootNarrowAndWide(const QString &name)
    {
        const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
        // Returns before the window is resized, so an ordinary run keeps its size.
        if (shots.isEmpty())
            return;
        for (const int width : {430, 1280}) {
            window()->resize(width, 900);
            test::spin(600ms); // the sheet's slide and fade are over
            grab(shots + u"/%1-%2.png"_s.arg(name).arg(width));
        }
    }
    const AssistantLoadedState *loaded() const { return std::get_if<AssistantLoadedState>(&controller->state()); }
    QWidget *bubble(const QString &type) const { return panel()->findChild<QWidget *>(u"bubble_"_s + type); }
    QPushButton *chipNamed(const QString &label) const
    {
        // Gives the first chip with this label. Replies of this server carry the same chips, so
        // several bubbles may hold a match.
        for (QPushButton *button : panel()->findChildren<QPushButton *>(u"actionChip"_s))
            if (button->text() == label)
                return button;
        return nullptr;
    }
    // Replaces what the input holds and presses Return, the way a user submits a text.
    void type(const QString &text)
    {
        panel()->input()->setText(text);
        QTest::keyClick(panel()->input(), Qt::Key_Return);
    }

    test::NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    test::FixedFarmData farmData;
    /// The language in force; null reads as English.
    std::shared_ptr<const locale::Translations> table;
    // Declared after the objects it refers to, so that it is destroyed before them.
    std::unique_ptr<AssistantController> controller;
    std::vector<json> bodies;
    int running = 0;
    std::chrono::milliseconds pause{0};
    QStringList opened;
};

TEST_F(AssistantPanelTest, ThePanelsOwnTextsReadInTheLanguageInForce)
{
    // The scope sets the language for the panel's own texts, while the controller takes its table
    // as an argument. Both get the same one, or the screen would mix two languages.
    const test::LanguageScope german(u"de"_s);
    ASSERT_TRUE(openSignedInWith(german.table()));
    // The name comes from a coroutine, so the greeting with the name in it may appear a moment
    // after the panel.
    EXPECT_TRUE(test::waitUntil([&] { return shows(panel(), u"Hallo Demo Farmer! 👋"_s); }));
    EXPECT_EQ(panel()->input()->placeholderText(), u"Fragen Sie Brask etwas..."_s);
    EXPECT_EQ(panel()->analysisCard()->analyzeButton()->text(), u"Meinen Betrieb heute analysieren"_s);
    EXPECT_EQ(panel()->updates().front().title, u"Willkommen bei Tolvane! 🎉"_s);
    QPushButton *updatesTab = panel()->findChild<QPushButton *>(u"updatesTab"_s);
    ASSERT_NE(updatesTab, nullptr);
    EXPECT_EQ(updatesTab->text(), u"Neuigkeiten"_s);
    shootNarrowAndWide(u"assistant-de"_s);
}

TEST_F(AssistantPanelTest, InArabicTheUsersNameStandsIsolatedInTheGreeting)
{
    const test::LanguageScope arabic(u"ar"_s);
    ASSERT_TRUE(openSignedInWith(arabic.table()));
    // A Latin name inside a right-to-left sentence keeps its own direction and leaves the "!" where it belongs.
    EXPECT_TRUE(test::waitUntil([&] { return shows(panel(), u"مرحبًا \u2068Demo Farmer\u2069! 👋"_s); }));
    // The layout has to turn with the language and not just the text.
    EXPECT_EQ(panel()->layoutDirection(), Qt::RightToLeft);
    shootNarrowAndWide(u"assistant-ar"_s);
}

TEST_F(AssistantPanelTest, GreetingThenAReplyWithChipsThatAskAndOpen)
{
    signIn();
    makeController();
    ASSERT_TRUE(test::waitUntil([&] { return loaded() != nullptr; }));
    AssistantPanel *shown = open();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(test::waitUntil([&] { return shows(panel(), u"Hi Demo Farmer! 👋"_s); }));

    // Without a pause the thinking bubble could come and go before the test has looked for it.
    pause = 150ms;
    type(u"   hello  "_s);
    EXPECT_TRUE(panel()->input()->text().isEmpty());
    EXPECT_TRUE(test::waitUntil([&] { return bubble(messageTypes::Thinking) != nullptr; })) << "the thinking bubble";
    EXPECT_TRUE(test::waitUntil([&] { return bubble(messageTypes::Text) != nullptr; }));
    // The reply's bubble and the removal of the placeholder are waited for one by one, so the test
    // does not depend on which the screen shows first.
    EXPECT_TRUE(test::waitUntil([&] { return bubble(messageTypes::Thinking) == nullptr; }));
    ASSERT_EQ(bodies.size(), 1u);
    // The blanks around the text are cut off before it is sent.
    EXPECT_EQ(bodies[0]["message"], "hello");
    EXPECT_TRUE(shows(panel(), u"Demo Farmer"_s)) << "the user's label is the alias";

    // Blanks alone send nothing and stay in the input.
    pause = 0ms;
    type(u"   "_s);
    EXPECT_EQ(panel()->input()->text(), u"   "_s);
    // Leaves a wrongly sent request time to arrive before the count is checked.
    test::spin(20ms);
    EXPECT_EQ(bodies.size(), 1u);

    // A topic chip records the topic and asks about it; the panel stays open.
    ASSERT_NE(chipNamed(u"Finance Setup"_s), nullptr);
    chipNamed(u"Finance Setup"_s)->click();
    ASSERT_TRUE(test::waitUntil([&] { return bodies.size() == 2; }));
    // The chip's topic key goes into the question as it is, and not the label "Finance Setup".
    EXPECT_EQ(bodies[1]["message"], "Tell me more about financial_setup");
    EXPECT_TRUE(test::waitUntil([&] { return loaded()->profile.discussedTopics.contains(u"financial_setup"_s); }));
    ASSERT_NE(panel(), nullptr);

    // A navigate chip closes the sheet, then opens its screen; the server's unknown report type reads as Feed.
    ASSERT_TRUE(test::waitUntil([&] { return chipNamed(u"Report Today's Data"_s) != nullptr; }));
    chipNamed(u"Report Today's Data"_s)->click();
    // The server asked for "Harvest"; the screen is opened with Feed.
    EXPECT_TRUE(test::waitUntil([&] { return opened == QStringList{u"report:Feed"_s}; })) << opened.join(u", "_s).toStdString();
    EXPECT_TRUE(test::waitUntil([&] { return panel() == nullptr; }));
}

TEST_F(AssistantPanelTest, OnAWideWindowARepliesTextFillsItsBubble)
{
    // Set before the sheet opens, so the bubbles are laid out for the wide window from the start.
    window()->resize(1280, 900);
    signIn();
    makeController();
    ASSERT_TRUE(test::waitUntil([&] { return loaded() != nullptr; }));
    ASSERT_NE(open(), nullptr);
    type(u"hello"_s);
    ASSERT_TRUE(test::waitUntil([&] { return bubble(messageTypes::Text) != nullptr; }));
    // The widths below are valid once the layout has run for the new bubble.
    QApplication::processEvents();
    if (const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR"); !shots.isEmpty())
        grab(shots + u"/assistant-1280.png"_s);
    for (QWidget *box : panel()->findChildren<QWidget *>(u"bubbleBox"_s)) {
        auto *text = box->findChild<QLabel *>(u"bubbleContent"_s);
        ASSERT_NE(text, nullptr);
        EXPECT_LE(box->width(), 560);
        // A box with a progress bar has to keep the width limit but is not measured for how well
        // its text fills it.
        if (box->findChild<QProgressBar *>())
            continue;
        // Allows 40 pixels for the space around the text: in a box of the full 560, the label has
        // to be at least 520 wide.
        EXPECT_GE(text->width(), box->width() - 40) << text->text().toStdString() << " panel " << panel()->width();
    }
}

TEST_F(AssistantPanelTest, TextTypedBeforeTheChatLoadsWaitsForIt)
{
    makeController(); // nobody signed in yet: the chat is not loaded
    open();
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(panel()->findChild<QWidget *>(u"initializingView"_s)->isVisible());
    type(u"hello"_s);
    // Gives a text sent too early the time to reach the server, where it would show up in bodies.
    test::spin(50ms);
    EXPECT_TRUE(bodies.empty());

    // Signing in is what starts the load here, as the controller was made with no user.
    signIn();
    ASSERT_TRUE(test::waitUntil([&] { return bodies.size() == 1; })) << "the text reached the chat once it loaded";
    EXPECT_EQ(bodies[0]["message"], "hello");
    EXPECT_TRUE(test::waitUntil([&] { return bubble(messageTypes::Text) != nullptr; }));
}

TEST_F(AssistantPanelTest, TheUpdatesBadgeCountsAndClears)
{
    signIn();
    makeController();
    open();
    ASSERT_NE(panel(), nullptr);
    auto *badge = panel()->findChild<QLabel *>(u"updatesBadge"_s);
    ASSERT_NE(badge, nullptr);
    // Two updates come with the panel, and neither has been seen.
    EXPECT_EQ(panel()->unreadCount(), 2);
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), u"2"_s);

    // A sideways drag over the chat turns to the Updates page, as the tab does.
    const QPoint middle = panel()->rect().center();
    QTest::mousePress(panel(), Qt::LeftButton, Qt::NoModifier, middle);
    // Ends 120 pixels to the left and 10 up, so the movement is clearly sideways and not a scroll.
    QTest::mouseRelease(panel(), Qt::LeftButton, Qt::NoModifier, middle - QPoint(120, 10));
    EXPECT_EQ(panel()->currentTab(), AssistantPanel::UpdatesTab);
    panel()->selectTab(AssistantPanel::ChatTab);
    // Visiting the Updates page clears the count, and going back to the chat does not bring it up
    // again.
    EXPECT_EQ(panel()->unreadCount(), 0) << "seen once is seen";

    panel()->findChild<QPushButton *>(u"updatesTab"_s)->click();
    EXPECT_EQ(panel()->currentTab(), AssistantPanel::UpdatesTab);
    EXPECT_EQ(panel()->unreadCount(), 0);
    EXPECT_FALSE(badge->isVisible());

    panel()->findChild<QPushButton *>(u"updateItem_0"_s)->click();
    // The count had gone to 0 when the page was opened, with no item tapped. Tapping the first of
    // the two items marks that one as read and sets the count to the one item left.
    EXPECT_TRUE(test::waitUntil([&] { return panel()->unreadCount() == 1; }));
    EXPECT_TRUE(badge->isVisible());
    EXPECT_EQ(badge->text(), u"1"_s);
    EXPECT_TRUE(panel()->updates()[0].isRead);
}

TEST_F(AssistantPanelTest, TheAnalysisCardWaitsForItsRequestAndFollowsTheFarmRecord)
{
    signIn();
    makeController();
    ASSERT_TRUE(test::waitUntil([&] { return loaded() != nullptr; }));
    open();
    FarmAnalysisCard *card = panel()->analysisCard();
    // Stops if the card is not offering an analysis, since the rest of the test presses its
    // button.
    ASSERT_EQ(card->kind(), AnalysisCardKind::Analyze);
    QPushButton *analyze = card->analyzeButton();
    EXPECT_TRUE(analyze->isVisible());
    EXPECT_EQ(analyze->text(), u"Analyze my farm today"_s);

    pause = 200ms;
    analyze->click();
    analyze->click(); // a second tap while the first waits
    // The button is off as soon as the first tap is taken, before the server has answered; this is
    // what makes the second tap do nothing.
    EXPECT_FALSE(analyze->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return running == 1; }));
    // Waits for both, because the request can be over a moment before the button is enabled again.
    EXPECT_TRUE(test::waitUntil([&] { return running == 0 && analyze->isEnabled(); }));
    EXPECT_EQ(bodies.size(), 1u) << "one request for two taps";
    EXPECT_EQ(bodies[0]["farmId"], 7);
    EXPECT_TRUE(test::waitUntil([&] { return bubble(messageTypes::AnalysisStarted) != nullptr; }));

    // Taken from the same clock as the panel's, so "today" means the same day on both sides.
    const qint64 today = db::dayNumberFromDate(stack.clock.now());
    // Starts from the loaded farm and changes just the two analysis fields, so what the card does
    // next comes from them.
    const auto withAnalysis = [](std::optional<QString> status, std::optional<qint64> date) {
        farm::FarmDataLoadedState state = test::SelectorFarm::loaded();
        state.farm->lastAiAnalysisStatus = std::move(status);
        state.farm->lastAiAnalysisDate = date;
        return state;
    };
    farmData.set(withAnalysis(u"in_progress"_s, std::nullopt));
    EXPECT_EQ(card->kind(), AnalysisCardKind::InProgress);
    EXPECT_TRUE(shows(card, u"Analysis in progress..."_s));
    EXPECT_FALSE(analyze->isVisible());
    // A completed analysis of today hides the card, while a failed one of the same day, below,
    // brings it back with an offer to retry. The open panel follows each new record without being
    // opened again.
    farmData.set(withAnalysis(u"completed"_s, today));
    EXPECT_FALSE(card->isVisible());
    farmData.set(withAnalysis(u"failed"_s, today));
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(analyze->text(), u"Retry farm analysis"_s);
}

// Shows the journey as a page of its own, fed by a fixed farm state and a place. The openers note
// their names in opened and open nothing.
class JourneyMapTest : public test::UiFixture {
protected:
    JourneyMapPanel *make(farm::FarmDataState state, JourneyPlace place)
    {
        farmData.set(std::move(state));
        JourneyOpeners openers;
        openers.addFlock = [this](QWidget *) { opened.append(u"addFlock"_s); };
        openers.manageStaff = [this](QWidget *) { opened.append(u"staff"_s); };
        openers.reportData = [this](QWidget *) { opened.append(u"report"_s); };
        auto services = std::make_shared<const JourneyMapServices>(JourneyMapServices{farmData, t, std::move(openers)});
        // A second call in the same test points panel at the new page, so the lookups below read
        // that page and not the earlier one.
        panel = new JourneyMapPanel(std::move(services), std::move(place));
        navigator->pushPage(panel);
        QApplication::processEvents();
        return panel;
    }
    QString text(const QString &name) const
    {
        const auto *label = panel->findChild<QLabel *>(name);
        // A missing label gives a text that no real label has, so a failed comparison shows the
        // label was not found.
        return label ? label->text() : u"<none>"_s;
    }
    QWidget *card(const QString &key) const { return panel->findChild<QWidget *>(u"journeyStep_"_s + key); }
    QList<QPushButton *> visibleActions() const
    {
        QList<QPushButton *> shown;
        for (QPushButton *button : panel->findChildren<QPushButton *>(u"journeyAction"_s))
            if (button->isVisible())
                shown.append(button);
        return shown;
    }

    test::FixedFarmData farmData;
    JourneyMapPanel *panel = nullptr;
    QStringList opened;
};

TEST_F(JourneyMapTest, ANewFarmReadsFortyPercentAndItsCardsOpenOneAtATime)
{
    farm::FarmDataLoadedState fresh = test::SelectorFarm::loaded();
    // The loaded farm without its flocks has two of the five steps done, which gives 2/5 and 40%.
    fresh.flocks = farm::Immutable(std::vector<farm::FlockSummary>{});
    make(fresh, {});
    EXPECT_EQ(text(u"journeyPercent"_s), u"40% Complete"_s);
    EXPECT_EQ(text(u"journeyCount"_s), u"2/5 Steps"_s);
    EXPECT_NE(panel->findChild<QWidget *>(u"reminderCard"_s), nullptr);
    EXPECT_TRUE(visibleActions().isEmpty()) << "every card starts closed";

    // Steps are counted from 1; an expanded step of 0 means that no card is open.
    panel->tapStep(2);
    // One visible button also shows that a single card is open, so front() is the button of that
    // card.
    ASSERT_EQ(visibleActions().size(), 1);
    EXPECT_TRUE(panel->findChild<QWidget *>(u"teamHelp"_s)->isVisible());
    visibleActions().front()->click();
    EXPECT_EQ(opened, QStringList{u"staff"_s});

    panel->tapStep(1);
    EXPECT_EQ(panel->expandedStep(), 1);
    EXPECT_FALSE(panel->findChild<QWidget *>(u"teamHelp"_s)->isVisible()) << "the other card closed";
    panel->tapStep(1);
    // A tap on the open card closes it and opens no other.
    EXPECT_EQ(panel->expandedStep(), 0);

    // The structure step's button explains where the structure is changed.
    panel->tapStep(3);
    ASSERT_EQ(visibleActions().size(), 1);
    visibleActions().front()->click();
    EXPECT_TRUE(test::waitUntil([&] { return navigator->findChild<QPushButton *>(u"gotItButton"_s) != nullptr; }));
}

TEST_F(JourneyMapTest, ThePlacesItIsShownIn)
{
    // The farm creation wizard's preview: nothing done, the first step next, a notice instead of buttons.
    make(test::SelectorFarm::loaded(), {u"farm"_s, u"population"_s, true});
    // The farm data handed in has content, but the preview reads nothing as done.
    EXPECT_EQ(text(u"journeyPercent"_s), u"0% Complete"_s);
    EXPECT_NE(card(u"population"_s)->findChild<QLabel *>(u"nextStepBadge"_s), nullptr);
    panel->tapStep(1);
    EXPECT_TRUE(panel->findChild<QWidget *>(u"readOnlyNotice"_s)->isVisible());
    EXPECT_TRUE(visibleActions().isEmpty());

    // The flock wizard's success page before the store has the new flock: population done, team next.
    make(farm::FarmDataLoadingState{}, {u"population"_s, u"team"_s, false});
    // The farm is still loading, so the one finished step comes from the place passed in and not
    // from the data.
    EXPECT_EQ(text(u"journeyCount"_s), u"1/5 Steps"_s);
    EXPECT_NE(card(u"population"_s)->findChild<QLabel *>(u"completedBadge"_s), nullptr);
    EXPECT_NE(card(u"team"_s)->findChild<QLabel *>(u"nextStepBadge"_s), nullptr);

    // Everything there: all five, the all-complete card.
    farm::FarmDataLoadedState full = test::SelectorFarm::loaded();
    // One staff member and one account are enough. With the two steps a bare farm has and the
    // flocks of the loaded farm, that makes 2 + 1 + 1 + 1 = 5.
    full.staff = farm::Immutable(std::vector<farm::StaffSummary>{{.staffId = 3}});
    db::Account account;
    account.accountId = 4;
    full.accounts = farm::Immutable(std::vector<db::Account>{account});
    make(full, {});
    EXPECT_EQ(text(u"journeyPercent"_s), u"100% Complete"_s);
    EXPECT_NE(panel->findChild<QWidget *>(u"allCompleteCard"_s), nullptr);
}

} // namespace
