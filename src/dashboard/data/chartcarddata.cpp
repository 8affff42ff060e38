/*
 * Turns stored JSON results, staff lists and completion charts into the lines, bars, labels, axis
 * limits and texts that the dashboard's charts draw. The JSON builders for health, feed and
 * weight, and production share one path: pointsOf finds the points or sends the builder to a
 * placeholder, the tolerant result readers take each figure, and the index of a point becomes its
 * x position and its label's place. Amounts pass through ChartUnit before they are summed or
 * drawn, so the line, the axis and the headline agree on the unit. The functions keep no state
 * between calls; "now" or "today" is handed in.
 */
#include "dashboard/data/chartcarddata.h"

#include "dashboard/data/activitycharts.h"
#include "dashboard/data/chartmath.h"
#include "farm/produceids.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "locale/unitdisplay.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

// A non-null return promises two things the builders rely on: the result is an object that may be
// dereferenced, and it holds at least one point, so dividing by the number of points cannot divide
// by zero. A null result, a wrong type, a missing "dailyData" and an empty array all give null.
// The pointer leads into the result and is valid only as long as that is.
const json *pointsOf(const json *result)
{
    if (!result || !result->is_object())
        return nullptr;
    const auto it = result->find("dailyData");
    return it != result->end() && it->is_array() && !it->empty() ? &*it : nullptr;
}

/// A point's label: the short month name for monthly points, else the day in the language's short day-month
/// form ("Nov 19", "19.11."): a day alone would repeat each month on a two-month axis.
QString pointLabel(const json &point, bool monthly, const locale::Translations &t)
{
    const std::optional<QDate> date = resultDate(point, "date");
    // The callers append this empty label all the same, which keeps the labels lined up with the
    // points by index.
    if (!date)
        return {};
    return monthly ? locale::shortMonthText(*date, t) : locale::monthDayText(*date, t);
}

struct ResultDates {
    QDate start;
    QDate end;
};
// Starts from a range that ends on the local day of `now` and begins 30 days before it, then
// replaces each end on its own when the result carries a readable date. With 31 March as today and
// only an "endDate" of 20 March, the range is 1 to 20 March.
ResultDates datesOf(const json *result, const QDateTime &now)
{
    const QDate today = now.toLocalTime().date();
    ResultDates dates{today.addDays(-30), today};
    if (result) {
        if (const std::optional<QDate> start = resultDate(*result, "startDate"))
            dates.start = *start;
        if (const std::optional<QDate> end = resultDate(*result, "endDate"))
            dates.end = *end;
    }
    return dates;
}

/// The placeholders: no lines, "--", 0..10, the text of `noData` (nothing stored) or `noPoints`.
template<typename Data>
Data placeholder(const json *result, const QString &noData, const QString &noPoints, const QDateTime &now)
{
    Data data;
    // A null result means nothing is stored yet; a result that is there but has no points means
    // that the period is empty. The two get different texts.
    data.subtitle = result ? noPoints : noData;
    data.value = u"--"_s;
    data.minY = 0;
    data.maxY = 10;
    // One template serves both the line and the bar charts. The check is made at compile time, so
    // a chart type without a startDate member still compiles and simply skips the dates.
    if constexpr (requires { data.startDate; }) {
        const QDate today = now.toLocalTime().date();
        data.startDate = today.addDays(-30);
        data.endDate = today;
    }
    return data;
}

// Takes the largest y over all lines together, since they share one axis. The first point sets the
// value instead of 0, so figures that are all negative would give their own largest; without any
// point the answer is 10, the same top as the placeholder's.
double largestOf(const std::vector<ChartLine> &lines)
{
    double largest = 0;
    bool any = false;
    for (const ChartLine &line : lines) {
        for (const QPointF &p : line.points) {
            largest = any ? std::max(largest, p.y()) : p.y();
            any = true;
        }
    }
    return any ? largest : 10;
}

// Decides only the form of the health chart's point labels. A custom range can come back in
// monthly points too, which is why its period has a monthly spelling; the subtitle is chosen
// separately.
bool isMonthly(const QString &period)
{
    return period == u"past_12_months"_s || period == u"custom_range_monthly"_s;
}

} // namespace

QString chartPeriodSubtitle(const QString &periodText, const QDate &start, const QDate &end, locale::DateForm form,
                            const locale::Translations &t)
{
    return periodText + u" - "_s + locale::dateText(start, form, t) + u' ' + t.translate(u"common.to"_s) + u' ' +
           locale::dateText(end, form, t);
}

// Reads a figure without ever failing: a missing key, null, text such as "5", and a non-finite
// number all give 0. The caller cannot tell these from a real 0, so such a point is still drawn
// and still counts in an average.
double resultNumber(const json &object, const char *key)
{
    if (!object.is_object())
        return 0;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return 0;
    const double value = it->get<double>();
    return std::isfinite(value) ? value : 0;
}

// Decodes the string as UTF-8. A missing key and a value of another type give an empty text, which
// the callers treat as "not given".
QString resultText(const json &object, const char *key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Returns the calendar day as the text writes it, with no conversion to local time:
// "2024-05-01T23:30:00Z" is 1 May for every viewer. Converting first would move points near
// midnight to a neighbouring day.
std::optional<QDate> resultDate(const json &result, const char *key)
{
    const QString text = resultText(result, key);
    if (text.isEmpty())
        return std::nullopt;
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    if (at.isValid())
        return at.date();
    // The last resort for a text with a readable day but an unreadable time: "2024-05-01Tnoon"
    // still gives 1 May. If the first ten characters are no date either, there is no value.
    const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

// --- staff ------------------------------------------------------------------------------------------------------

std::vector<StaffCompletionBar> parseStaffCompletions(const json *list)
{
    std::vector<StaffCompletionBar> staff;
    if (!list || !list->is_array())
        return staff;
    staff.reserve(list->size());
    for (const json &member : *list) {
        // Entries that are not objects are dropped, while an object without a name or percentage
        // stays, with an empty name and 0. The order of the list is kept.
        if (member.is_object())
            staff.push_back({resultText(member, "name"), resultNumber(member, "completionPercentage")});
    }
    return staff;
}

// The bands are tested from the top down, so each needs only its lower bound, which belongs to the
// band: 80 gets the second colour and 79.9 the third. Reordering the tests would let a lower band
// catch higher values.
quint32 staffBarColour(double c)
{
    if (c >= 90)
        return 0xFF388E3C;
    if (c >= 80)
        return 0xFF4CAF50;
    if (c >= 70)
        return 0xFF1E88E5;
    if (c >= 60)
        return 0xFFFB8C00;
    if (c >= 50)
        return 0xFFEF6C00;
    return 0xFFE53935;
}

BarChartData staffChartData(const std::vector<StaffCompletionBar> &staff)
{
    BarChartData data;
    data.minY = 0;
    data.maxY = 100;
    // Leaves before the average, which would otherwise divide by zero.
    if (staff.empty()) {
        data.value = u"0%"_s;
        return data;
    }
    double sum = 0;
    for (std::size_t i = 0; i < staff.size(); ++i) {
        // The clamped value feeds both the bar and the average, so the headline matches what is
        // drawn. With 120 and 50 the bars are 100 and 50 and the average is 75, not 85.
        const double c = std::clamp(staff[i].completionPercentage, 0.0, 100.0);
        data.groups.push_back({int(i), {ChartBar{c, staffBarColour(c), 12, 2}}});
        data.labels << staff[i].name;
        sum += c;
    }
    data.value = locale::percentText(sum / double(staff.size()), 1);
    return data;
}

// --- health -----------------------------------------------------------------------------------------------------

LineChartData healthChartData(const json *result, bool customRange, const locale::Translations &t, const QDateTime &now)
{
    const json *points = pointsOf(result);
    if (!points)
        return placeholder<LineChartData>(result, t.translate(u"healthTrend.noDataAvailable"_s),
                                          t.translate(u"healthTrend.noDataInPeriod"_s), now);
    const QString period = resultText(*result, "period");
    const bool monthly = isMonthly(period);
    LineChartData data;
    ChartLine deaths{{}, 0xFFF44336};
    ChartLine illnesses{{}, 0xFFFF9800};
    qint64 deathTotal = 0, illnessTotal = 0;
    int i = 0;
    for (const json &point : *points) {
        const double dead = resultNumber(point, "mortalityCount");
        const double ill = resultNumber(point, "illnessCount");
        deaths.points.append(QPointF(i, dead));
        illnesses.points.append(QPointF(i, ill));
        // Each point is rounded to a whole count before it is added, so the totals are whole
        // numbers, while the line keeps the figure as read. Two points of 0.5 add up to 2.
        deathTotal += qint64(std::llround(dead));
        illnessTotal += qint64(std::llround(ill));
        data.labels << pointLabel(point, monthly, t);
        ++i;
    }
    data.lines = {std::move(deaths), std::move(illnesses)};
    data.minY = 0;
    // Must follow the filling of data.lines, as the points were moved there. Both series set the
    // top: deaths of 0 and 2 with illnesses of 5 and 1 pass 5 on for rounding.
    data.maxY = roundedChartTop(largestOf(data.lines));
    const ResultDates dates = datesOf(result, now);
    data.startDate = dates.start;
    data.endDate = dates.end;
    // The caller's flag comes before the period in the result. Without it, a period other than
    // "past_12_months", even a missing one, is titled as the past 30 days.
    if (customRange)
        data.subtitle = chartPeriodSubtitle(t.translate(u"healthTrend.customRange"_s), dates.start, dates.end,
                                       locale::DateForm::MonthDayYear, t);
    else if (period == u"past_12_months"_s)
        data.subtitle = chartPeriodSubtitle(t.translate(u"healthTrend.past12Months"_s), dates.start, dates.end, locale::DateForm::MonthYear, t);
    else
        data.subtitle = chartPeriodSubtitle(t.translate(u"healthTrend.past30Days"_s), dates.start, dates.end, locale::DateForm::MonthDay, t);
    const QString deathsText = t.translate(u"healthTrend.deaths"_s);
    const QString illnessesText = t.translate(u"healthTrend.illnesses"_s);
    data.value = QString::number(deathTotal) + u' ' + deathsText + u" • "_s + QString::number(illnessTotal) + u' ' +
                 illnessesText;
    // The legend repeats the two line colours by hand; change them together, or the legend no
    // longer matches the lines.
    data.legend = {{0xFFF44336, QString::number(deathTotal), deathsText},
                   {0xFFFF9800, QString::number(illnessTotal), illnessesText}};
    return data;
}

// --- units ------------------------------------------------------------------------------------------------------

double ChartUnit::fromBase(double base) const
{
    // An empty symbol stands for a plain count, which has no unit to convert to.
    if (symbol.isEmpty())
        return base;
    return locale::UnitConversion::fromBase(symbol, base).value_or(base);
}

ChartUnit farmWeightUnit(const farm::FarmDataFields &farm)
{
    const std::optional<qint64> unit = farm.farm ? farm.farm->weightUnit : std::nullopt;
    return {locale::preferredWeightUnit(unit, std::span<const db::TypeRow>(farm.types.get()))};
}

// The unit depends on the type row's `detail`: "weight_unit" takes the farm's weight unit and
// "volume_unit" its volume unit. Any other category, or an id without a produce_type row, gives
// the empty unit, so the produce is counted in pieces. The id alone is not enough for a match; the
// row's kind is checked too.
ChartUnit produceUnit(const farm::FarmDataFields &farm, qint64 produceTypeId)
{
    const std::vector<db::TypeRow> &types = farm.types.get();
    const auto it = std::find_if(types.begin(), types.end(), [&](const db::TypeRow &type) {
        return type.typeId == produceTypeId && type.typeType == u"produce_type"_s;
    });
    const QString category = it != types.end() ? it->detail.value_or(QString()) : QString();
    if (category == u"weight_unit"_s)
        return farmWeightUnit(farm);
    if (category == u"volume_unit"_s) {
        const std::optional<qint64> unit = farm.farm ? farm.farm->volumeUnit : std::nullopt;
        return {locale::preferredVolumeUnit(unit, std::span<const db::TypeRow>(types))};
    }
    return {};
}

// --- feed and weight ------------------------------------------------------------------------------------------

LineChartData feedWeightChartData(const json *result, const ChartUnit &unit, const std::optional<QString> &scopeName,
                                  const locale::Translations &t, const QDateTime &now)
{
    const json *points = pointsOf(result);
    if (!points)
        return placeholder<LineChartData>(result, t.translate(u"feedWeightTrend.noDataAvailable"_s),
                                          t.translate(u"feedWeightTrend.noDataInPeriod"_s), now);
    const QString period = resultText(*result, "period");
    const bool monthly = period == u"past_12_months"_s;
    LineChartData data;
    ChartLine feed{{}, 0xFF2196F3};
    ChartLine weight{{}, 0xFF4CAF50};
    double feedSum = 0, weightSum = 0;
    int i = 0;
    for (const json &point : *points) {
        const double f = unit.fromBase(resultNumber(point, "avgFeedPerAnimal"));
        const double w = unit.fromBase(resultNumber(point, "avgWeight"));
        feed.points.append(QPointF(i, f));
        weight.points.append(QPointF(i, w));
        feedSum += f;
        weightSum += w;
        data.labels << pointLabel(point, monthly, t);
        ++i;
    }
    // `i` now holds the number of points, which pointsOf guarantees to be at least 1. The sums are
    // already in the shown unit, so the averages need no further conversion.
    const double feedAverage = feedSum / i;
    const double weightAverage = weightSum / i;
    data.lines = {std::move(feed), std::move(weight)};
    data.minY = 0;
    data.maxY = roundedChartTop(largestOf(data.lines));
    const ResultDates dates = datesOf(result, now);
    data.startDate = dates.start;
    data.endDate = dates.end;
    data.subtitle = monthly ? chartPeriodSubtitle(t.translate(u"feedWeightTrend.past12Months"_s), dates.start, dates.end,
                                             locale::DateForm::MonthYear, t)
                            : chartPeriodSubtitle(t.translate(u"feedWeightTrend.past30Days"_s), dates.start, dates.end,
                                             locale::DateForm::MonthDay, t);
    if (scopeName && !scopeName->isEmpty())
        data.subtitle += u" • "_s + *scopeName;
    // Used for both the headline and the legend, so the same average reads the same in both
    // places, with one decimal.
    const auto amount = [&](double value) { return locale::quantityText(value, 1, unit.symbol); };
    data.value = amount(feedAverage) + u' ' + t.translate(u"feedWeightTrend.feed"_s) + u" • "_s + amount(weightAverage) +
                 u' ' + t.translate(u"feedWeightTrend.weight"_s);
    data.legend = {{0xFF2196F3, amount(feedAverage), t.translate(u"feedWeightTrend.avgFeedPerAnimal"_s)},
                   {0xFF4CAF50, amount(weightAverage), t.translate(u"feedWeightTrend.avgWeight"_s)}};
    return data;
}

// --- production -------------------------------------------------------------------------------------------------

BarChartData productionChartData(const json *result, const ChartUnit &unit, const locale::Translations &t,
                                 const QDateTime &now)
{
    const json *points = pointsOf(result);
    if (!points)
        return placeholder<BarChartData>(result, t.translate(u"productionTrend.noDataAvailable"_s),
                                         t.translate(u"productionTrend.noDataInPeriod"_s), now);
    // Green 600, 500, 400, 700 and 300, in turn.
    static constexpr std::array<quint32, 5> greens{0xFF43A047, 0xFF4CAF50, 0xFF66BB6A, 0xFF388E3C, 0xFF81C784};
    const QString period = resultText(*result, "period");
    const bool monthly = period == u"past_12_months"_s;
    BarChartData data;
    double total = 0, largest = 0;
    int i = 0;
    for (const json &point : *points) {
        const double y = unit.fromBase(resultNumber(point, "productionCount"));
        // The index picks the colour, so the sixth bar starts again with the first green.
        data.groups.push_back({i, {ChartBar{y, greens[std::size_t(i % 5)], 8, 2}}});
        data.labels << pointLabel(point, monthly, t);
        total += y;
        largest = i == 0 ? y : std::max(largest, y);
        ++i;
    }
    data.minY = 0;
    data.maxY = roundedChartTop(largest);
    const ResultDates dates = datesOf(result, now);
    data.subtitle = monthly ? chartPeriodSubtitle(t.translate(u"productionTrend.past12Months"_s), dates.start, dates.end,
                                             locale::DateForm::MonthYear, t)
                            : chartPeriodSubtitle(t.translate(u"productionTrend.past30Days"_s), dates.start, dates.end,
                                             locale::DateForm::MonthDay, t);
    // The job names the produce as the farm stores it, or not at all.
    const QString name = resultText(*result, "produceTypeName");
    const QString shownName = name.isEmpty() ? t.translate(u"productionTrend.produce"_s)
                                             : locale::localizedProduceTypeName(name, t);
    // The fraction is cut from the total and not from each bar: 0.6 and 0.6 make 1.2 and show as
    // 1, where cutting each bar first would show 0.
    data.value = locale::quantityText(std::trunc(total), 0, unit.symbol) + u' ' + locale::isolated(shownName);
    return data;
}

std::vector<db::TypeRow> produceTypeOptions(const farm::FarmDataFields &farm)
{
    std::vector<db::TypeRow> options;
    if (!farm.farm)
        return options;
    const std::vector<db::TypeRow> &types = farm.types.get();
    // The pointer leads into the farm's type list, so it is used at once and the row is copied
    // into the options.
    const auto produceType = [&](qint64 id) -> const db::TypeRow * {
        const auto it = std::find_if(types.begin(), types.end(), [&](const db::TypeRow &type) {
            return type.typeId == id && type.typeType == u"produce_type"_s;
        });
        return it != types.end() ? &*it : nullptr;
    };
    const qint64 primary = farm.farm->primaryProduceId;
    std::set<qint64> taken;
    if (const db::TypeRow *type = produceType(primary)) {
        options.push_back(*type);
        taken.insert(primary);
    }
    // A repeated id would be two entries the drop-down cannot tell apart.
    for (const qint64 id : farm::parseSecondaryProduceIds(farm.farm->secondaryProduceIds)) {
        // With primary 3 and secondaries 5, 3, 5 the options are 3 and 5, provided both have a
        // type row. Ids without one are left out, the primary included.
        if (id == primary || taken.contains(id))
            continue;
        if (const db::TypeRow *type = produceType(id)) {
            options.push_back(*type);
            taken.insert(id);
        }
    }
    return options;
}

// A picked type wins without being checked against the options; then comes the farm's primary
// produce, and 1 when there is no farm.
qint64 chartedProduceType(const farm::FarmDataFields &farm, const std::optional<qint64> &picked)
{
    if (picked)
        return *picked;
    return farm.farm ? farm.farm->primaryProduceId : 1;
}

// --- activity completion ----------------------------------------------------------------------------------------

LineChartData completionChartData(const CompletionChart *trend, const CompletionChart *cumulative, int tab,
                                  const locale::Translations &t, const QDate &today)
{
    const CompletionChart *source = tab != 0 ? cumulative : trend;
    // Falls back to the other tab's chart when the tab's own is missing. The dates and the line
    // colour still follow the tab, not the chart that is drawn.
    if (!source)
        source = tab != 0 ? trend : cumulative;
    LineChartData data;
    data.value = u"100%"_s;
    data.minY = 0;
    data.maxY = 100;
    // Both end days count, so -59 covers 60 days and -29 covers 30: with 30 June as today, the
    // first tab starts on 1 June.
    data.startDate = today.addDays(tab != 0 ? -59 : -29);
    data.endDate = today;
    if (!source)
        return data;
    ChartLine line;
    line.colour = tab != 0 ? 0xFF4CAF50 : 0xFF2196F3;
    line.width = 2.5;
    for (std::size_t i = 0; i < source->points.size(); ++i) {
        const CompletionPoint &point = source->points[i];
        data.labels << locale::monthDayText(point.date.date(), t);
        // The cumulative tab draws the running average; the other tab's chart, shown while this one is missing,
        // draws its own series.
        const double y = source->cumulative ? point.cumulativeAverage : point.dailyAverage;
        // A skipped point keeps its label and its x position. Values of 80, NaN and 120 give three
        // labels and the points (0, 80) and (2, 100).
        if (!std::isfinite(y) || y < 0)
            continue;
        line.points.append(QPointF(double(i), std::min(y, 100.0)));
    }
    // When every point was skipped, no line is added, so an empty `lines` always means that there
    // is nothing to draw.
    if (!line.points.isEmpty())
        data.lines.push_back(std::move(line));
    return data;
}

} // namespace tolvane::dashboard
