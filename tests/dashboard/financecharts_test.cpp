// The finance chart figures on plain values: the balance projection's bars, colours and milestones with its
// fallback, the cash flow line's labels, bound and texts, the breakdown pie's shares, palette, names and totals
// (a zero total never gives "nan%"), the breakdown period text and the three cards' requests.
#include "dashboard/cards/financecharts.h"
#include "dashboard/data/cardformat.h"
#include "dashboard/data/cardrequests.h"
#include "dashboard/data/chartmath.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "support/core/selectorfarm.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

namespace {

// The identity table answers with the key itself, so the expected texts name keys and don't change
// when a language file is reworded. The static pointer keeps the table alive behind the returned
// reference.
const locale::Translations &keys()
{
    static const std::shared_ptr<const locale::Translations> t = locale::Translations::identity();
    return *t;
}

// The real English table, for the cases where a number is put into a sentence or the wording
// itself is checked, such as "Day 59" and "Month 5".
const locale::Translations &englishWords()
{
    static const std::shared_ptr<const locale::Translations> t = locale::Translations::load(u"en"_s);
    return *t;
}

// A fixed clock, so the dates the charts derive from it, such as the start of an empty cash flow
// chart, can be written out below.
const QDateTime Now(QDate(2026, 3, 14), QTime(10, 0));

} // namespace

TEST(BalanceProjectionChart, WithoutAResultDraws59ZeroDays)
{
    // The null value is passed on as a null pointer, as for a result that has not arrived; the
    // string is a stored value of the wrong shape. Both must end in the same fallback.
    for (const json &stored : {json(), json("not a map")}) {
        const BalanceProjectionChart chart =
            balanceProjectionChartData(stored.is_null() ? nullptr : &stored, englishWords());
        // The fallback has 59 bars, while a real projection has 61. Code that indexes the bars
        // must therefore not assume a fixed count.
        ASSERT_EQ(chart.data.groups.size(), 59u);
        EXPECT_EQ(chart.data.labels.front(), u"Day 1"_s);
        EXPECT_EQ(chart.data.labels.back(), u"Day 59"_s);
        EXPECT_EQ(chart.data.value, formatCompactMoney(0));
        ASSERT_EQ(chart.milestones.size(), 5u);
        for (const BalanceMilestone &m : chart.milestones)
            EXPECT_EQ(m.value, formatCompactMoney(0));
        EXPECT_TRUE(chart.data.subtitle.endsWith(u": No Data"_s))
            << chart.data.subtitle.toStdString();
    }
}

// Index 30 is today: the bars before it are historical and those after it projected. The figures
// in the header and the milestones come from their own fields of the result, not from the bars.
TEST(BalanceProjectionChart, SixtyOneDaysAreHistoricalTodayAndProjected)
{
    json result{{"balanceIn30", 2500000.0}, {"currentBalance", 1200.0}, {"trendSummary", "increasing"}};
    json balances = json::array(), labels = json::array();
    for (int i = 0; i < 61; ++i) {
        // The balance rises by 100 a day from -1000, so bar 0 is -1000, bar 30 is 2000 and bar 60
        // is 5000.
        balances.push_back(i * 100.0 - 1000);
        labels.push_back("d" + std::to_string(i));
    }
    result["balances"] = balances;
    result["categories"] = labels;
    const BalanceProjectionChart chart = balanceProjectionChartData(&result, keys());
    ASSERT_EQ(chart.data.groups.size(), 61u);
    EXPECT_EQ(chart.data.groups[29].bars.front().colour, HistoricalBarColour);
    EXPECT_EQ(chart.data.groups[30].bars.front().colour, TodayBarColour);
    EXPECT_EQ(chart.data.groups[31].bars.front().colour, ProjectedBarColour);
    EXPECT_EQ(chart.data.groups[60].bars.front(), (ChartBar{5000, ProjectedBarColour, 2, 1}));
    // The axis ends exactly at the smallest and largest balance, without padding.
    EXPECT_EQ(chart.data.minY, -1000);
    EXPECT_EQ(chart.data.maxY, 5000);
    EXPECT_EQ(chart.data.labels[30], u"d30"_s);
    // The headline shows currentBalance, 1200, although today's bar stands at 2000.
    EXPECT_EQ(chart.data.value, formatCompactMoney(1200));
    std::vector<int> positions;
    for (const BalanceMilestone &m : chart.milestones)
        positions.push_back(m.position);
    // The last milestone sits at 58, not at the last index, 60. With the fallback's 59 bars, 58 is
    // the last index, so these positions fit both forms.
    EXPECT_EQ(positions, (std::vector<int>{0, 15, 30, 45, 58}));
    EXPECT_EQ(chart.milestones[4].label, u"balanceProjectionWidget.in30Days"_s);
    // This is balanceIn30 from the result; the bar at position 58 would be 58 x 100 - 1000 = 4800.
    EXPECT_EQ(chart.milestones[4].value, formatCompactMoney(2500000));
    EXPECT_EQ(chart.milestones[0].value, formatCompactMoney(0)) << "an absent figure is 0";
    // A trend the chart has no words for shows as it came rather than as a key.
    EXPECT_EQ(chart.data.subtitle, u"balanceProjectionWidget.subtitle • balanceProjectionWidget.trend: increasing"_s);
}

TEST(CashFlowChart, EmptyFormsAndTheBound)
{
    // No result at all shows "--", while a result without bookings, further down, shows a real
    // zero. The two must stay apart, as one says nothing is known and the other that nothing was
    // booked.
    const LineChartData none = cashFlowChartData(nullptr, keys(), Now);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(none.subtitle, u"cashFlowWidget.noDataAvailable"_s);
    EXPECT_EQ(none.value, u"--"_s);
    EXPECT_EQ(none.minY, -1000);
    EXPECT_EQ(none.maxY, 1000);
    // Without a result the chart still gets a period: 30 days back from 14 March is 12 February.
    EXPECT_EQ(none.startDate, QDate(2026, 2, 12));

    const json empty{{"dailyData", json::array()}, {"totalCashFlow", 0}};
    const LineChartData quiet = cashFlowChartData(&empty, keys(), Now);
    EXPECT_EQ(quiet.subtitle, u"cashFlowWidget.noTransactions"_s);
    EXPECT_EQ(quiet.value, u"$0.00"_s);

    struct Case {
        double lo, hi, bound;
    };
    // The bound is the larger distance from zero, rounded up to a whole thousand and never below
    // 1000. So -1730 gives 2000, exactly 1000 stays 1000, and 1000.5 already needs 2000. A value
    // that is not a number falls back to 1000 instead of spreading into the axis.
    for (const Case &c : {Case{-1730, 250, 2000}, Case{0, 0, 1000}, Case{0, 1000, 1000}, Case{0, 1000.5, 2000},
                          Case{-0.2, 0, 1000}, Case{NAN, 0, 1000}}) {
        SCOPED_TRACE(c.lo);
        EXPECT_EQ(cashFlowBound(c.lo, c.hi), c.bound);
    }
}

TEST(CashFlowChart, DaysAndMonthsAreLabelledByTheirPeriod)
{
    // For days the end date is exclusive: it is the midnight after the last day covered.
    const json days{{"period", "past_30_days"},
                    {"currency", "€"},
                    {"totalCashFlow", 1520.75},
                    {"startDate", "2026-03-01T00:00:00"},
                    {"endDate", "2026-03-09T00:00:00"},
                    {"dailyData",
                     {{{"date", "2026-03-07T00:00:00"}, {"amount", 250}}, {{"date", "2026-03-08T00:00:00"}, {"amount", -1730}}}}};
    const LineChartData daily = cashFlowChartData(&days, keys(), Now);
    EXPECT_EQ(daily.labels, (QStringList{u"Mar 7"_s, u"Mar 8"_s}));
    ASSERT_EQ(daily.lines.size(), 1u);
    // A point's x is its place in the list and its y the amount; the date appears only in the
    // label.
    EXPECT_EQ(daily.lines.front().points, (QList<QPointF>{{0, 250}, {1, -1730}}));
    // The bound is used on both sides of zero, so the line at zero stays in the middle even though
    // the highest amount is just 250.
    EXPECT_EQ(daily.minY, -2000);
    EXPECT_EQ(daily.maxY, 2000);
    EXPECT_EQ(daily.value, u"€1,520.75"_s);
    EXPECT_EQ(daily.subtitle, u"cashFlowWidget.subtitlePast30Days - Mar 1 common.to Mar 8"_s)
        << "the days end where the 9th starts";

    // For months the end date lies inside the last month, so the subtitle names its month as it
    // stands and takes no day off.
    json months{{"period", "past_12_months"}, {"startDate", "2025-04-01T00:00:00"}, {"endDate", "2026-03-31T00:00:00"}};
    json points = json::array();
    for (int i = 0; i < 6; ++i)
        points.push_back(i == 4 ? json{{"amount", 0}} : json{{"amount", 0}, {"label", "M" + std::to_string(i)}});
    months["dailyData"] = points;
    const LineChartData monthly = cashFlowChartData(&months, keys(), Now);
    EXPECT_EQ(cashFlowChartData(&months, englishWords(), Now).labels[4], u"Month 5"_s);
    EXPECT_EQ(monthly.labels[0], u"M0"_s);
    EXPECT_EQ(monthly.maxY, 1000) << "every amount 0";
    // This result has neither a total nor a currency; they read as 0 and "$".
    EXPECT_EQ(monthly.value, u"$0.00"_s);
    EXPECT_EQ(monthly.subtitle, u"cashFlowWidget.subtitlePast12Months - Apr 2025 common.to Mar 2026"_s);
}

// Runs the same days through the cash flow chart and the balance projection, which receive them in
// different forms: full timestamps in one, month/day texts in the other.
TEST(FinanceCharts, AxisDaysReadInTheLanguagesShortFormAndStayDistinct)
{
    // Days five apart across a month's end: no two read alike and none turns into another, in any language.
    json days{{"period", "past_30_days"}, {"startDate", "2026-11-19T00:00:00"}, {"endDate", "2026-12-15T00:00:00"}};
    json points = json::array();
    for (const char *day : {"2026-11-19", "2026-11-24", "2026-11-29", "2026-12-04", "2026-12-09", "2026-12-14"})
        points.push_back({{"date", std::string(day) + "T00:00:00"}, {"amount", 1}});
    days["dailyData"] = points;
    // "02/29" has no year, and 2026 has no such day, so a parser that filled in the current year
    // would lose it. "Today" is a word and must be translated, not read as a date.
    json projection{{"balances", {1.0, 2.0, 3.0, 4.0}}, {"categories", {"11/19", "02/29", "Today", "01/07"}}};
    struct Case {
        const char *language;
        QStringList cashFlow, forecast;
    };
    // German pads both numbers and closes with a dot, as in "04.12."; Arabic puts the day first
    // without padding, as in "4/12". The month must not change places with the day when the order
    // turns round.
    for (const Case &c : {Case{"en", {u"Nov 19"_s, u"Nov 24"_s, u"Nov 29"_s, u"Dec 4"_s, u"Dec 9"_s, u"Dec 14"_s},
                                  {u"Nov 19"_s, u"Feb 29"_s, u"Today"_s, u"Jan 7"_s}},
                          Case{"de", {u"19.11."_s, u"24.11."_s, u"29.11."_s, u"04.12."_s, u"09.12."_s, u"14.12."_s},
                                  {u"19.11."_s, u"29.02."_s, u"Heute"_s, u"07.01."_s}},
                          Case{"ar", {u"19/11"_s, u"24/11"_s, u"29/11"_s, u"4/12"_s, u"9/12"_s, u"14/12"_s},
                                  {u"19/11"_s, u"29/2"_s, u"اليوم"_s, u"7/1"_s}}}) {
        SCOPED_TRACE(c.language);
        const auto t = locale::Translations::load(QString::fromLatin1(c.language));
        const LineChartData flow = cashFlowChartData(&days, *t, Now);
        EXPECT_EQ(flow.labels, c.cashFlow);
        for (int i = 0; i < flow.labels.size(); ++i)
            EXPECT_EQ(lineXAxisLabel(flow.labels, i), c.cashFlow.at(i)) << "drawn whole";
        EXPECT_EQ(balanceProjectionChartData(&projection, *t).data.labels, c.forecast);
    }
}

// Goes from no result through an empty one to real items, then to the total of zero, more items
// than colours, and another language's number forms.
TEST(BreakdownChart, SharesColoursNamesAndTotals)
{
    const BreakdownChartData none =
        breakdownChartData(nullptr, BreakdownPalette::operatingCosts, u"operatingCostsWidget.noData"_s, {}, keys());
    EXPECT_TRUE(none.sections.empty());
    EXPECT_TRUE(none.categories.isEmpty());
    EXPECT_EQ(none.totalValue, u"--"_s);

    const json empty{{"items", json::array()}, {"totalAmount", 0}, {"currency", "$"}};
    // An empty breakdown still draws a full grey circle, named by the text passed in for no data,
    // where a missing result draws nothing.
    const BreakdownChartData grey =
        breakdownChartData(&empty, BreakdownPalette::sourceOfIncome, u"sourceOfIncomeWidget.noData"_s, {}, keys());
    ASSERT_EQ(grey.sections.size(), 1u);
    EXPECT_EQ(grey.sections.front(), (PieSection{100, 0xFF9E9E9E, u"100.0%"_s}));
    EXPECT_EQ(grey.categories, QStringList{u"sourceOfIncomeWidget.noData"_s});
    EXPECT_EQ(grey.totalValue, u"$0.00"_s);

    // The shares are taken of the total of 40: 30 gives 75 % and 10 gives 25 %. The item of 0
    // keeps its section, so sections and names stay in step by index.
    const json two{{"items",
                    {{{"name", "FEED"}, {"amount", 30}},
                     {{"name", "Spring"}, {"amount", 10}},
                     {{"nameKey", "financeBreakdowns.other"}, {"amount", 0}}}},
                   {"totalAmount", 40},
                   {"currency", "$"}};
    // Stands in for the farm's own category names. It ignores case, so the stored "FEED" finds its
    // wording; for "Spring" it has no answer and the stored name is shown.
    const CategoryNameLookup lookup = [](const QString &name) -> std::optional<QString> {
        if (name.compare(u"feed"_s, Qt::CaseInsensitive) == 0)
            return u"Feed & fodder"_s;
        return std::nullopt;
    };
    const BreakdownChartData costs =
        breakdownChartData(&two, BreakdownPalette::operatingCosts, u"operatingCostsWidget.noData"_s, lookup, keys());
    ASSERT_EQ(costs.sections.size(), 3u);
    EXPECT_EQ(costs.sections[0], (PieSection{75, 0xFF2196F3, u"75.0%"_s}));
    EXPECT_EQ(costs.sections[1], (PieSection{25, 0xFFF44336, u"25.0%"_s}));
    EXPECT_EQ(costs.categories, (QStringList{u"Feed & fodder"_s, u"Spring"_s, u"financeBreakdowns.other"_s}))
        << "a group the breakdown names itself is worded from the table, never looked up as a farm's name";

    // Items with a total of 0 (a refund that cancels the period out) show 0 %, never "nan%".
    const json zero{{"items", {{{"name", "a"}, {"amount", 5}}, {{"name", "b"}, {"amount", -5}}}}, {"totalAmount", 0}};
    const BreakdownChartData flat =
        breakdownChartData(&zero, BreakdownPalette::operatingCosts, u"operatingCostsWidget.noData"_s, {}, keys());
    for (const PieSection &s : flat.sections) {
        EXPECT_TRUE(std::isfinite(s.value));
        EXPECT_EQ(s.title, u"0.0%"_s);
    }

    // The total is deliberately not the sum of the items, which is 11. The share is taken of the
    // given total: 1 / 1520.75 is 0.066 %, shown as 0.1 %.
    json eleven{{"totalAmount", 1520.75}, {"currency", "$"}};
    for (int i = 0; i < 11; ++i)
        eleven["items"].push_back({{"name", "c" + std::to_string(i)}, {"amount", 1}});
    const BreakdownChartData many =
        breakdownChartData(&eleven, BreakdownPalette::sourceOfIncome, u"sourceOfIncomeWidget.noData"_s, {}, keys());
    // The colours repeat when the items outnumber them: index 10 has the colour of index 0 again.
    EXPECT_EQ(many.sections[10].colour, many.sections[0].colour);
    EXPECT_EQ(many.sections[0].colour, 0xFF4CAF50u);
    EXPECT_EQ(many.totalValue, u"$1,520.75"_s) << "grouped, as the balance card writes its amount";
    // A default-constructed QLocale copies the process-wide default. It is kept because the next
    // call changes that default, and it is put back below so later tests don't format their
    // numbers in German.
    const QLocale before;
    locale::useLanguageForFigures(*locale::Translations::load(u"de"_s));
    const BreakdownChartData german =
        breakdownChartData(&eleven, BreakdownPalette::sourceOfIncome, u"sourceOfIncomeWidget.noData"_s, {}, keys());
    EXPECT_EQ(german.totalValue, u"$1.520,75"_s) << "the language's separators";
    EXPECT_EQ(german.sections[0].title, u"0,1\u00a0%"_s) << "a share as the language writes it";
    QLocale::setDefault(before);
    // An index below zero still gives a colour and does not read outside the palette.
    EXPECT_EQ(breakdownColour(BreakdownPalette::operatingCosts, -1), 0xFFFFC107u);
}

// Both end days count, so 30 days back makes 31 days and 29 back makes 30. The 31 day range is
// written with plain dates and years; those of 30 days and of 1 day say "last N days" first.
TEST(BreakdownChart, PeriodTextCountsBothEnds)
{
    const QDateTime end(QDate(2026, 3, 31), QTime(9, 0));
    EXPECT_EQ(breakdownPeriodLabel(end.addDays(-30), end, u"operatingCostsWidget"_s, keys()),
              u"Mar 1, 2026 - Mar 31, 2026"_s)
        << "the default 30 days back are 31 days";
    EXPECT_EQ(breakdownPeriodLabel(end.addDays(-29), end, u"sourceOfIncomeWidget"_s, keys()),
              u"sourceOfIncomeWidget.last 30 sourceOfIncomeWidget.days - Mar 2 common.to Mar 31"_s);
    EXPECT_EQ(breakdownPeriodLabel(end, end, u"operatingCostsWidget"_s, keys()),
              u"operatingCostsWidget.last 1 operatingCostsWidget.days - Mar 31 common.to Mar 31"_s);
}

TEST(FinanceChartRequests, EachCardAsksOnlyWithItsFeatureAndAFarm)
{
    const tolvane::test::FixedFarmData farm(tolvane::test::SelectorFarm::loaded());
    QSet<qint64> denied;
    // The check captures the set by reference, so filling it later changes the answers of this
    // same context.
    const CardRequestContext context{farm.state(), [&](qint64 code) { return !denied.contains(code); }, Now};
    // Each period in the list gives one request: one here, two in the next call.
    const std::vector<DashboardRequest> tab =
        cashFlowCardRequests(context, {u"quarterly"_s}, u"finance_screen_cash_flow_tab_change"_s);
    ASSERT_EQ(tab.size(), 1u);
    EXPECT_EQ(cashFlowCardRequests(context, {u"current_month"_s, u"quarterly"_s}, u"x"_s).size(), 2u);
    EXPECT_EQ(balanceProjectionCardRequests(context).size(), 1u);
    const QDateTime start = Now.addDays(-30);
    const std::vector<DashboardRequest> labels =
        breakdownCardRequests(context, BreakdownCardKind::sourceOfIncome, start, Now, true);
    const std::vector<DashboardRequest> categories =
        breakdownCardRequests(context, BreakdownCardKind::sourceOfIncome, start, Now, false);
    ASSERT_EQ(labels.size(), 1u);
    ASSERT_EQ(categories.size(), 1u);
    // The inputs must differ between labels and categories, or one grouping could be shown under
    // the other's heading.
    EXPECT_NE(labels.front().inputs, categories.front().inputs);
    const std::vector<DashboardRequest> otherRange =
        breakdownCardRequests(context, BreakdownCardKind::sourceOfIncome, start.addDays(-5), Now, true);
    EXPECT_NE(otherRange.front().inputs, labels.front().inputs) << "a card reads only its own range's breakdown";

    // From here on the same calls that gave requests above must give none; only the permissions
    // have changed.
    denied = {802, 803, 804, 805};
    EXPECT_TRUE(cashFlowCardRequests(context, {u"quarterly"_s}, u"x"_s).empty());
    EXPECT_TRUE(balanceProjectionCardRequests(context).empty());
    EXPECT_TRUE(breakdownCardRequests(context, BreakdownCardKind::operatingCosts, start, Now, false).empty());
}

} // namespace tolvane::dashboard::test
