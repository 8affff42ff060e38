/*
 * Opens the location dialog over the fixture's farm data, works its list by taps, typing and level
 * changes, and checks the dialog's state, the tiles on show and the outcome. Most tests start
 * through open(), which hands back the pending task and leaves the live dialog in `dialog`; the
 * sheet has to be closed before that task is run for its result. Other tests replace farmData
 * while the dialog is up to see what it rebuilds. The last two cover the field: its label, and the
 * full path from tap to dialog to owner callback.
 */
#include "ui/selectors/locationselectordialog.h"
#include "ui/selectors/locationselectorfield.h"

#include "locationtestfixture.h"
#include "support/core/coro.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

// The outer optional comes from runTask, the inner one from the dialog. Only an outcome that is
// present and holds no map passes, so a task that gave no outcome at all isn't mistaken for a
// dismissed dialog.
bool closedWithoutResult(const std::optional<std::optional<QVariantMap>> &outcome)
{
    return outcome && !*outcome;
}

class LocationDialogTest : public test::LocationScreen {
protected:
    // Relies on show() putting the sheet up before it first suspends, since the lookup follows
    // without a turn of the event loop. The task is returned unfinished: waiting for it here would
    // block until somebody closed the sheet.
    QCoro::Task<std::optional<QVariantMap>> open(std::optional<QString> type = std::nullopt,
                                                 std::optional<qint64> id = std::nullopt)
    {
        auto task = LocationSelectorDialog::show(home, services, std::move(type), id, std::nullopt);
        dialog = sheet<LocationSelectorDialog>();
        return task;
    }
    LocationListView *list() const { return dialog->list(); }

    // Points at the sheet opened last and owns nothing. Once that sheet closes it must be set
    // again, by open() or from sheet<>(), before list() is used.
    LocationSelectorDialog *dialog = nullptr;
};

} // namespace

TEST_F(LocationDialogTest, OpensAtTheLevelOfTheGivenTypeWithItsHighlight)
{
    // Tiles are written as type:id, with a trailing * on the highlighted one, so a single list
    // checks order, content and highlight together.
    struct Case {
        std::optional<QString> type;
        std::optional<qint64> id;
        QString level;
        QStringList tiles;
    };
    // A highlight needs both type and id to match an option. Flock 2 gives "Flock:2*", while
    // Enclosure 101 opens Coops without a star because the option there is "Coop:101". Pasture is
    // no known type and falls back to the Farm level.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, u"Farm"_s, {u"Farm:7"_s}},
        {u"Farm"_s, 7, u"Farm"_s, {u"Farm:7*"_s}},
        {u"Section"_s, 12, u"Sections"_s, {u"Section:11"_s, u"Section:12*"_s, u"Section:21"_s}},
        // The options carry "Section", so a "Room" highlights nothing.
        {u"Room"_s, 12, u"Sections"_s, {u"Section:11"_s, u"Section:12"_s, u"Section:21"_s}},
        {u"Enclosure"_s, 101, u"Coops"_s, {u"Coop:101"_s, u"Coop:102"_s, u"Coop:201"_s}},
        {u"Flock"_s, 2, u"Flocks"_s, {u"Flock:1"_s, u"Flock:2*"_s}},
        {u"Pasture"_s, 1, u"Farm"_s, {u"Farm:7"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.value_or(u"none"_s).toStdString());
        auto result = open(c.type, c.id);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->state().level, c.level);
        EXPECT_EQ(list()->levelBox()->currentData().toString(), c.level);
        EXPECT_EQ(tileKeys(list()), c.tiles);
        // Closing comes before runTask because the task ends with the sheet. It also clears the
        // way for the next case, whose open() looks up a dialog of the same class.
        AppDialogs::close(dialog);
        EXPECT_TRUE(closedWithoutResult(test::runTask(std::move(result))));
    }
}

TEST_F(LocationDialogTest, LevelChangeWaitsForTheNextTurnAndDropsTheHighlight)
{
    auto result = open(u"Section"_s, 12);
    pickLevel(list(), u"Coops"_s);
    // This turn only draws the drop-down disabled.
    EXPECT_TRUE(dialog->state().levelChanging);
    // These checks must run before waitUntil turns the event loop. Until then the box is disabled
    // and without its arrow, yet `level` still names the old level.
    EXPECT_FALSE(list()->levelBox()->isEnabled());
    EXPECT_EQ(list()->levelBox()->findChild<QLabel *>(u"LevelArrow"_s), nullptr);
    EXPECT_EQ(dialog->state().level, u"Sections"_s);

    ASSERT_TRUE(test::waitUntil([&] { return !dialog->state().levelChanging; }));
    EXPECT_EQ(dialog->state().level, u"Coops"_s);
    EXPECT_TRUE(list()->levelBox()->isEnabled());
    EXPECT_EQ(tileKeys(list()), (QStringList{u"Coop:101"_s, u"Coop:102"_s, u"Coop:201"_s}));
    // The tiles can't prove this by themselves: a highlight still set to Section 12 would match no
    // coop either.
    EXPECT_FALSE(dialog->highlightedType().has_value());

    // Back where it started, the highlight stays gone.
    pickLevel(list(), u"Sections"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->state().levelChanging; }));
    EXPECT_EQ(tileKeys(list()), (QStringList{u"Section:11"_s, u"Section:12"_s, u"Section:21"_s}));

    // Picking the current level changes nothing.
    pickLevel(list(), u"Sections"_s);
    // Needs no wait, because a real change sets levelChanging within the pickLevel call, as the
    // first pick above shows.
    EXPECT_FALSE(dialog->state().levelChanging);
    AppDialogs::close(dialog);
}

TEST_F(LocationDialogTest, PagesShowFiveTilesAndASearchReturnsToTheFirst)
{
    // Eleven buildings at five to a page fill pages of 5, 5 and 1, so there are three pages,
    // numbered 0 to 2.
    farmData.set(withBuildings(11));
    auto result = open(u"Building"_s, 1);
    EXPECT_EQ(list()->pageCount(), 3);
    EXPECT_EQ(list()->tiles().size(), 5);
    EXPECT_EQ(tileKeys(list()).first(), u"Building:1*"_s);

    auto *next = list()->findChild<QToolButton *>(u"NextPage"_s);
    ASSERT_NE(next, nullptr);
    // Two taps go from page 0 to page 2. The same pointer serves both taps and the check below, so
    // paging has to keep this button alive rather than build a new one.
    tap(next, next->rect().center());
    tap(next, next->rect().center());
    EXPECT_EQ(dialog->state().page, 2);
    EXPECT_EQ(tileKeys(list()), QStringList{u"Building:11"_s}) << "the last page: one tile, four empty cells";
    EXPECT_FALSE(next->isEnabled());

    // Typing and clearing runs the filter again: page 0.
    type(list(), u"x"_s);
    tap(list()->clearButton(), list()->clearButton()->rect().center());
    EXPECT_EQ(dialog->state().page, 0);
    EXPECT_TRUE(list()->searchField()->text().isEmpty());
    EXPECT_FALSE(list()->clearButton()->isVisible());
    AppDialogs::close(dialog);
}

TEST_F(LocationDialogTest, SearchListsMatchesOfEveryLevel)
{
    auto result = open();
    // The dialog stands at the Farm level, yet the hits are North Room and South Room, so the
    // search doesn't stop at the level on show.
    type(list(), u"room"_s);
    EXPECT_TRUE(list()->clearButton()->isVisible());
    // Code that reaches for levelBox() has to allow for null while results are shown.
    EXPECT_EQ(list()->levelBox(), nullptr) << "the results take the level view's place";
    EXPECT_TRUE(shows(list(), u"Search results (2)"_s));
    EXPECT_EQ(tileKeys(list()), (QStringList{u"Section:11"_s, u"Section:12"_s}));

    type(list(), u"zzz"_s);
    EXPECT_TRUE(shows(list(), u"Search results (0)"_s));
    EXPECT_TRUE(shows(list(), u"No matches found"_s));
    EXPECT_TRUE(shows(list(), u"Try a different search term"_s));

    // Choosing a result closes the sheet with it.
    list()->clearButton()->click();
    // Both Coop Two and Coop Three match, so the tile is chosen by type and id rather than by
    // being the sole hit.
    type(list(), u"coop t"_s);
    tapTile(tile(list(), u"Coop"_s, 102));
    // The tap has already closed the sheet, so the task can finish without AppDialogs::close. Both
    // optionals are checked before the double dereference below.
    const auto picked = test::runTask(std::move(result));
    ASSERT_TRUE(picked && *picked);
    EXPECT_EQ(**picked,
              (QVariantMap{{u"scope"_s, u"Coop"_s}, {u"id"_s, qint64(102)}, {u"name"_s, u"Coop Two"_s}}));
    EXPECT_EQ(navigator->sheetCount(), 0);
}

TEST_F(LocationDialogTest, EmptyLevelAndFarmDataNotYetLoaded)
{
    farm::FarmDataLoadedState noFarm = test::SelectorFarm::loaded();
    // The Farm option depends on the selected farm id. Without it the Farm level, where open()
    // starts when given no type, has no rows.
    noFarm.selectedFarmId.reset();
    farmData.set(noFarm);
    auto result = open();
    EXPECT_TRUE(shows(list(), u"No items found"_s));
    EXPECT_TRUE(shows(list(), u"Try a different search term or scope"_s));

    farmData.set(farm::FarmDataLoadingState{});
    EXPECT_NE(list()->findChild<QProgressBar *>(u"Progress"_s), nullptr);
    // isVisibleTo asks whether the field would show if the list did, so the answer doesn't depend
    // on the windows above it.
    EXPECT_FALSE(list()->searchField()->isVisibleTo(list()));
    EXPECT_TRUE(list()->tiles().isEmpty());

    // The dialog that showed the progress bar fills in when the data arrives; it isn't opened
    // again.
    farmData.set(test::SelectorFarm::loaded());
    EXPECT_EQ(tileKeys(list()), QStringList{u"Farm:7"_s});
    AppDialogs::close(dialog);
}

TEST_F(LocationDialogTest, RebuildsOnlyWhenAnEntityListIsAnotherList)
{
    farmData.set(withBuildings(11));
    auto result = open(u"Building"_s, 1);
    // Leaves page 0 on purpose, so that a rebuild gives itself away by jumping back to it.
    list()->showPage(1);

    // The same lists in a new state (another generation, a detailed state): the page stays.
    farm::FarmDataLoadedState same = *farm::loadedFarmData(farmData.state());
    same.generation += 1;
    farmData.set(same);
    farm::FarmDataDetailedState detailed;
    // Assigning through the base reference fills the inherited part alone; what the detailed state
    // adds keeps its defaults.
    static_cast<farm::FarmDataLoadedState &>(detailed) = same;
    farmData.set(detailed);
    EXPECT_EQ(dialog->state().page, 1);

    // A new animals list is a build: back to page 0.
    farm::FarmDataLoadedState changed = same;
    // The animals are copied unchanged and aren't even on show at the Buildings level. It is the
    // new list object that triggers the build, not a difference in content.
    changed.animals = farm::Immutable<std::vector<farm::AnimalSummary>>(*same.animals);
    farmData.set(changed);
    EXPECT_EQ(dialog->state().page, 0);
    AppDialogs::close(dialog);
}

TEST_F(LocationDialogTest, HeaderButtonsCloseWithoutAResult)
{
    for (const QString &name : {u"BackButton"_s, u"CloseButton"_s}) {
        auto result = open(u"Coop"_s, 101);
        auto *button = frame()->header()->findChild<QToolButton *>(name);
        ASSERT_NE(button, nullptr);
        // No AppDialogs::close here: the button itself has to end the task, and the sheet count
        // proves the sheet is gone before the next button gets a fresh dialog.
        button->click();
        EXPECT_TRUE(closedWithoutResult(test::runTask(std::move(result))));
        EXPECT_EQ(navigator->sheetCount(), 0);
    }
}

TEST(LocationSelectorFieldLabel, FollowsTheChoice)
{
    struct Case {
        std::optional<QString> type;
        std::optional<QString> name;
        QString label;
    };
    // With no type the label is the placeholder. Farm shows its type alone, and other types read
    // "type: name", with "Select" standing in for a missing name.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, u"Select location"_s},
        {u"Farm"_s, u"Hillside"_s, u"Farm"_s},
        {u"Coop"_s, u"Coop One"_s, u"Coop: Coop One"_s},
        {u"Flock"_s, std::nullopt, u"Flock: Select"_s},
    };
    const std::shared_ptr<const locale::Translations> english = locale::Translations::load(u"en"_s);
    for (const Case &c : cases)
        EXPECT_EQ(LocationSelectorField::labelFor(c.type, c.name, *english), c.label);
    // The type and the placeholder read in the chosen language; the place's own name stays as it is.
    const std::shared_ptr<const locale::Translations> german = locale::Translations::load(u"de"_s);
    // The expected text is built from the translation entries, so rewording one of them doesn't
    // break the check.
    EXPECT_EQ(LocationSelectorField::labelFor(u"Flock"_s, std::nullopt, *german),
              german->translate(u"scopeTypes.flock"_s) + u": "_s + german->translate(u"common.select"_s));
    EXPECT_EQ(LocationSelectorField::labelFor(u"Coop"_s, u"Coop One"_s, *german),
              german->translate(u"scopeTypes.coop"_s) + u": Coop One"_s);
}

TEST_F(LocationDialogTest, FieldTakesTheChosenEntryAndTellsTheOwner)
{
    QStringList told;
    // Records each call as type/id/name, so one string shows all three arguments and the list
    // length shows how often the owner was told.
    auto *field = new LocationSelectorField(services, [&](const QString &type, qint64 id, const QString &name) {
        told << type + u"/"_s + QString::number(id) + u"/"_s + name;
    });
    navigator->setRoot(field, u"/field"_s);
    EXPECT_TRUE(shows(field, u"Select location"_s));

    // Closing without a choice keeps the label and tells nobody.
    tap(field->row(), field->row()->rect().center());
    ASSERT_NE(sheet<LocationSelectorDialog>(), nullptr);
    frame()->header()->findChild<QToolButton *>(u"CloseButton"_s)->click();
    // The field opened this dialog itself, so the test holds no task to run. Without a turn of the
    // event loop, an unchanged label would prove nothing.
    test::spin(20ms);
    EXPECT_TRUE(shows(field, u"Select location"_s));
    EXPECT_TRUE(told.isEmpty());

    tap(field->row(), field->row()->rect().center());
    dialog = sheet<LocationSelectorDialog>();
    tapTile(tile(list(), u"Farm"_s, 7));
    test::spin(20ms);
    EXPECT_TRUE(shows(field, u"Farm"_s)) << "the farm option is labelled Farm, whatever its name";
    // Comparing the whole list also shows that the choice was reported once and the earlier
    // dismissal left nothing behind.
    EXPECT_EQ(told, QStringList{u"Farm/7/Hillside"_s});

    // The next opening highlights the choice.
    tap(field->row(), field->row()->rect().center());
    dialog = sheet<LocationSelectorDialog>();
    EXPECT_EQ(tileKeys(list()), QStringList{u"Farm:7*"_s});
    pickLevel(list(), u"Animals"_s);
    // The animal tiles appear in a later turn, once the level has changed; tapping sooner would
    // find the farm tile still in place.
    ASSERT_TRUE(test::waitUntil([&] { return !dialog->state().levelChanging; }));
    tapTile(tile(list(), u"Animal"_s, 1002));
    test::spin(20ms);
    EXPECT_TRUE(shows(field, u"Animal: Animal #1002"_s));
    EXPECT_EQ(field->id(), 1002);
}
