// The chart cards: the Y range and step rules, the x labels and tooltips, the insight choice, each card's chart
// data (staff, health, feed and weight, production) and the chart cards themselves: drawn axes, tabs, legends
// and a year of points redrawn in place.
#include "reportsfixture.h"

#include "dashboard/cards/activityfigurerequests.h"
#include "dashboard/data/activitycharts.h"
#include "dashboard/data/cardrequests.h"
#include "dashboard/data/chartcarddata.h"
#include "dashboard/data/chartmath.h"
#include "dashboard/data/dashboardjobs.h"
#include "dashboard/screens/cards/trendcards.h"
#include "finance/screens/financechartcards.h"
#include "locale/translations.h"
#include "support/core/coro.h"
#include "support/core/fakeclock.h"
#include "support/core/selectorfarm.h"
#include "ui/cards/chartcards.h"
#include "ui/selectors/entityselectorchip.h"
#include "ui/selectors/scopeselector.h"
#include "ui/wheelguard.h"

#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QStackedBarSeries>
#include <QtCore/QElapsedTimer>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include "support/gui/languagescope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <mutex>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

TEST(ChartMath, AxisStepsAndRanges)
{
    struct Step {
        double min, max, step;
    };
    // The steps fit a fifth of the span, rounded up to one leading digit: 110 / 5 = 22 gives 30,
    // and 40.7 / 5 = 8.14 gives 9. An empty, reversed or non-finite span gives 10, so the step can
    // never be zero.
    for (const Step &c : {Step{0, 100, 20}, Step{-55, 55, 30}, Step{0, 11, 3}, Step{0, 40.7, 9}, Step{0, 1.1, 0.3},
                          Step{0, 0, 10}, Step{5, 1, 10}, Step{0, INFINITY, 10}, Step{NAN, 3, 10}}) {
        SCOPED_TRACE(c.max);
        // Compared with a tolerance because steps such as 0.3 have no exact binary form.
        EXPECT_NEAR(niceAxisInterval(c.min, c.max), c.step, 1e-9);
    }
    // The inputs of one axis and its expected low, high and step. The flags ask for a percentage
    // axis or for one that starts at zero.
    struct Range {
        ChartKind kind;
        double minY, maxY;
        bool percent, fromZero;
        AxisRange expected;
    };
    // Without the percent flag the larger magnitude gets a tenth of headroom and is mirrored below
    // zero: -20 to 50 gives -55 to 55. Starting at zero cuts the lower half, leaving 0 to 55.
    // Equal line ends are widened by ten first, so 20 and 20 become 30 and then 33. Infinite and
    // NaN ends must still give a finite range.
    for (const Range &c : {
             // A percentage axis ignores the data: -3 and 400 still give 0 to 100 in steps of 10.
             Range{ChartKind::bar, -3, 400, true, false, {0, 100, 10}},
             Range{ChartKind::bar, 0, 100, false, false, {-110, 110, 50}},
             Range{ChartKind::bar, 0, 100, false, true, {0, 110, 30}},
             Range{ChartKind::bar, -20, 50, false, false, {-55, 55, 30}},
             Range{ChartKind::bar, -20, 50, false, true, {0, 55, 20}},
             // All-zero bars still get a grid.
             Range{ChartKind::bar, 0, 0, false, true, {0, 10, 2}},
             Range{ChartKind::line, 0, 5, false, true, {0, 11, 3}},
             Range{ChartKind::line, 0, INFINITY, false, true, {0, 11, 3}},
             Range{ChartKind::line, 20, 20, false, false, {-33, 33, 20}},
             Range{ChartKind::line, 5, 5, false, false, {-16.5, 16.5, 7}},
             Range{ChartKind::line, NAN, 5, false, false, {-5.5, 5.5, 3}},
         }) {
        SCOPED_TRACE(c.maxY);
        // Bars and lines have separate rules, and all-zero data shows the difference from a small
        // line: the bars get a top of exactly 10, with no headroom added.
        const AxisRange r = c.kind == ChartKind::bar ? barAxisRange(c.minY, c.maxY, c.percent, c.fromZero)
                                                     : lineAxisRange(c.minY, c.maxY, c.percent, c.fromZero);
        EXPECT_NEAR(r.low, c.expected.low, 1e-9);
        EXPECT_NEAR(r.high, c.expected.high, 1e-9);
        EXPECT_NEAR(r.step, c.expected.step, 1e-9);
    }
    const std::vector<double> ticks = axisTicks({0, 1.1, 0.3});
    ASSERT_EQ(ticks.size(), 4u) << "0, 0.3, 0.6, 0.9 without drifting past the top";
    EXPECT_NEAR(ticks.back(), 0.9, 1e-12);
    // A span of 220 holds four whole steps of 50, hence five ticks, none of them at the top.
    EXPECT_EQ(axisTicks({-110, 110, 50}).size(), 5u);
    // The palette accepts an index below zero and must return a colour for it.
    EXPECT_EQ(chartPaletteColor(-1), 0xFFC0CA33u);
    EXPECT_EQ(chartPaletteColor(12), 0xFFFB8C00u);
}

TEST(ChartMath, LabelsTooltipsLegendsAndTabs)
{
    // fifteen holds 12/1 to 12/15. ten alternates, with Wednesday at even positions and Tue at odd
    // ones, so a label tells which position was read.
    QStringList fifteen, ten;
    for (int i = 0; i < 15; ++i)
        fifteen << u"12/%1"_s.arg(i + 1);
    for (int i = 0; i < 10; ++i)
        ten << (i % 2 ? u"Tue"_s : u"Wednesday"_s);
    // Fifteen labels are too many to draw side by side, so every third is kept and the text is
    // turned.
    EXPECT_EQ(lineLabelInterval(15), 3);
    EXPECT_TRUE(lineLabelsTurned(15));
    // Labels stand whole on every axis: a cut "12/10" and "12/1" would read as one day.
    EXPECT_EQ(lineXAxisLabel(fifteen, 9), u"12/10"_s);
    EXPECT_EQ(lineXAxisLabel(fifteen, 0), u"12/1"_s);
    EXPECT_EQ(lineXAxisLabel(fifteen, 3), u"12/4"_s);
    EXPECT_EQ(lineLabelInterval(10), 2);
    EXPECT_EQ(lineXAxisLabel(ten, 0), u"Wednesday"_s);
    EXPECT_EQ(lineXAxisLabel(ten, 1), u"Tue"_s);
    // The position is cut down, not rounded: 2.7 reads entry 2, Wednesday, where rounding would
    // read entry 3, Tue.
    EXPECT_EQ(lineXAxisLabel(ten, 2.7), u"Wednesday"_s);
    const QStringList seven{u"Wednesday"_s, u"Tue"_s, u"Mon"_s, u"Sun"_s, u"Sat"_s, u"Fri"_s, u"Thu"_s};
    EXPECT_EQ(lineXAxisLabel(seven, 0), u"Wednesday"_s) << "up to 7 labels stand whole";
    // Position 10 is one past the last of ten labels. Positions outside the list give an empty
    // text, since an axis may ask for them.
    EXPECT_EQ(lineXAxisLabel(ten, 10), QString());
    EXPECT_EQ(lineXAxisLabel(ten, -1), QString());
    struct Interval {
        int n, k;
    };
    // Up to 31 points the interval is the count divided by 7, rounded up: 31 gives 5. Longer axes
    // carry more labels, as 365 points at every 15th still show 25. An empty axis gives 1, so the
    // interval stays usable as a step or divisor.
    for (const Interval &c : {Interval{0, 1}, Interval{7, 1}, Interval{14, 2}, Interval{21, 3}, Interval{31, 5},
                              Interval{60, 7}, Interval{90, 10}, Interval{365, 15}})
        EXPECT_EQ(lineLabelInterval(c.n), c.k) << c.n;

    const QStringList three{u"a"_s, u"b"_s, u"c"_s};
    // The heading is the point's own label if it has one, else the start date plus the index, else
    // the day number. Index 3 is past the three labels, so 1 March plus 3 reads Mar 4, and without
    // a date it is Day 4. Index 1 has the label b, which wins over the date.
    EXPECT_EQ(lineTooltipText(three, QDate(2026, 3, 1), 3, 4.25, false), u"Mar 4\n4.3"_s);
    EXPECT_EQ(lineTooltipText(three, std::nullopt, 3, 4, true), u"Day 4\n4.0%"_s);
    EXPECT_EQ(lineTooltipText(three, QDate(2026, 3, 1), 1, 2, false), u"b\n2.0"_s);
    // Calendar days, not 24-hour steps: the summer-time night is still one day.
    EXPECT_EQ(lineTooltipText({}, QDate(2026, 3, 28), 2, 0, false), u"Mar 30\n0.0"_s);
    // Bar values take one decimal as percentages and two otherwise. A bar without a label gives no
    // tooltip at all, where a line falls back to its date or day number.
    EXPECT_EQ(barTooltipText(three, 0, 95.456, true), u"a\n95.5%"_s);
    EXPECT_EQ(barTooltipText(three, 2, 3.14159, false), u"c\n3.14"_s);
    EXPECT_EQ(barTooltipText(three, 3, 1, false), std::nullopt);

    // Ten characters are the limit: ten stay whole, and the eleventh is replaced by three dots.
    EXPECT_EQ(legendLabel(u"Abcdefghij"_s), u"Abcdefghij"_s);
    EXPECT_EQ(legendLabel(u"Abcdefghijk"_s), u"Abcdefghij..."_s);
    // Only the first given label is used, for the left tab. The right tab always has a fixed text,
    // so B and C in the last row go unused.
    EXPECT_EQ(chartTabTexts(ChartKind::bar, {u"One"_s}), std::pair(u"One"_s, u"Last 60 Days"_s));
    EXPECT_EQ(chartTabTexts(ChartKind::line, {}), std::pair(u"Trend"_s, u"Cumulative"_s));
    EXPECT_EQ(chartTabTexts(ChartKind::line, {u"A"_s, u"B"_s, u"C"_s}), std::pair(u"A"_s, u"Cumulative"_s));
    // With a table the fallbacks read in its language.
    const auto german = locale::Translations::load(u"de"_s);
    const std::pair<QString, QString> shown[] = {chartTabTexts(ChartKind::bar, {}, german.get()),
                                                 chartTabTexts(ChartKind::line, {}, german.get())};
    EXPECT_EQ(shown[0],
              std::pair(german->translate(u"charts.currentMonth"_s), german->translate(u"charts.last60Days"_s)));
    EXPECT_EQ(shown[1], std::pair(german->translate(u"activity.completion.chart.tabs.trend"_s),
                                  german->translate(u"activity.completion.chart.tabs.cumulative"_s)));
    // Guards the comparisons above, which would also hold if the table answered in English for
    // both sides.
    EXPECT_NE(shown[0].first, u"Current Month"_s);
    // Only the first line is compared, because the number's form is not the point here.
    EXPECT_EQ(lineTooltipText(three, std::nullopt, 3, 4, true, german.get()).section(u'\n', 0, 0), u"Tag 4"_s);
}

// Stored texts win whatever the access. Without them, access decides between two sets of
// placeholder keys, and only the no-access set raises the flag in the third member.
TEST(ChartMath, InsightTextsComeFromTheFarmElseByAccess)
{
    // With the identity table the expected texts are the translation keys themselves, so the test
    // does not depend on any wording.
    const auto t = locale::Translations::identity();
    QHash<QString, db::FarmWidgetInsight> insights;
    db::FarmWidgetInsight stored;
    // The hash is filled under the same key that the lookup below passes in.
    stored.widgetKey = u"analytics_health_trend"_s;
    stored.shortInsight = u"Deaths fell"_s;
    stored.longInsight = u"Deaths fell by half"_s;
    insights.insert(stored.widgetKey, stored);
    struct Case {
        // May be null, which stands for a farm without stored insights and must not be
        // dereferenced.
        const QHash<QString, db::FarmWidgetInsight> *insights;
        bool granted;
        InsightTexts expected;
    };
    for (const Case &c : {
             Case{&insights, false, {u"Deaths fell"_s, u"Deaths fell by half"_s, false}},
             Case{nullptr, true, {u"insights.noInsight.health_trend.short"_s, u"insights.noInsight.health_trend.long"_s, false}},
             Case{nullptr, false, {u"insights.noAccess.health_trend.short"_s, u"insights.noAccess.health_trend.long"_s, true}},
         })
        EXPECT_EQ(chooseInsightTexts(c.insights, u"analytics_health_trend"_s, u"health_trend"_s, c.granted, *t), c.expected);
}

TEST(ChartCardData, StaffBarsAreLimitedColouredAndAveraged)
{
    // The last three entries are the edge cases: 120 is limited to 100, -5 is raised to 0, and a
    // missing percentage counts as 0.
    const json list = json::parse(R"([{"name":"Ann","completionPercentage":95},{"name":"Bo","completionPercentage":75},
        {"name":"Cy","completionPercentage":40},{"name":"Di","completionPercentage":120},
        {"name":"Ed","completionPercentage":-5},{"name":"Fa"}])");
    const BarChartData data = staffChartData(parseStaffCompletions(&list));
    // Asserted before the loop indexes the groups, so a short result stops the test here.
    ASSERT_EQ(data.groups.size(), 6u);
    const std::vector<double> values{95, 75, 40, 100, 0, 0};
    const std::vector<quint32> colours{0xFF388E3C, 0xFF1E88E5, 0xFFE53935, 0xFF388E3C, 0xFFE53935, 0xFFE53935};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(data.groups[i].x, int(i));
        EXPECT_DOUBLE_EQ(data.groups[i].bars.at(0).value, values[i]);
        EXPECT_EQ(data.groups[i].bars.at(0).colour, colours[i]) << i;
    }
    EXPECT_EQ(data.labels, (QStringList{u"Ann"_s, u"Bo"_s, u"Cy"_s, u"Di"_s, u"Ed"_s, u"Fa"_s}));
    // The mean is taken over the limited values and includes the zeros: (95 + 75 + 40 + 100 + 0 +
    // 0) / 6 = 51.67.
    EXPECT_EQ(data.value, u"51.7%"_s);
    const json three = json::parse(R"([{"name":"A","completionPercentage":95},{"name":"B","completionPercentage":75},
        {"name":"C","completionPercentage":40}])");
    EXPECT_EQ(staffChartData(parseStaffCompletions(&three)).value, u"70.0%"_s);
    // An empty staff list must not divide by zero, and it shows a bare 0% without a decimal.
    EXPECT_EQ(staffChartData({}).value, u"0%"_s);
    // Each band includes its lower bound: 90 takes the first colour and 89.9 the next, and
    // everything under 50 shares the last one.
    for (const auto &[c, colour] : std::vector<std::pair<double, quint32>>{
             {90, 0xFF388E3C}, {89.9, 0xFF4CAF50}, {80, 0xFF4CAF50}, {70, 0xFF1E88E5}, {60, 0xFFFB8C00},
             {50, 0xFFEF6C00}, {49.9, 0xFFE53935}})
        EXPECT_EQ(staffBarColour(c), colour) << c;
}

namespace {

/// A trend result of `days` daily points from `first`, each with the given fields.
json dailyResult(const char *period, QDate first, int days, const std::function<json(int)> &fields)
{
    // The points are built first, because the result below combines them with the period name and
    // its first and last day.
    json points = json::array();
    for (int i = 0; i < days; ++i) {
        // The callback supplies everything but the date, which is written afterwards and so
        // replaces any date the callback set.
        json p = fields(i);
        p["date"] = first.addDays(i).startOfDay().toString(Qt::ISODate).toStdString();
        points.push_back(p);
    }
    // Both ends are inclusive, so the end date lies days - 1 after the first: 30 days from 1 March
    // end on 30 March.
    return {{"dailyData", points}, {"period", period},
            {"startDate", first.startOfDay().toString(Qt::ISODate).toStdString()},
            {"endDate", first.addDays(days - 1).startOfDay().toString(Qt::ISODate).toStdString()}};
}

// A fixed local time handed to the chart builders, so that their labels do not change with the day
// the test runs.
const QDateTime kNow(QDate(2026, 3, 30), QTime(9, 0));

} // namespace

// Covers daily, monthly and picked ranges, and the two ways of having no data: no result at all,
// and a result without points.
TEST(ChartCardData, HealthLabelsSubtitlesTotalsAndPlaceholders)
{
    const auto t = locale::Translations::identity();
    // Deaths are 1 a day except 11 on the fifth day, so 29 + 11 = 40. Illnesses fall on every
    // second day, which makes 15 in 30 days.
    const json march = dailyResult("past_30_days", QDate(2026, 3, 1), 30, [](int i) {
        return json{{"mortalityCount", i == 4 ? 11 : 1}, {"illnessCount", i % 2}};
    });
    const LineChartData data = healthChartData(&march, false, *t, kNow);
    ASSERT_EQ(data.labels.size(), 30);
    EXPECT_EQ(data.labels.front(), u"Mar 1"_s) << "a day with its month: a two-month axis repeats no day";
    EXPECT_EQ(data.labels.back(), u"Mar 30"_s);
    EXPECT_EQ(data.subtitle, u"healthTrend.past30Days - Mar 1 common.to Mar 30"_s);
    // The top goes up to a multiple of five that clears the largest count, so 11 gives 15.
    EXPECT_EQ(data.maxY, 15) << "largest 11";
    EXPECT_EQ(data.value, u"40 healthTrend.deaths • 15 healthTrend.illnesses"_s);
    ASSERT_EQ(data.legend.size(), 2u);
    EXPECT_EQ(data.legend[0], (LegendEntry{0xFFF44336, u"40"_s, u"healthTrend.deaths"_s}));

    json year = dailyResult("past_12_months", QDate(2025, 4, 1), 2, [](int) { return json::object(); });
    // The helper only makes consecutive days, so the second point is moved by hand to the next
    // month.
    year["dailyData"][1]["date"] = "2025-05-01T00:00:00";
    const LineChartData months = healthChartData(&year, false, *t, kNow);
    EXPECT_EQ(months.labels, (QStringList{u"Apr"_s, u"May"_s}));
    // With no counts at all the axis still needs some height, so the top does not drop to 0.
    EXPECT_EQ(months.maxY, 10) << "all counts 0";
    // Only the beginning is compared: the end date is still the helper's 2 April, which does not
    // match the moved point.
    EXPECT_TRUE(months.subtitle.startsWith(u"healthTrend.past12Months - Apr 2025 common.to"_s));

    // A picked range of ten days: ten daily points under the range's own subtitle.
    const json custom = dailyResult("custom_range_daily", QDate(2026, 3, 1), 10, [](int) { return json::object(); });
    // The second argument marks a picked range. Its subtitle then carries the year on both dates,
    // unlike the past 30 days above.
    const LineChartData picked = healthChartData(&custom, true, *t, kNow);
    EXPECT_EQ(picked.labels.size(), 10);
    EXPECT_EQ(picked.labels.at(9), u"Mar 10"_s);
    EXPECT_EQ(picked.subtitle, u"healthTrend.customRange - Mar 1, 2026 common.to Mar 10, 2026"_s);

    // A null result is allowed and gives placeholders plus an axis top of 10, so the card can
    // still draw an empty chart.
    const LineChartData none = healthChartData(nullptr, false, *t, kNow);
    EXPECT_EQ(none.subtitle, u"healthTrend.noDataAvailable"_s);
    EXPECT_EQ(none.value, u"--"_s);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_EQ(none.maxY, 10);
    EXPECT_TRUE(none.legend.empty());
    const json empty = {{"dailyData", json::array()}, {"period", "past_30_days"}};
    // A result that arrived with no points gets a different subtitle from one that never arrived.
    EXPECT_EQ(healthChartData(&empty, false, *t, kNow).subtitle, u"healthTrend.noDataInPeriod"_s);
}

TEST(ChartCardData, FeedAndWeightInTheFarmsUnitWithTheScope)
{
    const auto t = locale::Translations::identity();
    // Grams as stored; the middle point lacks its feed.
    json result = dailyResult("past_30_days", QDate(2026, 3, 1), 3, [](int i) {
        // Weights start as 1500, 2500 and 3500 grams. The third is replaced below by 23400 to give
        // the axis a clear maximum.
        json p{{"avgWeight", 1500.0 + 1000 * i}};
        if (i != 1)
            p["avgFeedPerAnimal"] = i == 0 ? 2000.0 : 4000.0;
        return p;
    });
    result["dailyData"][2]["avgWeight"] = 23400.0;
    const LineChartData kg = feedWeightChartData(&result, ChartUnit{u"kg"_s}, u"Main barn"_s, *t, kNow);
    // The feed line comes first and the weight line second, and the legend and the value text keep
    // that order.
    ASSERT_EQ(kg.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(kg.lines[0].points[0].y(), 2.0);
    // The missing feed is drawn as a point at 0 and not left out, so both lines keep one point per
    // day.
    EXPECT_DOUBLE_EQ(kg.lines[0].points[1].y(), 0.0);
    EXPECT_EQ(kg.maxY, 25) << "largest 23.4 kg";
    EXPECT_EQ(kg.legend[0].value, u"2.0 kg"_s) << "the absent feed counts as 0 in the average";
    // Both figures are means over all three days: feed (2 + 0 + 4) / 3 = 2.0 and weight (1.5 + 2.5
    // + 23.4) / 3 = 9.13.
    EXPECT_EQ(kg.value, u"2.0 kg feedWeightTrend.feed • 9.1 kg feedWeightTrend.weight"_s);
    EXPECT_EQ(kg.subtitle, u"feedWeightTrend.past30Days - Mar 1 common.to Mar 3 • Main barn"_s);
    // The same grams in pounds: 2000 g is about 4.409 lb. Without a scope name the subtitle also
    // drops its bullet.
    const LineChartData lb = feedWeightChartData(&result, ChartUnit{u"lb"_s}, std::nullopt, *t, kNow);
    EXPECT_NEAR(lb.lines[0].points[0].y(), 4.409, 0.001);
    EXPECT_TRUE(lb.legend[0].value.endsWith(u" lb"_s));
    EXPECT_FALSE(lb.subtitle.contains(u"•"_s));
}

TEST(ChartCardData, ProductionTotalsUnitsAndProduceOptions)
{
    const auto t = locale::Translations::identity();
    // The total is rounded once, after adding: 12.7 + 3.6 = 16.3 gives 16. Rounding each day first
    // would give 13 + 4 = 17.
    json eggs = dailyResult("past_30_days", QDate(2026, 3, 1), 2,
                            [](int i) { return json{{"productionCount", i ? 3.6 : 12.7}}; });
    eggs["produceTypeName"] = "Eggs";
    const BarChartData counted = productionChartData(&eggs, {}, *t, kNow);
    EXPECT_EQ(counted.value, u"16 produceTypes.eggs"_s) << "the produce's name in the language";
    EXPECT_EQ(counted.maxY, 15);
    EXPECT_EQ(counted.groups.at(1).bars.at(0).colour, 0xFF4CAF50u);
    EXPECT_EQ(counted.labels, (QStringList{u"Mar 1"_s, u"Mar 2"_s}));
    json milk = dailyResult("past_12_months", QDate(2025, 4, 1), 1, [](int) { return json{{"productionCount", 240500.0}}; });
    milk["produceTypeName"] = "Milk";
    // The stored amount is a thousand times the shown unit: 240500 gives 240.5, shown as 240 L.
    EXPECT_EQ(productionChartData(&milk, ChartUnit{u"L"_s}, *t, kNow).value, u"240 L produceTypes.milk"_s);
    json unnamed = eggs;
    // Without a produce name the value falls back to a general word, while the total stays the
    // same.
    unnamed.erase("produceTypeName");
    EXPECT_EQ(productionChartData(&unnamed, {}, *t, kNow).value, u"16 productionTrend.produce"_s);
    {
        // The language is switched only for this block. It has to cover the number as well as the
        // words, because German groups thousands with a point: 1.240 L.
        const tolvane::test::LanguageScope german(u"de"_s);
        milk["produceTypeName"] = "Milk";
        json much = milk;
        much["dailyData"][0]["productionCount"] = 1240500.0;
        EXPECT_EQ(productionChartData(&much, ChartUnit{u"L"_s}, *german.table(), kNow).value, u"1.240 L Milch"_s);
        EXPECT_EQ(productionChartData(&unnamed, {}, *german.table(), kNow).value, u"16 Erzeugnisse"_s);
    }
    EXPECT_EQ(productionChartData(nullptr, {}, *t, kNow).subtitle, u"productionTrend.noDataAvailable"_s);

    farm::FarmDataFields fields;
    db::Farm farmRow;
    farmRow.primaryProduceId = 3;
    // Deliberately untidy: stray spaces, a word that is no number, repeats, the primary's own id
    // and an id of another kind. All of it has to be tolerated.
    farmRow.secondaryProduceIds = u"5, x,3,7, 5,9"_s;
    fields.farm = farmRow;
    std::vector<db::TypeRow> types;
    for (qint64 id : {3, 5, 7})
        types.push_back({id, u"P%1"_s.arg(id), u"produce_type"_s, u"count_unit"_s, std::nullopt, true});
    // Type 9 does exist but belongs to another group, so its absence from the options shows that
    // the group is checked and not just the id.
    types.push_back({9, u"Not produce"_s, u"feed_type"_s, std::nullopt, std::nullopt, true});
    fields.types = farm::Immutable<std::vector<db::TypeRow>>(types);
    // The order matters as well: the primary produce comes first, then the secondary ones as the
    // farm lists them.
    std::vector<qint64> ids;
    for (const db::TypeRow &type : produceTypeOptions(fields))
        ids.push_back(type.typeId);
    EXPECT_EQ(ids, (std::vector<qint64>{3, 5, 7})) << "x is no number, 3 the primary, 5 a repeat, 9 no produce";
    // An explicit choice wins, then the farm's primary produce, and without a farm row the answer
    // is 1, so there is always a type to chart.
    EXPECT_EQ(chartedProduceType(fields, std::nullopt), 3);
    EXPECT_EQ(chartedProduceType(fields, 7), 7);
    EXPECT_EQ(chartedProduceType({}, std::nullopt), 1);
}

TEST(ChartCardData, CompletionLinesArePercentsOfTheirTabWithGaps)
{
    // Builds a chart from pairs of daily and running average, one pair for each day from 1 March
    // 2026. The index becomes the day of the month, so a list must stay within 31 entries.
    const auto chart = [](bool cumulative, std::vector<std::pair<double, double>> values) {
        CompletionChart c;
        c.cumulative = cumulative;
        for (std::size_t i = 0; i < values.size(); ++i)
            c.points.push_back({.date = QDateTime(QDate(2026, 3, int(i) + 1), QTime()), .dailyAverage = values[i].first,
                                .cumulativeAverage = values[i].second});
        return c;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The running averages are all 0 here, so a builder that read the wrong column would draw a
    // flat line and fail.
    const CompletionChart trend = chart(false, {{50, 0}, {nan, 0}, {-3, 0}, {130, 0}, {inf, 0}, {0, 0}});
    // The two columns differ at the second and third points, 80 against 50 and 110 against 100,
    // which shows which one is drawn.
    const CompletionChart running = chart(true, {{20, 20}, {80, 50}, {110, 100}});
    const QDate today(2026, 3, 14);
    const auto en = locale::Translations::load(u"en"_s);
    // Either chart may be null, in which case the other one has to stand in for it.
    struct Case {
        const char *name;
        const CompletionChart *trend;
        const CompletionChart *cumulative;
        int tab;
        QList<QPointF> points;
        quint32 colour;
        int labels;
    };
    // A point that cannot be drawn is dropped, but the others keep their index as x: the trend has
    // points at 0, 3 and 5 and still six labels. The colour follows the chosen tab, not the chart
    // that stood in, so the third row draws the trend's series in the second tab's colour.
    const std::vector<Case> cases{
        {"trend: gaps for NaN, negative and infinite, 130 drawn at 100", &trend, &running, 0,
         {{0, 50}, {3, 100}, {5, 0}}, 0xFF2196F3, 6},
        {"cumulative: the running average", &trend, &running, 1, {{0, 20}, {1, 50}, {2, 100}}, 0xFF4CAF50, 3},
        {"cumulative missing: the trend's own series", &trend, nullptr, 1, {{0, 50}, {3, 100}, {5, 0}}, 0xFF4CAF50, 6},
        {"trend missing: the running chart", nullptr, &running, 0, {{0, 20}, {1, 50}, {2, 100}}, 0xFF2196F3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LineChartData data = completionChartData(c.trend, c.cumulative, c.tab, *en, today);
        ASSERT_EQ(data.lines.size(), 1u);
        EXPECT_EQ(data.lines.front().points, c.points);
        EXPECT_EQ(data.lines.front().colour, c.colour);
        EXPECT_EQ(data.labels.size(), c.labels);
        EXPECT_EQ(data.labels.front(), u"Mar 1"_s) << "each point's day in the language's form";
        // The highest drawn value. For the trend's 50, 100 and 0, the last point would give 0% and
        // the mean 50%.
        EXPECT_EQ(data.value, u"100%"_s);
        // The window follows the tab even when the other chart stands in: 30 days back to 13
        // February for the first tab, 60 days back to 14 January for the second, today included.
        EXPECT_EQ(data.startDate, today.addDays(c.tab ? -59 : -29)) << "calendar days back from today";
        EXPECT_EQ(std::pair(data.minY, data.maxY), std::pair(0.0, 100.0));
    }
    const LineChartData none = completionChartData(nullptr, nullptr, 0, *en, today);
    EXPECT_TRUE(none.lines.empty());
    EXPECT_TRUE(none.labels.isEmpty());
    // There are two points here, but neither can be drawn, so the result must match that of an
    // empty chart and not hold a line without points.
    const CompletionChart allBad = chart(false, {{nan, 0}, {-1, 0}});
    EXPECT_TRUE(completionChartData(&allBad, nullptr, 0, *en, today).lines.empty()) << "no point, no line";
}

// Long names under many bars keep to their own slot, ended by an ellipsis, however narrow the card is; the tooltip
// keeps the whole name.
TEST(ChartCards, TheBarCardsNamesKeepToTheirSlots)
{
    const auto t = locale::Translations::identity();
    ui::InsightChartCard card({}, t);
    // Seven names share 430 pixels, less the room for the Y labels, which leaves each about 60 at
    // most.
    card.resize(430, 520);
    card.show();
    json list = json::array();
    for (const char *name : {"Wanjiru Kamau", "Peter Otieno", "John Kamau", "Faith Chebet", "Amina Hassan",
                             "Joseph Otieno", "Daniel Mutua"})
        list.push_back({{"name", name}, {"completionPercentage", 60}});
    ui::InsightChartArgs args;
    args.data = staffChartData(parseStaffCompletions(&list));
    args.title = u"Staff"_s;
    args.percentAxis = true;
    card.setArgs(args);
    // The names can only be cut once the plot area has its size, so the test waits for the
    // ellipsis and does not read the labels straight after setArgs().
    ASSERT_TRUE(tolvane::test::waitUntil([&] { return card.xLabelsShown().first().endsWith(u"…"_s); }));
    const QStringList shown = card.xLabelsShown();
    ASSERT_EQ(shown.size(), 7);
    const auto *x = qobject_cast<QCategoryAxis *>(card.chart()->axes(Qt::Horizontal).front());
    ASSERT_NE(x, nullptr);
    // Measured in the axis's own label font, since another font would give other widths than those
    // drawn.
    const QFontMetrics metrics(x->labelsFont());
    // Each of the seven bars owns an equal share of the plot's width.
    const double slot = card.chart()->plotArea().width() / 7;
    for (const QString &label : shown)
        EXPECT_LE(metrics.horizontalAdvance(label), slot) << label.toStdString();
    EXPECT_EQ(card.tooltipOf(0), u"Wanjiru Kamau\n60.0%"_s);
    // A wide card gives the names back whole.
    card.resize(1280, 520);
    EXPECT_TRUE(tolvane::test::waitUntil([&] { return card.xLabelsShown().first() == u"Wanjiru Kamau"_s; }));
}

// One card is given new arguments several times, so the test also shows what survives setArgs()
// (the chosen tab) and what is replaced (the insight strip, the range and the legend).
TEST(ChartCards, TheBarCardDrawsItsRangeLabelsLegendAndTabs)
{
    const auto t = locale::Translations::identity();
    ui::InsightChartCard card({}, t);
    card.resize(420, 520);
    card.show();
    EXPECT_FALSE(card.tabsShown()) << "tabs only with a callback";
    std::vector<int> tabs;
    // Setting a callback is what makes the tabs appear, and the recorded indexes show below that a
    // tap reaches it exactly once.
    card.setTabCallback([&](int i) { tabs.push_back(i); });
    EXPECT_TRUE(card.tabsShown());

    const json list = json::parse(R"([{"name":"Ann","completionPercentage":95},
        {"name":"Bartholomew","completionPercentage":75},{"name":"Cy","completionPercentage":40}])");
    ui::InsightChartArgs args;
    args.data = staffChartData(parseStaffCompletions(&list));
    args.title = u"Staff"_s;
    args.tabLabels = {u"Last 30 days"_s};
    args.insightKey = u"k"_s;
    args.insight = {u"Short"_s, u"Long"_s, false};
    args.percentAxis = true;
    card.setArgs(args);
    EXPECT_EQ(card.yRange(), (AxisRange{0, 100, 10}));
    const auto *y = qobject_cast<QCategoryAxis *>(card.chart()->axes(Qt::Vertical).front());
    ASSERT_NE(y, nullptr);
    // From 0 to 100 in steps of 10 there are eleven labels, counting both ends.
    EXPECT_EQ(y->count(), 11) << "a label every 10 on the percent axis";
    EXPECT_DOUBLE_EQ(y->max(), 100);
    // Bartholomew has eleven letters. The axis keeps it whole because three bars leave room
    // enough, while the legend cuts at ten characters whatever the width.
    EXPECT_EQ(card.xLabelsShown(), (QStringList{u"Ann"_s, u"Bartholomew"_s, u"Cy"_s}));
    EXPECT_EQ(card.legendTexts(), (QStringList{u"Ann"_s, u"Bartholome..."_s, u"Cy"_s}));
    EXPECT_EQ(card.barColourOf(0), 0xFF388E3Cu);
    EXPECT_EQ(card.barColourOf(2), 0xFFE53935u);
    EXPECT_EQ(card.tooltipOf(1), u"Bartholomew\n75.0%"_s);
    // With three bars, index 3 is one past the last and gives no tooltip.
    EXPECT_EQ(card.tooltipOf(3), std::nullopt);
    EXPECT_EQ(card.valueText(), u"70.0%"_s);
    // The first text comes from the arguments, the second is the bar chart's fixed one.
    EXPECT_EQ(card.tabTexts(), std::pair(u"Last 30 days"_s, u"Last 60 Days"_s));
    EXPECT_EQ(card.insightShown(), u"Short"_s);

    card.tapTab(1);
    EXPECT_EQ(card.selectedTab(), 1);
    EXPECT_EQ(tabs, std::vector<int>{1});
    args.insight = {QString(), u"Long"_s, false};
    card.setArgs(args);
    EXPECT_EQ(card.selectedTab(), 1) << "new arguments keep the tab";
    EXPECT_EQ(card.insightShown(), QString()) << "an empty short insight hides the strip";
    EXPECT_EQ(card.insightStrip(), nullptr);

    // Off the percentage axis the range follows minY and maxY again: 100 plus a tenth gives 110,
    // with a step of 30.
    args.percentAxis = false;
    args.fromZero = true;
    args.data.minY = 0;
    args.data.maxY = 100;
    // The entry at 7 is there to be dropped. Those at 15 and 58 remain, each shown as its label
    // followed by its value.
    args.periodMarkers = {{15, u"-15d"_s, u"1.2k"_s, 0xFF42A5F5}, {7, u"never"_s, u"x"_s, {}}, {58, u"+30d"_s, u"900"_s, {}}};
    args.projectionLegend = true;
    card.setArgs(args);
    EXPECT_EQ(card.yRange(), (AxisRange{0, 110, 30}));
    EXPECT_EQ(card.markerTexts(), (QStringList{u"-15d 1.2k"_s, u"+30d 900"_s})) << "only the five marker positions";
    EXPECT_TRUE(card.legendTexts().isEmpty()) << "markers replace the label legend";
}

TEST(ChartCards, ANarrowCardsLegendKeepsEachNameOnOneLine)
{
    // Six Japanese names on a phone-wide card: the legend row scrolls instead of squeezing each name into a
    // column of single characters that its one-line height cuts off.
    ui::InsightChartCard card({}, locale::Translations::identity());
    card.resize(300, 520);
    card.show();
    const json list = json::parse(R"([{"name":"山田花子","completionPercentage":95},{"name":"佐藤健一","completionPercentage":90},
        {"name":"鈴木一郎","completionPercentage":80},{"name":"高橋美咲","completionPercentage":70},
        {"name":"田中太郎","completionPercentage":60},{"name":"伊藤直美","completionPercentage":50}])");
    ui::InsightChartArgs args;
    args.data = staffChartData(parseStaffCompletions(&list));
    args.percentAxis = true;
    card.setArgs(args);
    // Runs the pending layout, without which the label widths read below would be out of date.
    QCoreApplication::processEvents();
    QList<QLabel *> names;
    // The hidden projection legend uses the same object name. isVisibleTo() asks whether a label
    // would show when the card does, which filters those out.
    for (QLabel *label : card.findChildren<QLabel *>(u"ChartLegendText"_s)) {
        if (label->isVisibleTo(&card))
            names << label;
    }
    ASSERT_EQ(names.size(), 6) << "the six names, without the hidden projection legend";
    for (const QLabel *name : names) {
        // A label at least as wide as its size hint is not squeezed, and a hint no taller than one
        // line plus 2 pixels means that its text does not wrap.
        EXPECT_GE(name->width(), name->sizeHint().width()) << name->text().toStdString();
        EXPECT_LE(name->sizeHint().height(), name->fontMetrics().height() + 2) << name->text().toStdString();
    }

    // The balance projection's milestone boxes: an Arabic "30 days ago" is wider than the usual 50 pixels.
    args.periodMarkers = {{0, u"قبل 30 يومًا"_s, u"-200"_s, 0xFF42A5F5}, {15, u"قبل 15 يومًا"_s, u"908"_s, {}}};
    card.setArgs(args);
    QCoreApplication::processEvents();
    // Searched again after the second setArgs(), because the boxes belong to the markers that call
    // supplied.
    const QList<QLabel *> boxes = card.findChildren<QLabel *>(u"MilestoneBox"_s);
    ASSERT_EQ(boxes.size(), 2);
    for (const QLabel *box : boxes) {
        EXPECT_GT(box->width(), 50);
        EXPECT_GE(box->width(), box->sizeHint().width()) << "the whole label shows";
    }
    // Right to left the chart still runs from the past on the left: the boxes stay under their bars.
    card.setLayoutDirection(Qt::RightToLeft);
    QCoreApplication::processEvents();
    // The pointers were found before the direction changed, so this relies on the labels being
    // moved and not rebuilt.
    EXPECT_LT(boxes[0]->x(), boxes[1]->x()) << "30 days ago left of 15 days ago";
}

namespace {

/// Counts the paint events of the widgets it watches.
struct PaintCounter : QObject {
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for any other.
        paints += event->type() == QEvent::Paint;
        // Returning false lets the event go on to the widget. Returning true would swallow the
        // paint and leave the chart undrawn.
        return false;
    }
    int paints = 0;
};

} // namespace

TEST(ChartCards, TheLineCardLabelsEveryKthPointAndRedrawsAYearInPlace)
{
    ui::TrendChartCard card({});
    card.resize(420, 520);
    card.show();
    EXPECT_TRUE(card.tabsShown()) << "the line card always shows its tabs";
    LineChartData data;
    for (int i = 0; i < 15; ++i)
        data.labels << u"12/%1"_s.arg(i + 1);
    ChartLine line;
    for (int i = 0; i < 15; ++i)
        line.points << QPointF(i, i);
    data.lines = {line};
    // Lower than the points, which climb to 14: the axis follows this field and not the points, so
    // 5 gives the range 0 to 11 expected below.
    data.maxY = 5;
    data.legend = {{0xFFF44336, u"4"_s, u"deaths"_s}};
    ui::TrendChartArgs args;
    args.data = data;
    args.fromZero = true;
    card.setArgs(args);
    EXPECT_EQ(card.xLabelsShown(), (QStringList{u"12/1"_s, u"12/4"_s, u"12/7"_s, u"12/10"_s, u"12/13"_s}))
        << "every third of 15, each whole";
    EXPECT_EQ(card.yRange(), (AxisRange{0, 11, 3}));
    EXPECT_EQ(card.legendTexts(), QStringList{u"4 deaths"_s});
    // The arguments are the line and then the point: the third point of the first line has the
    // label 12/3 and the value 2.
    EXPECT_EQ(card.tooltipOf(0, 2), u"12/3\n2.0"_s);

    // A year of days, twice per line: the series objects stay and only their points change. The card is on
    // screen with its 15 points first, as in the app, where the year comes later than the month.
    QCoreApplication::processEvents();
    PaintCounter painted;
    // A graphics view paints into its viewport, so the filter has to sit there to see the paint
    // events.
    card.findChild<QChartView *>(u"ChartView"_s)->viewport()->installEventFilter(&painted);
    // Kept to compare after the updates: the same pointer means that the series was reused and not
    // replaced.
    QLineSeries *first = card.lineSeries().at(0);
    LineChartData year;
    for (int i = 0; i < 365; ++i)
        year.labels << QString::number(i);
    ChartLine a{{}, 0xFFF44336}, b{{}, 0xFFFF9800};
    for (int i = 0; i < 365; ++i) {
        a.points << QPointF(i, i % 17);
        b.points << QPointF(i, i % 5);
    }
    year.lines = {a, b};
    year.maxY = 20;
    // Per update: the UI thread from the change to the end of the chart's repaint, and its longest single turn
    // of the event loop (between turns it answers input, so that is the pause a user feels). The first update
    // is the dearest: 15 points to 365, a second line, new and turned labels, a new Y range.
    std::vector<qint64> totals, longest;
    int firstPasses = 0;
    for (int round = 0; round < 7; ++round) {
        // Moves each point of the first line up by one and wraps at 17, so every round has
        // something new to draw and the values stay below the maximum of 20.
        for (QPointF &p : year.lines[0].points)
            p.setY(std::fmod(p.y() + 1, 17));
        args.data = year;
        // Read before setArgs(), so a paint that happened inside the call would be counted too.
        const int paintsBefore = painted.paints;
        QElapsedTimer timer;
        timer.start();
        card.setArgs(args);
        // setArgs() itself blocks the thread, so it counts as the first turn when the longest
        // pause is sought.
        qint64 turn = timer.nsecsElapsed(), pause = turn;
        int passes = 0;
        // Stops at the first repaint. The limit of ten passes keeps a chart that never repaints
        // from hanging the test, and the assertion after the loop then reports it.
        for (; passes < 10 && painted.paints == paintsBefore; ++passes) {
            const qint64 start = timer.nsecsElapsed();
            QCoreApplication::processEvents();
            turn = timer.nsecsElapsed() - start;
            pause = std::max(pause, turn);
        }
        if (round == 0)
            firstPasses = passes;
        ASSERT_GT(painted.paints, paintsBefore) << "round " << round << " repainted the chart";
        // Nanoseconds are cut to microseconds, the unit of the printed line and of the bounds
        // below.
        totals.push_back(timer.nsecsElapsed() / 1000);
        longest.push_back(pause / 1000);
    }
    // Taken before sorting, which would mix the first round in with the others.
    const qint64 firstPause = longest.front(), firstTotal = totals.front();
    // Laid out in a turn of its own and painted in the next: the three dear steps never share one.
    EXPECT_GE(firstPasses, 2) << "the first update is painted a turn after it is laid out";
    // Seven rounds are sorted so that index 3 is the median and the last entry the worst.
    std::sort(totals.begin(), totals.end());
    std::sort(longest.begin(), longest.end());
    EXPECT_EQ(card.lineSeries().at(0), first) << "redrawn in place";
    EXPECT_EQ(card.lineSeries().at(0)->count(), 365);
    // Positions 0, 15, 30 and so on up to 360 make 25 labels.
    EXPECT_EQ(card.xLabelsShown().size(), 25) << "every 15th of 365";
    std::cout << "365-point update: median " << totals[3] << " us, worst " << totals.back()
              << " us; longest turn: median " << longest[3] << " us, worst " << longest.back() << " us; first update "
              << firstTotal << " us, its longest turn " << firstPause << " us\n";
    // TOLVANE_CHART_GRAB=file.png keeps the year as drawn, to compare a change's look pixel by pixel.
    if (const QString grab = qEnvironmentVariable("TOLVANE_CHART_GRAB"); !grab.isEmpty())
        EXPECT_TRUE(card.grab().save(grab)) << grab.toStdString();
    // The aim is one frame (16 ms) per turn; the bounds leave room for a loaded machine (medians up to 24 ms
    // from change to repaint and 16 ms a turn seen at load 16), where a single turn is at the scheduler's mercy.
    EXPECT_LT(totals[3], 30'000);
    EXPECT_LT(longest[3], 25'000);
}

TEST(ChartCards, ALineCardsOwnTabsAndTooltipReadInTheLanguageItWasGiven)
{
    // A card the server gives no tab labels falls back to its own words, which are the screen's language's.
    const auto de = locale::Translations::load(u"de"_s);
    // The card gets its table when it is built, and the arguments below carry no tab labels, so
    // both tab texts have to come from the card.
    ui::TrendChartCard card({}, de);
    LineChartData data;
    data.labels = {u"A"_s, u"B"_s};
    ChartLine line;
    line.points = {QPointF(0, 1), QPointF(1, 2)};
    data.lines = {line};
    data.maxY = 2;
    ui::TrendChartArgs args;
    args.data = data;
    card.setArgs(args);
    EXPECT_EQ(card.tabTexts(), std::make_pair(de->translate(u"activity.completion.chart.tabs.trend"_s),
                                              de->translate(u"activity.completion.chart.tabs.cumulative"_s)));
    // Shows that the table really holds a translation, since the comparison above would also pass
    // with the English text on both sides.
    EXPECT_NE(card.tabTexts().second, u"Cumulative"_s);
    // Without labels the tooltip has to use the start date: point 1 is 2 March with the value 2,
    // written in the card's own language.
    data.labels.clear();
    data.startDate = QDate(2026, 3, 1);
    args.data = data;
    card.setArgs(args);
    EXPECT_EQ(card.tooltipOf(0, 1), dashboard::lineTooltipText({}, QDate(2026, 3, 1), 1, 2, false, de.get()));
}

} // namespace tolvane::dashboard::test
