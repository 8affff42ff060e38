#pragma once

// What the trend charts share: their windows of calendar days (the last 30 days, the last 12 months, a custom
// range), the points of a window, the quantity maps of the weight reports, the scope filters and the empty
// result.

#include "database/farmdatabase.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace tolvane::dashboard {

/// The longest custom range a trend computes; an earlier start is moved up to this many years before the end.
inline constexpr int kMaxTrendRangeYears = 10;

/// A window of whole calendar days and the points a chart draws over it, oldest first.
struct TrendWindow {
    /// "past_30_days", "past_12_months", "custom_range_daily" or "custom_range_monthly".
    QString period;
    /// The first and last day (day numbers, both included) the figures count.
    qint64 firstDay = 0;
    qint64 lastDay = 0;
    bool monthly = false;
    /// The texts of the window's start and end.
    nlohmann::json startDate, endDate;
    /// Each point's first day (its own day, or the first of its month) and its "date" and label fields.
    struct Point {
        qint64 day = 0;
        nlohmann::json fields;
    };
    std::vector<Point> points;

    /// The index of the point that counts day `day` (inside the window); none outside it.
    std::optional<std::size_t> pointOf(qint64 day) const;
};

/// The last 30 days up to today (day number `today`): 30 day points labelled by the day of the month.
TrendWindow past30Days(qint64 today, const QDateTime &now, const QTimeZone &zone);
/// The 12 months up to this one: 12 month points labelled "Jan" to "Dec".
TrendWindow past12Months(qint64 today, const QTimeZone &zone);
/// A custom range from `start` to `end` (calendar days, both included; a start more than 10 years before the
/// end is moved up): day points ("M/d") up to 30 days apart, month points ("MMM yy") beyond. An end before the
/// start gives no points.
TrendWindow customRange(const QDateTime &start, const QDateTime &end, const QTimeZone &zone);

/// The result of a window that could not be computed: no points, both dates now.
nlohmann::json emptyTrendResult(const QString &period, const QDateTime &now, const QTimeZone &zone);

/// ISO-8601 text of a local date-time without a zone designator, as the trend results carry their dates.
nlohmann::json localIsoText(const QDateTime &at, const QTimeZone &zone);

/// Calls `fn(typeId, quantity)` for each entry of a quantity map's JSON text ({"31": 600, "32": 400.5}) and
/// gives true; false, without calling `fn`, for text that is not such an object (a key that is no integer, a
/// value that is no number: the whole map counts as empty). Null or empty text is an empty map.
template<typename Fn>
bool parseQuantityMap(std::string_view text, Fn &&fn);

/// The id of the farm's "scope_type" named exactly `scopeType`; none when there is none.
std::optional<qint64> resolveScopeTypeId(db::FarmDatabase &database, qint64 farmId, const QString &scopeType);

/// The scope a trend is filtered to. Whole farm: no type, the type "Farm" or no id.
struct TrendScope {
    std::optional<QString> type;
    std::optional<qint64> id;

    bool wholeFarm() const { return !type || *type == u"Farm" || !id; }
};

/// A piece of SQL that narrows one row source: joins after its FROM, a condition at the end of its WHERE and
/// the condition's values.
struct ScopeCondition {
    QString join;
    QString condition;
    std::vector<db::sql::Value> values;
};
/// The conditions that restrict the two row sources of a trend to a scope.
struct ScopeConditions {
    /// Report rows; none when no report row counts.
    std::optional<ScopeCondition> reports;
    /// Per-animal rows (the table aliased d); none when none counts.
    std::optional<ScopeCondition> animals;
};
/// Report rows count when filed for exactly that scope; per-animal rows through the animal's current place
/// ("Building", "Section", "Coop"), its flock ("Flock") or the animal itself ("Animal"), in any letter case.
ScopeConditions scopeConditions(db::FarmDatabase &database, qint64 farmId, const TrendScope &scope);

/// The weighings of a scope on one day. A scope's average weight on a day is the weight of every animal weighed
/// that day over their number: a report's average weight stands for each animal it counts (at least one), a
/// per-animal weighing for its animal. Weights are grams; only positive ones count.
struct DayWeight {
    double total = 0;
    double animals = 0;

    void addReport(double averageGrams, qint64 animalCount)
    {
        const double n = double(animalCount > 1 ? animalCount : 1);
        total += averageGrams * n;
        animals += n;
    }
    void addAnimal(double grams)
    {
        total += grams;
        animals += 1;
    }
    bool any() const { return animals > 0; }
    double mean() const { return animals > 0 ? total / animals : 0.0; }
};

/// The reports a scope's weight counts: those filed for the scope or for a place inside it (a building's sections
/// and coops, a section's coops); every report of the farm for the whole farm; none for an animal.
std::optional<ScopeCondition> weightReportCondition(db::FarmDatabase &database, qint64 farmId, const TrendScope &scope);

/// The scope's weighings by day from `firstDay` to `lastDay`: its reports (`weightReportCondition`) and the
/// per-animal weighings of its animals (`scopeConditions`). The feed and weight chart and the overview's average
/// weight both read this, so they agree. `conditions`: the scope's conditions when the caller has them already.
std::map<qint64, DayWeight> scopeWeightsByDay(db::FarmDatabase &database, qint64 farmId, qint64 firstDay,
                                              qint64 lastDay, const TrendScope &scope,
                                              const ScopeConditions *conditions = nullptr);

/// Runs `sql` with `args` and calls `fn(statement)` for each row, reading the columns straight from SQLite (the
/// trends read hundreds of thousands of rows).
void streamRows(db::FarmDatabase &database, const QString &sql, const std::vector<db::sql::Value> &args,
                const std::function<void(sqlite3_stmt *)> &fn);

// --- inline -------------------------------------------------------------------------------------------------

namespace trenddetail {
bool parseNumber(std::string_view &text, double &out);
bool parseIntegerKey(std::string_view &text, qint64 &out);
inline void skipBlanks(std::string_view &text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
}
inline bool take(std::string_view &text, char c)
{
    skipBlanks(text);
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}
} // namespace trenddetail

template<typename Fn>
bool parseQuantityMap(std::string_view text, Fn &&fn)
{
    using namespace trenddetail;
    skipBlanks(text);
    if (text.empty())
        return true;
    // Read whole before any entry is handed on, so that a bad entry late in the map leaves it empty rather than
    // half read.
    std::string_view probe = text;
    const auto walk = [](std::string_view &t, auto &&each) {
        if (!take(t, '{'))
            return false;
        if (take(t, '}')) {
            skipBlanks(t);
            return t.empty();
        }
        while (true) {
            qint64 key = 0;
            double value = 0;
            if (!take(t, '"') || !parseIntegerKey(t, key) || t.empty() || t.front() != '"')
                return false;
            t.remove_prefix(1);
            if (!take(t, ':'))
                return false;
            skipBlanks(t);
            if (!parseNumber(t, value))
                return false;
            each(key, value);
            if (take(t, ','))
                continue;
            if (!take(t, '}'))
                return false;
            skipBlanks(t);
            return t.empty();
        }
    };
    // One pass for the usual few entries (kept aside until the whole text has proven good), two for a long map.
    std::array<std::pair<qint64, double>, 16> entries;
    std::size_t count = 0;
    bool overflow = false;
    if (!walk(probe, [&](qint64 key, double value) {
            if (count < entries.size())
                entries[count++] = {key, value};
            else
                overflow = true;
        }))
        return false;
    if (overflow) {
        walk(text, fn);
        return true;
    }
    for (std::size_t i = 0; i < count; ++i)
        fn(entries[i].first, entries[i].second);
    return true;
}

} // namespace tolvane::dashboard
