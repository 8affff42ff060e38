// The farm summary strip: figures in the farm's units and currency, change texts and colours, the produce
// card's title and icon; and on screen, that a farm switch never shows the previous farm's figures.
#include "reportsfixture.h"

#include "dashboard/cards/farmsummary.h"
#include "dashboard/data/cardformat.h"
#include "dashboard/data/dashboarddatastore.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/screens/cards/farmsummarycards.h"
#include "database/daynumbers.h"
#include "locale/translations.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/selectorfarm.h"

#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

namespace {

/// A dashboard state holding `values` for farm 7 as a store would after a job.
DashboardDataState stateOf(const json &values, qint64 farmId = 7)
{
    // Every entry is marked as completed and carries `farmId`, because the cards compare that with
    // the selected farm before they use a value.
    DashboardDataState state;
    for (const auto &[key, value] : values.items()) {
        DataEntry entry;
        entry.hasValue = true;
        entry.value = farm::Immutable<json>(value);
        entry.farmId = farmId;
        entry.status = ComputationStatus::completed;
        state.entries.insert(QString::fromStdString(key), entry);
    }
    return state;
}

db::TypeRow type(qint64 id, const char *name, const char *kind, std::optional<QString> detail)
{
    db::TypeRow row;
    row.typeId = id;
    row.typeName = QString::fromLatin1(name);
    row.typeType = QString::fromLatin1(kind);
    row.detail = std::move(detail);
    return row;
}

/// Farm 7 weighing in kg and measuring in L, its primary produce `produceId`.
farm::FarmDataLoadedState loadedFarm(qint64 produceId)
{
    // The farm's unit columns hold type ids, so weight unit 1 and volume unit 2 point to the kg
    // and L rows in the list below.
    farm::FarmDataLoadedState state;
    state.selectedFarmId = 7;
    db::Farm farm;
    farm.farmId = 7;
    farm.primaryProduceId = produceId;
    farm.weightUnit = 1;
    farm.volumeUnit = 2;
    state.farm = farm;
    // A produce type's detail says how it is measured: eggs by count, milk by volume and meat by
    // weight. This decides which of the farm's units the produce card uses.
    state.types = farm::Immutable<std::vector<db::TypeRow>>(
        {type(1, "kg", "weight_unit", u"kg"_s), type(2, "L", "volume_unit", u"L"_s),
         type(40, "Eggs", "produce_type", u"count_unit"_s), type(41, "Milk", "produce_type", u"volume_unit"_s),
         type(42, "Meat", "produce_type", u"weight_unit"_s)});
    return state;
}

const SummaryRow &row(const std::array<SummaryCard, 4> &cards, int card, int line)
{
    // Returns a reference into `cards`, so the array must outlive its use. A card number out of
    // range throws instead of reading past the end.
    return cards.at(card).rows.at(line);
}

} // namespace

// The same eight values are shown for farms with different produce, then before the farm is
// loaded, so a difference in the texts comes from the farm state alone.
TEST(FarmSummary, FiguresChangesAndColoursOfEachRow)
{
    // The percentages are given ready made: this test is about formatting and colour, not about
    // how a change is computed.
    const json values = {
        {"dailyIncomeData", {{"todayIncome", 50}, {"currency", "USD"}, {"percentageChange", 25}}},
        {"dailyExpensesData", {{"todayExpenses", 1250}, {"percentageChange", 25}}},
        {"dailyProduceData", {{"todayProduction", 12500}, {"percentageChange", 12.34}}},
        {"dailySoldProduceData", {{"todaySoldQuantity", 3}, {"percentageChange", 0}}},
        {"dailyFeedData", {{"todayFeedUsed", 12500.9}, {"percentageChange", -10}}},
        {"feedStockData", {{"currentStock", 250000}, {"percentageChange", -10}}},
        {"dailyIllnessData", {{"todayIllAnimals", 3}, {"percentageChange", -1500}}},
        {"dailyMortalityData", {{"todayDeadAnimals", 1200}, {"percentageChange", 150}}},
    };
    // The identity translation gives back the key itself, so a translated title can be told from a
    // name stored on the farm.
    const auto t = locale::Translations::identity();
    struct Case {
        int card, line;
        const char *figure, *change;
        quint32 colour;
    };
    {
        SCOPED_TRACE("loaded farm producing eggs");
        const auto cards = farmSummaryCards(loadedFarm(40), stateOf(values), *t);
        // The colour follows what is good for the farm, not the sign. Income up is favourable and
        // expenses up are not; less feed used is favourable, but less feed in stock is not. Large
        // numbers shrink to k, so 1250 is $1.25k, and a change of 12.34 is cut to one decimal
        // while 150 has none. Feed goes from 12500.9 to 12.5 kg.
        for (const Case &c : {Case{0, 0, "$50.00", "+25.0%", ChangeFavourable},
                              Case{0, 1, "$1.25k", "+25.0%", ChangeUnfavourable},
                              Case{1, 0, "12.50k", "+12.3%", ChangeFavourable},
                              Case{1, 1, "3", "0%", ChangeNeutral},
                              Case{2, 0, "12.5 kg", "-10.0%", ChangeFavourable},
                              Case{2, 1, "250.0 kg", "-10.0%", ChangeUnfavourable},
                              Case{3, 0, "3", "-1.5k%", ChangeFavourable},
                              Case{3, 1, "1.20k", "+150%", ChangeUnfavourable}}) {
            SCOPED_TRACE(std::to_string(c.card) + "/" + std::to_string(c.line));
            EXPECT_EQ(row(cards, c.card, c.line).figure, QString::fromUtf8(c.figure));
            EXPECT_EQ(row(cards, c.card, c.line).change, QString::fromUtf8(c.change));
            EXPECT_EQ(row(cards, c.card, c.line).changeColour, c.colour);
        }
        EXPECT_EQ(cards[1].title, u"Eggs"_s) << "a farm's own type keeps its name";
        EXPECT_EQ(cards[1].icon, produceIconFor(u"Eggs"_s));
        EXPECT_EQ(cards[0].title, u"farmDashboard.finance"_s);
    }
    {
        SCOPED_TRACE("milk in litres, meat in kilograms");
        // The production is still 12500. Milk reads it as 12.5 L and meat as 12.5 kg, where eggs
        // gave the plain 12.50k.
        const auto milk = farmSummaryCards(loadedFarm(41), stateOf(values), *t);
        EXPECT_EQ(row(milk, 1, 0).figure, u"12.5 L"_s);
        EXPECT_EQ(milk[1].title, u"Milk"_s);
        // The stored name is "Milk" and the lookup here uses "milk", so the icon must not depend
        // on case.
        EXPECT_EQ(milk[1].icon, produceIconFor(u"milk"_s));
        const auto meat = farmSummaryCards(loadedFarm(42), stateOf(values), *t);
        EXPECT_EQ(row(meat, 1, 0).figure, u"12.5 kg"_s);
    }
    {
        SCOPED_TRACE("before the farm data is loaded: compact numbers and the general produce card");
        // The farm is selected, so its values count, but its units and produce type are not known
        // yet. The figures must not guess a unit.
        farm::FarmDataLoadingState loading;
        loading.selectedFarmId = 7;
        const auto cards = farmSummaryCards(loading, stateOf(values), *t);
        EXPECT_EQ(row(cards, 2, 0).figure, u"12.50k"_s);
        EXPECT_EQ(cards[1].title, u"analytics.produce"_s);
        // Before the produce is known the card has the same icon as a name that matches nothing.
        EXPECT_EQ(cards[1].icon, produceIconFor(u"anything"_s));
    }
}

// A dash means the value is not there, and a zero means it was computed as zero. The two must stay
// apart, or a farm still loading would look like one without income.
TEST(FarmSummary, AbsentFiguresShowDashesAndOtherFarmsValuesNeverCount)
{
    const auto t = locale::Translations::identity();
    const json income = {{"dailyIncomeData", {{"todayIncome", 7}, {"currency", "KES"}, {"percentageChange", 5}}}};
    const auto cards = farmSummaryCards(loadedFarm(40), stateOf(income), *t);
    EXPECT_EQ(row(cards, 0, 0).figure, u"KSh7.00"_s) << "the account's code shown by its symbol";
    EXPECT_EQ(row(cards, 0, 1).figure, u"--"_s) << "a figure the state does not hold is not a zero";
    EXPECT_TRUE(row(cards, 0, 1).change.isEmpty());
    EXPECT_EQ(row(cards, 3, 1).figure, u"--"_s);

    // The entry is complete and has a value, but it carries farm 8 while farm 7 is selected.
    const auto foreign = farmSummaryCards(loadedFarm(40), stateOf(income, 8), *t);
    EXPECT_EQ(row(foreign, 0, 0).figure, u"--"_s) << "a value computed for farm 8 never shows on farm 7";

    // With no currency in the value the amount falls back to dollars.
    const json noCurrency = {{"dailyIncomeData", {{"todayIncome", 0}, {"percentageChange", 0}}}};
    const auto zero = farmSummaryCards(loadedFarm(40), stateOf(noCurrency), *t);
    EXPECT_EQ(row(zero, 0, 0).figure, u"$0.00"_s) << "a present zero is a zero";
    EXPECT_EQ(row(zero, 0, 0).change, u"0%"_s);
}

namespace {

/// Farms 7 and 8 of the fixture, each with one income booking today: 100 dollars and 250 shillings.
struct TwoFarms : ReportsFixture {
    // The amounts and currencies differ, so the text on screen shows at once which farm a figure
    // belongs to: $100.00 or KSh250.00. Each farm has one default account, so no conversion
    // changes its amount.
    TwoFarms()
    {
        const qint64 today = QDate(2020, 1, 1).daysTo(now.date());
        database->customStatement(u"INSERT INTO accounts (account_id, account_name, currency, exclude_from_stats, "
                                  "is_active, is_default, farm_id) VALUES (1, 'Main', 'USD', 0, 1, 1, 7), "
                                  "(2, 'Till', 'KES', 0, 1, 1, 8)"_s);
        database->customStatement(u"INSERT INTO transactions (transaction_id, account_id, record_type, amount, date, "
                                  "farm_id) VALUES (1, 1, 'I', 100.0, ?, 7), (2, 2, 'I', 250.0, ?, 8)"_s,
                                  {today, today});
    }
};

farm::FarmDataLoadedState loadedAt(qint64 farmId, qint64 generation)
{
    // Holds no farm row or types, which is enough for the income figure. The generation tells one
    // load of farm data from the next, and the switch test raises it with every state.
    farm::FarmDataLoadedState state;
    state.selectedFarmId = farmId;
    state.generation = generation;
    return state;
}

} // namespace

// Goes through the switch in its real order: farm 7 shown, farm 8 selected but not loaded, then
// farm 8 loaded. The income label is checked at each stage.
TEST(FarmSummaryCards, AFarmSwitchNeverShowsThePreviousFarmsFigures)
{
    TwoFarms fixture;
    // The clock starts at the fixture's `now`, so the bookings made for that day are today's to
    // the store as well.
    tolvane::test::FakeClock clock(fixture.now);
    tolvane::test::FixedFarmData farmData;
    farmData.set(loadedAt(7, 1));
    int screen = FarmHomeScreen;
    {
        // The inner block destroys the strip first and then the store, before the wait at the end
        // of the test. Every feature is switched on here, so none can hide a figure.
        DashboardDataStore store(DashboardDataServices{farmData, [](qint64) { return true; }, fixture.options(), clock});
        auto context = std::make_shared<const ui::DashboardContext>(ui::DashboardContext{
            .farmData = farmData,
            .dashboard = store,
            .hasFeature = [](qint64) { return true; },
            .translations = locale::Translations::identity(),
            .clock = clock,
            .currentScreen = [&screen] { return std::optional<int>(screen); },
        });
        FarmSummaryCards strip(context);
        strip.resize(800, FarmSummaryCards::StripHeight);
        strip.show();
        // The strip must keep using this same label through the switch, since the pointer is read
        // again after each change of state.
        const QLabel *income = strip.card(0).rows[0].figure;
        // The figure is computed in a background job and comes later, so the test has to wait for
        // it.
        ASSERT_TRUE(tolvane::test::waitUntil([&] { return income->text() == u"$100.00"_s; }))
            << income->text().toStdString();

        // Farm 8 is selected here with nothing loaded. This is the moment when farm 7's income
        // could be left standing.
        farm::FarmDataLoadingState switching;
        switching.selectedFarmId = 8;
        switching.generation = 2;
        farmData.set(switching);
        // Checked straight after the state is set, with no waiting in between, so the label must
        // be cleared within that call.
        EXPECT_EQ(income->text(), u"--"_s) << "redrawn before anything could paint";

        farmData.set(loadedAt(8, 3));
        bool sawFarm7 = false;
        ASSERT_TRUE(tolvane::test::waitUntil([&] {
            // Looks for the old figure on each poll, because a brief return of farm 7's income
            // would be gone by the time farm 8's appears.
            sawFarm7 = sawFarm7 || income->text() == u"$100.00"_s;
            return income->text() == u"KSh250.00"_s;
        })) << income->text().toStdString();
        EXPECT_FALSE(sawFarm7);
    }
    // Jobs may still be running on the shared pool. Waiting here keeps them from outliving the
    // fixture and its database.
    dashboardPool().waitForDone();
}

// Uses real translations, since the length of the captions differs by language, and measures them
// with the fonts the labels really use.
TEST(FarmSummaryCards, CaptionsAndFiguresStayWholeAtPhoneWidthInEveryLanguage)
{
    TwoFarms fixture;
    tolvane::test::FakeClock clock(fixture.now);
    tolvane::test::FixedFarmData farmData;
    farmData.set(loadedAt(7, 1));
    for (const QString &code : {u"en"_s, u"de"_s, u"ru"_s, u"fr"_s, u"hi"_s}) {
        SCOPED_TRACE(code.toStdString());
        const auto t = locale::Translations::load(code);
        // Each language gets a new store and strip, so nothing drawn for the one before can pass
        // the checks.
        DashboardDataStore store(DashboardDataServices{farmData, [](qint64) { return true; }, fixture.options(), clock});
        auto context = std::make_shared<const ui::DashboardContext>(ui::DashboardContext{
            .farmData = farmData,
            .dashboard = store,
            .hasFeature = [](qint64) { return true; },
            .translations = t,
            .clock = clock,
            .currentScreen = [] { return std::optional<int>(FarmHomeScreen); },
        });
        FarmSummaryCards strip(context);
        // The width of a phone, shared by all four cards, is where a long caption would run out of
        // room first.
        strip.resize(430, FarmSummaryCards::StripHeight);
        strip.show();
        const QLabel *income = strip.card(0).rows[0].figure;
        // The widths are worth measuring once a real amount is shown, as the dashes before it are
        // narrower.
        ASSERT_TRUE(tolvane::test::waitUntil([&] { return income->text() == u"$100.00"_s; })) << income->text().toStdString();
        // Works out the same cards from the store's state to learn the caption keys, so the
        // expected texts are not listed per language.
        const std::array<SummaryCard, 4> cards = farmSummaryCards(farmData.state(), store.state(), *t);
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 2; ++r) {
                const FarmSummaryCards::RowLabels &shown = strip.card(c).rows[r];
                const QString caption = t->translate(cards[c].rows[r].labelKey);
                // Catches a caption that was shortened in the text itself, for example with an
                // ellipsis.
                EXPECT_EQ(shown.label->text(), caption) << "not cut";
                // A label that is too narrow still returns its whole text, so the drawn width has
                // to be compared with the label's width as well.
                EXPECT_LE(shown.label->fontMetrics().horizontalAdvance(caption), shown.label->width())
                    << caption.toStdString();
                // For the figure the width alone is checked, against whatever text it shows at
                // that moment, a dash included.
                EXPECT_LE(shown.figure->fontMetrics().horizontalAdvance(shown.figure->text()), shown.figure->width())
                    << shown.figure->text().toStdString();
            }
        }
    }
    // As in the switch test, the pool must be idle before the fixture goes away.
    dashboardPool().waitForDone();
}

} // namespace tolvane::dashboard::test
