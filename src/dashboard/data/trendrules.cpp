/*
 * Turns a chart's dates into a window of day numbers with labelled points, and a scope into pieces
 * of SQL with their values. A window gets its first and last day before its points, and `pointOf`
 * later leads a row's day back to a point. Callers bind a scope's values after the farm id and the
 * two days, so the placeholders in the text and the values have to keep the same order. Rows reach
 * the sums through `streamRows`, which throws on a failed read and leaves the catching to its
 * callers.
 */
#include "dashboard/data/trendrules.h"

#include "dashboard/data/transactiontotals.h"
#include "database/daynumbers.h"

#include <sqlite3.h>

#include <QtCore/QHash>
#include <QtCore/QLocale>

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

json dayText(qint64 day, const QTimeZone &zone)
{
    return localIsoText(db::dateFromDayNumber(day, zone), zone);
}

/// Month points from the month of `first` to the month of `last`, labelled by `label`.
std::vector<TrendWindow::Point> monthPoints(const QDate &first, const QDate &last, const QTimeZone &zone,
                                            bool withYear)
{
    std::vector<TrendWindow::Point> points;
    // The walk starts on the first of the month even when `first` is later: a range from 15
    // January begins with a point at 1 January, before the window's own first day. Stepping from a
    // first of the month also keeps `addMonths` from shortening the day in short months.
    for (QDate month(first.year(), first.month(), 1); month <= last; month = month.addMonths(1)) {
        const qint64 day = dayOf(month);
        // The data's label is the same in every language ("Jan"); the charts word the date themselves.
        std::string label = QLocale::c().monthName(month.month(), QLocale::ShortFormat).toStdString();
        // The year is padded to two digits: 2007 % 100 is 7 and becomes "07", so January 2007
        // reads "Jan 07".
        if (withYear)
            label += ' ' + QString::number(month.year() % 100).rightJustified(2, u'0').toStdString();
        points.push_back({day, {{"date", dayText(day, zone)}, {"monthLabel", label}}});
    }
    return points;
}

std::vector<TrendWindow::Point> dayPoints(qint64 first, qint64 last, const QTimeZone &zone, bool monthAndDay)
{
    std::vector<TrendWindow::Point> points;
    // One point per day without a gap; `pointOf` relies on this when it finds a daily index by
    // subtraction. A `last` before `first` gives no points.
    for (qint64 day = first; day <= last; ++day) {
        const QDate date = dateOfDay(day);
        const std::string label = monthAndDay ? QStringLiteral("%1/%2").arg(date.month()).arg(date.day()).toStdString()
                                              : std::to_string(date.day());
        points.push_back({day, {{"date", dayText(day, zone)}, {"dayLabel", label}}});
    }
    return points;
}

} // namespace

std::optional<std::size_t> TrendWindow::pointOf(qint64 day) const
{
    // The check uses the window's days, not the points', because a month point can start before
    // `firstDay`: in a range from 15 January, 10 January lies after the first point's day and
    // still has no point.
    if (day < firstDay || day > lastDay || points.empty())
        return std::nullopt;
    // With a first point at day 19971, day 19975 is index 4.
    if (!monthly)
        return std::size_t(day - points.front().day);
    // Points are in month order: the last whose first day is not after `day`.
    const auto it = std::upper_bound(points.begin(), points.end(), day,
                                     [](qint64 d, const Point &p) { return d < p.day; });
    // `it` is the first point that starts after `day`, so the point before it holds the day; at
    // `begin()` there is none before it.
    return it == points.begin() ? std::nullopt : std::optional<std::size_t>(std::size_t(it - points.begin()) - 1);
}

json localIsoText(const QDateTime &at, const QTimeZone &zone)
{
    // An invalid date-time becomes a JSON null instead of a text.
    if (!at.isValid())
        return nullptr;
    return at.toTimeZone(zone).toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s).toStdString();
}

TrendWindow past30Days(qint64 today, const QDateTime &now, const QTimeZone &zone)
{
    TrendWindow w;
    w.period = u"past_30_days"_s;
    // Both ends count, so 29 days back gives 30 points: for today 20000 the window is 19971 to
    // 20000.
    w.firstDay = today - 29;
    w.lastDay = today;
    w.startDate = dayText(w.firstDay, zone);
    w.endDate = localIsoText(now, zone);
    w.points = dayPoints(w.firstDay, w.lastDay, zone, false);
    return w;
}

TrendWindow past12Months(qint64 today, const QTimeZone &zone)
{
    TrendWindow w;
    w.period = u"past_12_months"_s;
    w.monthly = true;
    const QDate now = dateOfDay(today);
    // Eleven months back and the current one make twelve. For 17 May 2024 the window runs from 1
    // June 2023 to 31 May 2024; the end is found as the day before the next month's first, which
    // fits months of any length.
    const QDate firstMonth = QDate(now.year(), now.month(), 1).addMonths(-11);
    const QDate lastDay = QDate(now.year(), now.month(), 1).addMonths(1).addDays(-1);
    w.firstDay = dayOf(firstMonth);
    w.lastDay = dayOf(lastDay);
    w.startDate = dayText(w.firstDay, zone);
    w.endDate = dayText(w.lastDay, zone);
    w.points = monthPoints(firstMonth, lastDay, zone, false);
    return w;
}

TrendWindow customRange(const QDateTime &start, const QDateTime &end, const QTimeZone &zone)
{
    TrendWindow w;
    // Which calendar day a moment belongs to depends on the zone, so both ends are moved into it
    // before the time of day is dropped.
    QDate first = start.toTimeZone(zone).date();
    const QDate last = end.toTimeZone(zone).date();
    // A range of centuries would make a point for every month of them.
    if (first < last.addYears(-kMaxTrendRangeYears))
        first = last.addYears(-kMaxTrendRangeYears);
    w.firstDay = dayOf(first);
    w.lastDay = dayOf(last);
    w.startDate = localIsoText(start, zone);
    w.endDate = localIsoText(end, zone);
    const qint64 span = w.lastDay - w.firstDay;
    // The span is the distance between the ends, not the number of days: 1 to 31 January is 30 and
    // gives 31 day points, 1 January to 1 February is 31 and gives 2 month points. A negative span
    // stays daily, where the day loop yields nothing.
    w.monthly = span > 30;
    w.period = w.monthly ? u"custom_range_monthly"_s : u"custom_range_daily"_s;
    w.points = w.monthly ? monthPoints(first, last, zone, true) : dayPoints(w.firstDay, w.lastDay, zone, true);
    return w;
}

json emptyTrendResult(const QString &period, const QDateTime &now, const QTimeZone &zone)
{
    const json at = localIsoText(now, zone);
    return {{"dailyData", json::array()}, {"startDate", at}, {"endDate", at}, {"period", period.toStdString()}};
}

namespace trenddetail {

bool parseNumber(std::string_view &text, double &out)
{
    // JSON numbers only: no leading "+", no "inf" or "nan", no text in quotes.
    if (text.empty() || !(text.front() == '-' || (text.front() >= '0' && text.front() <= '9')))
        return false;
    // The test above lets "-inf" and "-nan" through to `from_chars`, which can read them, so
    // `isfinite` has to refuse them. A number too large for a double fails through `r.ec`.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    if (r.ec != std::errc() || !std::isfinite(out))
        return false;
    // The rest stays for the caller: "400.5}" leaves "}". On failure `text` has not moved.
    text.remove_prefix(std::size_t(r.ptr - text.data()));
    return true;
}

bool parseIntegerKey(std::string_view &text, qint64 &out)
{
    // Takes an optional minus and digits and stops at the next character, leaving the closing
    // quote for the caller to check. Empty text, a leading blank or plus, and a number outside
    // qint64 all fail.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    if (r.ec != std::errc() || r.ptr == text.data())
        return false;
    text.remove_prefix(std::size_t(r.ptr - text.data()));
    return true;
}

} // namespace trenddetail

std::optional<qint64> resolveScopeTypeId(db::FarmDatabase &database, qint64 farmId, const QString &scopeType)
{
    // Should a name occur twice, the lowest id wins; `weightReportCondition` picks by the same
    // rule with MIN.
    const auto rows = database
                          .customSelect(u"SELECT type_id FROM types WHERE farm_id = ? AND type_type = 'scope_type' AND "
                                        "type_name = ? ORDER BY type_id LIMIT 1"_s,
                                        {farmId, scopeType})
                          .get();
    if (rows.empty() || !rows.front().at(0).integer())
        return std::nullopt;
    return *rows.front().at(0).integer();
}

ScopeConditions scopeConditions(db::FarmDatabase &database, qint64 farmId, const TrendScope &scope)
{
    ScopeConditions c;
    // An empty condition that is set means all rows of the farm, while an unset one means no rows.
    // Callers test for this before they query.
    if (scope.wholeFarm()) {
        c.reports.emplace();
        c.animals.emplace();
        return c;
    }
    // The name is matched here exactly as given, while the animal side below compares in lower
    // case. Type and id are both present from here on, as `wholeFarm` is true when either is
    // missing.
    if (const auto typeId = resolveScopeTypeId(database, farmId, *scope.type))
        c.reports = ScopeCondition{{}, u" AND scope_type_id = ? AND scope_id = ?"_s, {*typeId, *scope.id}};
    const QString kind = scope.type->toLower();
    // These are inner joins, so a record whose animal (or, for places, whose path) is not found in
    // the same farm drops out. They hold no placeholders; one here would have to be bound before
    // the farm id and the days.
    const QString placed = u" JOIN animals a ON a.animal_id = d.animal_id AND a.farm_id = d.farm_id"_s;
    const QString pathed = placed + u" JOIN paths p ON p.path_id = a.path_id AND p.farm_id = a.farm_id"_s;
    if (kind == u"building")
        c.animals = ScopeCondition{pathed, u" AND p.building_id = ?"_s, {*scope.id}};
    else if (kind == u"section")
        c.animals = ScopeCondition{pathed, u" AND p.section_id = ?"_s, {*scope.id}};
    else if (kind == u"coop")
        c.animals = ScopeCondition{pathed, u" AND p.coop_id = ?"_s, {*scope.id}};
    else if (kind == u"flock")
        c.animals = ScopeCondition{placed, u" AND a.flock_id = ?"_s, {*scope.id}};
    else if (kind == u"animal")
        // The animal's own records count for its scope.
        c.animals = ScopeCondition{{}, u" AND d.animal_id = ?"_s, {*scope.id}};
    return c;
}

std::optional<ScopeCondition> weightReportCondition(db::FarmDatabase &database, qint64 farmId, const TrendScope &scope)
{
    if (scope.wholeFarm())
        return ScopeCondition{};
    const QString kind = scope.type->toLower();
    if (kind == u"animal")
        return std::nullopt;
    // The scope's own type and those of the places it may hold, in one read.
    QHash<QString, qint64> typeIds;
    for (const db::sql::Row &row :
         database
             .customSelect(u"SELECT type_name, MIN(type_id) FROM types WHERE farm_id = ? AND type_type = 'scope_type' "
                           "AND type_name IN (?, 'Section', 'Coop') GROUP BY type_name"_s,
                           {farmId, *scope.type})
             .get()) {
        if (row.at(0).text() && row.at(1).integer())
            typeIds.insert(*row.at(0).text(), *row.at(1).integer());
    }
    QStringList parts;
    ScopeCondition c;
    if (const auto own = typeIds.constFind(*scope.type); own != typeIds.cend()) {
        parts << u"(r.scope_type_id = ? AND r.scope_id = ?)"_s;
        c.values.insert(c.values.end(), {*own, *scope.id});
    }
    // Adds the reports filed for places of type `level` within the scope, looked up in `paths`, or
    // nothing when the farm lacks that type. `column` and `owner` become part of the SQL text, so
    // they have to be fixed column names.
    const auto inside = [&](const QString &level, const char *column, const char *owner) {
        const auto type = typeIds.constFind(level);
        if (type == typeIds.cend())
            return;
        parts << u"(r.scope_type_id = ? AND r.scope_id IN (SELECT %1 FROM paths WHERE farm_id = ? AND %2 = ? AND %1 IS "
                 "NOT NULL))"_s.arg(QLatin1String(column), QLatin1String(owner));
        c.values.insert(c.values.end(), {*type, farmId, *scope.id});
    };
    if (kind == u"building") {
        inside(u"Section"_s, "section_id", "building_id");
        inside(u"Coop"_s, "coop_id", "building_id");
    } else if (kind == u"section") {
        inside(u"Coop"_s, "coop_id", "section_id");
    }
    // Without a part no report can match, and " AND ()" would not be valid SQL.
    if (parts.isEmpty())
        return std::nullopt;
    // The outer brackets keep the ORs from escaping the farm and date conditions, since AND binds
    // tighter. For building 7 with all three types found, the values are: own type, 7, section
    // type, farm, 7, coop type, farm, 7.
    c.condition = u" AND ("_s + parts.join(u" OR "_s) + u')';
    return c;
}

std::map<qint64, DayWeight> scopeWeightsByDay(db::FarmDatabase &database, qint64 farmId, qint64 firstDay,
                                              qint64 lastDay, const TrendScope &scope,
                                              const ScopeConditions *conditions)
{
    std::map<qint64, DayWeight> days;
    if (lastDay < firstDay)
        return days;
    if (const std::optional<ScopeCondition> reports = weightReportCondition(database, farmId, scope)) {
        std::vector<db::sql::Value> args{farmId, firstDay, lastDay};
        args.insert(args.end(), reports->values.begin(), reports->values.end());
        streamRows(database,
                   u"SELECT r.report_date, r.avg_weight, r.animal_count FROM feed_produce_weight_reports r WHERE "
                   "r.farm_id = ? AND r.report_date BETWEEN ? AND ? AND r.avg_weight > 0"_s +
                       reports->condition,
                   args, [&](sqlite3_stmt *s) {
                       // Reports and single animals add to the same day, so its mean goes by head
                       // count: a report of 2000 g for 3 animals and one animal of 2400 g give
                       // (6000 + 2400) / 4 = 2100 g.
                       days[sqlite3_column_int64(s, 0)].addReport(sqlite3_column_double(s, 1),
                                                                  sqlite3_column_int64(s, 2));
                   });
    }
    // Only the animal half is used: the reports above follow the wider rule that includes places
    // inside the scope.
    const std::optional<ScopeCondition> animals =
        conditions ? conditions->animals : scopeConditions(database, farmId, scope).animals;
    if (animals) {
        std::vector<db::sql::Value> args{farmId, firstDay, lastDay};
        args.insert(args.end(), animals->values.begin(), animals->values.end());
        streamRows(database,
                   u"SELECT d.report_date, d.weight FROM animal_feed_produce_weight_directs d"_s + animals->join +
                       u" WHERE d.farm_id = ? AND d.report_date BETWEEN ? AND ? AND d.weight > 0"_s +
                       animals->condition,
                   args, [&](sqlite3_stmt *s) { days[sqlite3_column_int64(s, 0)].addAnimal(sqlite3_column_double(s, 1)); });
    }
    return days;
}

void streamRows(db::FarmDatabase &database, const QString &sql, const std::vector<db::sql::Value> &args,
                const std::function<void(sqlite3_stmt *)> &fn)
{
    database.withConnection([&](db::sql::Connection &connection) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *raw = nullptr;
        if (sqlite3_prepare_v2(connection.handle(), text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(connection.handle()));
        // Owning the statement here finalizes it also when `fn` or the check after the loop
        // throws.
        const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(raw, &sqlite3_finalize);
        std::vector<QByteArray> texts; // kept alive until the statement is done
        texts.reserve(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            const int at = int(i) + 1;
            if (const qint64 *v = args[i].integer())
                sqlite3_bind_int64(raw, at, *v);
            else if (const double *v = args[i].real())
                sqlite3_bind_double(raw, at, *v);
            else if (const QString *v = args[i].text()) {
                texts.push_back(v->toUtf8());
                // SQLITE_STATIC makes SQLite keep the pointer instead of copying the text.
                sqlite3_bind_text(raw, at, texts.back().constData(), int(texts.back().size()), SQLITE_STATIC);
            } else
                sqlite3_bind_null(raw, at);
        }
        int rc;
        while ((rc = sqlite3_step(raw)) == SQLITE_ROW)
            fn(raw);
        // An error ends the loop just as the last row does, and the code tells them apart. By then
        // `fn` may have seen some rows, and what it added stays with the caller.
        if (rc != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(connection.handle()));
    });
}

} // namespace tolvane::dashboard
