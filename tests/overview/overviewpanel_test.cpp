// The overview panel and its Visual page on screen: tiles move the card down, the worker sees the assigned
// part, the card is rebuilt only for a new key, and the views without groups.
#include "overview/screens/overviewpanel.h"
#include "overview/screens/visualpage.h"
#include "overview/screens/visualtiles.h"
#include "ui/pickers/datepicker.h"
#include "ui/selectors/entityselectorchip.h"

#include "overviewfarm.h"
#include "support/core/fakeclock.h"
#include "support/gui/uifixture.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;
using namespace tolvane;
using overview::OverviewPanel;
using overview::VisualPage;
using overview::VisualTile;
using overview::VisualView;

namespace {

// Holds the state that the panel's services read through callbacks capturing `this`. A test can
// therefore change role or animalHealthy while the panel is on screen; the page shows the change
// when it next asks, which the tests bring about by setting farm data with a higher generation.
class OverviewPanelTest : public test::UiFixture {
protected:
    // Returns a fresh set of services on each call, so a test can alter its own copy before it
    // builds a panel. The translations `t` are handed over here, which is why a test for another
    // language replaces `t` first.
    overview::OverviewServices services()
    {
        overview::OverviewServices s{ui::SelectorServices{farmData, t, nullptr, nullptr, nullptr},
                                     [this](qint64 id) -> std::optional<db::Animal> {
                                         fetched.push_back(id);
                                         // Only animal 1001 has a row. Any other id gives
                                         // std::nullopt, the case in which the page shows the
                                         // empty scope, even if the farm data lists that animal.
                                         if (id != 1001)
                                             return std::nullopt;
                                         // Only the id, the type and the health are filled in. The
                                         // rest stays at its default, and the owner's test relies
                                         // on that to see an animal without a recorded life state
                                         // count as alive.
                                         db::Animal a;
                                         a.animalId = 1001;
                                         a.animalTypeId = 30;
                                         // Read at the moment of the fetch and not when the
                                         // services are made, so a later fetch returns the changed
                                         // value.
                                         a.isHealthy = animalHealthy;
                                         return a;
                                     },
                                     [this] { return role; }, clock, {}, {}};
        // The links only note their name in `opened`, in the order of the clicks, and open
        // nothing.
        s.links.createFarm = [this](QWidget *) { opened << u"createFarm"_s; };
        s.links.findEmployment = [this](QWidget *) { opened << u"findEmployment"_s; };
        s.links.switchFarm = [this](QWidget *) { opened << u"switchFarm"_s; };
        // Short enough for the test of the empty farm to see the wait run out well within its
        // limit of 2000 ms.
        s.timings.entityWait = std::chrono::milliseconds(30);
        return s;
    }
    // Call it after farmData and `t` are set, since the first page is built from them. Events are
    // processed once so that the page is there on return. A second call pushes another panel and
    // lets `panel` point to it; the tile helpers then look only at the new one.
    OverviewPanel *makePanel()
    {
        panel = new OverviewPanel(services());
        navigator->pushPage(panel, u"OverviewPanel"_s);
        QApplication::processEvents();
        return panel;
    }
    // Searches the current page anew on each call and gives an empty list when there is no page.
    // Don't keep the pointers across a change of scope or data, because the tiles may have been
    // replaced.
    std::vector<VisualTile *> tiles() const
    {
        std::vector<VisualTile *> out;
        if (panel->visualPage())
            for (VisualTile *tile : panel->visualPage()->findChildren<VisualTile *>())
                out.push_back(tile);
        return out;
    }
    // Gives nullptr when no tile matches, which lets the tests check absence as well as presence.
    // Type and id are both needed: Building 1 and Flock 1 share their number.
    VisualTile *tile(const QString &type, qint64 id) const
    {
        for (VisualTile *tile : tiles())
            if (tile->scopeType() == type && tile->id() == id)
                return tile;
        return nullptr;
    }
    // Returns void because ASSERT_NE needs it. A failed ASSERT leaves only this helper, so the
    // calling test goes on with its next line. After the tap the events are processed, and the
    // tiles of the new scope can be looked up at once.
    void tapTile(const QString &type, qint64 id)
    {
        VisualTile *target = tile(type, id);
        ASSERT_NE(target, nullptr) << type.toStdString() << ' ' << id;
        tap(target, target->rect().center());
        QApplication::processEvents();
    }

    test::FixedFarmData farmData;
    // A fixed noon in UTC keeps the default date range the same on every run: it ends on March 10
    // and begins seven days earlier, on March 3.
    test::FakeClock clock{QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC)};
    QString role = u"FarmOwner"_s;
    QStringList opened;
    std::vector<qint64> fetched;
    bool animalHealthy = false;
    OverviewPanel *panel = nullptr;
};

TEST_F(OverviewPanelTest, TheDateChipReadsInTheChosenLanguage)
{
    farmData.set(test::overviewFarm());
    // Has to happen before makePanel, which passes `t` on to the panel's services.
    t = locale::Translations::load(u"ja"_s);
    makePanel();
    EXPECT_EQ(panel->dateChip()->text(), u"3/3～3/10"_s);
}

TEST_F(OverviewPanelTest, TheOwnerSeesTheFarmAndGoesDownByTiles)
{
    farmData.set(test::overviewFarm());
    makePanel();
    EXPECT_EQ(panel->model().scope().name, u"Hillside"_s);
    EXPECT_EQ(panel->scopeChip()->label(), u"Hillside"_s);
    EXPECT_EQ(panel->dateChip()->text(), u"Mar 3 - Mar 10"_s);
    EXPECT_TRUE(shows(panel, t->translate(u"overview.visual.buildings"_s)));
    EXPECT_NE(tile(u"Building"_s, 1), nullptr);
    EXPECT_NE(tile(u"Flock"_s, 2), nullptr);

    // Each tap makes the next tile available: Building 1 shows Section 11, that section shows Coop
    // 101, and the coop shows Animal 1001. The order of the taps can't be changed.
    tapTile(u"Building"_s, 1);
    EXPECT_EQ(panel->model().scope(), (overview::OverviewScope{u"Building"_s, 1, u"Barn A"_s}));
    EXPECT_EQ(panel->scopeChip()->label(), u"Barn A"_s);
    EXPECT_NE(tile(u"Section"_s, 11), nullptr);
    // The page now shows the contents of Barn A, so the barn's own tile must be gone.
    EXPECT_EQ(tile(u"Building"_s, 1), nullptr);

    tapTile(u"Section"_s, 11);
    tapTile(u"Coop"_s, 101);
    tapTile(u"Animal"_s, 1001);
    ASSERT_NE(panel->visualPage(), nullptr);
    EXPECT_EQ(panel->visualPage()->view(), VisualView::AnimalCard);
    auto *card = panel->visualPage()->findChild<overview::AnimalCard *>();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->typeName(), u"Goat"_s);
    EXPECT_FALSE(card->healthy());
    EXPECT_TRUE(card->alive()) << "not recorded counts as alive";
}

TEST_F(OverviewPanelTest, AnAnimalTileIsNamedOnceTheFarmsTypesArriveAfterItsAnimals)
{
    // Right after a farm switch the animals are loaded before the farm's types.
    farm::FarmDataLoadedState early = test::overviewFarm();
    // Keeps the types before they are cleared, so that the later state can bring back exactly the
    // same ones.
    const farm::Immutable<std::vector<db::TypeRow>> types = early.types;
    early.types = {};
    farmData.set(early);
    makePanel();
    tapTile(u"Building"_s, 1);
    tapTile(u"Section"_s, 11);
    tapTile(u"Coop"_s, 101);
    ASSERT_NE(tile(u"Animal"_s, 1001), nullptr);
    EXPECT_EQ(tile(u"Animal"_s, 1001)->title(), QString()) << "no passing \"Unknown\"";

    // Copied from the early state with its generation unchanged. The title must therefore appear
    // because the types arrived, not because the generation went up.
    farm::FarmDataLoadedState later = early;
    later.types = types;
    farmData.set(later);
    QApplication::processEvents();
    ASSERT_NE(tile(u"Animal"_s, 1001), nullptr);
    EXPECT_EQ(tile(u"Animal"_s, 1001)->title(), u"Goat"_s);
}

TEST_F(OverviewPanelTest, AnAnimalWithoutARowShowsTheEmptyScope)
{
    farmData.set(test::overviewFarm());
    makePanel();
    // Goes straight to the animal without a tile and without a name. The fixture's fetch has no
    // row for 1002, which leads to the empty scope instead of a card.
    panel->navigateToScope(u"Animal"_s, 1002, std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(panel->visualPage()->view(), VisualView::EmptyScope);
    EXPECT_TRUE(shows(panel, t->translate(u"overview.visual.emptyStates.default"_s)));
}

TEST_F(OverviewPanelTest, AWorkerSeesOnlyTheAssignedPart)
{
    // The partial assignment covers Building 1 and Flock 1. Building 2 and Flock 2 are still in
    // the farm's data, so their missing tiles come from the assignment and not from missing rows.
    farmData.set(test::overviewFarm(test::SelectorFarm::partialScope()));
    makePanel();
    EXPECT_NE(tile(u"Building"_s, 1), nullptr);
    EXPECT_EQ(tile(u"Building"_s, 2), nullptr);
    EXPECT_EQ(tile(u"Flock"_s, 2), nullptr);
    EXPECT_NE(tile(u"Flock"_s, 1), nullptr);
}

TEST_F(OverviewPanelTest, TheCardIsRebuiltOnlyForANewKey)
{
    farmData.set(test::overviewFarm());
    makePanel();
    // The count after the first build is the baseline, so the checks below don't depend on how
    // many builds the start takes.
    const int builds = panel->cardBuilds();
    const QString key = panel->cardKey();

    farm::FarmDataLoadedState same = test::overviewFarm();
    // Only the time of the last update differs, which is neither a new scope nor a new generation.
    same.lastUpdated = clock.now();
    farmData.set(same);
    QApplication::processEvents();
    EXPECT_EQ(panel->cardBuilds(), builds) << "a refresh keeps the card";

    panel->navigateToScope(u"Building"_s, 1, u"Barn A"_s);
    // The same scope a second time gives the same key, so the two calls add one build together.
    // The count is right without processing events, which means the card is built within the call.
    panel->navigateToScope(u"Building"_s, 1, u"Barn A"_s);
    EXPECT_EQ(panel->cardBuilds(), builds + 1);

    farm::FarmDataLoadedState next = test::overviewFarm();
    next.generation = 2;
    farmData.set(next);
    QApplication::processEvents();
    EXPECT_EQ(panel->cardBuilds(), builds + 1) << "new data of the same farm is followed in place";
    // The key is made of the scope type, its id 1 and the farm's id 7. The generation, now 2, is
    // not part of it; if it were, every reload would rebuild the card.
    EXPECT_EQ(panel->cardKey(), u"overview_card_Building_1_7"_s);
    EXPECT_NE(panel->cardKey(), key);
}

TEST_F(OverviewPanelTest, TheVisualPageFollowsEveryNewGenerationThatChangesWhatItShows)
{
    farmData.set(test::overviewFarm());
    makePanel();
    // The pointer is kept to compare identity later: the same address shows that the tile stayed,
    // where an equal title would also fit a rebuilt one.
    VisualTile *barn = tile(u"Building"_s, 1);
    ASSERT_NE(barn, nullptr);

    farm::FarmDataLoadedState same = test::overviewFarm();
    same.generation = 2;
    farmData.set(same);
    QApplication::processEvents();
    EXPECT_EQ(tile(u"Building"_s, 1), barn) << "a generation that changes nothing shown keeps the tiles";

    // A rename keeps every count.
    farm::FarmDataLoadedState renamed = test::overviewFarm();
    // The state's list is copied, changed and wrapped again, since the Immutable is shared and not
    // edited in place. Changes to the animals below take the same way.
    auto buildings = *renamed.buildings;
    buildings[0].name = u"Big Barn"_s;
    renamed.buildings = farm::Immutable<std::vector<farm::BuildingSummary>>(std::move(buildings));
    renamed.generation = 3;
    farmData.set(renamed);
    QApplication::processEvents();
    ASSERT_NE(tile(u"Building"_s, 1), nullptr);
    EXPECT_EQ(tile(u"Building"_s, 1)->title(), u"Big Barn"_s);

    // An animal moved from coop 101 to coop 102 keeps every count as well.
    panel->navigateToScope(u"Coop"_s, 101, u"Coop One"_s);
    QApplication::processEvents();
    // Makes sure the animal is in the coop first; without this its absence after the move would
    // prove nothing.
    ASSERT_NE(tile(u"Animal"_s, 1001), nullptr);
    // Starts from the renamed state, so that the move is the only change besides the generation.
    farm::FarmDataLoadedState moved = renamed;
    auto animals = *moved.animals;
    animals[0].pathId = 1102;
    moved.animals = farm::Immutable<std::vector<farm::AnimalSummary>>(std::move(animals));
    // The indexes must be rebuilt after pathId changes. Otherwise animalsByPath would still list
    // the animal under its old path, and the page could find it in coop 101.
    moved = test::withIndexes(moved);
    moved.generation = 4;
    farmData.set(moved);
    QApplication::processEvents();
    EXPECT_EQ(tile(u"Animal"_s, 1001), nullptr) << "the animal left the coop";

    // The animal's card follows its health flag.
    panel->navigateToScope(u"Animal"_s, 1001, std::nullopt);
    QApplication::processEvents();
    auto *card = panel->visualPage()->findChild<overview::AnimalCard *>();
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->healthy());
    animalHealthy = true;
    // The farm data stays the same apart from the generation. The health flag lives in the fetched
    // row, so the new generation is what makes the page fetch the animal again.
    moved.generation = 5;
    farmData.set(moved);
    QApplication::processEvents();
    // Looked up again because the refresh may have replaced the card; the earlier pointer must not
    // be used.
    card = panel->visualPage()->findChild<overview::AnimalCard *>();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->healthy());
}

TEST_F(OverviewPanelTest, TheCardsContentIsBuiltAroundTheVisualPageForEachScope)
{
    farmData.set(test::overviewFarm());
    std::vector<std::pair<QString, qint64>> built;
    overview::OverviewServices s = services();
    // Stands in for the content around the page: it notes each scope it is called for and receives
    // the finished visual page, which it has to place itself.
    s.cardContent = [&built](const QString &type, qint64 id, const QDateTime &, const QDateTime &, QWidget *page,
                             QWidget *parent) -> QWidget * {
        built.emplace_back(type, id);
        auto *content = new QWidget(parent);
        content->setObjectName(u"cardContent"_s);
        auto *column = new QVBoxLayout(content);
        // The layout belongs to `content`, so adding the page also makes `content` its parent. The
        // check of the parent's name below depends on this.
        column->addWidget(page);
        return content;
    };
    // Built by hand instead of through makePanel, because makePanel takes unchanged services
    // without the card content.
    panel = new OverviewPanel(std::move(s));
    navigator->pushPage(panel, u"OverviewPanel"_s);
    QApplication::processEvents();
    ASSERT_EQ(built.size(), 1u);
    EXPECT_EQ(built.back(), std::make_pair(u"Farm"_s, qint64(7))) << "the farm scope carries the farm's id";
    ASSERT_NE(panel->visualPage(), nullptr);
    EXPECT_EQ(panel->visualPage()->parentWidget()->objectName(), u"cardContent"_s);

    // A tap on a tile of the page inside the content moves the card, content and all.
    tapTile(u"Building"_s, 1);
    ASSERT_EQ(built.size(), 2u);
    EXPECT_EQ(built.back(), std::make_pair(u"Building"_s, qint64(1)));
}

TEST_F(OverviewPanelTest, AScopeThatAReloadNoLongerHoldsFallsBackToTheFarm)
{
    farmData.set(test::overviewFarm());
    makePanel();
    panel->navigateToScope(u"Building"_s, 2, u"Barn B"_s);
    farm::FarmDataLoadedState reloaded = test::overviewFarm();
    // Only the first building stays, so the shown scope, Building 2, no longer exists in the
    // reloaded data.
    reloaded.buildings = farm::Immutable(std::vector<farm::BuildingSummary>{(*reloaded.buildings)[0]});
    reloaded.generation = 2;
    farmData.set(reloaded);
    QApplication::processEvents();
    EXPECT_EQ(panel->model().scope(), (overview::OverviewScope{u"Farm"_s, 7, u"Hillside"_s}));
}

TEST_F(OverviewPanelTest, AScopeAReloadedAssignmentNoLongerCoversFallsBackToTheFarm)
{
    // The worker was on the whole farm and looking at Barn B when the assignment narrowed to Barn A: the card kept
    // showing the barn that is no longer theirs.
    farmData.set(test::overviewFarm(test::SelectorFarm::wholeFarmScope()));
    makePanel();
    panel->navigateToScope(u"Building"_s, 2, u"Barn B"_s);
    // Confirms that Barn B was really selected. Without it the test could pass with a card that
    // had never left the farm.
    ASSERT_EQ(panel->model().scope().id, std::optional<qint64>(2));
    // Both barns are still loaded here and only the assignment is narrower. Checking whether the
    // entity exists would not be enough to leave the scope.
    farm::FarmDataLoadedState narrowed = test::overviewFarm(test::SelectorFarm::partialScope());
    narrowed.generation = 2;
    farmData.set(narrowed);
    QApplication::processEvents();
    EXPECT_EQ(panel->model().scope().type, u"Farm"_s);
    EXPECT_EQ(panel->model().scope().id, std::optional<qint64>(7));
    EXPECT_EQ(tile(u"Building"_s, 2), nullptr);
}

TEST_F(OverviewPanelTest, PagingButtonsStepTheWindowOfTheGroup)
{
    farm::FarmDataLoadedState data = test::overviewFarm();
    std::vector<farm::CoopSummary> coops;
    // 45 coops with the ids 501 to 545, enough for two full windows of 20 and a rest of 5.
    for (qint64 id = 1; id <= 45; ++id)
        coops.push_back({{500 + id, u"Pen "_s + QString::number(id), std::nullopt}});
    data.coops = farm::Immutable(std::move(coops));
    farmData.set(data);
    makePanel();
    auto coopTiles = [this] {
        int n = 0;
        for (VisualTile *tile : tiles())
            n += tile->scopeType() == u"Coop"_s;
        return n;
    };
    EXPECT_EQ(coopTiles(), 20) << "only the shown window is built";
    EXPECT_TRUE(showsText(u"Page 1 of 3"_s));
    QPushButton *next = panel->visualPage()->findChild<QPushButton *>(u"visualNext"_s);
    ASSERT_NE(next, nullptr);
    next->click();
    QApplication::processEvents();
    // The page is rebuilt for the new window, so the button has to be found again before it is
    // used.
    next = panel->visualPage()->findChild<QPushButton *>(u"visualNext"_s);
    ASSERT_NE(next, nullptr);
    // After the first step the window covers coops 21 to 40, and the button names the 5 that are
    // left.
    EXPECT_TRUE(next->text().contains(u"5"_s));
    next->click();
    QApplication::processEvents();
    // The offset goes 0, 20, 25 and not 40: the last step is held at 45 - 20, so the last window
    // is still full and overlaps the one before it.
    EXPECT_EQ(panel->visualPage()->paging().find(u"coops_farm"_s)->offset, 25);
    EXPECT_TRUE(showsText(u"Page 3 of 3"_s));
    EXPECT_EQ(coopTiles(), 20);
    // Nothing follows the last window, so the button is missing altogether and not just disabled.
    EXPECT_EQ(panel->visualPage()->findChild<QPushButton *>(u"visualNext"_s), nullptr);
}

TEST_F(OverviewPanelTest, WithoutAFarmTheRoleDecidesTheButtons)
{
    farm::FarmDataLoadedState none = test::overviewFarm();
    // The data is loaded but no farm is selected, which is a different state from a selected farm
    // without structures.
    none.selectedFarmId.reset();
    farmData.set(none);
    makePanel();
    ASSERT_EQ(panel->visualPage()->view(), VisualView::NoFarm);
    click(t->translate(u"overview.visual.noFarm.createFarm"_s));
    EXPECT_EQ(opened, QStringList{u"createFarm"_s});

    role = u"Worker"_s;
    farm::FarmDataLoadedState again = none;
    // A changed role sends no signal, as the services only offer a callback. The new generation
    // makes the page ask for the role again.
    again.generation = 2;
    farmData.set(again);
    QApplication::processEvents();
    EXPECT_EQ(button(t->translate(u"overview.visual.noFarm.createFarm"_s)), nullptr);
    // Each button is wide enough for its whole text, however narrow the card.
    for (const QString &key : {u"overview.visual.noFarmAssociation.findEmployment"_s, u"overview.visual.noFarmAssociation.switchFarm"_s}) {
        QAbstractButton *shown = button(t->translate(key));
        ASSERT_NE(shown, nullptr);
        // The text's measured width plus 20 pixels, so the label has room at its sides and is not
        // cut off.
        EXPECT_GE(shown->width(), shown->fontMetrics().horizontalAdvance(shown->text()) + 20) << key.toStdString();
    }
    // Takes a picture only when the environment variable names a directory. The window's width is
    // in the file name, so runs at different sizes don't overwrite each other.
    if (const QString shots = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR"); !shots.isEmpty())
        grab(shots + u"/nofarm-%1.png"_s.arg(window()->width()));
    click(t->translate(u"overview.visual.noFarmAssociation.findEmployment"_s));
    click(t->translate(u"overview.visual.noFarmAssociation.switchFarm"_s));
    // `opened` is not cleared between the two roles, so the owner's click is still the first
    // entry.
    EXPECT_EQ(opened, (QStringList{u"createFarm"_s, u"findEmployment"_s, u"switchFarm"_s}));
}

TEST_F(OverviewPanelTest, AnEmptyFarmWaitsThenGivesUpUntilAnEntityArrives)
{
    // Has a farm id but neither the farm's row nor any entity, so the page can't tell yet whether
    // the farm is empty or still loading.
    farm::FarmDataLoadedState empty;
    empty.selectedFarmId = 7;
    empty.generation = 1;
    farmData.set(empty);
    makePanel();
    VisualPage *page = panel->visualPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->view(), VisualView::Waiting) << "after the first frame";
    // qWaitFor keeps the event loop running, which the 30 ms wait needs in order to end. The 2000
    // ms are only an upper limit for slow machines.
    EXPECT_TRUE(QTest::qWaitFor([page] { return page->view() == VisualView::NoStructures; }, 2000));

    // The first entity: the page of the same card brings the groups back.
    farm::FarmDataLoadedState one = test::overviewFarm();
    // The same generation as the empty state: the arrival of entities alone must end the given-up
    // view.
    one.generation = 1;
    farmData.set(one);
    QApplication::processEvents();
    EXPECT_EQ(panel->visualPage()->view(), VisualView::Groups);
    EXPECT_FALSE(panel->visualPage()->gaveUp());
}

TEST_F(OverviewPanelTest, AnEmptyFarmWhoseRowIsHereShowsItsEmptyViewAtOnce)
{
    // The farm's own row came with the sync: it has no structures, and waiting would only show a spinner.
    farm::FarmDataLoadedState empty;
    empty.selectedFarmId = 7;
    // The farm's own row is the difference from the test before. With it the empty lists are an
    // answer, and the page has no reason to wait.
    empty.farm = db::Farm{};
    empty.farm->farmId = 7;
    empty.generation = 1;
    farmData.set(empty);
    makePanel();
    VisualPage *page = panel->visualPage();
    ASSERT_NE(page, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(page->view(), VisualView::NoStructures);
    EXPECT_FALSE(page->waiting());

    // A wait that began before the row arrived ends when it does.
    farm::FarmDataLoadedState rowless = empty;
    // Without the row the page can't know that the farm is empty. A new panel is made for it, so
    // that the wait starts from the beginning.
    rowless.farm.reset();
    rowless.generation = 2;
    farmData.set(rowless);
    makePanel();
    QApplication::processEvents();
    ASSERT_EQ(panel->visualPage()->view(), VisualView::Waiting);
    farm::FarmDataLoadedState arrived = empty;
    arrived.generation = 3;
    farmData.set(arrived);
    QApplication::processEvents();
    EXPECT_EQ(panel->visualPage()->view(), VisualView::NoStructures);
}

} // namespace

namespace {

TEST_F(OverviewPanelTest, TheDateChipTakesAPickedRangeAndTheScopeChipOpensTheSelector)
{
    farmData.set(test::overviewFarm());
    makePanel();
    panel->dateChip()->click();
    QApplication::processEvents();
    // The picker may open as a dialog or as a sheet, so both places are searched before the test
    // gives up.
    auto *picker = topDialog<ui::DatePickerSheet>();
    if (!picker)
        picker = navigator->topSheetContent() ? navigator->topSheetContent()->findChild<ui::DatePickerSheet *>() : nullptr;
    ASSERT_NE(picker, nullptr);
    // The last day that can be picked is the fixed clock's today, not the date of the machine.
    EXPECT_EQ(picker->options().last, QDate(2026, 3, 10));
    // The first chosen day begins the range and the second ends it; the chip's text is checked
    // after confirm.
    picker->selectDay(QDate(2026, 3, 5));
    picker->selectDay(QDate(2026, 3, 8));
    picker->confirm();
    QApplication::processEvents();
    EXPECT_EQ(panel->dateChip()->text(), u"Mar 5 - Mar 8"_s);
    EXPECT_EQ(navigator->sheetCount(), 0);

    panel->scopeChip()->click();
    QApplication::processEvents();
    EXPECT_EQ(navigator->sheetCount(), 1) << "the full selector";
}

} // namespace

#include "engine/channels.h"
#include "engine/widgets/look.h"
#include "qr/widgets/qrimage.h"
#include <QtGui/QPainter>
#include "qr/widgets/qrlabels.h"
#include "qr/widgets/qrscannerservice.h"
#include "support/core/coro.h"
#include <functional>

namespace {

/// The scanner channel answers every scan with one text.
class OverviewScanTest : public OverviewPanelTest {
protected:
    // Can be called again before each scan, and the next scan then gets the new answer. The text
    // is captured by value because the handler is still used after this function has returned.
    void answerWith(const QString &text)
    {
        channels.registerChannel(QString::fromUtf16(qr::kScannerChannel),
                                 [text](const QString &, const QCborValue &) -> QCoro::Task<QCborValue> {
                                     co_return QCborValue(text);
                                 });
    }
    OverviewPanel *makeScanningPanel()
    {
        overview::OverviewServices s = services();
        // Uses the aliasing constructor with an empty owner: the pointer leads to the fixture's
        // scanner but owns nothing, so letting go of it never deletes the member.
        s.selectors.scanner = std::shared_ptr<qr::QrScannerService>(std::shared_ptr<void>(), &scanner);
        panel = new OverviewPanel(std::move(s));
        navigator->pushPage(panel, u"OverviewPanel"_s);
        QApplication::processEvents();
        return panel;
    }
    // The counterpart of answerWith: the scan ends with a ChannelError carrying this code and
    // message, as it would when the platform side reports a failure.
    void failWith(const QString &code, const QString &message)
    {
        channels.registerChannel(QString::fromUtf16(qr::kScannerChannel),
                                 [code, message](const QString &, const QCborValue &) -> QCoro::Task<QCborValue> {
                                     // Thrown inside a coroutine, so the error travels in the task
                                     // and reaches the caller when it awaits. The co_return after
                                     // it is never reached, but it is what makes the lambda a
                                     // coroutine; without it the throw would happen during the
                                     // call itself.
                                     throw engine::ChannelError(code, message);
                                     co_return QCborValue();
                                 });
    }
    // Must stay declared before `scanner`, which is constructed with it: members are initialised
    // in the order of their declaration.
    engine::Channels channels;
    qr::QrScannerService scanner{channels};
};

TEST_F(OverviewScanTest, AScannedCodeMovesTheCardOnlyToALoadedAssignedEntity)
{
    farmData.set(test::overviewFarm(test::SelectorFarm::partialScope()));
    makeScanningPanel();

    // The code carries a name different from the loaded coop's, so the check can tell which of the
    // two the panel takes.
    answerWith(test::SelectorFarm::codeText(7, u"Coop"_s, 101, u"Name from the code"_s));
    test::runTask(panel->scanQr());
    EXPECT_EQ(panel->model().scope(), (overview::OverviewScope{u"Coop"_s, 101, u"Coop One"_s}))
        << "the loaded entity's own name, not the code's";

    const overview::OverviewScope before = panel->model().scope();
    // Three reasons to refuse: Building 2 is loaded but not assigned to this worker, Animal 9999
    // is not loaded, and the last code belongs to farm 8 while farm 7 is open.
    for (const QString &code : {test::SelectorFarm::codeText(7, u"Building"_s, 2),
                                test::SelectorFarm::codeText(7, u"Animal"_s, 9999),
                                test::SelectorFarm::codeText(8, u"Building"_s, 1)}) {
        answerWith(code);
        test::runTask(panel->scanQr());
        EXPECT_EQ(panel->model().scope(), before) << code.toStdString();
        EXPECT_FALSE(navigator->snackBarText().isEmpty()) << "the refusal is said";
    }
}

TEST_F(OverviewScanTest, AFailedScanSaysWhatWentWrongInPlainWords)
{
    farmData.set(test::overviewFarm());
    makeScanningPanel();
    struct Case {
        const char *name;
        std::function<void()> scanner;
        QString snack;
    };
    // The scanner steps are stored as functions and run one at a time in the loop, since each of
    // them sets the answer of the same channel and the last one set counts.
    const Case cases[] = {
        {"no camera", [this] { failWith(u"no_camera"_s, u"No camera available"_s); },
         t->translate(u"scopeSelector.qrScanner.noCamerasAvailable"_s)},
        {"the camera fails", [this] { failWith(u"camera_failed"_s, u"busy device"_s); },
         t->translate(u"scopeSelector.qrScanner.cameraNotAvailable"_s)},
        {"not a code of ours", [this] { answerWith(u"hello"_s); }, t->translate(u"qrScanner.notTolvaneCode"_s)},
        {"another farm's code", [this] { answerWith(test::SelectorFarm::codeText(8, u"Coop"_s, 101)); },
         t->translate(u"qrScanner.wrongFarm"_s, {{u"scannedFarm"_s, u"Hillside"_s}, {u"currentFarm"_s, u"Hillside"_s}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the message of the case before, so an old text can't be taken for the new one.
        navigator->showSnackBar(QString(), std::chrono::milliseconds(0));
        c.scanner();
        test::runTask(panel->scanQr());
        EXPECT_EQ(navigator->snackBarText(), c.snack);
        // The scanner's codes, such as "no_camera", contain an underscore. Its absence shows that
        // no raw code got into the message.
        EXPECT_FALSE(navigator->snackBarText().contains(u"_"_s)) << "no code of the scanner";
    }
}

TEST_F(OverviewScanTest, AGeneratedLabelScannedMovesTheCardToItsCoop)
{
    farmData.set(test::overviewFarm());
    makeScanningPanel();
    // The scanner reads the printed label: the PNG the QR screen writes, decoded as a camera frame would be.
    const QString payload = qr::buildQrPayload(7, u"Hillside"_s, qr::QrEntity{u"Coop"_s, 102, u"Coop Two"_s, {}},
                                               QDateTime(QDate(2025, 1, 5), QTime(14, 3, 9)));
    const QImage label = qr::renderQrCodeImage(payload);
    // The paper is 80 pixels larger each way and the label is drawn at 40, 40, which leaves a
    // white margin of 40 on all sides. A QR reader needs such a quiet zone to find the code.
    QImage paper(label.width() + 80, label.height() + 80, QImage::Format_RGB32);
    paper.fill(Qt::white);
    // The painter is a temporary and ends with this statement, so the drawing is finished before
    // the image is decoded.
    QPainter(&paper).drawImage(40, 40, label);
    const std::optional<QString> read = qr::decodeQrImage(paper);
    // Shows that the label gives back the exact payload, and stops the test before `*read` is used
    // if nothing was decoded.
    ASSERT_EQ(read, payload);
    answerWith(*read);
    test::runTask(panel->scanQr());
    EXPECT_EQ(panel->model().scope(), (overview::OverviewScope{u"Coop"_s, 102, u"Coop Two"_s}));
    EXPECT_EQ(navigator->snackBarText(), u"✓ Coop: Coop Two"_s);

    // The code names Coop 101, which also exists in the open farm. Only the farm id 8 tells them
    // apart, so the card must stay on 102.
    answerWith(test::SelectorFarm::codeText(8, u"Coop"_s, 101));
    test::runTask(panel->scanQr());
    EXPECT_EQ(panel->model().scope().id, 102) << "another farm's code leaves the card";
    EXPECT_EQ(navigator->snackBarColor(), engine::look::Orange);
}

} // namespace
