// The referral screen on a scripted server: the views it chooses, the dashboard's figures and gates, copying,
// the withdrawal and payout method dialogs, the join flow and a failed refresh.
#include "locale/translations.h"
#include "referral/screens/payoutdialogs.h"
#include "referral/screens/referralscreen.h"

#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/gui/languagescope.h"
#include "support/gui/screenfixture.h"
#include "ui/progressring.h"

#include <QtCore/QDir>
#include <QtGui/QClipboard>
#include <QtGui/QImage>
#include <QtGui/QGuiApplication>
#include <QtGui/QWheelEvent>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLayout>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <functional>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::referral;
using nlohmann::json;

namespace {

// Builds the data part of a profile reply. Only the cleared amount and the payout details flag
// vary; the total stays 85.9, which is the sum of pending 18.4, cleared 42.5 and paid 25, so it
// adds up only when cleared is 42.5.
json partnerData(double cleared, bool hasDetails = true)
{
    json recent = json::array();
    // Seven entries, more than the five the dashboard lists, so the cut can be tested. The first
    // alone is marked as converted.
    for (int i = 0; i < 7; ++i)
        recent.push_back({{"userAlias", "User " + std::to_string(i)}, {"referredAt", "2026-03-13T10:00:00Z"},
                          {"hasConverted", i == 0}, {"commissionPaid", 8.5}});
    return {{"referralCode", "DEMO"},
            {"tier", "gold"},
            {"stats", {{"totalReferrals", 7}, {"premiumConversions", 3}}},
            {"earnings", {{"total", 85.9}, {"pending", 18.4}, {"cleared", cleared}, {"paid", 25}}},
            {"rates", {{"gen1", 12.5}, {"gen2", 5}, {"gen3", 2}}},
            {"payout", {{"method", "paypal"}, {"hasPayoutDetails", hasDetails}, {"maskedAddress", "d***@x.org"}}},
            {"recentReferrals", recent}};
}

// Runs a real ReferralScreen over a scripted HTTP layer. A test changes routes or delay, opens a
// screen, waits with loaded() and then checks widgets, the snack bar or the recorded requests.
class ReferralScreenTest : public test::ScreenFixture {
protected:
    using Route = std::function<net::Reply(const net::HttpRequest &)>;

    // The base fixture is set up first, then the session is stored and the handler installed, so a
    // screen opened by a test finds a signed-in user. The default answers describe a partner with
    // $42.50 cleared; a test overrides single routes before it opens the screen.
    void SetUp() override
    {
        ScreenFixture::SetUp();
        stack.storeSession(u"user-1"_s);
        // The handler is a coroutine that reads delay when a request arrives but looks up the
        // route after the sleep. Setting delay to zero therefore does not shorten a request
        // already waiting, while an answer replaced in the meantime is the one it gets. The
        // request is used after the sleep too, so it has to stay alive until the reply.
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            if (delay.count() > 0)
                co_await QCoro::sleepFor(delay);
            // The key is the method, a space and the path, for example "GET
            // /api/affiliate/leaderboard". A query string is not part of path(), so it does not
            // affect the match.
            const auto route = routes.find(request.method + ' ' + request.url.path().toLatin1());
            // A route no test scripted answers 404 instead of hanging, so an unexpected request
            // shows up as a failed call.
            if (route == routes.end())
                co_return test::jsonReply(404, {{"message", "no route"}});
            co_return route->second(request);
        };
        answer("GET /api/affiliate/my-profile", 200, {{"success", true}, {"data", partnerData(42.5)}});
        // The inner braces make data an array holding one object. Its values feed the "4/12mo" and
        // "Gen 2 (3)" texts checked on the referrals tab.
        answer("GET /api/affiliate/invited-users", 200,
               {{"success", true},
                {"data", {{{"userAlias", "Amina W."}, {"hasConverted", true}, {"commissionMonthsPaid", 4},
                           {"gen2ReferralCount", 3}, {"gen2EarningsThrough", 6.0}}}}});
        answer("GET /api/affiliate/leaderboard", 200,
               {{"success", true}, {"data", {{{"rank", 1}, {"userAlias", "Wanjiku F."}, {"totalEarnings", 99.5}}}}});
        answer("GET /api/affiliate/payout/history", 200,
               {{"success", true}, {"data", {{{"amount", 25.0}, {"status", "completed"}, {"payoutMethod", "paypal"}}}}});
    }

    // Scripts a fixed reply for a route and replaces what was there before. Status and body are
    // captured by value because the reply is made later, once for each matching request.
    void answer(const QByteArray &route, int status, json body)
    {
        routes[route] = [status, body](const net::HttpRequest &) { return test::jsonReply(status, body); };
    }

    // Creates the screen and shows it, but does not wait for its data; callers follow with
    // loaded(). Without translations the screen speaks English. The 1 ms timings keep the tests
    // from waiting on the screen's own pauses.
    ReferralScreen *open(std::shared_ptr<const locale::Translations> translations = {})
    {
        auto *screen = new ReferralScreen(ReferralScreenServices{
            stack.transport, stack.session.secureStorage(), stack.channels, stack.clock, u"user-1"_s,
            u"https://tolvane.test"_s, ReferralTimings{1ms, 1ms}, std::move(translations)});
        navigator->pushPage(screen);
        return screen;
    }
    // Waits for the loading flag to drop and looks at nothing else. It does not tell whether the
    // load succeeded, so each test still has to check the view it expects.
    bool loaded(ReferralScreen *screen)
    {
        return test::waitUntil([screen] { return !screen->dashboard().state().isLoading; });
    }
    // Returns the first button of that name which is not hidden below root, so a button in a
    // hidden part of the screen is passed over. The result is null when none matches, and most
    // callers use it directly.
    QPushButton *named(QWidget *root, const QString &name)
    {
        for (QPushButton *b : root->findChildren<QPushButton *>(name))
            if (b->isVisibleTo(root))
                return b;
        return nullptr;
    }
    // Counts the recorded requests under the same method and path key as routes. The count covers
    // the whole test, across all screens it opened.
    int sent(const QByteArray &route) const
    {
        int count = 0;
        for (const net::HttpRequest &r : stack.http.requests)
            count += (r.method + ' ' + r.url.path().toLatin1()) == route ? 1 : 0;
        return count;
    }

    test::NetStack stack;
    // Looked up at each request, so a test can change an answer while a screen is open.
    std::map<QByteArray, Route> routes;
    // Zero skips the sleep entirely. Tests raise it to hold a request open long enough to see the
    // loading, requesting or joining state.
    std::chrono::milliseconds delay{0};
};

TEST_F(ReferralScreenTest, TheDashboardSpeaksTheChosenLanguage)
{
    // The tier and a referral the server names no one for are worded by the screen too.
    json data = partnerData(42.5);
    data["tier"] = "silver";
    // Entry 1 is among the five shown, so the row without an alias is on screen and has to read
    // "Benutzer".
    data["recentReferrals"][1].erase("userAlias");
    answer("GET /api/affiliate/my-profile", 200, {{"success", true}, {"data", data}});
    ReferralScreen *screen = open(locale::Translations::load(u"de"_s));
    ASSERT_TRUE(loaded(screen));
    // Some of these texts sit on labels and others on buttons, so either one counts as shown.
    for (const QString &text : {u"Partner-Übersicht"_s, u"Einnahmen im Überblick"_s, u"Letzte Aktivität"_s, u"Provisionssätze"_s,
                                u"Silber"_s, u"Benutzer"_s})
        EXPECT_TRUE(shows(screen, text) || button(text)) << text.toStdString();
    const QTabBar *tabs = screen->findChild<QTabBar *>(u"ReferralTabs"_s);
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(2), u"Rangliste"_s);
    // The English title must be gone, which would catch a heading that bypasses the translation
    // table.
    EXPECT_FALSE(shows(screen, u"Affiliate Dashboard"_s));
}

TEST_F(ReferralScreenTest, APartnerSeesTheDashboardAndCopiesTheCode)
{
    // Holds back the replies so that the loading text is still on screen when it is checked right
    // after opening.
    delay = 20ms;
    ReferralScreen *screen = open();
    EXPECT_TRUE(shows(screen, u"Loading Affiliate Program..."_s));
    ASSERT_TRUE(loaded(screen));
    delay = 0ms;
    // The figures come from partnerData: 85.9 is shown with two decimals as $85.90, while the gen1
    // rate of 12.5 is rounded to 13%.
    for (const QString &text : {u"Affiliate Dashboard"_s, u"Gold"_s, u"7"_s, u"3"_s, u"$85.90"_s, u"DEMO"_s, u"PayPal"_s,
                                u"$42.50"_s, u"13%"_s, u"🥇 Gold"_s, u"Recent Activity"_s})
        EXPECT_TRUE(shows(screen, text) || button(text)) << text.toStdString();
    EXPECT_EQ(screen->findChildren<QLabel *>(u"RecentAlias"_s).size(), 5) << "the first five only";
    EXPECT_TRUE(named(screen, u"WithdrawButton"_s)->isEnabled());

    QTest::mouseClick(named(screen, u"CopyCodeButton"_s), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"DEMO"_s);
    EXPECT_EQ(navigator->snackBarText(), u"✓ Copied to clipboard"_s);
    // The link is the base address passed in open(), then /ref/ and the referral code.
    QTest::mouseClick(named(screen, u"CopyLinkButton"_s), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"https://tolvane.test/ref/DEMO"_s);

    // The texts are checked right after the tab is selected, without another wait, so the lists
    // have to be there once the dashboard has finished loading.
    screen->selectTab(ReferralScreen::Tab::Referrals);
    EXPECT_TRUE(shows(screen, u"Amina W."_s));
    EXPECT_TRUE(shows(screen, u"Gen 2 (3)"_s));
    EXPECT_TRUE(shows(screen, u"4/12mo"_s));
    screen->selectTab(ReferralScreen::Tab::Leaderboard);
    // The leaderboard rounds to whole dollars: 99.5 becomes $100.
    EXPECT_TRUE(shows(screen, u"$100"_s));
    // The scripted entry carries neither count, and absent counts have to read as 0.
    EXPECT_TRUE(shows(screen, u"0 referrals • 0 conversions"_s));
    screen->selectTab(ReferralScreen::Tab::Payouts);
    EXPECT_TRUE(shows(screen, u"Completed"_s));
    EXPECT_TRUE(shows(screen, u"Minimum: $50.00"_s));
}

// Walks the edge of the $10.00 minimum: 1000 cents enables the button, 999 disables it and names
// the one cent still needed, and 0 disables it without any line.
TEST_F(ReferralScreenTest, WithdrawIsGatedInCentsAndShowsTheMinimumLine)
{
    const struct {
        double cleared;
        bool enabled;
        // An empty text here means that the label must not exist or must be empty; the check below
        // treats both alike.
        QString minimumLine;
    } cases[] = {{10.00, true, {}}, {9.99, false, u"Minimum withdrawal: $10.00 (need $0.01 more)"_s}, {0, false, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cleared);
        answer("GET /api/affiliate/my-profile", 200, {{"success", true}, {"data", partnerData(c.cleared)}});
        ReferralScreen *screen = open();
        ASSERT_TRUE(loaded(screen));
        EXPECT_EQ(named(screen, u"WithdrawButton"_s)->isEnabled(), c.enabled);
        const auto lines = screen->findChildren<QLabel *>(u"MinimumLine"_s);
        EXPECT_EQ(lines.isEmpty() ? QString() : lines.first()->text(), c.minimumLine);
        // Closes this case's screen so that the next one opens on its own with the new profile.
        navigator->pop();
    }
}

// Covers the wordings that depend on the day count: plural for 3, singular for 1, "heute" for 0
// and "bald" when no date is sent. The amount takes the German decimal comma, 18.4 as $18,40.
TEST_F(ReferralScreenTest, MoneyClearingSoonIsSaidWithItsDaysInTheChosenLanguage)
{
    const test::LanguageScope german(u"de"_s);
    // Taken from the same clock the screen is given, so both count the days from the same date.
    const QDate today = stack.clock.today();
    const struct {
        std::optional<int> days; // until the earliest clear date; none: the server named no date
        QString line;
    } cases[] = {
        {3, u"$18,40 werden in 3 Tagen freigegeben"_s},
        {1, u"$18,40 werden in 1 Tag freigegeben"_s},
        {0, u"$18,40 werden heute freigegeben"_s},
        {std::nullopt, u"$18,40 werden bald freigegeben"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        json data = partnerData(42.5);
        // partnerData has no commissions entry; indexing the JSON creates it on the way.
        data["commissions"]["clearingSoon"] = {{"amount", 18.4}};
        // The date is set at noon local time and then sent as UTC, which keeps it away from the
        // midnight edge where a small shift would change the day. In the last case the key is left
        // out altogether.
        if (c.days)
            data["commissions"]["clearingSoon"]["earliestClearDate"] =
                QDateTime(today.addDays(*c.days), QTime(12, 0)).toUTC().toString(Qt::ISODate).toStdString();
        answer("GET /api/affiliate/my-profile", 200, {{"success", true}, {"data", data}});
        ReferralScreen *screen = open(german.table());
        ASSERT_TRUE(loaded(screen));
        const auto lines = screen->findChildren<QLabel *>(u"ClearingSoon"_s);
        // Stops here when the label is absent, because first() on an empty list is not allowed.
        ASSERT_EQ(lines.size(), 1);
        EXPECT_EQ(lines.first()->text(), c.line);
        navigator->pop();
    }
}

// Follows a withdrawal from the prefilled dialog through two refusals and the input filter to a
// single request on the wire.
TEST_F(ReferralScreenTest, AWithdrawalIsCheckedThenRequestedOnce)
{
    answer("POST /api/affiliate/payout/request", 200, {{"success", true}, {"message", "ok"}});
    ReferralScreen *screen = open();
    ASSERT_TRUE(loaded(screen));
    // The task is kept rather than run to its end, because it has to stay pending while the dialog
    // is open. The last line of the test checks that it does finish.
    QCoro::Task<> withdrawing = screen->openWithdrawal();
    auto *dialog = topDialog<WithdrawalDialog>();
    ASSERT_NE(dialog, nullptr);
    // The field starts with the whole cleared balance, 42.5 written with two decimals.
    EXPECT_EQ(dialog->amountField()->text(), u"42.50"_s);

    // One cent below the $10.00 minimum and one cent above the $42.50 balance, so an inclusive
    // limit mistaken for an exclusive one, or the reverse, is not what is tested here; the values
    // just outside are.
    const std::pair<QString, QString> refused[] = {{u"9.99"_s, u"Minimum withdrawal is $10.00"_s},
                                                   {u"42.51"_s, u"Amount exceeds available balance"_s}};
    for (const auto &[text, message] : refused) {
        dialog->amountField()->setText(text);
        dialog->submit();
        EXPECT_EQ(navigator->snackBarText(), message);
        EXPECT_EQ(topDialog<WithdrawalDialog>(), dialog) << "the dialog stays with its input";
    }
    // The field takes digits with at most two decimals only.
    dialog->amountField()->clear();
    // Typed key by key so that each character meets the field's filter. Of "NaN1x0.505" the
    // letters are dropped and so is the last 5, a third decimal, which leaves 10.50.
    QTest::keyClicks(dialog->amountField(), u"NaN1x0.505"_s);
    EXPECT_EQ(dialog->amountField()->text(), u"10.50"_s);

    // Slows the reply so that the requesting state can be observed before it ends.
    delay = 20ms;
    dialog->submit();
    // The dialog closes on submit, before the server has answered; the outcome is reported in the
    // snack bar.
    EXPECT_EQ(topDialog<WithdrawalDialog>(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return screen->dashboard().state().isRequestingPayout; }));
    EXPECT_FALSE(named(screen, u"WithdrawButton"_s)->isEnabled()) << "no second withdrawal while one runs";
    ASSERT_TRUE(test::waitUntil([&] { return navigator->snackBarText() == u"✅ Withdrawal request submitted!"_s; }));
    // The message and the end of the requesting state are awaited separately, so the test does not
    // depend on which comes first.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->dashboard().state().isRequestingPayout; }));
    delay = 0ms;
    EXPECT_EQ(sent("POST /api/affiliate/payout/request"), 1);
    for (const net::HttpRequest &r : stack.http.requests) {
        if (r.url.path() == u"/api/affiliate/payout/request"_s) {
            // The amount, and the id under which the server books it once.
            nlohmann::json body = nlohmann::json::parse(r.body.value_or(QByteArray()).toStdString());
            EXPECT_TRUE(body.value("clientRequestId", nlohmann::json()).is_string());
            // The id has no fixed value, so it is checked for its type and then removed. What is
            // left can be compared as exact text, with 10.50 sent as the number 10.5.
            body.erase("clientRequestId");
            EXPECT_EQ(body.dump(), R"({"amount":10.5})");
        }
    }
    EXPECT_TRUE(test::waitUntil([&] { return withdrawing.isReady(); }));
}

// With no payout details on file, a withdrawal turns into setting up the payout method. A bad
// address is refused without a request, and a good one is saved and followed by a reload.
TEST_F(ReferralScreenTest, WithoutPayoutDetailsWithdrawOpensThePayoutMethodSheet)
{
    answer("GET /api/affiliate/my-profile", 200, {{"success", true}, {"data", partnerData(42.5, false)}});
    answer("PUT /api/affiliate/payout-settings", 200, {{"success", true}});
    ReferralScreen *screen = open();
    ASSERT_TRUE(loaded(screen));
    EXPECT_TRUE(button(u"Set Payout"_s));
    QCoro::Task<> withdrawing = screen->openWithdrawal();
    EXPECT_EQ(navigator->snackBarText(), u"Please set up your payout method first"_s);
    auto *sheet = topDialog<PayoutMethodDialog>();
    ASSERT_NE(sheet, nullptr);
    // The sheet starts on the method named in the profile.
    EXPECT_EQ(sheet->method(), u"paypal"_s);

    sheet->emailField()->setText(u"no-at-sign"_s);
    test::runTask(sheet->save());
    EXPECT_EQ(navigator->snackBarText(), u"Please enter a valid email address"_s);
    // The address was refused in the sheet itself, so nothing may have reached the server.
    EXPECT_EQ(sent("PUT /api/affiliate/payout-settings"), 0);

    sheet->chooseMethod(u"usdt_trc20"_s);
    // The hint is built from the method id in capitals.
    EXPECT_EQ(sheet->walletField()->placeholderText(), u"Enter your USDT_TRC20 wallet address"_s);
    sheet->chooseMethod(u"paypal"_s);
    // The surrounding spaces are deliberate: the body compared below holds the address without
    // them.
    sheet->emailField()->setText(u" farmer@example.com "_s);
    test::runTask(sheet->save());
    EXPECT_EQ(navigator->snackBarText(), u"✅ Payout method updated"_s);
    EXPECT_EQ(topDialog<PayoutMethodDialog>(), nullptr);
    EXPECT_EQ(stack.http.requests.last().method, QByteArray("GET")) << "reloaded after the save";
    bool sentDetails = false;
    // Compares raw bytes, so the order of the keys matters as well as their values. A request
    // without a body never matches.
    for (const net::HttpRequest &r : stack.http.requests)
        sentDetails |= r.body == QByteArray(R"({"payoutMethod":"paypal","payoutDetails":{"paypal_email":"farmer@example.com"}})");
    EXPECT_TRUE(sentDetails);
    EXPECT_TRUE(test::waitUntil([&] { return withdrawing.isReady(); }));
}

TEST_F(ReferralScreenTest, ANewUserJoinsAndLandsOnTheDashboard)
{
    // Read 1 is the opening of the screen and read 2 the first one after joining, both without a
    // profile; read 3 brings it. A screen that read once after joining would not reach the
    // dashboard.
    int profileReads = 0;
    routes["GET /api/affiliate/my-profile"] = [&profileReads](const net::HttpRequest &) {
        // Not a partner at first; the profile shows from the second read after joining.
        return ++profileReads < 3 ? test::jsonReply(200, {{"success", true}, {"isPartner", false}})
                                  : test::jsonReply(200, {{"success", true}, {"data", partnerData(0)}});
    };
    answer("POST /api/affiliate/become-partner", 200, {{"success", true}, {"message", "Welcome"}});
    ReferralScreen *screen = open();
    ASSERT_TRUE(loaded(screen));
    EXPECT_TRUE(shows(screen, u"Earn with TolVanic"_s));
    QAbstractButton *join = button(u"Join Affiliate Program"_s);
    ASSERT_TRUE(join);
    QTest::mouseClick(join, Qt::LeftButton);
    // The profile is checked right after this without another wait, so the joining state has to
    // last until the profile has been read.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->dashboard().state().isJoining; }));
    EXPECT_TRUE(screen->dashboard().state().profile);
    EXPECT_TRUE(shows(screen, u"Affiliate Dashboard"_s));
    EXPECT_EQ(sent("POST /api/affiliate/become-partner"), 1);
}

// In right-to-left text a full stop at the end of a Latin name takes the direction of the line and
// jumps to the other side of the name. The invisible isolate marks U+2068 and U+2069 around the
// alias keep it in place.
TEST_F(ReferralScreenTest, ALatinAliasKeepsItsFullStopAtItsEndRightToLeft)
{
    json data = partnerData(42.5);
    data["recentReferrals"][0]["userAlias"] = "Grace M.";
    answer("GET /api/affiliate/my-profile", 200, {{"success", true}, {"data", data}});
    const test::LanguageScope arabic(u"ar"_s);
    ReferralScreen *screen = open(arabic.table());
    ASSERT_TRUE(loaded(screen));
    const QList<QLabel *> aliases = screen->findChildren<QLabel *>(u"RecentAlias"_s);
    ASSERT_FALSE(aliases.isEmpty());
    EXPECT_EQ(aliases.first()->text(), u"\u2068Grace M.\u2069"_s);
}

TEST_F(ReferralScreenTest, EveryRankBadgeReadsAgainstItsCircle)
{
    // Rank 1 stands on the podium and rank 5 below it, so both styles of circle are measured.
    answer("GET /api/affiliate/leaderboard", 200,
           {{"success", true},
            {"data", {{{"rank", 1}, {"userAlias", "Wanjiku F."}, {"totalEarnings", 99.5}},
                      {{"rank", 5}, {"userAlias", "Otieno K."}, {"totalEarnings", 12.0}}}}});
    ReferralScreen *screen = open();
    ASSERT_TRUE(loaded(screen));
    screen->selectTab(ReferralScreen::Tab::Leaderboard);
    ASSERT_TRUE(test::waitUntil([&] { return screen->findChildren<QLabel *>(u"LeaderRank"_s).size() == 2; }));
    const QList<QLabel *> ranks = screen->findChildren<QLabel *>(u"LeaderRank"_s);
    for (QLabel *rank : ranks) {
        const QImage shot = rank->grab().toImage();
        // Taken in the middle of the width and 4 pixels from the top, to hit the circle rather
        // than the digits.
        const QColor circle = shot.pixelColor(shot.width() / 2, 4);
        // The ink is read from the palette, because pixels of drawn digits are blended with the
        // circle at their edges.
        const QColor ink = rank->palette().color(QPalette::WindowText);
        // Relative luminance difference: white on the light circle below the podium had next to none.
        EXPECT_GT(std::abs(ink.lightnessF() - circle.lightnessF()), 0.4)
            << rank->text().toStdString() << " " << ink.name().toStdString() << " on " << circle.name().toStdString();
    }
}

TEST_F(ReferralScreenTest, AJoinRefusedWithoutTheServersWordsReadsInTheChosenLanguage)
{
    answer("GET /api/affiliate/my-profile", 200, {{"success", true}, {"isPartner", false}});
    // A refusal arrives with status 200 and success false. Without an error text the screen uses
    // its own German words; with one, the server's words are shown untranslated.
    const struct {
        json reply;
        QString shown;
    } cases[] = {
        {{{"success", false}}, u"Die Anmeldung als Partner ist fehlgeschlagen"_s},
        {{{"success", false}, {"error", "Programme closed"}}, u"Programme closed"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        answer("POST /api/affiliate/become-partner", 200, c.reply);
        ReferralScreen *screen = open(locale::Translations::load(u"de"_s));
        ASSERT_TRUE(loaded(screen));
        QTest::mouseClick(named(screen, u"JoinButton"_s), Qt::LeftButton);
        // The two expected messages differ, so the second case cannot pass on the snack bar left
        // by the first.
        EXPECT_TRUE(test::waitUntil([&] { return navigator->snackBarText() == c.shown; }))
            << navigator->snackBarText().toStdString();
    }
}

TEST_F(ReferralScreenTest, TheTabsFollowASwipeAndTheKeyboardAndTheJoinShowsARing)
{
    answer("GET /api/affiliate/payout/history", 200,
           {{"success", true},
            {"data", {{{"amount", 5.0}, {"status", "failed"}, {"payoutMethod", "paypal"}},
                      {{"amount", 6.0}, {"status", "cancelled"}, {"payoutMethod", "paypal"}}}}});
    ReferralScreen *screen = open();
    ASSERT_TRUE(loaded(screen));
    // A sideways swipe on a touchpad (its horizontal wheel) turns to the next tab; the keyboard steps too.
    const auto swipe = [&](int delta) {
        // The page is reached as the third item in the layout that holds the tab bar; adding an
        // item before it in that layout means changing this index.
        QWidget *page = screen->findChild<QTabBar *>(u"ReferralTabs"_s)->parentWidget()->layout()->itemAt(2)->widget();
        const QPointF at(page->width() / 2.0, page->height() / 2.0);
        QWheelEvent event(at, page->mapToGlobal(at), QPoint(delta, 0), QPoint(delta, 0), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers the wheel event at once, and processEvents then handles whatever it
        // queued.
        QCoreApplication::sendEvent(page, &event);
        QCoreApplication::processEvents();
    };
    swipe(-120);
    EXPECT_EQ(screen->currentTab(), ReferralScreen::Tab::Dashboard) << "half a swipe";
    // The two movements add up: -120 alone is not enough, and -240 in total turns one tab forward.
    swipe(-120);
    EXPECT_EQ(screen->currentTab(), ReferralScreen::Tab::Referrals);
    // The keys go to the window, not to the tab bar, so the shortcut has to work without focus
    // there. Two presses lead from Referrals over Leaderboard to Payouts, index 3.
    QTest::keyClick(window(), Qt::Key_PageDown, Qt::ControlModifier);
    QCoreApplication::processEvents();
    QTest::keyClick(window(), Qt::Key_PageDown, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->currentTab(), ReferralScreen::Tab::Payouts);
    EXPECT_EQ(screen->findChild<QTabBar *>(u"ReferralTabs"_s)->currentIndex(), 3);
    QTest::keyClick(window(), Qt::Key_PageDown, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->currentTab(), ReferralScreen::Tab::Payouts) << "the last tab stays";

    // Right to left, the failed and cancelled marks are mirrored; the others are not.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // Leaves the payouts tab and returns after the direction has changed, so that the marks are
    // looked at as shown right to left.
    screen->selectTab(ReferralScreen::Tab::Dashboard);
    screen->selectTab(ReferralScreen::Tab::Payouts);
    const QList<QLabel *> marks = screen->findChildren<QLabel *>(u"PayoutStatusIcon"_s);
    // The direction belongs to the whole application, so it is put back before the check and does
    // not carry over to later tests.
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    int mirrored = 0;
    // Marks that are hidden within the screen are not counted. The two visible rows, failed and
    // cancelled, give 2.
    for (QLabel *mark : marks)
        mirrored += mark->isVisibleTo(screen) && mark->property("mirrored").toBool() ? 1 : 0;
    EXPECT_EQ(mirrored, 2);
}

TEST_F(ReferralScreenTest, JoiningShowsAProgressRingInsteadOfAText)
{
    answer("GET /api/affiliate/my-profile", 200, {{"success", true}, {"isPartner", false}});
    answer("POST /api/affiliate/become-partner", 200, {{"success", true}, {"message", "Welcome"}});
    ReferralScreen *screen = open();
    ASSERT_TRUE(loaded(screen));
    // Set after loading, so only the join and what follows it are slow and the ring stays up long
    // enough to be seen.
    delay = 200ms;
    QTest::mouseClick(button(u"Join Affiliate Program"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return screen->dashboard().state().isJoining; }));
    QCoreApplication::processEvents();
    QPushButton *join = named(screen, u"JoinButton"_s);
    ASSERT_TRUE(join);
    EXPECT_FALSE(join->isEnabled());
    EXPECT_TRUE(join->text().isEmpty());
    auto *ring = join->findChild<ui::ProgressRing *>();
    ASSERT_TRUE(ring);
    EXPECT_TRUE(ring->isVisibleTo(join));
    // The profile route goes on answering that the user is no partner, so joining has to end
    // without a profile. Each read takes 200 ms here, hence the longer limit.
    ASSERT_TRUE(test::waitUntil([&] { return !screen->dashboard().state().isJoining; }, 5s));
}

// A failed refresh replaces the content with an error but leaves the title, and the retry button
// loads the dashboard again.
TEST_F(ReferralScreenTest, AFailedRefreshKeepsTheHeaderAndOffersRetry)
{
    ReferralScreen *screen = open();
    ASSERT_TRUE(loaded(screen));
    answer("GET /api/affiliate/my-profile", 403, {{"message", "Forbidden"}});
    // Run to its end, so the error view can be checked directly afterwards.
    test::runTask(screen->refreshDashboard());
    EXPECT_TRUE(shows(screen, u"Affiliate Dashboard"_s));
    EXPECT_TRUE(shows(screen, u"Error loading data"_s));
    answer("GET /api/affiliate/my-profile", 200, {{"success", true}, {"data", partnerData(42.5)}});
    QTest::mouseClick(named(screen, u"RetryButton"_s), Qt::LeftButton);
    ASSERT_TRUE(loaded(screen));
    EXPECT_FALSE(shows(screen, u"Error loading data"_s));
    EXPECT_TRUE(shows(screen, u"Your Referral Code"_s));
}

} // namespace

// Renders pictures for a person to look at and is skipped unless the environment variable names a
// folder. It writes payouts at two widths in English, then dashboard and payouts at both widths in
// German and Arabic, ten pictures in all.
TEST_F(ReferralScreenTest, Screenshot)
{
    const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "set TOLVANE_SCREENSHOT_DIR to render the referral screen";
    QDir().mkpath(shots);
    answer("GET /api/affiliate/payout/history", 200,
           {{"success", true},
            {"data", {{{"amount", 25.0}, {"status", "completed"}, {"payoutMethod", "paypal"}},
                      {{"amount", 5.0}, {"status", "failed"}, {"payoutMethod", "paypal"}},
                      {{"amount", 6.0}, {"status", "cancelled"}, {"payoutMethod", "paypal"}}}}});
    for (const int width : {430, 1280}) {
        // Resized before the screen opens, so it is laid out at this width from the start.
        window()->resize(width, 900);
        ReferralScreen *screen = open();
        ASSERT_TRUE(loaded(screen));
        screen->selectTab(ReferralScreen::Tab::Payouts);
        // Gives the layout and any running animation time to settle before the picture is taken.
        test::spin(200ms);
        EXPECT_TRUE(grab(shots + u"/referral-payouts-%1.png"_s.arg(width)));
        navigator->finish(screen);
        // Lets the closing of the screen take effect before the next size is set.
        QCoreApplication::processEvents();
    }
    // The dashboard and payouts in German and, right to left, in Arabic.
    for (const QString &language : {u"de"_s, u"ar"_s}) {
        // Lives for one pass of the loop, so one language ends before the next begins.
        const test::LanguageScope scope(language);
        const auto &table = scope.table();
        for (const int width : {430, 1280}) {
            window()->resize(width, 900);
            ReferralScreen *screen = open(table);
            ASSERT_TRUE(loaded(screen));
            for (const auto &[tab, name] : {std::pair{ReferralScreen::Tab::Dashboard, "dashboard"},
                                            std::pair{ReferralScreen::Tab::Payouts, "payouts"}}) {
                screen->selectTab(tab);
                test::spin(200ms);
                // The first arg call fills %1 and %2 together and the second fills %3, giving for
                // example referral-dashboard-de-430.png.
                EXPECT_TRUE(grab(shots + u"/referral-%1-%2-%3.png"_s.arg(QString::fromLatin1(name), language).arg(width)));
            }
            navigator->finish(screen);
            QCoreApplication::processEvents();
        }
    }
}
