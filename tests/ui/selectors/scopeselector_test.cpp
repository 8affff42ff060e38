/*
 * Tests the scope selector as its owner and its user see it: the button label, the dialog's list,
 * and which actions report a choice. make() puts a new selector on the navigator, and the tests
 * then change it through setChoice() as the owner would, or through the list as the user would.
 * The recorded calls keep the two apart, since only a tile the user picks may add one. Level
 * changes are applied on a later turn, so waitForLevel() has to come before checks on their
 * result.
 */
#include "ui/selectors/scopeselector.h"

#include "locationtestfixture.h"
#include "support/core/coro.h"
#include "ui/selectors/scopedialogcontent.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

class ScopeSelectorTest : public test::LocationScreen {
protected:
    // Can be called repeatedly within a test; each call makes the new selector the navigator's
    // root, and the fixture's pointer then refers to that one.
    ScopeSelector *make(std::optional<QString> type, std::optional<qint64> id, std::optional<QString> name)
    {
        selector = new ScopeSelector(services, std::move(type), id, std::move(name),
                                     [this](const QString &t, qint64 i, const QString &n) {
                                         calls << t + u"/"_s + QString::number(i) + u"/"_s + n;
                                     });
        navigator->setRoot(selector, u"/chart"_s);
        return selector;
    }
    LocationListView *list() const
    {
        // Null while the dialog is closed, and the content may have no list either, so both steps
        // are guarded.
        ScopeDialogContent *content = selector->dialogContent();
        return content ? content->list() : nullptr;
    }
    void waitForLevel()
    {
        ASSERT_TRUE(test::waitUntil([&] { return !selector->listState().levelChanging; }));
    }

    ScopeSelector *selector = nullptr;
    QStringList calls;
};

} // namespace

TEST_F(ScopeSelectorTest, ButtonLabelFollowsTheChoice)
{
    struct Case {
        std::optional<QString> type;
        std::optional<qint64> id;
        std::optional<QString> name;
        QString label;
    };
    // The name wins over the type, and the type over the prompt. The id never shows: type Coop
    // with id 5 and no name reads just "Coop".
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, std::nullopt, u"Select location"_s},
        {u"Farm"_s, 7, std::nullopt, u"Farm"_s},
        {u"Farm"_s, 7, u"Hillside"_s, u"Hillside"_s},
        {u"Coop"_s, 5, std::nullopt, u"Coop"_s},
        {u"Coop"_s, 101, u"Coop One"_s, u"Coop One"_s},
    };
    for (const Case &c : cases) {
        make(c.type, c.id, c.name);
        EXPECT_EQ(selector->label(), c.label);
        EXPECT_LE(selector->width(), 200);
    }
    make(u"Flock"_s, 1, u"A flock with a name far too long for the little button"_s);
    test::spin(10ms);
    EXPECT_LE(selector->width(), 200);
    // U+2026 is the ellipsis, so the long name is cut to fit the width limit and not clipped
    // mid-letter.
    EXPECT_TRUE(selector->findChild<QLabel *>(u"ScopeLabel"_s)->text().endsWith(QChar(0x2026)));
}

TEST_F(ScopeSelectorTest, OwnerUpdatesTakeANewChoiceOnly)
{
    make(u"Coop"_s, 101, u"Coop One"_s);
    // The level comes from the type given at construction, before any dialog is open.
    EXPECT_EQ(selector->listState().level, u"Coops"_s);
    selector->openDialog();
    EXPECT_EQ(tileKeys(list()), (QStringList{u"Coop:101*"_s, u"Coop:102"_s, u"Coop:201"_s}));

    selector->setChoice(u"Coop"_s, 102, u"Coop Two"_s);
    EXPECT_EQ(tileKeys(list()), (QStringList{u"Coop:101"_s, u"Coop:102*"_s, u"Coop:201"_s})) << "the highlight follows";

    // The user's level change clears the choice; the owner passing its unchanged values restores nothing.
    pickLevel(list(), u"Flocks"_s);
    waitForLevel();
    // The same values as the owner's previous call. They count as old news even though the
    // selector's own choice has since been cleared, so an owner that repeats its state cannot undo
    // what the user did.
    selector->setChoice(u"Coop"_s, 102, u"Coop Two"_s);
    EXPECT_FALSE(selector->scopeType().has_value());
    EXPECT_EQ(selector->listState().level, u"Flocks"_s);

    // A type the owner has not just passed does apply, and Room leads to the level named
    // "Sections".
    selector->setChoice(u"Room"_s, 11, u"North Room"_s);
    EXPECT_EQ(selector->listState().level, u"Sections"_s);
    // Clears the choice, but there is no type to derive a level from, so the level stays where it
    // was.
    selector->setChoice(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(selector->listState().level, u"Sections"_s) << "no type leaves the level";
    EXPECT_EQ(selector->label(), u"Select location"_s);
    // None of the owner's own updates, nor the user's level change, may come back to the owner as
    // a choice.
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ScopeSelectorTest, LevelChangeThenCloseTellsTheOwnerNothing)
{
    make(u"Building"_s, 1, u"Barn A"_s);
    selector->openDialog();
    pickLevel(list(), u"Animals"_s);
    EXPECT_TRUE(selector->listState().levelChanging);
    // The old choice stays readable until the change is applied; only after the wait is it gone.
    EXPECT_EQ(selector->scopeType(), u"Building"_s) << "applied on a later turn";
    waitForLevel();
    EXPECT_FALSE(selector->scopeType().has_value());
    frame()->header()->findChild<QToolButton *>(u"CloseButton"_s)->click();
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_TRUE(calls.isEmpty());
    // These are the values from construction, so they count as unchanged and the label stays on
    // the prompt.
    selector->setChoice(u"Building"_s, 1, u"Barn A"_s);
    EXPECT_EQ(selector->label(), u"Select location"_s);

    // The next opening starts where the user left.
    selector->openDialog();
    EXPECT_EQ(list()->levelBox()->currentData().toString(), u"Animals"_s);
}

TEST_F(ScopeSelectorTest, ChoosingASearchResultMovesTheLevelAndClosesOnlyTheSheet)
{
    make(u"Farm"_s, 7, u"Hillside"_s);
    tap(selector, selector->rect().center());
    ASSERT_NE(list(), nullptr);
    EXPECT_TRUE(shows(frame()->header(), u"Select Report Target"_s));
    EXPECT_EQ(list()->searchField()->placeholderText(), u"Search by name or ID across all locations"_s);
    EXPECT_EQ(list()->levelBox()->itemText(3), u"Coops/Enclosures"_s);
    // Matches coop 102 and coop 201, the two results expected below, although the list was opened
    // on the farm's own level.
    type(list(), u"coop t"_s);
    EXPECT_TRUE(shows(list(), u"Search results (2)"_s));
    tapTile(tile(list(), u"Coop"_s, 102));

    // One tap gives one report, with the level, the label and the sheet all settled without a
    // spin.
    EXPECT_EQ(calls, QStringList{u"Coop/102/Coop Two"_s});
    EXPECT_EQ(selector->listState().level, u"Coops"_s);
    EXPECT_EQ(selector->label(), u"Coop Two"_s);
    EXPECT_EQ(navigator->sheetCount(), 0);
    EXPECT_EQ(navigator->currentRouteName(), u"/chart"_s) << "the screen under the sheet stays";

    // Reopened at once, while the old sheet may still be sliding away.
    selector->openDialog();
    // The search text outlives the closed sheet, so the old results return, now with the chosen
    // coop highlighted.
    EXPECT_EQ(list()->searchField()->text(), u"coop t"_s);
    EXPECT_EQ(tileKeys(list()), (QStringList{u"Coop:102*"_s, u"Coop:201"_s}));
    // Without a search the list falls back to the level, which the choice has moved to Coops; all
    // three coops show again.
    list()->clearButton()->click();
    EXPECT_EQ(list()->levelBox()->currentData().toString(), u"Coops"_s);
    EXPECT_EQ(tileKeys(list()), (QStringList{u"Coop:101"_s, u"Coop:102*"_s, u"Coop:201"_s}));
}

TEST_F(ScopeSelectorTest, PartialWorkerSeesOnlyTheAssignedPlaces)
{
    // Set before make(), so the selector starts out with the restricted farm.
    farmData.set(test::SelectorFarm::loaded(test::SelectorFarm::partialScope()));
    make(std::nullopt, std::nullopt, std::nullopt);
    selector->openDialog();
    EXPECT_TRUE(shows(list(), u"No items found"_s)) << "the farm as a whole is not assigned";
    // A single space is enough to switch to the search across levels and filters nothing out, so
    // every assigned place is listed. Coop 201 is absent because it lies outside the scope.
    type(list(), u" "_s);
    EXPECT_EQ(tileKeys(list()),
              (QStringList{u"Building:1"_s, u"Section:11"_s, u"Section:12"_s, u"Coop:101"_s, u"Coop:102"_s, u"Flock:1"_s,
                           u"Animal:1001"_s, u"Animal:1002"_s, u"Animal:312"_s}));
}

TEST_F(ScopeSelectorTest, IsCurrentRouteOnlyForTheTopRoute)
{
    make(std::nullopt, std::nullopt, std::nullopt);
    // The same widget gives true here and false once the sheet is open, so the answer follows the
    // navigator and not the widget.
    EXPECT_TRUE(isCurrentRoute(selector));
    selector->openDialog();
    EXPECT_FALSE(isCurrentRoute(selector)) << "a sheet covers the page";
    EXPECT_TRUE(isCurrentRoute(selector->dialogContent()));
    // Never placed on the navigator, so it belongs to no route; null is answered with false in the
    // same way.
    QWidget loose;
    EXPECT_FALSE(isCurrentRoute(&loose));
    EXPECT_FALSE(isCurrentRoute(nullptr));
}

TEST_F(ScopeSelectorTest, SelectorGoingAwayTakesItsSheet)
{
    make(u"Coop"_s, 101, u"Coop One"_s);
    selector->openDialog();
    ASSERT_EQ(navigator->sheetCount(), 1);
    // Deletes the navigator's root directly; the open sheet has to go with it, as its content
    // works for this selector.
    delete selector;
    EXPECT_EQ(navigator->sheetCount(), 0);
    // New farm data reaches whatever still listens. A listener left behind by the selector or its
    // sheet would run here on a destroyed object, and the spin gives queued work time to show it.
    farmData.set(test::SelectorFarm::loaded(test::SelectorFarm::wholeFarmScope()));
    test::spin(20ms);
}
