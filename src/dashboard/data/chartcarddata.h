#pragma once

// What each chart card hands to the bar or line chart it draws through, made from a stored result: the staff
// comparison, the health trend, the feed and weight trend and the production trend. Plain values, no display.

#include "database/rows/typerow.h"
#include "farm/farmdatastates.h"
#include "locale/dateforms.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolvane::dashboard {

struct CompletionChart;

struct ChartBar {
    double value = 0;
    quint32 colour = 0xFF1E88E5;
    double width = 12;
    double radius = 2;
    bool operator==(const ChartBar &) const = default;
};
/// The bars at x position `x` (the index of its label).
struct BarGroup {
    int x = 0;
    std::vector<ChartBar> bars;
    bool operator==(const BarGroup &) const = default;
};
struct BarChartData {
    std::vector<BarGroup> groups;
    QStringList labels;
    QString subtitle;
    QString value;
    double minY = 0;
    double maxY = 10;
};

struct ChartLine {
    QList<QPointF> points;
    quint32 colour = 0xFF1E88E5;
    double width = 2.5;
};
/// One legend entry of the line card: a short bar in `colour`, then "value label".
struct LegendEntry {
    quint32 colour = 0;
    QString value;
    QString label;
    bool operator==(const LegendEntry &) const = default;
};
struct LineChartData {
    std::vector<ChartLine> lines;
    QStringList labels;
    QString subtitle;
    QString value;
    /// The day of x = 0 (the tooltip of a point without a label counts from it) and the last day.
    std::optional<QDate> startDate;
    std::optional<QDate> endDate;
    double minY = 0;
    double maxY = 10;
    std::vector<LegendEntry> legend;
};

// --- staff comparison ----------------------------------------------------------------------------------------

/// One staff member's share of completed scheduled work, 0 to 100 (the store may send more or less).
struct StaffCompletionBar {
    QString name;
    double completionPercentage = 0;
};
/// The members of a stored staff list in its order; nothing for a value that is no list.
std::vector<StaffCompletionBar> parseStaffCompletions(const nlohmann::json *list);
/// Dark green from 90, green from 80, blue from 70, orange from 60, dark orange from 50, red below.
quint32 staffBarColour(double completion);
/// One bar per member on 0..100 (values limited to it) and the average as "70.0%" ("0%" for nobody).
BarChartData staffChartData(const std::vector<StaffCompletionBar> &staff);

// --- the trend cards -------------------------------------------------------------------------------------------

/// A result's finite number under `key`; 0 when absent, no number or not finite.
double resultNumber(const nlohmann::json &object, const char *key);
/// A result's text under `key`; empty when absent or no text.
QString resultText(const nlohmann::json &object, const char *key);
/// A result's date text ("2026-03-01T00:00:00"); none when absent or unreadable.
std::optional<QDate> resultDate(const nlohmann::json &result, const char *key);

/// "Past 30 Days - Mar 1 to Mar 30": the period's text, the two days in the language's `form` joined by
/// "common.to".
QString chartPeriodSubtitle(const QString &periodText, const QDate &start, const QDate &end, locale::DateForm form,
                            const locale::Translations &t);

/// The health chart: deaths (red) and illnesses (orange) per point, their totals, the period's subtitle. Daily
/// points are labelled by their day of the month, monthly ones by the month's short name. `customRange`: the
/// card shows a picked range (its subtitle names the range's dates). `result` null: nothing stored.
LineChartData healthChartData(const nlohmann::json *result, bool customRange, const locale::Translations &t,
                              const QDateTime &now);

/// The farm's unit for a chart of base quantities (grams, millilitres or counts) and its symbol.
struct ChartUnit {
    /// "kg", "lb", "L", ...; empty for counts.
    QString symbol;
    /// Base quantities in this unit (counts stay as they are).
    double fromBase(double base) const;
};
/// The farm's weight unit (kg when unset).
ChartUnit farmWeightUnit(const farm::FarmDataFields &farm);
/// The unit produce of `produceTypeId` is counted in: the farm's weight or volume unit for weighed or measured
/// produce, none for counted produce.
ChartUnit produceUnit(const farm::FarmDataFields &farm, qint64 produceTypeId);

/// The feed and weight chart: average feed per animal (blue) and average weight (green) in the farm's weight
/// unit, both averages, the subtitle with " • <scope>" when a scope is chosen.
LineChartData feedWeightChartData(const nlohmann::json *result, const ChartUnit &unit,
                                  const std::optional<QString> &scopeName, const locale::Translations &t,
                                  const QDateTime &now);

/// The production chart: one green bar per point in the produce's unit, the total ("16 Eggs", "240 L Milk").
BarChartData productionChartData(const nlohmann::json *result, const ChartUnit &unit, const locale::Translations &t,
                                 const QDateTime &now);

/// The produce types the production card offers: the farm's primary produce first, then its secondary ones in
/// their order (pieces that are no number, the primary and repeats left out); only types the farm has.
std::vector<db::TypeRow> produceTypeOptions(const farm::FarmDataFields &farm);
/// The produce type charted: the picked one, else the farm's primary produce, else 1.
qint64 chartedProduceType(const farm::FarmDataFields &farm, const std::optional<qint64> &picked);

// --- activity completion ----------------------------------------------------------------------------------------

/// The completion chart of one tab (0 the daily trend over 30 days, else the running average over 60): the
/// tab's stored chart, else the other tab's. One line, blue for the trend and green for the running average,
/// on 0..100; points that are not finite or below 0 leave a gap, values above 100 are drawn at 100. The start
/// day is today's calendar day minus 29 or 59 days; each point is labelled with its day in the language's form.
LineChartData completionChartData(const CompletionChart *trend, const CompletionChart *cumulative, int tab,
                                  const locale::Translations &t, const QDate &today);

} // namespace tolvane::dashboard
