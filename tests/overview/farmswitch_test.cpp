// Switching farms: the dialog's bodies, the choice, the confirmation, one selection per confirmation, and the
// outcome told only once the auth controller has answered.
#include "overview/farmswitch.h"
#include "overview/screens/farmswitchtile.h"
#include "overview/screens/overviewdialogs.h"

#include "fakeauth.h"
#include "overviewfarm.h"
#include "support/core/coro.h"
#include "support/gui/uifixture.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace tolvane;
using overview::FarmSwitchResult;
using overview::FarmSwitchTile;
using overview::NoticeKind;
using test::FakeAuth;

namespace {

// Opens the farm switcher on a navigator, with farm data set by hand and a fake auth controller,
// and follows a choice from its card to the notice. `setFarms` publishes the list, `open` shows
// the sheet, and the tile's button raises a confirmation that sends the selection when accepted.
// The selection then waits for `auth.answer`, so a test can look at the time between asking and
// being told. The callbacks only count or record. The last test runs the waiting helper without a
// dialog.
farm::FarmSummary summary(qint64 id, const QString &name, std::optional<QString> location = std::nullopt,
                          std::optional<qint64> livestock = std::nullopt)
{
    farm::FarmSummary f;
    f.farmId = id;
    f.farmName = name;
    f.farmType = u"Mixed"_s;
    f.location = std::move(location);
    f.livestockCount = livestock;
    return f;
}

class FarmSwitchTest : public test::UiFixture {
protected:
    void setFarms(std::vector<farm::FarmSummary> farms)
    {
        farm::FarmDataLoadedState data = test::overviewFarm();
        // Only the owned farms differ from the shared test farm. Calling this with the dialog open
        // publishes a new list to it.
        data.ownedFarms = farm::Immutable(std::move(farms));
        farmData.set(data);
    }
    FarmSwitchTile *open()
    {
        overview::FarmSwitchServices services{farmData,
                                              auth,
                                              t,
                                              [this] { ++farmRequests; },
                                              [this](QWidget *) { ++creations; },
                                              [this](const QString &text, NoticeKind kind) {
                                                  notices.push_back({text, kind});
                                              },
                                              std::chrono::seconds(5)};
        // The task outlives this function, since the sheet stays open. Dropping a QCoro task does
        // not cancel it, so the coroutine runs on.
        QCoro::Task<> showing = overview::showFarmSwitcher(navigator, std::move(services));
        Q_UNUSED(showing);
        QApplication::processEvents();
        auto *tile = navigator->findChild<FarmSwitchTile *>();
        return tile;
    }
    QWidget *card(FarmSwitchTile *tile, qint64 farmId) const
    {
        // Cards share one object name, so the `farmId` property picks the right one, and hidden
        // cards are passed over.
        for (QWidget *w : tile->findChildren<QWidget *>(u"FarmCard"_s))
            if (w->isVisible() && w->property("farmId").toLongLong() == farmId)
                return w;
        return nullptr;
    }
    /// Two farms, the other one chosen and its confirmation on show; nullptr when it does not show.
    FarmSwitchTile *askToSwitchToFarm8()
    {
        // Farm 7 is the one `FakeAuth` has open by default, so 8 is a real change and the switch
        // button is enabled.
        setFarms({summary(7, u"Hillside"_s), summary(8, u"Green Valley"_s)});
        FarmSwitchTile *tile = open();
        tile->choose(8);
        tile->switchButton()->click();
        QApplication::processEvents();
        return confirmation() ? tile : nullptr;
    }
    overview::ConfirmBox *confirmation() const { return navigator->findChild<overview::ConfirmBox *>(); }

    test::FixedFarmData farmData;
    FakeAuth auth;
    int farmRequests = 0;
    int creations = 0;
    std::vector<std::pair<QString, NoticeKind>> notices;
};

TEST_F(FarmSwitchTest, StartsOnTheOpenFarmAndSwitchesAfterTheServerAnswered)
{
    // Farm 7 has every detail. Farm 8 has an empty location and no livestock count, the two cases
    // checked further down.
    setFarms({summary(7, u"Hillside"_s, u"Limuru"_s, 40), summary(8, u"Green Valley"_s, u""_s)});
    FarmSwitchTile *tile = open();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->body(), FarmSwitchTile::Body::Farms);
    EXPECT_EQ(farmRequests, 1) << "the farm list is asked for when the dialog opens";
    EXPECT_EQ(tile->chosenFarm()->farmId, 7);
    EXPECT_FALSE(tile->switchButton()->isEnabled());
    EXPECT_EQ(tile->switchButton()->text(), u"Already selected"_s);
    EXPECT_TRUE(shows(card(tile, 7), u"Current"_s));
    EXPECT_TRUE(shows(card(tile, 7), u"Limuru"_s));
    EXPECT_TRUE(shows(card(tile, 7), u"40"_s));
    EXPECT_FALSE(shows(card(tile, 8), u"Location: "_s)) << "an empty location shows no line";
    EXPECT_TRUE(shows(card(tile, 8), u"0"_s)) << "no livestock count shows 0";

    tap(card(tile, 8), {10, 10});
    EXPECT_EQ(tile->chosenFarm()->farmId, 8);
    ASSERT_TRUE(tile->switchButton()->isEnabled());
    EXPECT_EQ(tile->switchButton()->text(), u"Switch to farm"_s);

    tile->switchButton()->click();
    QApplication::processEvents();
    overview::ConfirmBox *box = confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(shows(box, u"Green Valley"_s));
    // A double tap on the confirmation sends one selection.
    box->confirmButton()->click();
    // Both clicks come before events are processed, as in a fast double tap, so the flow has had
    // no turn of the event loop in between.
    box->confirmButton()->click();
    QApplication::processEvents();
    EXPECT_EQ(auth.selected, std::vector<qint64>{8});
    EXPECT_TRUE(notices.empty()) << "nothing is announced before the server answered";
    EXPECT_EQ(navigator->sheetCount(), 0) << "the switch-farm sheet closes";

    auth.answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return !notices.empty(); }));
    EXPECT_EQ(notices.front(), (std::pair{u"Switched to Green Valley"_s, NoticeKind::Success}));
}

TEST_F(FarmSwitchTest, TheServersFarmTypesReadInTheChosenLanguageAndAFarmMadeTypeAsItself)
{
    // `open` hands `t` to the dialog, so the language has to be set before it.
    t = tolvane::locale::Translations::load(u"ar"_s);
    farm::FarmSummary livestock = summary(7, u"Hillside"_s);
    livestock.farmType = u"Livestock"_s;
    farm::FarmSummary orchard = summary(8, u"Orchard"_s);
    orchard.farmType = u"Apple rows"_s;
    setFarms({livestock, orchard});
    FarmSwitchTile *tile = open();
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(shows(card(tile, 7), u"\u0645\u0627\u0634\u064A\u0629"_s)) << "\"Livestock\" in Arabic";
    EXPECT_TRUE(shows(card(tile, 8), u"Apple rows"_s));
}

TEST_F(FarmSwitchTest, AFailedSelectionIsToldAsAFailure)
{
    FarmSwitchTile *tile = askToSwitchToFarm8();
    ASSERT_NE(tile, nullptr);
    confirmation()->confirmButton()->click();
    QApplication::processEvents();
    // A refusal makes the fake controller go back to the state before, still on farm 7. The
    // switcher has to read that return as a failure, not as a switch.
    auth.answer(false);
    ASSERT_TRUE(test::waitUntil([&] { return !notices.empty(); }));
    EXPECT_EQ(notices.front().second, NoticeKind::Failure);
    // Only the farm's name is checked, so the rest of the message can be reworded.
    EXPECT_TRUE(notices.front().first.contains(u"Green Valley"_s));
}

TEST_F(FarmSwitchTest, CancellingTheConfirmationSendsNothing)
{
    FarmSwitchTile *tile = askToSwitchToFarm8();
    ASSERT_NE(tile, nullptr);
    confirmation()->cancelButton()->click();
    QApplication::processEvents();
    EXPECT_TRUE(auth.selected.empty());
    // The button is enabled only while another farm than the open one is chosen, so this also
    // shows that farm 8 is still the choice.
    EXPECT_TRUE(tile->switchButton()->isEnabled()) << "the choice can still be confirmed";
}

TEST_F(FarmSwitchTest, AnOpenFarmTheUserDoesNotOwnStartsOnTheFirstOwnedFarm)
{
    // The controller still has farm 7 open, which is not in this list. The first entry, 8, is
    // chosen instead, and as it is not the open farm it can be switched to at once.
    setFarms({summary(8, u"Green Valley"_s), summary(9, u"Ridge"_s)});
    FarmSwitchTile *tile = open();
    EXPECT_EQ(tile->chosenFarm()->farmId, 8);
    EXPECT_TRUE(tile->switchButton()->isEnabled());
    EXPECT_EQ(card(tile, 8)->findChild<QWidget *>(u"FarmCardCurrent"_s), nullptr);
}

TEST_F(FarmSwitchTest, TheBodyFollowsTheFarmData)
{
    farmData.set(farm::FarmDataLoadingState{});
    FarmSwitchTile *tile = open();
    EXPECT_EQ(tile->body(), FarmSwitchTile::Body::Loading);
    EXPECT_FALSE(tile->chosenFarm()) << "nothing is chosen while the data is not loaded";
    farmData.set(farm::FarmDataErrorState{});
    // No events are processed after the set, so the body has to follow the data within that call.
    EXPECT_EQ(tile->body(), FarmSwitchTile::Body::Error);
    EXPECT_TRUE(shows(tile, u"Could not load your farms"_s));

    // Loaded data with an empty list has a body of its own, apart from loading and error.
    setFarms({});
    EXPECT_EQ(tile->body(), FarmSwitchTile::Body::NoFarms);
    QAbstractButton *create = tile->findChild<QPushButton *>(u"SwitchFarmCreate"_s);
    ASSERT_NE(create, nullptr);
    create->click();
    QApplication::processEvents();
    EXPECT_EQ(creations, 1);
    EXPECT_EQ(navigator->sheetCount(), 0) << "the sheet closes before the wizard opens";
}

TEST_F(FarmSwitchTest, ANewFarmListKeepsTheChoiceById)
{
    setFarms({summary(7, u"Hillside"_s), summary(8, u"Green Valley"_s)});
    FarmSwitchTile *tile = open();
    tile->choose(8);
    // Farm 8 comes back with a new name, farm 9 is now first and farm 7 last. The choice has to
    // stay on 8 and not fall back to the open farm or the first one.
    setFarms({summary(9, u"Ridge"_s), summary(8, u"Green Valley East"_s), summary(7, u"Hillside"_s)});
    EXPECT_EQ(tile->chosenFarm()->farmName, u"Green Valley East"_s);
    EXPECT_EQ(card(tile, 8)->property("chosen").toBool(), true);
}

TEST(SelectFarmAndWait, EndsOnTheStateTheControllerSettlesIn)
{
    FakeAuth auth;
    bool done = false;
    // Starts as Failed, so Switched at the end can only have come from the helper.
    FarmSwitchResult result = FarmSwitchResult::Failed;
    // The lambda has a name so that its closure lives as long as the coroutine, which reads its
    // captures after each wait.
    auto run = [&]() -> QCoro::Task<> {
        // The 200 ms limit bounds the wait for the controller, so the answer below has to come
        // well within it.
        result = co_await overview::selectFarmAndWait(auth, 8, std::chrono::milliseconds(200));
        done = true;
    };
    QCoro::Task<> running = run();
    QApplication::processEvents();
    EXPECT_FALSE(done) << "still switching";
    auth.answer(true);
    ASSERT_TRUE(test::waitUntil([&] { return done; }));
    EXPECT_EQ(result, FarmSwitchResult::Switched);
}

} // namespace
