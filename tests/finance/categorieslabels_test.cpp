// Transaction categories (the main list, subcategories, icons and colours, the categories screen) and labels
// (the device's label store and the labels screen).
#include "finance/labelstore.h"
#include "locale/translations.h"
#include "finance/screens/financesettingsmenuscreen.h"
#include "finance/screens/financewidgets.h"
#include "finance/screens/labelsscreen.h"
#include "finance/screens/transactioncategoriesscreen.h"
#include "settings/preferencesstore.h"
#include "ui/pickers/transactioncategories.h"
#include "ui/pickers/typepicker.h"

#include "financescreenfixture.h"
#include "financetestrows.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::finance;
using test::financeFarm;
using test::idsOf;

namespace {

// The detail names the group a category belongs to. As the filters below show, record type 0 is an
// expense, 1 an income and 2 a transfer; a row may also have none.
db::TypeRow category(qint64 id, QString name, std::optional<QString> detail, std::optional<double> recordType,
                     QString kind = u"transaction_category"_s)
{
    return {id, std::move(name), std::move(kind), std::move(detail), recordType, true};
}

/// Two groups, a type-picking category, a plain one, one without a record type, and rows of other kinds.
std::vector<db::TypeRow> ledger()
{
    // The order of the rows matters: a later test picks them by position (1 is Feed, 3 is Sales, 5
    // is Produce Sales, 6 is the first Equipment Rent), and of two rows without a group and with
    // the same name the later one wins. Add new rows at the end, and expect the id lists below to
    // change with them.
    return {
        category(11, u"Layer Feed"_s, u"Feed"_s, 0), // a subcategory before its main row
        category(10, u"Feed"_s, u"Feed"_s, 0),
        category(12, u"Broiler Feed"_s, u"Feed"_s, 0),
        category(20, u"Sales"_s, u"Sales"_s, 1),
        category(21, u"Egg Sales"_s, u"Sales"_s, 0), // an expense row in an income group
        category(30, u"Produce Sales"_s, u"produce_type"_s, 1),
        category(40, u"Equipment Rent"_s, std::nullopt, 0),
        category(41, u"Equipment Rent"_s, std::nullopt, 0), // replaces the one above
        category(50, u"Grants"_s, std::nullopt, std::nullopt),
        category(60, u"Lonely"_s, u"Lonely"_s, 0), // a group nothing else names: not listed
        category(70, u"bank fees"_s, std::nullopt, 0),
        category(80, u"Transfer Out"_s, std::nullopt, 2),
        category(90, u"Eggs"_s, std::nullopt, std::nullopt, u"produce_type"_s),
    };
}

// A group appears once, through the row whose name equals the group's. The filter is applied
// first, but whether a group has other members does not depend on it: under "income" only row 20
// of Sales is left, and it is still listed although Lonely never is. "other" lists every row that
// has a record type, so of the unfiltered list only Grants (50) drops out.
TEST(TransactionCategories, TheMainListFiltersOrdersAndLetsTheMainRowStandForItsGroup)
{
    const std::vector<db::TypeRow> rows = ledger();
    const struct {
        std::optional<QString> filter;
        std::vector<qint64> ids;
    } cases[] = {
        // Character-code order puts "bank fees" last; the group of Feed is its main row 10, not row 11.
        {std::nullopt, {41, 10, 50, 30, 20, 80, 70}},
        // Filtered out, the income main row of Sales leaves its expense member to stand for the group.
        {u"expense"_s, {21, 41, 10, 70}},
        {u"income"_s, {30, 20}},
        {u"transfer"_s, {80}},
        {u"other"_s, {41, 10, 30, 20, 80, 70}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter.value_or(u"none"_s).toStdString());
        EXPECT_EQ(idsOf(ui::mainCategoriesFor(rows, c.filter)), c.ids);
    }
    EXPECT_TRUE(ui::mainCategoriesFor({}, std::nullopt).empty());
    // A group without a main row of its own is still listed, by its first member.
    const std::vector<db::TypeRow> orphans{category(5, u"Vet Visits"_s, u"Veterinary"_s, 0),
                                           category(6, u"Vaccines"_s, u"Veterinary"_s, 0)};
    // The first member is not the first by name: Vaccines (6) would sort before Vet Visits (5),
    // yet row 5 stands for the group.
    EXPECT_EQ(idsOf(ui::mainCategoriesFor(orphans, std::nullopt)), (std::vector<qint64>{5}));
}

// The main row itself is left out and the rest is sorted by name, so Broiler Feed (12) comes
// before Layer Feed (11) although the ledger has them the other way round. Egg Sales is an expense
// and still belongs under the income row Sales.
TEST(TransactionCategories, SubcategoriesAreTheRestOfTheGroupWhateverTheirRecordType)
{
    const std::vector<db::TypeRow> rows = ledger();
    EXPECT_EQ(idsOf(ui::subcategoriesOf(rows[1], rows)), (std::vector<qint64>{12, 11}));
    EXPECT_EQ(idsOf(ui::subcategoriesOf(rows[3], rows)), (std::vector<qint64>{21}));
    // The detail "produce_type" is not a group. It says that the second step picks from the rows
    // of that kind, so there are no subcategories to list.
    EXPECT_TRUE(ui::subcategoriesOf(rows[5], rows).empty()); // type-picking
    EXPECT_TRUE(ui::subcategoriesOf(rows[6], rows).empty()); // no group
}

// Icon and colour are settled separately: Medicine has an icon of its own but the plain expense
// red. A name without a colour of its own takes it from the record type: red for 0, green for 1,
// blue for 2, and green as well when there is none. An unknown name gets the icon "category".
TEST(TransactionCategories, IconsAndColoursFollowTheStoredNameFirstKeywordFirst)
{
    const struct {
        QString name;
        std::optional<double> recordType;
        QString icon;
        QColor colour;
    } cases[] = {
        {u"Operational Services"_s, 0, u"handyman"_s, QColor(0x00, 0x89, 0x7b)},
        {u"Animal Purchase"_s, 0, u"pets"_s, QColor(0x8e, 0x24, 0xaa)},
        {u"Feed"_s, 0, u"grass"_s, QColor(0x6d, 0x4c, 0x41)},
        {u"Bank Loan"_s, 1, u"account_balance"_s, QColor(0x38, 0x8e, 0x3c)},
        {u"Medicine"_s, 0, u"medical_services"_s, QColor(0xd3, 0x2f, 0x2f)},
        {u"Transfer"_s, 2, u"swap_horiz"_s, QColor(0x19, 0x76, 0xd2)},
        {u"Misc"_s, 0, u"category"_s, QColor(0xd3, 0x2f, 0x2f)},
        {u"Misc"_s, 1, u"category"_s, QColor(0x38, 0x8e, 0x3c)},
        {u"Misc"_s, std::nullopt, u"category"_s, QColor(0x38, 0x8e, 0x3c)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const db::TypeRow row = category(1, c.name, std::nullopt, c.recordType);
        EXPECT_EQ(ui::categoryIconFor(row), c.icon);
        EXPECT_EQ(ui::categoryColorFor(row), c.colour);
    }
}

class LabelStoreTest : public ::testing::Test {
protected:
    // A task that gives no value turns into a list holding "?", so it cannot pass for an empty
    // list in the checks below.
    QStringList run(QCoro::Task<QStringList> task) { return test::runTask(std::move(task)).value_or(QStringList{u"?"_s}); }
    bool run(QCoro::Task<bool> task) { return test::runTask(std::move(task)).value_or(false); }

    // These three must stay in this order. Members are built as they are declared, and each of the
    // later two takes a reference to something made before it.
    test::NetStack stack;
    settings::PreferencesStore preferences{stack.channels};
    LabelStore labels{preferences};
};

TEST_F(LabelStoreTest, StartsWithTheDefaultsAndKeepsAddedLabelsSorted)
{
    EXPECT_EQ(run(labels.userLabels()), LabelStore::defaultLabels());
    // With no text typed and nothing used recently, the first five default labels are offered, in
    // their own order and not sorted.
    EXPECT_EQ(run(labels.suggestions(QString())),
              (QStringList{u"Business"_s, u"Personal"_s, u"Feed"_s, u"Equipment"_s, u"Utilities"_s}));
    // The blanks around the name are dropped before it is stored. Adding also sorts the whole
    // list, so the defaults leave their original order, and puts the new label among the recent
    // ones.
    EXPECT_TRUE(run(labels.addUserLabel(u" Diesel "_s)));
    EXPECT_EQ(run(labels.userLabels()), (QStringList{u"Business"_s, u"Diesel"_s, u"Equipment"_s, u"Feed"_s, u"Medical"_s,
                                                     u"Personal"_s, u"Supplies"_s, u"Transport"_s, u"Utilities"_s}));
    EXPECT_EQ(run(labels.recentLabels()), QStringList{u"Diesel"_s});
    // "feed" is refused because Feed exists and case is ignored, "Elevenchars" because its eleven
    // characters are one too many. "a/b" goes in although isValidLabelName would turn it down.
    const struct {
        QString name;
        bool added;
    } refusals[] = {{u"feed"_s, false}, {u"   "_s, false}, {u"Elevenchars"_s, false}, {u"a/b"_s, true}};
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.name.toStdString());
        EXPECT_EQ(run(labels.addUserLabel(r.name)), r.added); // the store leaves the character rule to the screen
    }
}

TEST_F(LabelStoreTest, RecentLabelsMoveToTheFrontAndStopAtTen)
{
    // Adds L0 to L10, eleven labels for ten places, so the oldest one, L0, has to fall out.
    for (int i = 0; i < 11; ++i) {
        QCoro::Task<> adding = labels.addRecentLabel(u"L%1"_s.arg(i));
        ASSERT_TRUE(test::runTask(std::move(adding)));
    }
    QStringList recent = run(labels.recentLabels());
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.front(), u"L10"_s);
    EXPECT_FALSE(recent.contains(u"L0"_s));
    // L5 is already in the list. Using it again must move it to the front and not add a second
    // entry.
    ASSERT_TRUE(test::runTask(labels.addRecentLabel(u"L5"_s)));
    recent = run(labels.recentLabels());
    EXPECT_EQ(recent.front(), u"L5"_s);
    EXPECT_EQ(recent.count(u"L5"_s), 1);
    // Ten labels are recent by now, but no more than five are suggested.
    EXPECT_EQ(run(labels.suggestions(QString())).size(), 5);
}

TEST_F(LabelStoreTest, SearchAndSuggestionsOfferToCreateOnlyNewValidNames)
{
    // Searching ignores case. A text that matches a label exactly but for its case offers that
    // label alone, because creating it would only be refused as a duplicate.
    EXPECT_EQ(run(labels.searchUserLabels(u"FE"_s)), QStringList{u"Feed"_s});
    EXPECT_EQ(run(labels.suggestions(u"feed"_s)), QStringList{u"Feed"_s});
    EXPECT_EQ(run(labels.suggestions(u"die"_s)), QStringList{u"+ Add \"die\""_s});
    // Nothing matches and the name breaks the character rule, so there is not even an entry to
    // create it.
    EXPECT_EQ(run(labels.suggestions(u"a/b"_s)), QStringList{});
    // The entry for a new label is plain text in the same list as the labels. This function tells
    // the two apart: it returns the name inside the quotes, or nothing for an ordinary label.
    EXPECT_EQ(LabelStore::nameOfCreateEntry(u"+ Add \"die\""_s), u"die"_s);
    EXPECT_EQ(LabelStore::nameOfCreateEntry(u"Feed"_s), std::nullopt);
    // "Abcdef 1.2" has exactly ten characters, the most allowed, and shows that blanks and dots
    // may be used. "  ok  " is judged without its outer blanks. "Ölfeld" is short enough and fails
    // because of its first letter.
    const struct {
        QString text;
        bool valid;
    } names[] = {{u"Abcdef 1.2"_s, true}, {u"Elevenchars"_s, false}, {u"a/b"_s, false}, {u"  ok  "_s, true},
                 {u""_s, false},          {u"fuel-2_x"_s, true},     {u"Ölfeld"_s, false}};
    for (const auto &n : names)
        EXPECT_EQ(LabelStore::isValidLabelName(n.text), n.valid) << n.text.toStdString();
    // The colour depends on the name alone, so a label looks the same each time it is drawn.
    EXPECT_EQ(LabelStore::labelColorFor(u"Diesel"_s), LabelStore::labelColorFor(u"Diesel"_s));
}

// The default labels are stored and attached as the English words they always were; they read in the chosen
// language, and a label the user typed reads as typed.
TEST(LabelNames, DefaultLabelsReadInTheChosenLanguageAndStayStoredAsTheyWere)
{
    // The expected names come from the same translations, so rewording a label does not break the
    // test. The check on Business adds that German and Arabic really differ from the stored
    // English word.
    for (const QString &code : {u"en"_s, u"de"_s, u"ar"_s}) {
        SCOPED_TRACE(code.toStdString());
        const auto t = locale::Translations::load(code);
        const std::pair<QString, QString> cases[] = {
            {u"Feed"_s, t->translate(u"label.defaults.feed"_s)},
            {u"Supplies"_s, t->translate(u"label.defaults.supplies"_s)},
            {u"Diesel"_s, u"Diesel"_s},
        };
        for (const auto &[stored, shown] : cases)
            EXPECT_EQ(LabelStore::shownName(stored, *t), shown) << stored.toStdString();
        if (code != u"en"_s)
            EXPECT_NE(LabelStore::shownName(u"Business"_s, *t), u"Business"_s);
    }
    EXPECT_TRUE(LabelStore::defaultLabels().contains(u"Business"_s));
    // A name has to survive being wrapped into a create entry and taken out again, also when it
    // contains a blank.
    EXPECT_EQ(LabelStore::nameOfCreateEntry(LabelStore::createEntryFor(u"Tank 2"_s)), u"Tank 2"_s);
}

TEST_F(LabelStoreTest, DeletingADefaultWritesTheOthersInTheirOrderAndUnreadableListsFallBack)
{
    // The defaults are not stored until something changes them. Deleting one therefore has to
    // write the other seven, or the next read would bring Feed back. Unlike adding, deleting does
    // not sort.
    EXPECT_TRUE(run(labels.deleteUserLabel(u"Feed"_s)));
    EXPECT_EQ(run(labels.userLabels()), (QStringList{u"Business"_s, u"Personal"_s, u"Equipment"_s, u"Utilities"_s,
                                                     u"Medical"_s, u"Transport"_s, u"Supplies"_s}));
    // Feed is already gone, so nothing matches, and the return value says that nothing was
    // deleted.
    EXPECT_FALSE(run(labels.deleteUserLabel(u"feed"_s)));
    // Both lists are kept as JSON text. The first value here cannot be parsed; the second is
    // proper JSON but holds numbers in place of names. User labels then fall back to the defaults
    // and recent ones to an empty list.
    ASSERT_TRUE(test::runTask(preferences.set(u"user_labels"_s, QCborValue(u"{not json"_s))));
    ASSERT_TRUE(test::runTask(preferences.set(u"recent_labels"_s, QCborValue(u"[1,2]"_s))));
    EXPECT_EQ(run(labels.userLabels()), LabelStore::defaultLabels());
    EXPECT_TRUE(run(labels.recentLabels()).isEmpty());
}

class CategoriesScreenTest : public test::FinanceScreenFixture {
protected:
    void SetUp() override
    {
        FinanceScreenFixture::SetUp();
        std::vector<db::TypeRow> types = ledger();
        // Gives the produce type picker a second row beside Eggs (90).
        types.push_back(test::typeRow(91, u"Milk"_s, u"produce_type"_s));
        farmData.set(financeFarm({}, types));
    }
    TransactionCategoriesScreen *open(std::optional<QString> filter)
    {
        // The callback records every reported choice in "chosen", as the chosen id and the main
        // category above it. Loading is waited for here, so callers can ask for tiles straight
        // away.
        auto *screen = push(new TransactionCategoriesScreen(
            services(), std::move(filter),
            [this](qint64 id, std::optional<qint64> main) { chosen.emplace_back(id, main); }));
        EXPECT_TRUE(test::waitUntil([screen] { return !screen->loading(); }));
        return screen;
    }
    std::vector<std::pair<qint64, std::optional<qint64>>> chosen;
};

// The reported pair is the chosen id and its main category. Choosing the main category itself
// gives (10, none), the subcategory Layer Feed gives (11, 10), and the produce type Eggs gives
// (90, 30), where 90 is the id of a type row and not of a category.
TEST_F(CategoriesScreenTest, EachKindOfChoiceReportsItsIdsAndCloses)
{
    const struct {
        qint64 main;
        std::optional<qint64> below; // none: "Use main category"; 90: pick the produce type Eggs
        std::pair<qint64, std::optional<qint64>> reported;
    } cases[] = {
        {10, std::nullopt, {10, std::nullopt}},
        {10, 11, {11, 10}},
        {30, 90, {90, 30}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.main);
        chosen.clear();
        TransactionCategoriesScreen *screen = open(u"expense"_s);
        const int depth = navigator->depth();
        // Produce Sales has record type 1, so the expense list has no tile for it. The filtered
        // screen is closed first so that only one such screen is open.
        if (c.main == 30) { // an income category: reached without the filter
            navigator->finish(screen);
            screen = open(std::nullopt);
        }
        QWidget *mainTile = screen->tile(c.main);
        ASSERT_NE(mainTile, nullptr);
        QTest::mouseClick(mainTile, Qt::LeftButton);
        // Clicking a main tile opens its second step inside the same screen. Nothing is reported
        // yet and no page is pushed.
        ASSERT_TRUE(screen->openMain());
        EXPECT_EQ(screen->title(), screen->openMain()->typeName == u"Feed"_s ? tr(u"transactionCategories.feed"_s)
                                                                             : screen->title());
        if (!c.below) {
            QTest::mouseClick(screen->useMainCategoryCard(), Qt::LeftButton);
        } else if (c.main == 30) {
            auto *picker = screen->findChild<ui::TypePicker *>();
            ASSERT_NE(picker, nullptr);
            // The picker fills its rows on its own time, so the row for Eggs may not be there when
            // the picker is first found.
            ASSERT_TRUE(test::waitUntil([picker] { return picker->row(90) != nullptr; }));
            picker->row(90)->click();
        } else {
            QTest::mouseClick(screen->tile(*c.below), Qt::LeftButton);
        }
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_EQ(chosen[0], c.reported);
        EXPECT_TRUE(test::waitUntil([&] { return navigator->depth() < depth || c.main == 30; }));
        // Goes back to the bottom page so that the next case does not start on top of what this
        // one left open.
        while (navigator->depth() > 1)
            navigator->pop();
    }
}

TEST_F(CategoriesScreenTest, WithoutFarmDataItOffersARetry)
{
    // Loading ends here even though there is no farm data: the screen gives up and shows the retry
    // button, so open() still returns.
    farmData.set(farm::FarmDataLoadingState{});
    TransactionCategoriesScreen *screen = open(std::nullopt);
    ASSERT_NE(screen->retryButton(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsText(u"No categories found"_s));
    // The data is in place before the button is pressed, because the press makes the screen read
    // it again.
    farmData.set(financeFarm({}, ledger()));
    QTest::mouseClick(screen->retryButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([screen] { return !screen->mainCategories().empty(); }));
    // A category without a group shows its header and no subcategories.
    QTest::mouseClick(screen->tile(41), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(showsText(u"No subcategories available"_s));
    // Within a category the leading button goes back to the main list and does not close the
    // screen.
    QTest::mouseClick(screen->findChild<QPushButton *>(u"LeadingButton"_s), Qt::LeftButton);
    EXPECT_FALSE(screen->openMain());
}

class LabelsScreenTest : public test::FinanceScreenFixture {
protected:
    void SetUp() override
    {
        FinanceScreenFixture::SetUp();
        // The store has to exist before a test calls services(), which hands it to the screens.
        labels = std::make_shared<LabelStore>(preferences);
    }
    settings::PreferencesStore preferences{stack.channels};
};

// Stores what the screen closed with. The outer optional stays empty until then, so "still open"
// and "closed without a label" can be told apart. The target must outlive the task; the awaited
// task itself is taken by value and so lives as long as this coroutine does.
QCoro::Task<> keepLabel(QCoro::Task<std::optional<QString>> task, std::optional<std::optional<QString>> *out)
{
    *out = co_await std::move(task);
}

TEST_F(LabelsScreenTest, ANewLabelIsCreatedChosenAndFirstAmongTheSuggestions)
{
    // Starts with a text no label has, so that a reported "no label" differs from a callback that
    // was never called.
    std::optional<QString> reported = u"unset"_s;
    std::optional<std::optional<QString>> closedWith;
    auto *screen = new LabelsScreen(services(), std::nullopt, [&](const std::optional<QString> &label) { reported = label; });
    QCoro::Task<> waiting = keepLabel(navigator->push<QString>(screen), &closedWith);
    ASSERT_TRUE(test::waitUntil([screen] { return !screen->loading(); }));
    EXPECT_TRUE(screen->showsSuggestions());
    EXPECT_EQ(screen->shownRows(), (QStringList{u"Business"_s, u"Personal"_s, u"Feed"_s, u"Equipment"_s, u"Utilities"_s}));
    QTest::keyClicks(screen->searchField(), u"Diesel"_s);
    // The button for a new label becomes usable only after the typed text has been looked at,
    // which may be later than the last key.
    ASSERT_TRUE(test::waitUntil([screen] { return screen->addNewChip()->isEnabled(); }));
    QTest::mouseClick(screen->addNewChip(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_EQ(*closedWith, u"Diesel"_s);
    EXPECT_EQ(reported, u"Diesel"_s);

    // Diesel became recent when it was created. Recent labels take the place of the five defaults,
    // so it is now the only row.
    auto *again = push(new LabelsScreen(services(), u"Diesel"_s));
    ASSERT_TRUE(test::waitUntil([again] { return !again->loading(); }));
    EXPECT_EQ(again->shownRows(), QStringList{u"Diesel"_s});
    // A duplicate is refused with a message and the screen stays.
    QTest::keyClicks(again->searchField(), u"feed"_s);
    // "feed" is a valid name, so the button is usable. That the label exists already is found out
    // only when the store refuses to add it.
    ASSERT_TRUE(test::waitUntil([again] { return again->addNewChip()->isEnabled(); }));
    QTest::mouseClick(again->addNewChip(), Qt::LeftButton);
    EXPECT_EQ(snack(), u"Label already exists or is invalid"_s);
    EXPECT_EQ(navigator->currentPage(), again);
    // The slash breaks the character rule, and the button must be off as soon as the key is
    // handled. The store itself would accept such a name, so this is where it is stopped.
    QTest::keyClicks(again->searchField(), u"/"_s);
    EXPECT_FALSE(again->addNewChip()->isEnabled());
}

TEST_F(LabelsScreenTest, NoLabelClosesWithoutATextAndLeavesTheRecentListAlone)
{
    std::optional<QString> reported = u"unset"_s;
    std::optional<std::optional<QString>> closedWith;
    auto *screen = new LabelsScreen(services(), u"Feed"_s, [&](const std::optional<QString> &label) { reported = label; });
    QCoro::Task<> waiting = keepLabel(navigator->push<QString>(screen), &closedWith);
    ASSERT_TRUE(test::waitUntil([screen] { return !screen->loading(); }));
    // Feed was selected when the screen opened. Choosing no label must report an empty value and
    // not simply keep Feed.
    QTest::mouseClick(screen->noLabelChip(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_EQ(*closedWith, std::nullopt);
    EXPECT_EQ(reported, std::nullopt);
    EXPECT_TRUE(test::runTask(labels->recentLabels()).value_or(QStringList{u"?"_s}).isEmpty());
}

TEST_F(LabelsScreenTest, TwoQuickTapsChooseTheFirstLabelOnly)
{
    // Each tap waited for the recent list on its own: both were reported, both became recent, and the screen closed
    // with the first while the form had last been told the second.
    std::vector<std::optional<QString>> reported;
    std::optional<std::optional<QString>> closedWith;
    auto *screen = new LabelsScreen(services(), std::nullopt,
                                    [&](const std::optional<QString> &label) { reported.push_back(label); });
    QCoro::Task<> waiting = keepLabel(navigator->push<QString>(screen), &closedWith);
    ASSERT_TRUE(test::waitUntil([screen] { return !screen->loading(); }));
    ASSERT_NE(screen->row(u"Business"_s), nullptr);
    ASSERT_NE(screen->row(u"Personal"_s), nullptr);
    // Both clicks come back to back, before the first choice has been written to the recent list
    // and the screen has closed.
    QTest::mouseClick(screen->row(u"Business"_s), Qt::LeftButton);
    QTest::mouseClick(screen->row(u"Personal"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return closedWith.has_value(); }));
    // The screen is closed by now, but a second choice could still be on its way. The pause lets
    // it show up in "reported" or in the recent list, which are checked next.
    test::spin(50ms);
    EXPECT_EQ(*closedWith, u"Business"_s);
    EXPECT_EQ(reported, (std::vector<std::optional<QString>>{u"Business"_s}));
    EXPECT_EQ(test::runTask(labels->recentLabels()).value_or(QStringList()), QStringList{u"Business"_s});
}

TEST_F(LabelsScreenTest, TheMenuOpensBothScreens)
{
    auto *menu = push(new FinanceSettingsMenuScreen(services()));
    QTest::mouseClick(menu->entry(u"finance_settings.menu_items.categories"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil(
        [this] { return qobject_cast<TransactionCategoriesScreen *>(navigator->currentPage()) != nullptr; }));
    // Returns to the menu, so that the second click lands on the page that is on top.
    navigator->pop();
    QTest::mouseClick(menu->entry(u"finance_settings.menu_items.labels"_s), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([this] { return qobject_cast<LabelsScreen *>(navigator->currentPage()) != nullptr; }));
}

} // namespace
