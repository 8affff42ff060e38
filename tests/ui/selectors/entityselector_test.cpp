// The entity selector on screen: the full view driven with taps, scanned codes, the compact chip, the quick
// pick and the pickers built on the selector.
#include "ui/selectors/entitygrid.h"
#include "ui/selectors/entitypickers.h"
#include "ui/selectors/entityselector.h"
#include "ui/selectors/entityselectorchip.h"

#include "engine/channels.h"
#include "qr/widgets/qrscannerservice.h"
#include "engine/widgets/look.h"

#include "support/core/selectorfarm.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/gui/uifixture.h"

#include <QtCore/QDir>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::ui;

namespace {

using Picked = std::optional<QList<SelectableEntity>>;

// Builds the "Type:id" form the tests compare and tap by, so coop 101 becomes "Coop:101". The
// multiple choice takes its initial entries as strings in the same form.
QString key(const SelectableEntity &e)
{
    return e.type + u":"_s + QString::number(e.id);
}

// Keeps the order of the entries, so a comparison against a QStringList checks order as well as
// content. Where the order is random, the test turns the keys into a QSet first.
QStringList entryKeys(const QList<SelectableEntity> &entries)
{
    QStringList out;
    for (const SelectableEntity &e : entries)
        out << key(e);
    return out;
}

/// Completed, and without a value.
template<typename T>
bool closedWithoutValue(const std::optional<std::optional<T>> &result)
{
    // The outer optional says whether the task finished, the inner one whether it brought a pick.
    // A task that never completed and a task that ended with a pick both give false.
    return result.has_value() && !result->has_value();
}

// The default name matches no entity in the farm data. When a message shows "Coop One" after a
// scan, the name must therefore have come from the loaded entry and not from the code.
QString codeText(qint64 farmId, const QString &type, qint64 id, const QString &name = u"Claimed name"_s)
{
    return test::SelectorFarm::codeText(farmId, type, id, name);
}

// Drives one selector at a time through the member `selector`. The helpers dereference it without
// a check, so a test has to set it first, by open(), topSelector() or its own embedded instance,
// and has to switch it when a second selector comes up on top.
class EntitySelectorTest : public test::UiFixture {
protected:
    void SetUp() override
    {
        test::UiFixture::SetUp();
        // Plays the scanner: each call on the channel answers with whatever scannedText holds at
        // that moment, so a test sets the text before it starts a scan. The text goes in as a
        // coroutine parameter, which is copied into the coroutine's frame; a capture would live in
        // the temporary lambda, which is gone once the return statement ends.
        channels.registerChannel(QStringView(qr::kScannerChannel).toString(), [this](const QString &, const QCborValue &) {
            return [](QString text) -> QCoro::Task<QCborValue> { co_return QCborValue(text); }(scannedText);
        });
    }

    // The scanner pointer uses the aliasing constructor with an empty owner: it is not null, but
    // it has no reference count, and dropping the last copy deletes nothing. It is valid only as
    // long as the fixture.
    SelectorServices services()
    {
        // The fixture owns the scanner: the selectors share it without owning it.
        return SelectorServices{farmData, t, std::shared_ptr<qr::QrScannerService>(std::shared_ptr<void>(), &scanner),
                                nullptr, nullptr};
    }

    // Without maxItems there is no limit, and the counter shows an infinity sign in place of the
    // maximum. Farm is left out of the types here, unlike in single(), so tests that count the
    // entries or the type box rely on this list.
    static EntitySelectorOptions multi(std::optional<int> maxItems = std::nullopt)
    {
        EntitySelectorOptions options;
        options.multiSelect = true;
        options.maxItems = maxItems;
        options.allowedTypes = {u"Building"_s, u"Section"_s, u"Coop"_s, u"Flock"_s, u"Animal"_s};
        return options;
    }
    // With closeOnSelect the first tap ends the sheet and completes the task, so no confirm step
    // follows.
    static EntitySelectorOptions single()
    {
        EntitySelectorOptions options;
        options.allowedTypes = {u"Farm"_s, u"Building"_s, u"Section"_s, u"Coop"_s, u"Flock"_s, u"Animal"_s};
        options.preselectedType = u"All"_s;
        options.closeOnSelect = true;
        return options;
    }

    /// Opens the selector in a sheet over the home page and waits until its entries are built.
    QCoro::Task<Picked> open(EntitySelectorOptions options, QVariantList initial = {}, QuickPickHooks hooks = {})
    {
        // The task starts running at the call, so the sheet is already up when topSelector() looks
        // for it. This helper is no coroutine itself; it hands the pending task back, and the test
        // finishes it later with runTask.
        auto task = showEntitySelector(home, services(), u"Pick"_s, std::move(options), std::move(initial),
                                       std::move(hooks));
        selector = topSelector();
        // EXPECT and not ASSERT, because a fatal assertion returns void and cannot be used in a
        // function that returns a task. The null check below keeps the wait from dereferencing a
        // missing selector.
        EXPECT_TRUE(selector);
        if (selector) {
            EXPECT_TRUE(test::waitUntil([&] { return !selector->allEntries().isEmpty(); }));
        }
        return task;
    }
    // Looks only in the topmost sheet, so with one selector opened over another it finds the upper
    // one, and without a sheet it gives null. An embedded selector is a page and not a sheet, so
    // tests that embed one keep their own pointer.
    EntitySelector *topSelector() const
    {
        QWidget *content = navigator->topSheetContent();
        return content ? content->findChild<EntitySelector *>() : nullptr;
    }
    /// Shows an embedded selector as a page of the navigator.
    void embed(QWidget *page)
    {
        navigator->pushPage(page);
        QApplication::processEvents();
    }
    // Gives null when no child has both the name and the type, and most callers dereference the
    // result at once. A part that is not a push button needs its type spelled out, as in
    // part<QLabel>.
    template<typename T = QPushButton>
    T *part(const QString &name) const
    {
        return selector->findChild<T *>(name);
    }
    // A hidden part and a part that does not exist both count as not visible. isVisibleTo ignores
    // whether the selector's own ancestors are shown and looks only at the widgets between the
    // part and the selector.
    bool partVisible(const QString &name) const
    {
        QWidget *w = selector->findChild<QWidget *>(name);
        return w && w->isVisibleTo(selector);
    }
    /// Taps the card of `entryKey` in the grid.
    void tapCard(const QString &entryKey)
    {
        // The position in filteredEntries() serves as the model row, which relies on the grid
        // showing the entries in that same order. A key hidden by the current type or search gives
        // -1; the assertion then leaves only this helper, and the test itself goes on.
        const int row = static_cast<int>(entryKeys(selector->filteredEntries()).indexOf(entryKey));
        ASSERT_GE(row, 0) << entryKey.toStdString();
        EntityGridView *grid = selector->grid();
        // Scrolling has to come before the card centre is computed: the tap goes to the viewport,
        // and a card scrolled out of sight has no point in it to hit.
        grid->scrollTo(grid->model()->index(row, 0));
        tap(grid->viewport(), grid->cardCentre(row));
    }
    void chooseType(const QString &type)
    {
        // Looks the type up by the item's data and not by its label, which is translated. The data
        // holds the plain type name, such as "Coop", or "All".
        auto *box = part<QComboBox>(u"entityTypeBox"_s);
        box->setCurrentIndex(box->findData(type));
        QApplication::processEvents();
    }
    void clickPart(const QString &name)
    {
        QAbstractButton *button = selector->findChild<QAbstractButton *>(name);
        ASSERT_TRUE(button) << name.toStdString();
        // A disabled button swallows a tap without a trace, so the state is checked first;
        // otherwise the failure would only show up later as a wrong selection. The search is for
        // QAbstractButton, which covers push buttons and tool buttons alike.
        ASSERT_TRUE(button->isEnabled()) << name.toStdString();
        tap(button, button->rect().center());
    }
    // Reads the item flags from the model, not the look of the card. The entry has to be in the
    // current filter, since a key that is not listed has no valid row to ask about.
    static bool cardDisabled(EntitySelector *s, const QString &entryKey)
    {
        const int row = static_cast<int>(entryKeys(s->filteredEntries()).indexOf(entryKey));
        return !(s->grid()->model()->flags(s->grid()->model()->index(row, 0)) & Qt::ItemIsEnabled);
    }
    // Goes through the same translator that services() hands to the selectors, so the expected
    // texts follow the catalogue and are not spelled out twice.
    QString translate(const QString &k, const locale::TranslationParams &params = {}) const
    {
        return t->translate(k, params);
    }

    test::FixedFarmData farmData{test::SelectorFarm::loaded()};
    engine::Channels channels;
    // Has to stay below channels: members are built in the order of declaration, and the scanner
    // takes channels in its initialiser. They are destroyed in reverse, so the scanner goes first.
    qr::QrScannerService scanner{channels};
    QString scannedText;
    EntitySelector *selector = nullptr;
};

} // namespace

TEST_F(EntitySelectorTest, TypeDropDownFiltersAndKeepsTheSelection)
{
    auto task = open(multi());
    EXPECT_EQ(selector->typeTab(), u"All"_s);
    auto *box = part<QComboBox>(u"entityTypeBox"_s);
    // Six items: "All" plus the five types of multi(). They keep the order of allowedTypes, so
    // index 3 is Coop after All, Building and Section.
    ASSERT_EQ(box->count(), 6);
    EXPECT_EQ(box->itemText(0), translate(u"entitySelector.allEntityTypes"_s));
    EXPECT_EQ(box->itemText(3), translate(u"entityTypes.coops"_s));

    tapCard(u"Building:1"_s);
    tapCard(u"Animal:312"_s);
    // Moves the list to its end so that the check for 0 further down can show that a change of
    // type goes back to the top.
    selector->grid()->verticalScrollBar()->setValue(selector->grid()->verticalScrollBar()->maximum());
    chooseType(u"Coop"_s);
    EXPECT_EQ(entryKeys(selector->filteredEntries()), (QStringList{u"Coop:101"_s, u"Coop:102"_s, u"Coop:201"_s}));
    // The filter narrows only what is listed. A building and an animal stay selected while the
    // grid shows nothing but coops, and the counter still reads 2.
    EXPECT_EQ(entryKeys(selector->selected()), (QStringList{u"Building:1"_s, u"Animal:312"_s}));
    EXPECT_EQ(selector->grid()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(part<QLabel>(u"entityCounter"_s)->text(), u"2/\u221E"_s);

    // A search that finds nothing shows the empty state.
    part<QLineEdit>(u"entitySearch"_s)->setText(u"zzz"_s);
    EXPECT_TRUE(partVisible(u"entityEmpty"_s));
    EXPECT_TRUE(shows(selector, translate(u"entitySelector.noEntitiesFound"_s)));
    part<QLineEdit>(u"entitySearch"_s)->clear();
    EXPECT_TRUE(partVisible(u"entityGrid"_s));
    // The task stays pending until the sheet closes, so every test that opens a sheet either picks
    // something or closes it before it runs the task to its end.
    AppDialogs::close(selector);
    EXPECT_TRUE(closedWithoutValue(test::runTask(std::move(task))));
}

TEST_F(EntitySelectorTest, GridHasFiveCardsToARow)
{
    farm::FarmDataLoadedState state = test::SelectorFarm::loaded();
    std::vector<farm::AnimalSummary> herd;
    // Gives 120 animals with the ids 5001 to 5120. With Animal as the only allowed type, the grid
    // holds exactly these, and row numbers can be worked out by hand.
    for (qint64 id = 1; id <= 120; ++id) {
        farm::AnimalSummary animal;
        animal.id = 5000 + id;
        herd.push_back(animal);
    }
    state.animals = farm::Immutable<std::vector<farm::AnimalSummary>>(std::move(herd));
    farmData.set(state);
    EntitySelectorOptions options = multi();
    options.allowedTypes = {u"Animal"_s};
    auto task = open(options);
    test::spin(50ms);
    ASSERT_EQ(selector->filteredEntries().size(), 120);
    EntityGridView *grid = selector->grid();
    auto rect = [&](int row) { return grid->visualRect(grid->model()->index(row, 0)); };
    // Cards 0 to 4 share the first line and card 5 starts the second. Card 119 is the last one:
    // 119 / 5 gives 23 with 4 left over, so it lies 23 line heights below the first, in the fifth
    // column.
    EXPECT_EQ(rect(4).top(), rect(0).top());
    EXPECT_EQ(rect(5).top(), rect(0).top() + EntityGridView::RowHeight);
    EXPECT_EQ(rect(119).top(), rect(0).top() + 23 * EntityGridView::RowHeight);
    EXPECT_LE(rect(4).right(), grid->viewport()->width());
    AppDialogs::close(selector);
    test::runTask(std::move(task));
}

TEST_F(EntitySelectorTest, MaximumDisablesCardsAndQuickActions)
{
    auto task = open(multi(3));
    chooseType(u"Section"_s);
    // The button for a whole type is there only while one type is chosen; under "All" it is
    // hidden.
    EXPECT_TRUE(partVisible(u"entityAllOfType"_s));
    tapCard(u"Section:11"_s);
    chooseType(u"All"_s);
    EXPECT_FALSE(partVisible(u"entityAllOfType"_s));
    tapCard(u"Building:1"_s);
    tapCard(u"Coop:201"_s);
    EXPECT_EQ(part<QLabel>(u"entityCounter"_s)->text(), u"3/3"_s);
    // At the maximum only cards that are not selected are disabled. A selected card has to stay
    // enabled, since tapping it is the way to free a place.
    EXPECT_TRUE(cardDisabled(selector, u"Flock:1"_s));
    EXPECT_FALSE(cardDisabled(selector, u"Building:1"_s));
    // Every action that could add entries is off at 3 of 3, while clearing stays possible. Hidden
    // buttons are checked too: entityAllOfType is not visible on this tab but still has to be
    // disabled.
    for (const QString &name : {u"entitySelectAll"_s, u"entityRandom"_s, u"entityAllOfType"_s})
        EXPECT_FALSE(part(name)->isEnabled()) << name.toStdString();
    EXPECT_TRUE(part(u"entityClear"_s)->isEnabled());

    tapCard(u"Flock:1"_s); // disabled: ignored
    EXPECT_EQ(selector->selected().size(), 3);
    tapCard(u"Building:1"_s); // selected: still removable
    EXPECT_EQ(entryKeys(selector->selected()), (QStringList{u"Section:11"_s, u"Coop:201"_s}));
    EXPECT_TRUE(part(u"entitySelectAll"_s)->isEnabled());

    clickPart(u"entitySelectAll"_s);
    // Selecting all with a maximum of 3 takes the first three listed entries and replaces what was
    // there. Coop:201 drops out although it was selected, and Section:11 now stands last because
    // the list order counts, not the order of the taps.
    EXPECT_EQ(entryKeys(selector->selected()), (QStringList{u"Building:1"_s, u"Building:2"_s, u"Section:11"_s}));
    clickPart(u"entityClear"_s);
    EXPECT_TRUE(selector->selected().isEmpty());
    EXPECT_FALSE(part(u"entityClear"_s)->isEnabled());
    EXPECT_FALSE(part(u"entityConfirm"_s)->isEnabled());
    AppDialogs::close(selector);
    test::runTask(std::move(task));
}

TEST_F(EntitySelectorTest, QuickActionsWithoutMaximum)
{
    QList<QList<SelectableEntity>> reported;
    // Embedded without a sheet, so there is no task to wait for and changes arrive through the
    // callback. Each call appends the whole selection, which lets the test count the reports as
    // well as read the last one.
    auto *embedded = new EntitySelector(services(), multi(), {},
                                        [&](const QList<SelectableEntity> &s) { reported << s; });
    embed(embedded);
    selector = embedded;
    ASSERT_TRUE(test::waitUntil([&] { return !selector->allEntries().isEmpty(); }));

    clickPart(u"entitySelectAll"_s);
    EXPECT_EQ(selector->selected().size(), selector->filteredEntries().size());
    EXPECT_EQ(part<QLabel>(u"entityCounter"_s)->text(), QString::number(selector->selected().size()) + u"/\u221E"_s);

    clickPart(u"entityClear"_s);
    tapCard(u"Animal:1001"_s);
    tapCard(u"Animal:1002"_s);
    chooseType(u"Flock"_s);
    clickPart(u"entityAllOfType"_s);
    // Taking all of a type adds to the selection: the two animals from another tab stay in front,
    // and the flocks follow.
    EXPECT_EQ(entryKeys(selector->selected()),
              (QStringList{u"Animal:1001"_s, u"Animal:1002"_s, u"Flock:1"_s, u"Flock:2"_s}));

    // Fixes the random sequence so the draw is repeatable. The checks below still do not depend on
    // the order drawn.
    selector->seedRandom(7);
    clickPart(u"entityRandom"_s);
    // A random pick replaces the selection, unlike the action before it: four entries become two,
    // because only two flocks are listed and there is no maximum to cut the draw.
    EXPECT_EQ(selector->selected().size(), 2); // every filtered flock, in some order
    const QStringList drawn = entryKeys(selector->selected());
    EXPECT_EQ(QSet<QString>(drawn.begin(), drawn.end()), (QSet<QString>{u"Flock:1"_s, u"Flock:2"_s}));
    // One report for each change: select all, clear, two taps, all of the type, random. Changing
    // the type and seeding the generator report nothing.
    ASSERT_EQ(reported.size(), 6);
    EXPECT_EQ(reported.last(), selector->selected());
    EXPECT_EQ(part<QLabel>(u"entityFooterCount"_s)->text(),
              translate(u"entitySelector.selectedCount"_s, {{u"count"_s, u"2"_s}}));
}

TEST_F(EntitySelectorTest, QuickActionsWrapOnANarrowWindowInsteadOfBeingCutOff)
{
    auto *embedded = new EntitySelector(services(), multi(), {}, [](const QList<SelectableEntity> &) {});
    embed(embedded);
    selector = embedded;
    ASSERT_TRUE(test::waitUntil([&] { return !selector->allEntries().isEmpty(); }));
    const QStringList names{u"entitySelectAll"_s, u"entityRandom"_s, u"entityAllOfType"_s, u"entityClear"_s};
    // Counts the lines the visible buttons stand on by their distinct y positions, and checks on
    // the way that none reaches past its parent's right edge. Hidden buttons are skipped, since
    // their old geometry would distort the count.
    const auto rows = [&] {
        QSet<int> tops;
        for (const QString &name : names) {
            const QWidget *button = part<QWidget>(name);
            if (!button->isVisibleTo(selector))
                continue;
            EXPECT_LE(button->geometry().right(), button->parentWidget()->width()) << name.toStdString() << " is cut off";
            tops.insert(button->y());
        }
        return tops.size();
    };
    // The selector keeps a readable width on a wide window: there every action still stands whole.
    window()->resize(1280, 900);
    // Resizing can post further layout requests while the first pass runs; the second pass handles
    // those, so the positions read below are final.
    QApplication::processEvents();
    QApplication::processEvents();
    const int wide = rows();
    window()->resize(260, 900);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_GT(rows(), 1);
    // The wide window is not required to fit everything on one line, so its count is only the
    // lower bound for the narrow one.
    EXPECT_GE(rows(), wide);
}

TEST_F(EntitySelectorTest, FooterConfirmAndCancel)
{
    {
        auto task = open(multi(), {u"Coop:102"_s, u"Flock:1"_s});
        EXPECT_EQ(entryKeys(selector->selected()), (QStringList{u"Coop:102"_s, u"Flock:1"_s}));
        tapCard(u"Building:2"_s);
        clickPart(u"entityConfirm"_s);
        const auto picked = test::runTask(std::move(task));
        ASSERT_TRUE(picked && *picked);
        // Confirming returns the entries in the order they were selected: first the initial ones
        // as given, then the tapped building.
        EXPECT_EQ(entryKeys(**picked), (QStringList{u"Coop:102"_s, u"Flock:1"_s, u"Building:2"_s}));
    }
    {
        auto task = open(multi());
        tapCard(u"Building:2"_s);
        clickPart(u"entityCancel"_s);
        EXPECT_TRUE(closedWithoutValue(test::runTask(std::move(task))));
    }
    {
        EntitySelectorOptions options = multi();
        // Hides the footer with its confirm button but not the quick actions, so the sheet has to
        // be closed from outside.
        options.hideFooter = true;
        auto task = open(options);
        EXPECT_FALSE(partVisible(u"entityConfirm"_s));
        EXPECT_TRUE(partVisible(u"entitySelectAll"_s));
        AppDialogs::close(selector);
        test::runTask(std::move(task));
    }
}

TEST_F(EntitySelectorTest, SinglePick)
{
    {
        auto task = open(single());
        EXPECT_FALSE(partVisible(u"entitySelectAll"_s));
        EXPECT_FALSE(partVisible(u"entityConfirm"_s));
        tapCard(u"Coop:201"_s);
        const auto picked = test::runTask(std::move(task));
        ASSERT_TRUE(picked && *picked);
        EXPECT_EQ(entryKeys(**picked), QStringList{u"Coop:201"_s});
    }
    // Embedded without closing: the pick is reported and the selection replaced.
    EntitySelectorOptions options = single();
    options.closeOnSelect = false;
    // Without a preselected type the selector starts on the first allowed one, Farm, and not on
    // "All".
    options.preselectedType = std::nullopt;
    QStringList picks;
    selector = new EntitySelector(services(), options, {1}, {},
                                  [&](const SelectableEntity &e) { picks << key(e); });
    embed(selector);
    ASSERT_TRUE(test::waitUntil([&] { return !selector->allEntries().isEmpty(); }));
    EXPECT_EQ(selector->typeTab(), u"Farm"_s); // the first allowed type
    chooseType(u"Building"_s);
    tapCard(u"Building:2"_s);
    tapCard(u"Building:1"_s);
    // Both taps are reported one after the other, but a single pick holds one entry at most: the
    // second building replaces the first.
    EXPECT_EQ(picks, (QStringList{u"Building:2"_s, u"Building:1"_s}));
    EXPECT_EQ(entryKeys(selector->selected()), QStringList{u"Building:1"_s});
}

TEST_F(EntitySelectorTest, ScopeSwitchRebuildsTheEntries)
{
    // The scope has to be in the farm data before the sheet opens, because the selector is checked
    // for it right after opening.
    farmData.set(test::SelectorFarm::loaded(test::SelectorFarm::partialScope()));
    EntitySelectorOptions options = multi();
    options.scopeMode = ScopeMode::TabSwitchable;
    auto task = open(options, {u"Coop:101"_s});
    ASSERT_TRUE(selector->staffScope());
    EXPECT_TRUE(partVisible(u"entityScopeSwitch"_s));
    EXPECT_EQ(entryKeys(selector->allEntries()),
              (QStringList{u"Building:1"_s, u"Section:11"_s, u"Section:12"_s, u"Coop:101"_s, u"Coop:102"_s, u"Flock:1"_s,
                           u"Animal:1001"_s, u"Animal:1002"_s, u"Animal:312"_s}))
        << "an assigned building brings its sections and coops, an assigned flock its animals";

    clickPart(u"entityAssignedScope"_s); // already active: nothing happens
    EXPECT_TRUE(selector->showAssignedOnly());
    clickPart(u"entityAllFarm"_s);
    EXPECT_FALSE(selector->showAssignedOnly());
    // The whole farm has 14 entries of the allowed types against 9 in the assigned scope. The
    // selected coop belongs to both lists and survives the switch in either direction.
    EXPECT_EQ(selector->allEntries().size(), 14);
    EXPECT_EQ(entryKeys(selector->selected()), QStringList{u"Coop:101"_s});
    clickPart(u"entityAssignedScope"_s);
    EXPECT_EQ(selector->allEntries().size(), 9);
    AppDialogs::close(selector);
    test::runTask(std::move(task));

    // Assigned-only, and whole-farm workers: no switch.
    options.scopeMode = ScopeMode::AssignedOnly;
    auto second = open(options);
    EXPECT_FALSE(partVisible(u"entityScopeSwitch"_s));
    AppDialogs::close(selector);
    test::runTask(std::move(second));
    farmData.set(test::SelectorFarm::loaded(test::SelectorFarm::wholeFarmScope()));
    options.scopeMode = ScopeMode::TabSwitchable;
    auto third = open(options);
    EXPECT_FALSE(partVisible(u"entityScopeSwitch"_s));
    // A worker assigned to the whole farm sees all 14 entries at once, so the switchable mode
    // offers no switch.
    EXPECT_EQ(selector->allEntries().size(), 14);
    AppDialogs::close(selector);
    test::runTask(std::move(third));
}

TEST_F(EntitySelectorTest, StructureFilterOfTheAnimalTab)
{
    QList<std::tuple<QString, qint64, QString>> picks;
    EntitySelectorOptions options = multi();
    options.showStructureFilter = true;
    // Passes the choice made in the inner selector to the owner as type, id and name. The tuple
    // list keeps every call, so the test can wait for the first one.
    options.onStructureFilterPicked = [&](const QString &type, qint64 id, const QString &name) {
        picks.append({type, id, name});
    };
    auto task = open(options);
    EXPECT_FALSE(partVisible(u"entityStructureFilter"_s));
    chooseType(u"Animal"_s);
    ASSERT_TRUE(partVisible(u"entityStructureFilter"_s));
    EXPECT_EQ(part(u"entityStructureFilter"_s)->text(), translate(u"entitySelector.filterByStructure"_s));

    // The structure is chosen in a second selector that opens over this one. The outer pointer is
    // kept to tell the two apart while waiting and to return to afterwards; the helpers act on
    // whichever `selector` points to.
    EntitySelector *outer = selector;
    clickPart(u"entityStructureFilter"_s);
    ASSERT_TRUE(test::waitUntil([&] { return topSelector() && topSelector() != outer; }));
    selector = topSelector();
    ASSERT_TRUE(test::waitUntil([&] { return !selector->allEntries().isEmpty(); }));
    EXPECT_EQ(selector->typeTab(), u"Building"_s);
    chooseType(u"Coop"_s);
    tapCard(u"Coop:101"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !picks.isEmpty(); }));
    EXPECT_EQ(picks.first(), std::make_tuple(u"Coop"_s, qint64(101), u"Coop One"_s));

    // The owner shows the selector again with the filter.
    selector = outer;
    // The test stands in for the owner: it puts the picked type and id into the options and hands
    // them back. The animal list then shrinks to Animal:1001, the one in coop 101, and the button
    // changes its text to show that a filter is on.
    options.structureFilterType = u"Coop"_s;
    options.structureFilterId = 101;
    selector->setOptions(options);
    EXPECT_EQ(entryKeys(selector->filteredEntries()), QStringList{u"Animal:1001"_s});
    EXPECT_EQ(part(u"entityStructureFilter"_s)->text(), translate(u"entitySelector.filteringByStructure"_s));
    AppDialogs::close(selector);
    test::runTask(std::move(task));
}

TEST_F(EntitySelectorTest, ScannedCodesInAMultipleChoice)
{
    farmData.set(test::SelectorFarm::loaded(test::SelectorFarm::partialScope()));
    EntitySelectorOptions options = multi(2);
    // Flock is left out so that a flock's code can be refused for its type. Together with the
    // maximum of 2 and the partial scope, this makes every refusal reachable with one selector.
    options.allowedTypes = {u"Building"_s, u"Section"_s, u"Coop"_s};
    options.scopeMode = ScopeMode::TabSwitchable;
    QList<QList<SelectableEntity>> reported;
    selector = new EntitySelector(services(), options, {}, [&](const QList<SelectableEntity> &s) { reported << s; });
    embed(selector);
    ASSERT_TRUE(test::waitUntil([&] { return !selector->allEntries().isEmpty(); }));

    // An empty snack means that no message may appear. The word "red" is a marker and not a text:
    // the loop then checks for some message in the failure colour, without fixing its wording.
    struct Case {
        const char *name;
        QString text;
        QString snack;
        QStringList selected;
    };
    // The name alone already has the maximum length, so the farm, type and id around it push the
    // whole text over the limit.
    const QString tooLong = codeText(7, u"Coop"_s, 101, QString(qr::kMaxQrTextLength, u'x'));
    // The cases share one selector and build on each other, so their order matters: the selection
    // grows to Coop:101 and then to Building:1, which reaches the maximum. The later cases fix
    // which check wins: a code already selected stays silent even when full, and an entry out of
    // scope is refused for its scope before the maximum is mentioned.
    const Case cases[] = {
        {"listed coop", codeText(7, u"Coop"_s, 101), u"Added: Coop One"_s, {u"Coop:101"_s}},
        {"already selected", codeText(7, u"Coop"_s, 101), {}, {u"Coop:101"_s}},
        {"foreign farm", codeText(9, u"Coop"_s, 101),
         translate(u"qrScanner.wrongFarm"_s, {{u"scannedFarm"_s, u"Hillside"_s},
                                               {u"currentFarm"_s, u"Hillside"_s}}),
         {u"Coop:101"_s}},
        {"unknown entity", codeText(7, u"Building"_s, 77), translate(u"qrScanner.entityNotFound"_s), {u"Coop:101"_s}},
        {"type not allowed", codeText(7, u"Flock"_s, 1),
         translate(u"qrScanner.entityTypeNotAllowed"_s, {{u"type"_s, u"Flock"_s}}), {u"Coop:101"_s}},
        {"out of scope", codeText(7, u"Coop"_s, 201),
         translate(u"qrScanner.notAssignedToEntity"_s, {{u"name"_s, u"Coop Three"_s}}), {u"Coop:101"_s}},
        {"oversized text", tooLong, u"red"_s, {u"Coop:101"_s}},
        {"in scope", codeText(7, u"Building"_s, 1), u"Added: Barn A"_s, {u"Coop:101"_s, u"Building:1"_s}},
        {"selected at the maximum", codeText(7, u"Coop"_s, 101), {}, {u"Coop:101"_s, u"Building:1"_s}},
        {"maximum reached", codeText(7, u"Section"_s, 11),
         translate(u"entitySelector.maximumItemsSelected"_s, {{u"max"_s, u"2"_s}}), {u"Coop:101"_s, u"Building:1"_s}},
        {"out of scope at the maximum", codeText(7, u"Building"_s, 2),
         translate(u"qrScanner.notAssignedToEntity"_s, {{u"name"_s, u"Barn B"_s}}), {u"Coop:101"_s, u"Building:1"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the message of the previous case; otherwise a case that expects none would read
        // the old one.
        navigator->showSnackBar(QString(), 0ms);
        scannedText = c.text;
        // Holds for refused codes too, so it says nothing about whether an entry was taken. That
        // is read from the message and the selection below.
        EXPECT_TRUE(test::runTask(selector->scanToPick()));
        if (c.snack == u"red"_s) {
            // The scanner's own refusal, in the failure colour.
            EXPECT_FALSE(navigator->snackBarText().isEmpty());
            EXPECT_EQ(navigator->snackBarColor(), engine::look::Red);
        } else {
            EXPECT_EQ(navigator->snackBarText(), c.snack);
        }
        EXPECT_EQ(entryKeys(selector->selected()), c.selected);
    }
    // Only the two accepted codes, coop 101 and building 1, change the selection. Refused and
    // repeated codes must not reach the callback.
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(EntitySelectorTest, ScannedCodeInASinglePickClosesWithTheLoadedEntry)
{
    auto task = open(single());
    // The code carries a false name with markup in it. Only type and id may be used to find the
    // entry; the name returned has to be the loaded "Flock 2".
    scannedText = codeText(7, u"Flock"_s, 2, u"<b>Fake</b>"_s);
    part<QToolButton>(u"entityQrButton"_s)->click();
    const auto picked = test::runTask(std::move(task));
    ASSERT_TRUE(picked && *picked);
    ASSERT_EQ((*picked)->size(), 1);
    EXPECT_EQ(key((*picked)->first()), u"Flock:2"_s);
    EXPECT_EQ((*picked)->first().name, u"Flock 2"_s);
}

TEST_F(EntitySelectorTest, QuickPickClosesAndCallsTheRightHook)
{
    // A fixed time makes the presets comparable exactly: the start equals clock.now() and the end
    // lies 3600 seconds, one hour, after it.
    test::FakeClock clock;
    struct Case {
        std::optional<QString> context;
        QString type;
        QString activity;
        QString category;
    };
    // The type decides which wizard opens: "FeedReport" leads to the report wizard with the
    // category "Feed" even in the activity context. In the context "qr_generation" no wizard
    // opens, although the same type opens one elsewhere. An empty activity or category means that
    // hook must not be called.
    const Case cases[] = {
        {u"activity"_s, u"Vaccination"_s, u"Vaccination"_s, {}},
        {u"activity"_s, u"FeedReport"_s, {}, u"Feed"_s},
        {u"report"_s, u"SoilReport"_s, {}, u"Soil"_s},
        {u"qr_generation"_s, u"Vaccination"_s, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        std::optional<ActivityWizardPreset> activity;
        std::optional<ReportWizardPreset> report;
        QuickPickHooks hooks;
        hooks.clock = &clock;
        hooks.openActivityWizard = [&](QWidget *context, const ActivityWizardPreset &p) {
            // The hook gets the navigator as its context, not a widget of the sheet that is being
            // closed by the same pick.
            EXPECT_EQ(context, navigator);
            activity = p;
        };
        hooks.openReportWizard = [&](QWidget *, const ReportWizardPreset &p) { report = p; };
        EntitySelectorOptions options = EntitySelectorOptions::forActivities(c.type);
        options.context = c.context;
        auto task = open(options, {}, hooks);
        tapCard(u"Coop:102"_s);
        const auto picked = test::runTask(std::move(task));
        ASSERT_TRUE(picked && *picked);
        EXPECT_EQ(entryKeys(**picked), QStringList{u"Coop:102"_s});
        // Checked in both directions: the expected hook was called, and the other one was not.
        EXPECT_EQ(activity.has_value(), !c.activity.isEmpty());
        EXPECT_EQ(report.has_value(), !c.category.isEmpty());
        if (activity) {
            EXPECT_EQ(activity->activityType, c.activity);
            EXPECT_EQ(activity->locationType, u"Coop"_s);
            EXPECT_EQ(activity->locationId, 102);
            EXPECT_EQ(activity->locationName, u"Coop Two"_s);
            EXPECT_EQ(activity->staffPreset, u"self"_s);
            EXPECT_EQ(activity->start, clock.now());
            EXPECT_EQ(activity->end, clock.now().addSecs(3600));
            EXPECT_EQ(activity->topOffset, 80);
            EXPECT_FALSE(activity->dialog.dismissible);
            EXPECT_TRUE(activity->dialog.confirmDiscard);
        }
        if (report) {
            EXPECT_EQ(report->category, c.category);
            EXPECT_EQ(report->reportDate, clock.now());
            EXPECT_EQ(report->topOffset, 95);
        }
    }
    // Without hooks a quick pick only closes.
    auto task = open(EntitySelectorOptions::forActivities(u"Vaccination"_s));
    tapCard(u"Farm:7"_s);
    const auto picked = test::runTask(std::move(task));
    ASSERT_TRUE(picked && *picked);
    EXPECT_EQ(entryKeys(**picked), QStringList{u"Farm:7"_s});
}

TEST_F(EntitySelectorTest, SelectLocationForActivity)
{
    farmData.set(test::SelectorFarm::loaded(test::SelectorFarm::partialScope()));
    std::optional<ActivityWizardPreset> opened;
    QuickPickHooks hooks;
    hooks.openActivityWizard = [&](QWidget *, const ActivityWizardPreset &p) { opened = p; };
    auto task = selectLocationForActivity(home, services(), u"Vaccination"_s, hooks);
    selector = topSelector();
    ASSERT_TRUE(selector);
    ASSERT_TRUE(test::waitUntil([&] { return !selector->allEntries().isEmpty(); }));
    EXPECT_TRUE(partVisible(u"entityScopeSwitch"_s)); // the scope came from the loaded farm data
    tapCard(u"Flock:1"_s);
    const auto result = test::runTask(std::move(task));
    ASSERT_TRUE(result && *result);
    // The id has to be stored as a 64-bit integer for the comparison, which is why it is wrapped
    // explicitly. The scope is the type of the picked entry.
    EXPECT_EQ(**result, (QVariantMap{{u"scope"_s, u"Flock"_s},
                                     {u"id"_s, QVariant::fromValue(qint64(1))},
                                     {u"name"_s, u"Layers"_s},
                                     {u"activityType"_s, u"Vaccination"_s}}));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->locationName, u"Layers"_s);

    // Closed without waiting for the entries: dismissing the sheet has to end the task without a
    // value whether or not the list is built.
    auto dismissed = selectLocationForActivity(home, services(), u"Vaccination"_s);
    ASSERT_TRUE(topSelector());
    AppDialogs::close(topSelector());
    EXPECT_TRUE(closedWithoutValue(test::runTask(std::move(dismissed))));

    // A report kind heads the sheet with the report's own name, never the kind as the server spells it.
    auto report = selectLocationForActivity(home, services(), u"SanitationReport"_s);
    ASSERT_TRUE(topSelector());
    EXPECT_TRUE(shows(navigator->topSheetContent(), u"Select location for Cleaning Report"_s));
    AppDialogs::close(topSelector());
    EXPECT_TRUE(closedWithoutValue(test::runTask(std::move(report))));
}

TEST_F(EntitySelectorTest, ScopeFilterPickerOfTheActivityLists)
{
    int refreshes = 0;
    // The third argument is the filter in force and decides the tab the picker starts on. The
    // callback counts refreshes, which have to follow a pick and not a dismissal.
    auto task = pickScopeFilter(home, services(), u"Flock"_s, [&] { ++refreshes; });
    selector = topSelector();
    ASSERT_TRUE(selector);
    EXPECT_TRUE(shows(navigator->topSheetContent(), translate(u"common.selectScope"_s)));
    ASSERT_TRUE(test::waitUntil([&] { return !selector->allEntries().isEmpty(); }));
    EXPECT_EQ(selector->typeTab(), u"Flock"_s);
    chooseType(u"Coop"_s);
    tapCard(u"Coop:201"_s);
    const auto filter = test::runTask(std::move(task));
    ASSERT_TRUE(filter && *filter);
    // The picker started on Flock, but both type fields of the result follow the coop that was
    // picked, not the starting tab.
    EXPECT_EQ(**filter, (ScopeFilter{u"Coop"_s, 201, u"Coop Three"_s, u"Coop"_s}));
    EXPECT_EQ(refreshes, 1);

    auto unfiltered = pickScopeFilter(home, services(), u"All"_s, [&] { ++refreshes; });
    selector = topSelector();
    ASSERT_TRUE(selector);
    // "All" is no tab of this picker, so it starts on Farm.
    EXPECT_EQ(selector->typeTab(), u"Farm"_s);
    AppDialogs::close(selector);
    EXPECT_TRUE(closedWithoutValue(test::runTask(std::move(unfiltered))));
    // Still 1 from the first pick: closing without a choice leaves the lists as they are.
    EXPECT_EQ(refreshes, 1);
}

TEST_F(EntitySelectorTest, ChipLabels)
{
    struct Case {
        const char *name;
        bool loaded;
        std::optional<QString> preselected;
        QVariantList initial;
        QString label;
        char32_t icon;
    };
    // The label falls back in steps: the entry's name if the id is listed, else the type, else
    // "Select". With Coop preselected, id 102 gives "Coop Two" while 999 gives "Coop"; before the
    // data is loaded, no id can be resolved. The icon follows the preselected type alone.
    const Case cases[] = {
        {"nothing", true, std::nullopt, {}, u"Select"_s, 0xE4C9},
        {"type only", true, u"Coop"_s, {}, u"Coop"_s, 0xE262},
        {"listed id", true, u"Coop"_s, {102}, u"Coop Two"_s, 0xE262},
        {"unlisted id", true, u"Coop"_s, {999}, u"Coop"_s, 0xE262},
        {"unlisted id, no type", true, std::nullopt, {999}, u"Select"_s, 0xE4C9},
        {"not loaded", false, u"Flock"_s, {1}, u"Flock"_s, 0xE2EB},
        {"not loaded, no type", false, std::nullopt, {1}, u"Select"_s, 0xE4C9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both branches are wrapped in FarmDataState because the loaded and the loading state are
        // different types and the conditional needs a common one.
        farmData.set(c.loaded ? farm::FarmDataState(test::SelectorFarm::loaded())
                              : farm::FarmDataState(farm::FarmDataLoadingState{}));
        EntitySelectorOptions options;
        options.compact = true;
        options.allowedTypes = {u"Building"_s, u"Coop"_s, u"Flock"_s};
        options.preselectedType = c.preselected;
        // The compact option makes the factory return a chip as a plain QWidget, which the cast
        // below confirms. It has no parent, so the smart pointer deletes it at the end of each
        // round.
        std::unique_ptr<QWidget> chip(createEntitySelector(services(), options, c.initial));
        auto *typed = qobject_cast<EntitySelectorChip *>(chip.get());
        ASSERT_TRUE(typed);
        QApplication::processEvents();
        EXPECT_EQ(typed->label(), c.label);
        EXPECT_EQ(typed->iconCodePoint(), c.icon);
    }
}

TEST_F(EntitySelectorTest, AChipNarrowerThanItsNameCutsItInsideThePill)
{
    // The overview's chip is capped narrower than a long farm name: the name ran past the pill and, right to
    // left, out of the window.
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction);
        // The direction applies to the whole application, not just to this host, so it is set back
        // after the loop for the tests that follow.
        QGuiApplication::setLayoutDirection(direction);
        auto *host = new QWidget(home);
        auto *row = new QHBoxLayout(host);
        EntitySelectorOptions options = EntitySelectorOptions::compactLocation(u"Coop"_s, {});
        auto *chip = new EntitySelectorChip(services(), options, {101}, host);
        // Sets the long name directly, without needing an entry of that name in the farm data. The
        // cap of 130 then leaves too little room for it.
        chip->showCurrent(u"Coop"_s, u"Coop"_s, 101, u"Green Valley Farm Coop One North Wing"_s);
        chip->setMaximumWidth(130);
        row->addWidget(chip);
        host->resize(400, 60);
        host->show();
        QApplication::processEvents();
        const auto *label = chip->findChild<QLabel *>(u"entityChipLabel"_s);
        ASSERT_TRUE(label);
        EXPECT_LE(chip->width(), 130);
        // Cut in the middle: the end, which tells namesakes apart, stays.
        EXPECT_TRUE(label->text().contains(QChar(0x2026))) << label->text().toStdString();
        EXPECT_TRUE(label->text().endsWith(u"Wing"_s)) << label->text().toStdString();
        // Measures the shortened text with the label's own font: an ellipsis alone would not prove
        // that the rest fits.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        EXPECT_TRUE(chip->rect().contains(label->geometry()));
        // Only the text on screen is shortened; the chip itself keeps the full name.
        EXPECT_EQ(chip->label(), u"Green Valley Farm Coop One North Wing"_s);
        delete host;
    }
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST_F(EntitySelectorTest, ChipOpensTheFullSelectorAndKeepsThePick)
{
    QList<std::tuple<QString, qint64, QString>> picks;
    EntitySelectorOptions options = EntitySelectorOptions::compactLocation(
        std::nullopt, [&](const QString &type, qint64 id, const QString &name) { picks.append({type, id, name}); });
    auto *chip = new EntitySelectorChip(services(), options);
    home->setLayout(new QVBoxLayout);
    home->layout()->addWidget(chip);
    QApplication::processEvents();
    EXPECT_EQ(chip->label(), u"All"_s);

    tap(chip, chip->rect().center());
    selector = topSelector();
    ASSERT_TRUE(selector);
    // The sheet has to get options with compact switched off, since compact options would build
    // another chip and not the full selector.
    EXPECT_FALSE(selector->options().compact);
    EXPECT_TRUE(shows(navigator->topSheetContent(), translate(u"entitySelector.selectLocation"_s)));
    AppDialogs::close(selector); // closed without a pick: nothing changes
    QApplication::processEvents();
    EXPECT_TRUE(picks.isEmpty());
    EXPECT_EQ(chip->label(), u"All"_s);

    tap(chip, chip->rect().center());
    selector = topSelector();
    ASSERT_TRUE(selector && test::waitUntil([&] { return !selector->allEntries().isEmpty(); }));
    tapCard(u"Section:21"_s);
    // The pick reaches the chip only after the sheet's task has ended, so the test waits for the
    // callback before it reads the label and the id.
    ASSERT_TRUE(test::waitUntil([&] { return !picks.isEmpty(); }));
    EXPECT_EQ(picks.first(), std::make_tuple(u"Section"_s, qint64(21), u"East Wing"_s));
    EXPECT_EQ(chip->label(), u"East Wing"_s);
    EXPECT_EQ(chip->pickedId(), 21);
    EXPECT_EQ(chip->iconCodePoint(), 0xE4C9u); // the chip's own type decides first: "All" has no icon

    // Opening again marks the last pick.
    tap(chip, chip->rect().center());
    selector = topSelector();
    ASSERT_TRUE(selector && test::waitUntil([&] { return !selector->allEntries().isEmpty(); }));
    EXPECT_TRUE(selector->selected().isEmpty()); // a bare id only applies on its own tab
    AppDialogs::close(selector);
    QApplication::processEvents();
}

// Renders the selector and the chip when TOLVANE_SCREENSHOT_DIR names a folder, for looking at them.
TEST_F(EntitySelectorTest, Screenshots)
{
    const QString folder = qEnvironmentVariable("TOLVANE_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "set TOLVANE_SCREENSHOT_DIR to render the selector";
    QDir().mkpath(folder);
    window()->setStyleSheet(engine::look::applicationStyleSheet());
    window()->setPalette(engine::look::darkPalette());
    home->setStyleSheet(u"background:#121212; color:#ffffff;"_s);

    farmData.set(test::SelectorFarm::loaded(test::SelectorFarm::partialScope()));
    // A maximum of 4 with two entries selected shows a counter with a limit, free places and the
    // scope switch all in one picture.
    EntitySelectorOptions options = multi(4);
    options.scopeMode = ScopeMode::TabSwitchable;
    auto task = open(options, {u"Coop:101"_s, u"Animal:1001"_s});
    test::spin(450ms);
    EXPECT_TRUE(grab(folder + u"/entity-selector-multi.png"_s));
    clickPart(u"entityAllFarm"_s);
    test::spin(450ms);
    EXPECT_TRUE(grab(folder + u"/entity-selector-multi-allfarm.png"_s));
    AppDialogs::close(selector);
    test::runTask(std::move(task));

    auto second = open(single());
    test::spin(450ms);
    EXPECT_TRUE(grab(folder + u"/entity-selector-single.png"_s));
    AppDialogs::close(selector);
    test::runTask(std::move(second));

    auto *chip = new EntitySelectorChip(services(), EntitySelectorOptions::compactLocation(u"Coop"_s, {}), {101});
    home->setLayout(new QVBoxLayout);
    home->layout()->addWidget(chip);
    // Without the alignment the layout would stretch the chip over the page, and the picture would
    // not show its real size.
    home->layout()->setAlignment(chip, Qt::AlignTop | Qt::AlignLeft);
    test::spin(450ms);
    EXPECT_TRUE(grab(folder + u"/entity-selector-chip.png"_s));
}
