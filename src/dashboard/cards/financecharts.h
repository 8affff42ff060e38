#pragma once

// What the finance dashboard's chart cards draw, made from a stored result: the balance projection (bars with
// five milestones), the net cash flow (one line) and the operating-costs / source-of-income breakdowns (pie
// sections with legend names). Plain values, no display.

#include "dashboard/data/chartcarddata.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

namespace tolvane::locale { class Translations; }
namespace tolvane::dashboard {

/// A milestone of the projection: the x position it stands under, its translated label, its compact value.
struct BalanceMilestone {
    int position = 0;
    QString label;
    QString value;
    quint32 colour = 0;
    bool operator==(const BalanceMilestone &) const = default;
};
struct BalanceProjectionChart {
    BarChartData data;
    std::vector<BalanceMilestone> milestones;
};
inline constexpr quint32 HistoricalBarColour = 0xFF42A5F5;
inline constexpr quint32 TodayBarColour = 0xFFFB8C00;
inline constexpr quint32 ProjectedBarColour = 0xFF66BB6A;

/// The projection chart from "balanceProjectionChartData": one bar per balance (historical before index 30,
/// today at 30, projected after), the range of the balances, the five milestones and the subtitle with the
/// trend. `result` null or no map: 59 zero bars labelled "Day 1".."Day 59" and every figure 0.
BalanceProjectionChart balanceProjectionChartData(const nlohmann::json *result, const locale::Translations &t);

/// The larger size of the lowest and highest amount rounded up to whole thousands (1000 when both are 0).
double cashFlowBound(double lowest, double highest);

/// The cash flow chart from a cash flow result: one point per day or month, labelled "3/7" (30 days) or by the
/// month's label, the total as "$1,520.75", the period's subtitle and a range symmetric about 0 in thousands.
/// `result` null: no points and "cashFlowWidget.noDataAvailable".
LineChartData cashFlowChartData(const nlohmann::json *result, const locale::Translations &t, const QDateTime &now);

/// A pie section: its share of the total in percent, its colour and its title ("75.0%", German "75,0 %").
struct PieSection {
    double value = 0;
    quint32 colour = 0;
    QString title;
    bool operator==(const PieSection &) const = default;
};
struct BreakdownChartData {
    std::vector<PieSection> sections;
    /// The legend names, one per section.
    QStringList categories;
    QString totalValue;
};
enum class BreakdownPalette { operatingCosts, sourceOfIncome };
/// The palette colour of section `index` (modulo 10, never negative).
quint32 breakdownColour(BreakdownPalette palette, int index);
/// The shown name of a breakdown item's name: a transaction category's localized name, none for a label.
using CategoryNameLookup = std::function<std::optional<QString>(const QString &name)>;
/// The breakdown chart from a breakdown result: one section per item in the card's palette, each its share of the
/// total (0 % when the total is 0), the legend names by `lookup` (the item's name when it finds none), the total
/// as "$1,520.75". No items: one grey full section titled by `noDataKey`. `result` null: nothing, total "--".
BreakdownChartData breakdownChartData(const nlohmann::json *result, BreakdownPalette palette,
                                      const QString &noDataKey, const CategoryNameLookup &lookup,
                                      const locale::Translations &t);

/// The breakdown cards' period text: "Last 12 days - Mar 1 to Mar 12" up to 30 days (both ends counted), else
/// "Feb 1, 2026 - Mar 3, 2026". `stem` is the card's key group ("operatingCostsWidget").
QString breakdownPeriodLabel(const QDateTime &start, const QDateTime &end, const QString &stem,
                             const locale::Translations &t);

} // namespace tolvane::dashboard
