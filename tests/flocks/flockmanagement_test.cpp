// Flock management: the flock search, the management hub, the flock picker sheet and the flock deletion dialog
// against a scripted farm API.
#include "access/screens/noaccesspanel.h"
#include "farm/farmsummaries.h"
#include "locale/translations.h"
#include "flocks/flockpickersearch.h"
#include "flocks/screens/flockdeletionscreen.h"
#include "flocks/screens/flockmanagementscreen.h"
#include "flocks/screens/flockpickersheet.h"

#include "flockmanagementfixture.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::flocks;
using nlohmann::json;
using test::animalsOf;
using test::flockFarm;

namespace {

// The last number of each summary is a stored count (12, 4 and 5) that disagrees with the animals
// `threeFlocks` provides (3, 1 and 0). A screen showing the stored value would fail the tests.
const farm::FlockSummary Layers{3, u"Layer hens"_s, 7, 12};
const farm::FlockSummary Unnamed{15, std::nullopt, 7, 4};
const farm::FlockSummary Goats{23, u"goat herd"_s, 9, 5};

/// Layers with 3 animals, the unnamed flock with 1, the goats with none (whatever their stored counts say), and
/// 2 animals without a flock.
farm::FarmDataLoadedState threeFlocks()
{
    std::vector<farm::AnimalSummary> animals = animalsOf(3, 3, 100);
    animals.push_back({200, 1, 15, 30});
    animals.push_back({300, 1, std::nullopt, 30});
    animals.push_back({301, 1, std::nullopt, 30});
    return flockFarm({Layers, Unnamed, Goats}, std::move(animals));
}

std::vector<qint64> idsOf(const std::vector<farm::FlockSummary> &flocks)
{
    std::vector<qint64> ids;
    for (const farm::FlockSummary &flock : flocks)
        ids.push_back(flock.id);
    return ids;
}

TEST(FlockSearch, MatchesNamesWithoutRegardToCaseAndIdsByTheirDigits)
{
    // The ids are chosen to overlap: the query "3" is contained in 3 and in 23 but not in 15. The
    // results are compared as lists, so the order of the flocks counts as well.
    const std::vector<farm::FlockSummary> flocks{Layers, Unnamed, Goats};
    const struct {
        QString query;
        std::vector<qint64> found;
    } cases[] = {
        {u""_s, {3, 15, 23}},    // every flock, in order
        {u"LAYER"_s, {3}},       // capitals find lower case and the other way round
        {u"Goat Herd"_s, {23}},
        {u"3"_s, {3, 23}},       // digits find ids that contain them, whatever the names
        {u"15"_s, {15}},         // the unnamed flock is found by its id only
        {u"flock"_s, {}},        // its shown name "Flock 15" is not its name
        {u" hens"_s, {3}},       // blanks count where they stand
        {u"hens "_s, {}},
        {u"sheep"_s, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        EXPECT_EQ(idsOf(visibleFlocks(flocks, c.query)), c.found);
    }
}

class FlockManagementTest : public test::FlockManagementFixture {};

// The animal total is 3 + 1 + 0 on the cards plus 2 without a flock, 6 in all; adding up the
// stored counts would give 21. The second half changes the farm data under the open screen and
// expects it to follow.
TEST_F(FlockManagementTest, ShowsTheFarmsTotalsAndOneCardPerFlockCountedFromItsAnimals)
{
    farmData.set(threeFlocks());
    auto *screen = push(new FlockManagementScreen(services()));
    EXPECT_EQ(screen->findChild<QLabel *>(u"TotalFlocks"_s)->text(), u"3"_s);
    // Animals without a flock count in the total and on no card.
    EXPECT_EQ(screen->findChild<QLabel *>(u"TotalAnimals"_s)->text(), u"6"_s);
    const struct {
        qint64 id;
        QString name;
        QString animals;
    } cards[] = {{3, u"Layer hens"_s, u"3 animals"_s}, {15, u"Flock 15"_s, u"1 animal"_s}, {23, u"goat herd"_s, u"0 animals"_s}};
    for (const auto &card : cards) {
        SCOPED_TRACE(card.id);
        auto *widget = screen->findChild<QWidget *>(u"FlockCard_%1"_s.arg(card.id));
        ASSERT_TRUE(widget);
        EXPECT_EQ(widget->findChild<QLabel *>(u"FlockName"_s)->text(), card.name);
        EXPECT_EQ(widget->findChild<QLabel *>(u"FlockAnimalCount"_s)->text(), card.animals) << "one takes its singular";
    }

    // A deletion elsewhere reaches the screen through the farm data.
    farmData.set(flockFarm({Layers}, animalsOf(3, 3, 100)));
    // The screen catches up once events are processed. The labels are then looked up anew, because
    // pointers found before the change may belong to widgets that have been replaced.
    QCoreApplication::processEvents();
    EXPECT_EQ(screen->findChild<QLabel *>(u"TotalFlocks"_s)->text(), u"1"_s);
    EXPECT_EQ(screen->findChild<QLabel *>(u"TotalAnimals"_s)->text(), u"3"_s);
    EXPECT_FALSE(screen->findChild<QWidget *>(u"FlockCard_23"_s));

    // While the farm loads, a progress indicator takes the place of the totals, but the back
    // button stays so that the user can still leave.
    farmData.set(farm::FarmDataLoadingState{});
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->findChild<QWidget *>(u"Progress"_s));
    EXPECT_FALSE(screen->findChild<QLabel *>(u"TotalFlocks"_s));
    EXPECT_TRUE(screen->findChild<QWidget *>(u"BackButton"_s));
}

// Card 0 creates a flock and works on an empty farm; cards 1 to 3 need a flock and lead to the
// dialog instead. The counter in `addFlock` tells the two outcomes apart.
TEST_F(FlockManagementTest, AFarmWithoutFlocksAnswersTheFlockActionsWithTheNoFlocksDialog)
{
    int wizards = 0;
    links.addFlock = [&](QWidget *) { ++wizards; };
    links.addAnimals = [](QWidget *, const farm::FlockSummary &) { FAIL() << "no flock to add animals to"; };
    // The farm has two animals but no flock, so the empty state depends on the flocks and not on
    // the animals.
    farmData.set(flockFarm({}, animalsOf(std::nullopt, 2, 1)));
    auto *screen = push(new FlockManagementScreen(services()));
    EXPECT_EQ(screen->findChild<QLabel *>(u"TotalFlocks"_s)->text(), u"0"_s);
    EXPECT_EQ(screen->findChild<QLabel *>(u"TotalAnimals"_s)->text(), u"2"_s);
    EXPECT_TRUE(showsText(tr(u"flockManagement.emptyState.title"_s)));

    for (int card = 1; card <= 3; ++card) {
        SCOPED_TRACE(card);
        screen->runAction(card);
        QCoreApplication::processEvents();
        ASSERT_EQ(navigator->sheetCount(), 1);
        // The dialog is wrapped in a frame, so its name is checked on the frame's content. Closing
        // it before the next round keeps the expected sheet count at one.
        auto *frame = qobject_cast<ui::AppDialogFrame *>(navigator->topSheetContent());
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->content()->objectName(), u"NoFlocksDialog"_s);
        ui::AppDialogs::close(navigator->topSheetContent());
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(wizards, 0);
    // Its button closes it and opens the flock creation wizard, as the first card does.
    screen->runAction(2);
    QCoreApplication::processEvents();
    click(tr(u"flockManagement.noFlocks.createFirstFlock"_s));
    QCoreApplication::processEvents();
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_EQ(wizards, 1);
    // The first card opens the wizard directly, with no dialog between, which brings the count
    // from 1 to 2.
    screen->runAction(0);
    EXPECT_EQ(wizards, 2);
}

class FlockManagementWithoutAccessTest : public test::FlockManagementFixture {
protected:
    void SetUp() override
    {
        // Has to happen before the base `SetUp`, which signs in with these codes. The one left is
        // not 112, the code the panel reports as lacking.
        ownerCodes = {1314};
        test::FlockManagementFixture::SetUp();
    }
};

TEST_F(FlockManagementWithoutAccessTest, OnlyTheAccessPanelShows)
{
    farmData.set(threeFlocks());
    auto *screen = push(new FlockManagementScreen(services()));
    auto *panel = screen->findChild<access::NoAccessPanel *>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->featureCode(), 112);
    EXPECT_FALSE(screen->findChild<QLabel *>(u"TotalFlocks"_s));
    // The action cards are not built at all behind the panel, so there is nothing to reach by
    // other means.
    EXPECT_FALSE(screen->actionCard(1));
}

// Two sources meet in the picker: the list of flocks is the one passed in and stays fixed, while
// the counts come from the farm's current animals. The task returned ends when the sheet has
// closed.
TEST_F(FlockManagementTest, ThePickerSearchesAFixedListWhoseCountsFollowTheFarmAndHandsOverThePick)
{
    farmData.set(threeFlocks());
    std::vector<farm::FlockSummary> picks;
    QCoro::Task<> sheet = showFlockPickerSheet(
        navigator, services(), {Layers, Unnamed, Goats}, [&](const farm::FlockSummary &f) {
            // The sheet is gone before the caller hears of the pick.
            EXPECT_EQ(navigator->sheetCount(), 0);
            picks.push_back(f);
        },
        tr(u"flockManagement.addAnimals.selectFlock"_s));
    QCoreApplication::processEvents();
    auto *picker = navigator->findChild<FlockPicker *>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->visibleIds(), (std::vector<qint64>{3, 15, 23}));
    EXPECT_EQ(picker->entry(15)->findChild<QLabel *>(u"FlockName"_s)->text(),
              tr(u"flockManagement.selection.defaultFlockName"_s, {{u"id"_s, u"15"_s}}));
    // Fetches the entry again on each call, so it also works if the picker has rebuilt its entries
    // after a change of the farm.
    const auto countOf = [&](qint64 id) { return picker->entry(id)->findChild<QLabel *>(u"FlockAnimalCount"_s)->text(); };
    EXPECT_EQ(countOf(3), tr(u"flockManagement.selection.animalCount"_s, {{u"count"_s, u"3"_s}}));

    // The farm changes while the sheet is open: the counts follow, the list stays.
    farmData.set(flockFarm({Layers}, animalsOf(3, 5, 100)));
    QCoreApplication::processEvents();
    EXPECT_EQ(countOf(3), tr(u"flockManagement.selection.animalCount"_s, {{u"count"_s, u"5"_s}}));
    EXPECT_EQ(countOf(23), tr(u"flockManagement.selection.animalCount"_s, {{u"count"_s, u"0"_s}}));
    EXPECT_EQ(picker->visibleIds().size(), 3u);

    picker->searchField()->setText(u"nothing like it"_s);
    QCoreApplication::processEvents();
    EXPECT_TRUE(picker->visibleIds().empty());
    EXPECT_TRUE(showsText(tr(u"flockManagement.selection.noFlocksFound"_s)));
    // The search field has to stay when nothing matches, or the user could not correct the query.
    EXPECT_TRUE(picker->searchField()->isVisible());
    picker->searchField()->setText(u"GOAT"_s);
    EXPECT_EQ(picker->visibleIds(), std::vector<qint64>{23});

    // Two quick clicks on the same entry: the first closes the sheet and hands over the flock, and
    // the second must not report it again.
    QTest::mouseClick(picker->entry(23), Qt::LeftButton);
    QTest::mouseClick(picker->entry(23), Qt::LeftButton);
    ASSERT_TRUE(test::runTask(std::move(sheet)));
    ASSERT_EQ(picks.size(), 1u);
    // The pick is the summary the caller passed in, stored count of 5 included, although the farm
    // no longer has this flock.
    EXPECT_EQ(picks.front(), Goats);
}

TEST_F(FlockManagementTest, ThePickerWaitsForTheFarmDataAndBuildsLongListsAsTheyScroll)
{
    std::vector<farm::FlockSummary> many;
    for (qint64 id = 1; id <= 300; ++id)
        many.push_back({id, u"Flock no %1"_s.arg(id), 7, 0});
    // The empty callback is fine here, as the sheet is closed without a pick.
    QCoro::Task<> sheet = showFlockPickerSheet(navigator, services(), many, {}, u"Pick"_s);
    QCoreApplication::processEvents();
    auto *picker = navigator->findChild<FlockPicker *>();
    ASSERT_TRUE(picker);
    // The flocks were passed in already, yet the search stays hidden until farm data arrive, a few
    // lines further on.
    EXPECT_FALSE(picker->searchField()->isVisible());
    farmData.set(flockFarm(many, {}));
    QCoreApplication::processEvents();
    EXPECT_TRUE(picker->searchField()->isVisible());
    EXPECT_EQ(picker->visibleIds().size(), 300u);
    // `visibleIds` covers the 300 flocks that match the search, whether or not their widgets exist
    // yet. `builtEntries` counts the widgets, and stays below 300 because a long list is built in
    // parts as it scrolls.
    EXPECT_LT(picker->builtEntries(), 300);
    ui::AppDialogs::close(picker);
    EXPECT_TRUE(test::runTask(std::move(sheet)));
}

class FlockDeletionTest : public test::FlockManagementFixture {
protected:
    // The dialog's task is kept in the `dialog` member so that it outlives this call; a test
    // awaits it to learn that the dialog has closed. The returned screen belongs to the open
    // dialog and must not be used after that.
    FlockDeletionScreen *open(std::function<void(QWidget *)> reportMortality = {})
    {
        const farm::FarmDataLoadedState state = threeFlocks();
        farmData.set(state);
        dialog = showDeleteFlockDialog(navigator, services(), *state.animals, *state.flocks, std::move(reportMortality));
        QCoreApplication::processEvents();
        return navigator->findChild<FlockDeletionScreen *>();
    }
    /// Taps the flock's entry and confirms.
    void confirm(FlockDeletionScreen *screen, qint64 flockId)
    {
        // The click on the entry opens the confirmation, which needs a round of events before its
        // button can be found. The helper returns as soon as the deletion has begun, so callers
        // wait for the outcome themselves.
        QTest::mouseClick(screen->entry(flockId), Qt::LeftButton);
        QCoreApplication::processEvents();
        click(tr(u"flockManagement.deletion.confirmDelete"_s));
        QCoreApplication::processEvents();
    }

    QCoro::Task<> dialog;
};

// Follows one deletion from a cancelled first attempt to its success. The point in the middle is
// that the dialog waits for the result of its own request, and is not closed by another operation
// that succeeds in the meantime.
TEST_F(FlockDeletionTest, ConfirmedDeletionSendsOneDeleteWaitsForItsOwnOutcomeAndDropsTheFlock)
{
    answer = json{{"success", true}, {"message", "Flock deleted successfully"}};
    FlockDeletionScreen *screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->listedIds(), (std::vector<qint64>{3, 15, 23}));
    // Counted from the animals, as on the hub: the goats' stored count is 5.
    EXPECT_EQ(screen->animalCount(23), 0);

    // Cancelling the confirmation deletes nothing.
    QTest::mouseClick(screen->entry(15), Qt::LeftButton);
    QCoreApplication::processEvents();
    // One animal: the message's singular form.
    EXPECT_TRUE(showsText(tr(u"flockManagement.deletion.confirmMessage_one"_s, {{u"flockName"_s, u"Flock 15"_s}})));
    click(tr(u"common.cancel"_s));
    QCoreApplication::processEvents();
    EXPECT_TRUE(requests.empty());

    hold = true;
    // Holds back just the requests under this path, so the settings update below can complete
    // while the deletion is still waiting.
    holdPrefix = u"/farm/delete/"_s;
    confirm(screen, 3);
    ASSERT_TRUE(test::waitUntil([this] { return !requests.empty(); }));
    EXPECT_TRUE(screen->deleting());
    EXPECT_FALSE(screen->entry(15)); // the list is replaced while the request runs
    // Another operation's success meanwhile is not this deletion's.
    std::optional<farm::OperationOutcome> other =
        test::runTask(controller->run(farm::UpdateFarmSettingsEvent{7, json{{"weightUnit", 31}}}));
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->succeeded());
    EXPECT_TRUE(screen->deleting());
    EXPECT_EQ(navigator->sheetCount(), 1);
    hold = false;
    // The dialog's task ends by itself here: the success closes the dialog without another click.
    ASSERT_TRUE(test::runTask(std::move(dialog)));
    EXPECT_EQ(snack(), tr(u"flockManagement.deletion.successMessage"_s));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Green);
    EXPECT_EQ(sentTo(u"/farm/delete/flock/"_s), 1);
    // The deletion went out before the settings update, so it is the first request recorded.
    EXPECT_EQ(requests.front().method, u"DELETE"_s);
    EXPECT_EQ(requests.front().path, u"/farm/delete/flock/7/3"_s);
}

// Fails twice in different ways, first without a connection and then with a refusal by the server.
// Both times the dialog stays open and the flock is offered again.
TEST_F(FlockDeletionTest, AFailedDeletionKeepsTheDialogAndTheFlockAndMayBeTriedAgain)
{
    offline = true;
    FlockDeletionScreen *screen = open();
    confirm(screen, 23);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->deleting(); }, 10s));
    EXPECT_EQ(snack(), tr(u"flockManagement.deletion.errorMessage"_s));
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Red);
    EXPECT_EQ(navigator->sheetCount(), 1);
    EXPECT_EQ(screen->listedIds(), (std::vector<qint64>{3, 15, 23}));

    offline = false;
    status = 404;
    answer = json{{"success", false}, {"message", "Flock not found"}};
    // Remembers how many requests there are so that the wait below can tell the second attempt's
    // from earlier ones. `!deleting()` alone would not do, as it also holds before an attempt has
    // started.
    const std::size_t before = requests.size();
    confirm(screen, 23);
    ASSERT_TRUE(test::waitUntil([&] { return requests.size() > before && !screen->deleting(); }));
    EXPECT_EQ(navigator->sheetCount(), 1);
    // The list gives way while a deletion runs, so finding the entry again shows that it came back
    // after the failure.
    EXPECT_TRUE(screen->entry(23));
}

// The dialog is closed while its request is still held. Its task ends at once without waiting for
// the reply, and the message therefore has to come from something that outlives the screen, which
// must not be touched from then on.
TEST_F(FlockDeletionTest, ASuccessAfterTheDialogClosedIsStillTold)
{
    hold = true;
    FlockDeletionScreen *screen = open();
    confirm(screen, 15);
    ASSERT_TRUE(test::waitUntil([this] { return !requests.empty(); }));
    ui::AppDialogs::close(screen);
    ASSERT_TRUE(test::runTask(std::move(dialog)));
    hold = false;
    EXPECT_EQ(snack(), tr(u"flockManagement.deletion.successMessage"_s));
}

// The opener's action takes the place of the deletion: the dialog closes, the callback runs once
// and no request goes out.
TEST_F(FlockDeletionTest, ReportingMortalityInsteadClosesTheDialogRunsTheOpenersActionAndDeletesNothing)
{
    int reports = 0;
    FlockDeletionScreen *screen = open([&](QWidget *context) {
        // A context inside the navigator: what it opens finds the navigator above it.
        EXPECT_EQ(engine::Navigator::of(context), navigator);
        ++reports;
    });
    screen->findChild<QPushButton *>(u"ReportMortalityButton"_s)->click();
    ASSERT_TRUE(test::runTask(std::move(dialog)));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(navigator->depth(), 1); // the route below the dialog stays
    EXPECT_TRUE(requests.empty());
}

// The dialog opens with a farm selected, and the selection is cleared before the confirmation. The
// flocks stay the same, so the entry can still be clicked and the missing farm is what stops the
// deletion.
TEST_F(FlockDeletionTest, WithoutASelectedFarmNothingIsSent)
{
    FlockDeletionScreen *screen = open();
    farm::FarmDataLoadedState noFarm = threeFlocks();
    noFarm.selectedFarmId.reset();
    farmData.set(noFarm);
    confirm(screen, 3);
    // Gives a request sent by mistake time to show up; without the pause the empty list would
    // prove little.
    test::spin(20ms);
    EXPECT_TRUE(requests.empty());
    EXPECT_FALSE(screen->deleting());
    EXPECT_TRUE(navigator->snackBarText().isEmpty());
}

// Here the callback comes from the hub and closes the hub as well, unlike the bare dialog test
// above, where the route below stays.
TEST_F(FlockManagementTest, ReportMortalityFromTheHubClosesTheHubAndOpensTheReportingHub)
{
    int hubs = 0;
    links.reportingHub = [&](QWidget *) { ++hubs; };
    farmData.set(threeFlocks());
    auto *screen = push(new FlockManagementScreen(services()));
    QPointer<FlockManagementScreen> alive(screen);
    EXPECT_EQ(navigator->depth(), 2);
    screen->runAction(3);
    QCoreApplication::processEvents();
    auto *deletion = navigator->findChild<FlockDeletionScreen *>();
    ASSERT_TRUE(deletion);
    deletion->reportMortalityInstead();
    QCoreApplication::processEvents();
    EXPECT_EQ(hubs, 1);
    // From 2, home and hub, the depth falls to 1. The link in this test merely counts, so no
    // reporting page takes the hub's place.
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_EQ(navigator->sheetCount(), 0);
}

// A missing name and one of blanks both give the translated word for a flock followed by the id; a
// real name comes back unchanged. The German table is passed in directly, so the result does not
// hang on the language of the fixture.
TEST(FlockDisplayName, AnUnnamedFlockIsNamedInTheLanguageAsThePickersNameIt)
{
    const auto de = tolvane::locale::Translations::load(u"de"_s);
    EXPECT_EQ(tolvane::farm::flockDisplayName(std::nullopt, 901, *de), u"Herde 901"_s);
    EXPECT_EQ(tolvane::farm::flockDisplayName(u"  "_s, 901, *de), u"Herde 901"_s) << "a blank name is no name";
    EXPECT_EQ(tolvane::farm::flockDisplayName(u"Legehennen"_s, 901, *de), u"Legehennen"_s);
}

} // namespace
