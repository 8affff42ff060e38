/*
 * Checks the decisions the app shell makes from plain values: which application an auth state
 * opens, whether a change of state needs a new one, who may see finance, how farm entries are read
 * and what the loading animation shows at a given moment. Most tests are tables of named cases run
 * through one free function, and the name is printed on failure so that the broken row can be
 * found. The finance and suspension tests hand in their rows through a small in-memory data
 * source. The last part works on a database in a temporary folder and a fake key store, where each
 * claim sees what the one before left behind.
 */
#include "locale/translations.h"
#include "app/appchoice.h"
#include "app/farmdatasource.h"
#include "app/farmentry.h"
#include "app/financeaccess.h"
#include "app/loadinganimation.h"
#include "app/localdataowner.h"
#include "app/screentracker.h"
#include "database/farmdatabase.h"
#include "settings/securestorage.h"
#include "support/core/coro.h"
#include "support/core/fakeservices.h"

#include <QtCore/QTemporaryDir>

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::app;

namespace {

// Builds a session on farm 7 for user u1 unless another user is given. The account role and the
// role on the farm are separate arguments because the finance rules weigh them differently;
// leaving out farmRole gives a session with the account role alone. The staff rows in the tables
// below match a session by this same user text.
net::Authenticated signedIn(std::optional<QString> role, std::optional<QString> farmRole = std::nullopt,
                            QString user = u"u1"_s)
{
    net::Authenticated a;
    a.userId = std::move(user);
    a.deviceId = u"d1"_s;
    a.role = std::move(role);
    a.farmRole = std::move(farmRole);
    a.selectedFarmId = u"7"_s;
    return a;
}

TEST(AppChoiceTest, EachAuthStateOpensItsApplication)
{
    struct Case {
        const char *name;
        net::AuthState state;
        AppKind kind;
    };
    // A role that is missing or not recognised, such as Vet or Superuser, ends at Auth just like
    // being signed out. Switching farm counts as loading, so the old application is not kept on
    // screen while the farm changes.
    const Case cases[] = {
        {"initial", net::AuthInitial{}, AppKind::Loading},
        {"checking", net::AuthChecking{}, AppKind::Loading},
        {"loading", net::AuthLoading{}, AppKind::Loading},
        {"switching farm", net::SwitchingFarm{u"u1"_s, {}, 7}, AppKind::Loading},
        {"version expired", net::VersionExpired{}, AppKind::UpdateRequired},
        {"farm selection", net::FarmSelectionRequired{u"u1"_s, std::nullopt, {}}, AppKind::FarmSelection},
        {"signed out", net::Unauthenticated{}, AppKind::Auth},
        {"owner", signedIn(u"FarmOwner"_s), AppKind::Owner},
        {"farm manager", signedIn(u"FarmManager"_s), AppKind::Manager},
        {"manager", signedIn(u"Manager"_s), AppKind::Manager},
        {"worker", signedIn(u"Worker"_s), AppKind::Worker},
        {"staff", signedIn(u"Staff"_s), AppKind::Worker},
        // By the one role rule: case, blanks and underscores aside, nothing else guessed.
        {"owner in lower case", signedIn(u"farmowner"_s), AppKind::Owner},
        {"owner with a space", signedIn(u"Farm Owner "_s), AppKind::Owner},
        {"farm manager spelt out", signedIn(u"farm_manager"_s), AppKind::Manager},
        {"visitor", signedIn(u"Vet"_s), AppKind::Auth},
        {"unknown role", signedIn(u"Superuser"_s), AppKind::Auth},
        {"no role", signedIn(std::nullopt), AppKind::Auth},
    };
    for (const Case &c : cases)
        EXPECT_EQ(appKindFor(c.state), c.kind) << c.name;
}

TEST(AppChoiceTest, ANewApplicationOnlyForAnotherKindOrIdentity)
{
    const net::Authenticated owner = signedIn(u"FarmOwner"_s);
    // A copy in which only the farm differs. User and role stay equal, so the table can show that
    // the selected farm is not part of the identity that forces a rebuild.
    net::Authenticated otherFarm = owner;
    otherFarm.selectedFarmId = u"8"_s;
    struct Case {
        const char *name;
        net::AuthState previous;
        net::AuthState next;
        bool rebuild;
    };
    // A rebuild is due for a different kind, or for the same kind with a different identity.
    // Checking to Loading stays at Loading and signed out to Superuser stays at Auth, so both keep
    // the application. An owner who starts switching farm goes from Owner to Loading and gets a
    // new one. In the last row kind and user are equal, and the changed farm list alone is enough.
    const Case cases[] = {
        {"same owner", owner, owner, false},
        {"same identity, another farm", owner, otherFarm, false},
        {"another user with the same role", owner, signedIn(u"FarmOwner"_s, std::nullopt, u"u2"_s), true},
        {"another role", owner, signedIn(u"Worker"_s), true},
        {"switching farm in between", owner, net::SwitchingFarm{u"u1"_s, {}, 8}, true},
        {"two loading states", net::AuthChecking{}, net::AuthLoading{}, false},
        {"signed out to an unknown role", net::Unauthenticated{}, signedIn(u"Superuser"_s), false},
        {"farm list changed", net::FarmSelectionRequired{u"u1"_s, std::nullopt, {}},
         net::FarmSelectionRequired{u"u1"_s, std::nullopt, {nlohmann::json{{"farm_id", 1}}}}, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(needsNewApplication(c.previous, c.next), c.rebuild) << c.name;
}

TEST(ScreenTrackerTest, TabIndexesPublishTheirScreenIds)
{
    struct Case {
        int index;
        int tabs;
        int id;
    };
    // With five tabs the indexes 0 to 4 give 0, 1, 2, 3 and 5; id 4 belongs to no tab. With four
    // tabs the first of these is missing and index i means what i + 1 means with five, so 0 gives
    // 1 and 3 gives 5. An index outside the bar, -1 or one equal to the tab count, gives 2, the
    // farm screen.
    const Case cases[] = {{0, 5, 0}, {1, 5, 1}, {2, 5, 2}, {3, 5, 3}, {4, 5, 5}, {5, 5, 2}, {-1, 5, 2},
                          {0, 4, 1}, {1, 4, 2}, {2, 4, 3}, {3, 4, 5}, {4, 4, 2}};
    for (const Case &c : cases)
        EXPECT_EQ(screenIdForTab(c.index, c.tabs), c.id) << c.index << " of " << c.tabs;
}

TEST(ScreenTrackerTest, NamesAndBroadcast)
{
    EXPECT_EQ(screenNameFor(2), u"Farm Screen"_s);
    EXPECT_EQ(screenNameFor(5), u"Profile Screen"_s);
    EXPECT_EQ(screenNameFor(606), u"Loading Screen"_s);
    // An id without a name keeps its number in the text, so it can still be traced.
    EXPECT_EQ(screenNameFor(999), u"Unknown Screen (999)"_s);

    ScreenTracker tracker;
    EXPECT_FALSE(tracker.currentScreenId());
    // Attached before the first setScreen, because a spy records only the signals sent after it
    // was made.
    QSignalSpy spy(&tracker, &ScreenTracker::screenChanged);
    tracker.setScreen(2);
    tracker.setScreen(2); // every call is told, also a repeat
    tracker.setScreen(5);
    EXPECT_EQ(tracker.currentScreenId(), 5);
    ASSERT_EQ(spy.count(), 3);
    // The third signal's first argument: the new id travels with the signal, so a receiver need
    // not ask the tracker for it.
    EXPECT_EQ(spy.at(2).at(0).toInt(), 5);
}

// A data source that loads nothing: initialize and retry are empty, and a test writes phase and
// rows straight into the public fields. It starts as Loaded, so a test about loading or failure
// has to set the phase itself. The error message is empty in the Error phase too, so no expected
// result can rest on its text.
class FixedFarmData final : public FarmDataSource {
public:
    FarmDataPhase phase() const override { return m_phase; }
    QString errorMessage() const override { return {}; }
    std::vector<FinanceStaffRow> staff() const override { return m_staff; }
    void initialize() override {}
    void retry() override {}
    FarmDataPhase m_phase = FarmDataPhase::Loaded;
    std::vector<FinanceStaffRow> m_staff;
};

TEST(FinanceAccessTest, FarmRoleOrOwnStaffRowDecides)
{
    struct Case {
        const char *name;
        net::AuthState auth;
        FarmDataPhase phase;
        std::vector<FinanceStaffRow> staff;
        bool allowed;
    };
    // A row reads staff id, user id, finance flag, role. The first belongs to u2 and denies, the
    // second to u1 and grants, so a lookup that took the first row instead of the session's own
    // would give the wrong answer.
    const std::vector<FinanceStaffRow> mineWithAccess{{3, u"u2"_s, false, u"Worker"_s}, {4, u"u1"_s, true, u"FarmManager"_s}};
    // Together the rows give an order of checks. No session, or data still loading or failed,
    // denies even the farm owner. Then the owner role on the farm grants without any row, while
    // the account role alone does not. Otherwise the session's own row decides, and it needs a
    // staff id other than 0, the flag, and a manager role on the row itself. Of two own rows, 5
    // denying and 6 granting, the first counts and the answer is no.
    const Case cases[] = {
        {"signed out", net::Unauthenticated{}, FarmDataPhase::Loaded, mineWithAccess, false},
        {"not loaded yet", signedIn(u"FarmOwner"_s, u"FarmOwner"_s), FarmDataPhase::Loading, {}, false},
        {"load failed", signedIn(u"FarmOwner"_s, u"FarmOwner"_s), FarmDataPhase::Error, {}, false},
        {"farm owner", signedIn(u"FarmOwner"_s, u"FarmOwner"_s), FarmDataPhase::Loaded, {}, true},
        {"farm owner in lower case", signedIn(u"x"_s, u"farmowner"_s), FarmDataPhase::Loaded, {}, true},
        {"owner by account role only", signedIn(u"FarmOwner"_s), FarmDataPhase::Loaded, {}, false},
        {"owner by account role, own row grants", signedIn(u"FarmOwner"_s), FarmDataPhase::Loaded, mineWithAccess,
         true},
        {"manager with access", signedIn(u"Manager"_s, u"Manager"_s), FarmDataPhase::Loaded, mineWithAccess, true},
        {"manager without access",
         signedIn(u"Manager"_s, u"Manager"_s),
         FarmDataPhase::Loaded,
         {{4, u"u1"_s, false, u"Manager"_s}},
         false},
        {"only another user's row", signedIn(u"Manager"_s, u"Manager"_s), FarmDataPhase::Loaded,
         {{3, u"u2"_s, true, u"Manager"_s}}, false},
        {"own row without a staff id",
         signedIn(u"Manager"_s, u"Manager"_s),
         FarmDataPhase::Loaded,
         {{0, u"u1"_s, true, u"Manager"_s}},
         false},
        {"first own row counts",
         signedIn(u"Manager"_s, u"Manager"_s),
         FarmDataPhase::Loaded,
         {{5, u"u1"_s, false, u"Manager"_s}, {6, u"u1"_s, true, u"Manager"_s}},
         false},
        // Finance is a manager's only: a flag left on the row of a demoted manager or set on a worker's grants
        // nothing, whatever role the session still names.
        {"demoted manager, flag left on", signedIn(u"Manager"_s, u"Manager"_s), FarmDataPhase::Loaded,
         {{4, u"u1"_s, true, u"Worker"_s}}, false},
        {"worker with the flag", signedIn(u"Worker"_s, u"Worker"_s), FarmDataPhase::Loaded,
         {{4, u"u1"_s, true, u"Supervisor"_s}}, false},
        {"row of no role, flag on", signedIn(u"Manager"_s, u"Manager"_s), FarmDataPhase::Loaded,
         {{4, u"u1"_s, true, QString()}}, false},
        {"manager spelt \"Farm Manager\"", signedIn(u"Manager"_s, u"Manager"_s), FarmDataPhase::Loaded,
         {{4, u"u1"_s, true, u"Farm Manager"_s}}, true},
    };
    for (const Case &c : cases) {
        // A fresh source for each case, so that no phase or rows carry over from the one before.
        FixedFarmData data;
        data.m_phase = c.phase;
        data.m_staff = c.staff;
        EXPECT_EQ(canAccessFinance(c.auth, data), c.allowed) << c.name;
    }
}

TEST(SuspensionTest, TheSignedFarmDetailsOrTheOwnInactiveRowSaySo)
{
    // Takes the session by value and returns the changed copy, which lets a table row add farm
    // details to a session in place.
    const auto withDetails = [](net::Authenticated a, nlohmann::json details) {
        a.selectedFarmDetails = std::move(details);
        return a;
    };
    struct Case {
        const char *name;
        net::AuthState auth;
        std::vector<FinanceStaffRow> staff;
        bool suspended;
    };
    // The fifth field of a staff row says whether it is active. Either source suspends a member
    // without the other: the worker by their own inactive row, the manager, who has no rows at
    // all, by isSuspended in the farm details. An inactive row of u2 does not touch u1, and the
    // farm owner stays unsuspended even when the details say otherwise.
    const Case cases[] = {
        {"signed out", net::Unauthenticated{}, {}, false},
        {"active worker", signedIn(u"Worker"_s, u"Worker"_s), {{4, u"u1"_s, false, u"Worker"_s, true}}, false},
        {"own row inactive", signedIn(u"Worker"_s, u"Worker"_s), {{4, u"u1"_s, false, u"Worker"_s, false}}, true},
        {"another's row inactive", signedIn(u"Worker"_s, u"Worker"_s), {{5, u"u2"_s, false, u"Worker"_s, false}}, false},
        {"the signed farm details", withDetails(signedIn(u"Manager"_s, u"Manager"_s), {{"isSuspended", true}}), {}, true},
        {"details not suspended", withDetails(signedIn(u"Manager"_s, u"Manager"_s), {{"isSuspended", false}}), {}, false},
        {"the owner never", withDetails(signedIn(u"FarmOwner"_s, u"FarmOwner"_s), {{"isSuspended", true}}), {}, false},
    };
    for (const Case &c : cases) {
        FixedFarmData data;
        data.m_phase = FarmDataPhase::Loaded;
        data.m_staff = c.staff;
        EXPECT_EQ(memberSuspended(c.auth, data), c.suspended) << c.name;
    }
}

TEST(FinanceAccessTest, KnownForTheOwnerAtOnceAndForOthersWithTheirOwnStaffRow)
{
    struct Case {
        const char *name;
        net::AuthState auth;
        FarmDataPhase phase;
        std::vector<FinanceStaffRow> staff;
        bool known;
    };
    // Known means that the answer is settled, not that it is yes: an own row that denies is known.
    // A manager with no rows yet, or with only u2's, is still open, and a caller that took this
    // for a no would turn away someone whose row is still on its way.
    const Case cases[] = {
        {"signed out", net::Unauthenticated{}, FarmDataPhase::Loaded, {{4, u"u1"_s, true}}, false},
        {"not loaded yet", signedIn(u"Manager"_s, u"Manager"_s), FarmDataPhase::Loading, {{4, u"u1"_s, true}}, false},
        {"farm owner without rows", signedIn(u"FarmOwner"_s, u"FarmOwner"_s), FarmDataPhase::Loaded, {}, true},
        {"manager before the staff rows", signedIn(u"Manager"_s, u"Manager"_s), FarmDataPhase::Loaded, {}, false},
        {"manager with only others' rows", signedIn(u"Manager"_s, u"Manager"_s), FarmDataPhase::Loaded,
         {{3, u"u2"_s, true}}, false},
        {"manager with a row that denies", signedIn(u"Manager"_s, u"Manager"_s), FarmDataPhase::Loaded,
         {{4, u"u1"_s, false}}, true},
    };
    for (const Case &c : cases) {
        FixedFarmData data;
        data.m_phase = c.phase;
        data.m_staff = c.staff;
        EXPECT_EQ(financeAccessKnown(c.auth, data), c.known) << c.name;
    }
}

TEST(HomeRouteTest, LoadingUntilLoadedAndAFailureOffersRetry)
{
    // Initial shares the loading view, so the time before the first load does not show an empty
    // home. The view follows from the phase alone and remembers nothing of earlier data.
    EXPECT_EQ(homeViewFor(FarmDataPhase::Initial), HomeView::Loading);
    EXPECT_EQ(homeViewFor(FarmDataPhase::Loading), HomeView::Loading);
    EXPECT_EQ(homeViewFor(FarmDataPhase::Loaded), HomeView::Home);
    EXPECT_EQ(homeViewFor(FarmDataPhase::Error), HomeView::Failed);
}

TEST(FarmEntryTest, SnakeCaseFirstThenCamelCaseThenDefaults)
{
    struct Case {
        const char *name;
        nlohmann::json farm;
        FarmEntry entry;
    };
    // Expected values are in the order id, name, type, role, owner. Each field is resolved for
    // itself: farm_name wins over farmName, North over South, but a null farm_name counts as
    // absent. An id may be digits as text, so \"12\" gives 12, while \"abc\" leaves it empty. A
    // number in a text field becomes its text, 4 giving \"4\". The owner flag has to be a real
    // boolean, so the text \"true\" gives false. Input that is no object gives the defaults
    // instead of failing.
    const Case cases[] = {
        {"both names", {{"farm_id", 3}, {"farm_name", "North"}, {"farmName", "South"}, {"is_owner", true}},
         {3, u"North"_s, QString(), u"Worker"_s, true}},
        {"camel case only", {{"farmId", "12"}, {"farmName", "Hill"}, {"farmType", "Dairy"}, {"role", "Manager"}},
         {12, u"Hill"_s, u"Dairy"_s, u"Manager"_s, false}},
        {"null snake case falls through", {{"farm_name", nullptr}, {"farmName", "Vale"}},
         {std::nullopt, u"Vale"_s, QString(), u"Worker"_s, false}},
        {"owner flag as text", {{"farm_id", 1}, {"isOwner", "true"}}, {1, QString(), QString(), u"Worker"_s, false}},
        {"id that is no number", {{"farm_id", "abc"}, {"farm_type", 4}},
         {std::nullopt, QString(), u"4"_s, u"Worker"_s, false}},
        {"not an object", nlohmann::json::array(), {std::nullopt, QString(), QString(), u"Worker"_s, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(farmEntryFrom(c.farm), c.entry) << c.name;
}

TEST(LoadingAnimationTest, CycleValues)
{
    // The argument is a position from 0.0 to 1.0 within one cycle. The first half brings the
    // picture in, the second half moves it.
    const LoadingFrame start = loadingFrameAt(0.0);
    EXPECT_EQ(start.fade, 0.0); // fully transparent at the start of every cycle
    // The scale goes from 0.8 to 1.0 at the halfway point but not steadily, since it is above 1.0
    // at 0.4. The fade is already complete at 0.3.
    EXPECT_DOUBLE_EQ(start.scale, 0.8);
    EXPECT_DOUBLE_EQ(loadingFrameAt(0.3).fade, 1.0);
    EXPECT_DOUBLE_EQ(loadingFrameAt(0.5).scale, 1.0);
    EXPECT_GT(loadingFrameAt(0.4).scale, 1.0); // the pop overshoots before it settles

    // 0.5 is included because it is where the halves meet: the movement has to start from zero
    // there, or the picture would jump.
    for (const double t : {0.0, 0.2, 0.45, 0.5}) {
        const LoadingFrame f = loadingFrameAt(t);
        EXPECT_EQ(f.sway, 0.0) << t;
        EXPECT_EQ(f.barnAngle, 0.0) << t; // the barn stands straight in the first half
        EXPECT_EQ(f.floatOffset, 0.0) << t;
    }
    // The offset peaks at 10 at 0.75, the middle of the second half, and is back at 0 at the end,
    // where the next cycle takes over at 0.
    EXPECT_NEAR(loadingFrameAt(0.75).floatOffset, 10.0, 1e-9); // bobs down and back over the second half
    EXPECT_NEAR(loadingFrameAt(1.0).floatOffset, 0.0, 1e-9);
    EXPECT_NEAR(loadingFrameAt(1.0).sway, 0.05, 1e-9);
    // Ties the angle to the sway of the same frame rather than to a fixed number. At 0.9 the
    // argument of the sine is 9.0, in radians.
    EXPECT_NEAR(loadingFrameAt(0.9).barnAngle, loadingFrameAt(0.9).sway * std::sin(9.0), 1e-12);
}

TEST(LoadingAnimationTest, StatusMessagesTypeOneAfterAnotherForever)
{
    const LoadingViewTimings t; // 30 ms a character, 1 s pause
    const QStringList messages = loadingMessages(*locale::Translations::english());
    ASSERT_EQ(messages.size(), 4);
    EXPECT_EQ(loadingStatusAt(0ms, messages, t).text(), u"_"_s);
    // 90 ms at 30 ms a character make three characters, and text() puts an underscore after what
    // is typed. At 0 ms the underscore stands alone.
    EXPECT_EQ(loadingStatusAt(90ms, messages, t).text(), u"Set_"_s);
    // The length is taken from the message, so the times below follow it if it is reworded. The
    // extra 5 ms keep the check clear of the very instant at which the last character appears.
    const qsizetype n = messages.at(0).size();
    // Fully typed, then kept for 8 steps and the pause.
    EXPECT_EQ(loadingStatusAt(std::chrono::milliseconds(30 * n + 5), messages, t).typed, messages.at(0));
    // The first instant of the second message. A message of 20 characters would take 30 * 28 +
    // 1000 = 1840 ms; at 1839 ms it is still showing, and at 1840 ms the next one starts with
    // nothing typed.
    const auto first = std::chrono::milliseconds(30 * (n + 8) + 1000);
    EXPECT_EQ(loadingStatusAt(first - 1ms, messages, t).messageIndex, 0);
    EXPECT_EQ(loadingStatusAt(first, messages, t).messageIndex, 1);
    EXPECT_EQ(loadingStatusAt(first, messages, t).text(), u"_"_s);

    // Messages differ in length, so a full round is summed over all of them. Five rounds and 90 ms
    // have to look exactly like 90 ms, which holds only if whole rounds are taken off the time.
    std::chrono::milliseconds round(0);
    for (const QString &m : messages)
        round += std::chrono::milliseconds(30 * (m.size() + 8) + 1000);
    EXPECT_EQ(loadingStatusAt(round * 5 + 90ms, messages, t).text(), u"Set_"_s); // and again from the first
}

TEST(LoadingAnimationTest, StatusMessagesReadInTheChosenLanguage)
{
    const auto german = locale::Translations::load(u"de"_s);
    const QStringList messages = loadingMessages(*german);
    const QStringList english = loadingMessages(*locale::Translations::english());
    ASSERT_EQ(messages.size(), english.size());
    // A text that is missing in German fails here whether it falls back to the English words or to
    // its key.
    for (qsizetype i = 0; i < messages.size(); ++i) {
        EXPECT_NE(messages.at(i), english.at(i));
        EXPECT_FALSE(messages.at(i).startsWith(u"appFrame."_s)) << "a key without a text";
    }
    // No timings are passed this time, so this also checks that the defaults type one character in
    // 30 ms.
    EXPECT_EQ(loadingStatusAt(std::chrono::milliseconds(30 * messages.at(0).size() + 5), messages).typed,
              messages.at(0));
}

} // namespace

namespace {

/// A local database with rows of three farms, and the key store the owner record lives in.
class LocalDataOwnerTest : public ::testing::Test {
protected:
    // Gives each of the three farms one farm row and one transaction.
    void SetUp() override
    {
        for (const qint64 farm : {1, 2, 3}) {
            database.into(database.farms()).insert(
                {.farmId = farm, .farmOwner = u"u"_s, .farmName = u"F"_s, .farmType = u"mixed"_s});
            // All three transactions have the id 1, so only the farm tells them apart. Clearing by
            // transaction id alone would hit the rows of every farm.
            database.into(database.transactions())
                .insert({.transactionId = 1, .accountId = 1, .recordType = u"expense"_s, .amount = 5.0, .date = 1,
                         .farmId = farm});
        }
    }
    // Lists the farm of each transaction still stored, sorted because the select asks for no
    // order. It reads the transactions and not the farm rows, which shows that clearing a farm
    // also reaches the data that belongs to it.
    std::vector<qint64> farmsLeft()
    {
        std::vector<qint64> ids;
        for (const db::Transaction &row : database.select(database.transactions()).get())
            ids.push_back(row.farmId);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Runs the claim to its end. A task that yields no value counts as false, so the assertions
    // catch that as well as a claim that reports failure.
    bool claim(const QString &user, std::vector<qint64> farms)
    {
        return test::runTask(owner.claim(user, std::move(farms))).value_or(false);
    }

    // The order of these members matters, as they are built from top to bottom and destroyed in
    // reverse. Each one comes after what it is built from: the key store after the channels, the
    // database after the folder, the owner after both stores. The database is also gone before the
    // temporary folder is removed.
    engine::Channels channels;
    test::FakeServices services{channels};
    settings::SecureStorage secure{channels};
    QTemporaryDir folder;
    db::FarmDatabase database{{.directory = folder.path()}};
    LocalDataOwner owner{secure, database};
};

} // namespace

TEST_F(LocalDataOwnerTest, AnotherUserFindsOnlyTheirOwnFarms)
{
    // Nobody is known to have filled the database: the first user keeps only their own farms.
    ASSERT_TRUE(claim(u"ann"_s, {1, 2}));
    EXPECT_EQ(farmsLeft(), (std::vector<qint64>{1, 2}));
    // The claim leaves its user in the key store, and this record is what the next claim is
    // measured against.
    EXPECT_EQ(services.secureStore.value(QString::fromUtf16(LocalDataOwner::OwnerKey)), u"ann"_s);

    // The same user again keeps the copy, even of a farm the list no longer names.
    LocalDataOwner later{secure, database};
    ASSERT_TRUE(test::runTask(later.claim(u"ann"_s, {1})).value_or(false));
    EXPECT_EQ(farmsLeft(), (std::vector<qint64>{1, 2}));

    // Another user of the device: the previous user's farms go, a farm both belong to too (ann's copy of it is
    // what ann may see; bob's arrives with the sync).
    ASSERT_TRUE(claim(u"bob"_s, {1, 9}));
    // Farm 1 is on bob's list and goes all the same, unlike in the first claim, where no owner was
    // on record and the listed farms stayed. Farm 9 does not appear either, because a claim only
    // removes rows.
    EXPECT_TRUE(farmsLeft().empty());
    EXPECT_TRUE(database.select(database.farms()).get().empty());
}

TEST_F(LocalDataOwnerTest, AKeyStoreThatCannotBeReadCountsAsAnotherUser)
{
    // The recorded owner is the claiming user, so with a readable store all three farms would
    // stay. As the record cannot be read, only the listed farm 1 is kept and the claim still
    // succeeds. That is the outcome for an unknown owner, not the one for bob above, where even
    // listed farms went.
    services.secureStore.insert(QString::fromUtf16(LocalDataOwner::OwnerKey), u"ann"_s);
    services.secureStoreFailure = u"locked"_s;
    ASSERT_TRUE(claim(u"ann"_s, {1}));
    EXPECT_EQ(farmsLeft(), (std::vector<qint64>{1}));
}
