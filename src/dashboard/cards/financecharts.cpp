/*
 * Turns stored JSON results into data ready to draw: a bar chart of past and projected balances, a
 * line chart of cash flow and a breakdown into shares, plus a caption for the breakdown's period.
 * Each chart builder takes its result by pointer and treats null, or JSON that is not an object,
 * as no result, answering with an empty or placeholder chart. Otherwise it walks the result's list
 * once, keeping values and their labels in step by index. The builders do not depend on one
 * another and can be called in any order.
 */
#include "dashboard/cards/financecharts.h"

#include "dashboard/data/cardformat.h"
#include "locale/dateforms.h"
#include "locale/numberforms.h"
#include "locale/translations.h"

#include <QtCore/QHash>
#include <QtCore/QLocale>

#include <algorithm>
#include <array>
#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

/// The producer's trend summary is a code; one it does not name yet shows as it came, none as no data.
QString balanceTrendText(const QString &trend, const locale::Translations &t)
{
    // Codes are compared exactly, including case: "Growing" is translated, while "growing" would
    // be shown unchanged.
    static const QHash<QString, QString> keys{
        {u"Growing"_s, u"balanceProjectionWidget.trends.Growing"_s},
        {u"Declining"_s, u"balanceProjectionWidget.trends.Declining"_s},
        {u"Variable"_s, u"balanceProjectionWidget.trends.Variable"_s},
        {u"Stable"_s, u"balanceProjectionWidget.trends.Stable"_s},
        {u"Dormant"_s, u"balanceProjectionWidget.trends.Dormant"_s},
        {u"New Activity"_s, u"balanceProjectionWidget.trends.New Activity"_s},
        {u"Insufficient data"_s, u"balanceProjectionWidget.trends.Insufficient data"_s},
    };
    if (trend.isEmpty())
        return t.translate(u"balanceProjectionWidget.trends.No Data"_s);
    const auto it = keys.constFind(trend);
    return it == keys.cend() ? trend : t.translate(*it);
}

/// The producer puts today at index 30 of the projection.
constexpr int TodayIndex = 30;
// Gives indices 0 to 58, so the fallback chart still has a bar for today at 30 and for the last
// milestone at 58.
constexpr int FallbackDays = 59;

// Folds a null pointer, a JSON null and any other non-object into one nullptr, so the builders
// need a single test.
const json *objectOrNull(const json *value)
{
    return value && value->is_object() ? value : nullptr;
}

/// The card's total as every amount of the program writes it, the balance card's too: the sign before the
/// currency, the language's separators.
QString money(const QString &currency, double amount)
{
    return locale::amountText(amount, currency);
}

QString currencyOf(const json &result)
{
    // Only a missing or non-text currency becomes "$"; an empty text is passed on as it is.
    const auto it = result.find("currency");
    return it != result.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : u"$"_s;
}

} // namespace

// Bars come from "balances" and labels from "categories", paired by position. Without usable
// balances the chart is filled with zero days, so the result always has bars and milestones.
BalanceProjectionChart balanceProjectionChartData(const json *stored, const locale::Translations &t)
{
    const json *result = objectOrNull(stored);
    std::vector<double> balances;
    QStringList labels;
    if (result) {
        if (const auto it = result->find("balances"); it != result->end() && it->is_array())
            for (const json &b : *it) {
                // An unusable entry becomes 0 instead of being skipped. Skipping it would shift
                // the later days left, and today would no longer be at index 30.
                const double v = b.is_number() ? b.get<double>() : 0;
                balances.push_back(std::isfinite(v) ? v : 0);
            }
        if (const auto it = result->find("categories"); it != result->end() && it->is_array())
            for (const json &c : *it)
                labels.push_back(c.is_string() ? QString::fromStdString(c.get<std::string>()) : QString());
        // The producer marks the balance now as "Today" and the other days "MM/dd"; both are written in the
        // language (2000 is a leap year, so "02/29" is a day too; the form has no year).
        for (QString &label : labels) {
            const QDate day = QDate::fromString(u"2000/"_s + label, u"yyyy/MM/dd"_s);
            if (label == u"Today")
                label = t.translate(u"timeRelative.today"_s);
            else if (day.isValid())
                label = locale::monthDayText(day, t);
        }
    }
    // The producer always sends days; an empty list draws the fallback rather than an axis without bars.
    if (balances.empty()) {
        // The old labels are cleared because they would not belong to the made-up days. Bar 0 is
        // then labelled as day 1 and bar 58 as day 59.
        balances.assign(FallbackDays, 0.0);
        labels.clear();
        for (int i = 1; i <= FallbackDays; ++i)
            labels.push_back(t.translate(u"charts.dayNumber"_s, {{u"day"_s, i}}));
    }
    // Without a result every figure reads as 0, so the milestones are still listed, with zero
    // amounts.
    const auto figure = [&](const char *key) { return result ? resultNumber(*result, key) : 0.0; };

    BalanceProjectionChart chart;
    BarChartData &data = chart.data;
    for (int i = 0; i < int(balances.size()); ++i) {
        // Colour depends on position alone: bar 29 is historical, 30 is today and 31 is projected.
        const quint32 colour = i < TodayIndex ? HistoricalBarColour
                               : i == TodayIndex ? TodayBarColour
                                                 : ProjectedBarColour;
        data.groups.push_back({i, {ChartBar{balances[std::size_t(i)], colour, 2, 1}}});
    }
    data.labels = labels;
    // Dereferencing both iterators needs at least one balance, which the fallback above provides.
    // Keep this after it.
    const auto [lo, hi] = std::minmax_element(balances.begin(), balances.end());
    data.minY = *lo;
    data.maxY = *hi;
    // The headline amount is the result's own "currentBalance", not the height of today's bar.
    const double current = figure("currentBalance");
    data.value = formatCompactMoney(current);
    data.subtitle = t.translate(u"balanceProjectionWidget.subtitle"_s) + u" • "_s +
                    t.translate(u"balanceProjectionWidget.trend"_s) + u": "_s +
                    balanceTrendText(result ? resultText(*result, "trendSummary") : QString(), t);
    // Positions are bar indices on the same axis as the bars, so the entry at 30 has to move
    // together with TodayIndex. The amounts are read from their own fields and not from the bars
    // at those positions.
    const struct {
        int position;
        const char16_t *label;
        const char *key;
        quint32 colour;
    } milestones[] = {
        {0, u"balanceProjectionWidget.30DaysAgo", "balance30Ago", HistoricalBarColour},
        {15, u"balanceProjectionWidget.15DaysAgo", "balance15Ago", HistoricalBarColour},
        {30, u"balanceProjectionWidget.today", "currentBalance", TodayBarColour},
        {45, u"balanceProjectionWidget.in15Days", "balanceIn15", ProjectedBarColour},
        {58, u"balanceProjectionWidget.in30Days", "balanceIn30", ProjectedBarColour},
    };
    for (const auto &m : milestones)
        chart.milestones.push_back(
            {m.position, t.translate(QString::fromUtf16(m.label)), formatCompactMoney(figure(m.key)), m.colour});
    return chart;
}

// Gives one bound used above and below zero, rounded up to the next thousand. For -2300 and 1200
// the larger size is 2300, so the bound is 3000; exactly 2000 stays 2000. A maximum of zero or one
// that is not finite gives 1000, so the axis never collapses to nothing.
double cashFlowBound(double lowest, double highest)
{
    const double m = std::max(std::abs(lowest), std::abs(highest));
    if (!std::isfinite(m) || m == 0)
        return 1000;
    return std::ceil(m / 1000) * 1000;
}

LineChartData cashFlowChartData(const json *stored, const locale::Translations &t, const QDateTime &now)
{
    const json *result = objectOrNull(stored);
    LineChartData data;
    const QDate today = now.toLocalTime().date();
    // Dates and range are set before any early return, so a chart without data still has a period
    // and an axis. Later code overwrites them only where the result supplies values.
    data.startDate = today.addDays(-30);
    data.endDate = today;
    data.minY = -1000;
    data.maxY = 1000;
    // No result shows "--" as its value, whereas a result without daily points, handled further
    // down, keeps its total and only says there were no transactions.
    if (!result) {
        data.subtitle = t.translate(u"cashFlowWidget.noDataAvailable"_s);
        data.value = u"--"_s;
        return data;
    }
    const double total = resultNumber(*result, "totalCashFlow");
    data.value = money(currencyOf(*result), total);
    const auto points = result->find("dailyData");
    if (points == result->end() || !points->is_array() || points->empty()) {
        data.subtitle = t.translate(u"cashFlowWidget.noTransactions"_s);
        return data;
    }
    // This flag decides three things together: how points are labelled, how the end date is read
    // and which subtitle is used.
    const bool yearly = resultText(*result, "period") == u"past_12_months";
    ChartLine line;
    line.width = 2;
    double lo = 0, hi = 0;
    int i = 0;
    for (const json &point : *points) {
        const double amount = resultNumber(point, "amount");
        line.points.push_back(QPointF(i, amount));
        lo = i == 0 ? amount : std::min(lo, amount);
        hi = i == 0 ? amount : std::max(hi, amount);
        QString label;
        if (yearly) {
            // A month is named by its date, failing that by the label sent with it, and failing
            // that by its number, counted from 1 although `i` starts at 0.
            if (const std::optional<QDate> month = resultDate(point, "date"))
                label = locale::shortMonthText(*month, t);
            else
                label = resultText(point, "label");
            if (label.isEmpty())
                label = t.translate(u"cashFlowWidget.monthNumber"_s, {{u"month"_s, i + 1}});
        } else if (const std::optional<QDate> day = resultDate(point, "date")) {
            label = locale::monthDayText(*day, t);
        }
        // Pushed even when empty, as for a day without a date, so that label `i` always belongs to
        // the point at x = `i`.
        data.labels.push_back(label);
        ++i;
    }
    data.lines.push_back(line);
    const double bound = cashFlowBound(lo, hi);
    // Equal distances on both sides keep zero in the middle of the chart, even when all amounts
    // have the same sign.
    data.minY = -bound;
    data.maxY = bound;
    if (const std::optional<QDate> start = resultDate(*result, "startDate"))
        data.startDate = start;
    // The 30 days' result ends where tomorrow starts: its last day is today. The 12 months' names its last day.
    if (const std::optional<QDate> end = resultDate(*result, "endDate"))
        data.endDate = yearly ? *end : end->addDays(-1);
    // Both dates can be dereferenced because the defaults at the top filled them.
    data.subtitle = chartPeriodSubtitle(
        t.translate(yearly ? u"cashFlowWidget.subtitlePast12Months"_s : u"cashFlowWidget.subtitlePast30Days"_s),
        *data.startDate, *data.endDate, yearly ? locale::DateForm::MonthYear : locale::DateForm::MonthDay, t);
    return data;
}

quint32 breakdownColour(BreakdownPalette palette, int index)
{
    static constexpr std::array<quint32, 10> costs{0xFF2196F3, 0xFFF44336, 0xFF4CAF50, 0xFFFF9800, 0xFF9C27B0,
                                                   0xFF009688, 0xFF3F51B5, 0xFFE91E63, 0xFF00BCD4, 0xFFFFC107};
    static constexpr std::array<quint32, 10> income{0xFF4CAF50, 0xFF8BC34A, 0xFF009688, 0xFF2196F3, 0xFF00BCD4,
                                                    0xFF3F51B5, 0xFF607D8B, 0xFFCDDC39, 0xFF69F0AE, 0xFF03A9F4};
    // Maps any index onto the ten colours, negative ones too: 12 gives 2, and -1 gives -1 + 10 =
    // 9. Both palettes must keep ten entries, since the 10 is written out here.
    const int i = ((index % 10) + 10) % 10;
    return palette == BreakdownPalette::operatingCosts ? costs[std::size_t(i)] : income[std::size_t(i)];
}

// There are three outcomes: no result gives "--" and no sections, a result without items gives one
// grey section named by `noDataKey`, and otherwise each item adds one section and one category at
// the same index.
BreakdownChartData breakdownChartData(const json *stored, BreakdownPalette palette, const QString &noDataKey,
                                      const CategoryNameLookup &lookup, const locale::Translations &t)
{
    BreakdownChartData chart;
    const json *result = objectOrNull(stored);
    if (!result) {
        chart.totalValue = u"--"_s;
        return chart;
    }
    const double total = resultNumber(*result, "totalAmount");
    chart.totalValue = money(currencyOf(*result), total);
    const auto items = result->find("items");
    if (items == result->end() || !items->is_array() || items->empty()) {
        // The single section takes the full 100 so that the chart is drawn whole, with its one
        // category explaining why.
        chart.sections.push_back({100, 0xFF9E9E9E, locale::percentText(100, 1)});
        chart.categories.push_back(t.translate(noDataKey));
        return chart;
    }
    int i = 0;
    for (const json &item : *items) {
        // A total of 0 with items would divide by zero: such a share shows as 0 %, never as "nan%".
        const double share = total != 0 ? resultNumber(item, "amount") / total * 100 : 0;
        // The share is measured against "totalAmount", not the sum of the items: 25 of a total of
        // 200 gives 12.5. From the eleventh item on, the colours repeat.
        chart.sections.push_back({share, breakdownColour(palette, i), locale::percentText(share, 1)});
        // A group the breakdown names itself (the rest, none, an unknown id) comes as a table key.
        if (const QString key = resultText(item, "nameKey"); !key.isEmpty()) {
            chart.categories.push_back(t.translate(key));
            // The index must advance here too, because `continue` skips the increment at the end;
            // otherwise the next item would take the same colour.
            ++i;
            continue;
        }
        const QString name = resultText(item, "name");
        // `lookup` may be empty. Then, or when it finds nothing or returns an empty text, the name
        // stored with the item is shown.
        std::optional<QString> shown = lookup ? lookup(name) : std::nullopt;
        chart.categories.push_back(shown && !shown->isEmpty() ? *shown : name);
        ++i;
    }
    return chart;
}

QString breakdownPeriodLabel(const QDateTime &start, const QDateTime &end, const QString &stem,
                             const locale::Translations &t)
{
    // Counts both the first and the last day: from the 1st at 00:00 to the 7th at 23:59:59 is
    // 604799 seconds, which divides to 6 whole days, plus 1 makes 7.
    const qint64 days = start.secsTo(end) / 86400 + 1;
    // Exactly 30 days still gets the "last" wording below; from 31 on only the date range is
    // written.
    if (days > 30)
        return locale::dateRangeText(start.date(), end.date(), t, true);
    // `stem` must name a translation group holding both "last" and "days". The word order is fixed
    // here: last, number, days, then the two dates.
    return t.translate(stem + u".last"_s) + u' ' + QString::number(days) + u' ' + t.translate(stem + u".days"_s) +
           u" - "_s + locale::monthDayText(start.date(), t) + u' ' + t.translate(u"common.to"_s) + u' ' +
           locale::monthDayText(end.date(), t);
}

} // namespace tolvane::dashboard
