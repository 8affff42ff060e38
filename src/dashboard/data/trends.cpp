/*
 * Computes the feed and weight, production and health trends as JSON and describes each as a
 * request. `toRequest` packs an event into named inputs, the spec's job unpacks them with
 * `trendQueryOf`, and a compute function picks the window, reads the tables into one slot per day
 * and folds the days into the window's points. The input names written by `toRequest` have to
 * match those `trendQueryOf` reads. The figures are read through `readSource`, so that a table
 * that fails does not take the whole chart with it.
 */
#include "dashboard/data/trends.h"

#include "dashboard/data/jobreads.h"
#include "dashboard/data/storedtypenames.h"
#include "database/daynumbers.h"

#include <sqlite3.h>

#include <array>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

std::string_view textColumn(sqlite3_stmt *s, int column)
{
    // The view points into SQLite's own buffer and holds until the next step of the statement, so
    // it has to be parsed within the row's callback. The text is fetched before its length, so
    // that the byte count is that of the UTF-8 form. NULL becomes an empty view, which
    // `parseQuantityMap` takes as an empty map.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return text ? std::string_view(text, std::size_t(sqlite3_column_bytes(s, column))) : std::string_view();
}

/// Reads one row source of a window; a failing read leaves that source out (the other still counts).
template<typename Fn>
void readSource(const char *what, Fn &&read)
{
    // Handles what `streamRows` throws; anything that is not a `std::exception` passes on to the
    // caller.
    try {
        read();
    } catch (const std::exception &e) {
        logJobFailure(what, e);
    }
}

/// The base of a source's query over the window's days: its columns, the scope's joins and conditions.
QString sourceSql(const char *columns, const char *table, const char *alias, const ScopeCondition &scope,
                  const char *extra)
{
    // The placeholders come in the order farm id, first day, last day, those in `extra`, those of
    // the scope, and the arguments have to follow it. The columns are written with the alias
    // because the scope's joins bring in tables that have a `farm_id` of their own.
    const QString a = QString::fromLatin1(alias);
    return u"SELECT "_s + QString::fromLatin1(columns) + u" FROM "_s + QString::fromLatin1(table) + u' ' + a +
           scope.join + u" WHERE "_s + a + u".farm_id = ? AND "_s + a + u".report_date BETWEEN ? AND ?"_s +
           QString::fromLatin1(extra) + scope.condition;
}

std::vector<db::sql::Value> sourceArgs(qint64 farmId, const TrendWindow &w, const ScopeCondition &scope)
{
    // These are the values for a `sourceSql` text whose `extra` has no placeholder;
    // `productionByDay` has one and puts its value in afterwards.
    std::vector<db::sql::Value> args{farmId, w.firstDay, w.lastDay};
    args.insert(args.end(), scope.values.begin(), scope.values.end());
    return args;
}

json scopeFilterOf(const TrendScope &scope)
{
    // An unset type or id is written as null, so both keys are present either way.
    return {{"scopeFilter", scope.type ? json(scope.type->toStdString()) : json(nullptr)},
            {"scopeIdFilter", scope.id ? json(*scope.id) : json(nullptr)}};
}

json resultOf(const TrendWindow &w, json points)
{
    return {{"dailyData", std::move(points)}, {"startDate", w.startDate}, {"endDate", w.endDate},
            {"period", w.period.toStdString()}};
}

std::optional<TrendWindow> windowOf(const TrendQuery &q)
{
    // Other chart types give no window, "custom_range" included: `computeHealthTrend` builds that
    // one itself from the two custom dates.
    if (q.chartType == u"past_30_days")
        return past30Days(q.today, q.now, q.zone);
    if (q.chartType == u"past_12_months")
        return past12Months(q.today, q.zone);
    return std::nullopt;
}

// --- feed and weight ------------------------------------------------------------------------------------------

struct DayFeedWeight {
    // The reports' sums: feed and fed animals.
    double feed = 0, fed = 0;
    // Tells a day whose reports add up to 0 from a day without reports: the first counts in a
    // month's mean, the second does not.
    bool fromReports = false;
    // The per-animal records' feed and count.
    double animalFeed = 0;
    // The number of records, not of distinct animals: two records of one animal on a day count as
    // 2.
    qint64 animals = 0;

    bool any() const { return fromReports || animals > 0; }
    double figure() const
    {
        // Feed is divided by the summed head count, so large reports weigh more: 1000 for 10
        // animals and 200 for 2 give 1200 / 12 = 100. With no animals counted the figure is 0,
        // which avoids a division by zero.
        const double reportFeed = fed >= 1 ? feed / fed : 0.0;
        if (animals == 0)
            return reportFeed;
        const double feedMean = animalFeed / double(animals);
        if (!fromReports)
            return feedMean;
        // With both sources present, each mean has the same say, however many animals stand behind
        // it: 100 from the reports and 150 from the animal records give 125.
        return (reportFeed + feedMean) / 2;
    }
};

double mapTotal(std::string_view text)
{
    // Adds up the quantities of all types in the map: {"31": 600, "32": 400.5} gives 1000.5.
    double total = 0;
    if (!parseQuantityMap(text, [&](qint64, double v) { total += v; }))
        return 0; // a map that cannot be read counts as empty
    return total;
}

/// The feed figures of the window's days; with `weights`, the scope's weighings too (`scopeWeightsByDay`), read
/// from the same rows: only for a scope whose weighing rows are its feed rows (the whole farm), so that each
/// table is walked once.
std::vector<DayFeedWeight> feedWeightByDay(db::FarmDatabase &database, qint64 farmId, const TrendWindow &w,
                                           const ScopeConditions &scope,
                                           std::map<qint64, DayWeight> *weights = nullptr)
{
    // One slot per day, indexed from `firstDay`; a reversed window gives an empty vector instead
    // of a negative size.
    std::vector<DayFeedWeight> days(std::size_t(std::max<qint64>(w.lastDay - w.firstDay + 1, 0)));
    // A day outside the window gives null, which keeps a stored date from indexing past the
    // vector.
    const auto at = [&](qint64 day) -> DayFeedWeight * {
        return day >= w.firstDay && day <= w.lastDay ? &days[std::size_t(day - w.firstDay)] : nullptr;
    };
    if (scope.reports) {
        // Columns 3 and 4 say which figure a row serves. With `weights`, rows without feed are let
        // in too and the flags are worked out per row. Without it they are the constants 1 and 0,
        // so columns 5 and 6, which that query lacks, are not touched. The callback goes by
        // position, so the column list and the indices have to change together. In both forms a
        // report without an `avg_weight` counts for neither figure.
        readSource("feed and weight reports", [&] {
            // The conditions are read as columns where one pass serves both figures, so each keeps its own.
            streamRows(database,
                       sourceSql(weights ? "r.report_date, r.feed_quantities, r.feed_animal_count, "
                                           "r.feed_quantities IS NOT NULL, r.avg_weight > 0, r.avg_weight, "
                                           "r.animal_count"
                                         : "r.report_date, r.feed_quantities, r.feed_animal_count, 1, 0",
                                 "feed_produce_weight_reports", "r", *scope.reports,
                                 weights ? " AND r.avg_weight IS NOT NULL"
                                         : " AND r.feed_quantities IS NOT NULL AND r.avg_weight IS NOT NULL"),
                       sourceArgs(farmId, w, *scope.reports), [&](sqlite3_stmt *s) {
                           const qint64 date = sqlite3_column_int64(s, 0);
                           // The weighing is taken before the feed checks, since a row without a
                           // feed map still counts as a weighing. The creation of a day's entry on
                           // first use is left to the map's `operator[]`.
                           if (sqlite3_column_int(s, 4))
                               (*weights)[date].addReport(sqlite3_column_double(s, 5), sqlite3_column_int64(s, 6));
                           DayFeedWeight *day = at(date);
                           if (!day || !sqlite3_column_int(s, 3))
                               return;
                           // A map that cannot be read adds 0 here, yet the report's animals still
                           // go into `fed` on the next line and lower the day's figure.
                           day->feed += mapTotal(textColumn(s, 1));
                           day->fed += double(sqlite3_column_int64(s, 2));
                           day->fromReports = true;
                       });
        });
    }
    if (scope.animals) {
        // Built like the report source, with the flags in columns 2 and 3 and the weight in column
        // 4. A record without a weight counts for neither figure; one with a weight of 0 counts
        // for feed alone.
        readSource("per-animal feed and weight", [&] {
            streamRows(database,
                       sourceSql(weights ? "d.report_date, d.feed_quantities, d.feed_quantities IS NOT NULL, "
                                           "d.weight > 0, d.weight"
                                         : "d.report_date, d.feed_quantities, 1, 0",
                                 "animal_feed_produce_weight_directs", "d", *scope.animals,
                                 weights ? " AND d.weight IS NOT NULL"
                                         : " AND d.feed_quantities IS NOT NULL AND d.weight IS NOT NULL"),
                       sourceArgs(farmId, w, *scope.animals), [&](sqlite3_stmt *s) {
                           const qint64 date = sqlite3_column_int64(s, 0);
                           if (sqlite3_column_int(s, 3))
                               (*weights)[date].addAnimal(sqlite3_column_double(s, 4));
                           DayFeedWeight *day = at(date);
                           if (!day || !sqlite3_column_int(s, 2))
                               return;
                           day->animalFeed += mapTotal(textColumn(s, 1));
                           // Counted also when the map is empty or unreadable, so such a record
                           // pulls the day's mean towards 0.
                           ++day->animals;
                       });
        });
    }
    return days;
}

// --- production -----------------------------------------------------------------------------------------------

std::vector<double> productionByDay(db::FarmDatabase &database, qint64 farmId, qint64 produceTypeId,
                                    const TrendWindow &w, const ScopeConditions &scope)
{
    std::vector<double> days(std::size_t(std::max<qint64>(w.lastDay - w.firstDay + 1, 0)), 0.0);
    const auto add = [&](sqlite3_stmt *s) {
        const qint64 day = sqlite3_column_int64(s, 0);
        if (day < w.firstDay || day > w.lastDay)
            return;
        double quantity = 0;
        // The map is walked whole and the asked type picked out; should its key occur twice, the
        // last value stands. A map that fails to parse adds nothing, even if the type was in it.
        if (!parseQuantityMap(textColumn(s, 1), [&](qint64 type, double v) {
                if (type == produceTypeId)
                    quantity = v;
            }))
            return;
        // The test is made per row, before summing: rows of 50 and -20 on one day give 50, not 30.
        if (quantity > 0) // nothing produced, or a correction below 0: no point of its own
            days[std::size_t(day - w.firstDay)] += quantity;
    };
    // Rows whose map cannot name the type (its id and the closing quote of a key appear nowhere) add nothing: SQLite
    // leaves them out before they are read.
    const QString key = QString::number(produceTypeId) + u'"';
    // The key belongs to the `instr` placeholder, the fourth one, after farm id and the two days
    // and before the scope's values; hence position 3. The filter is a coarse one: for type 1 the
    // key `1"` is also found in `"31"`, and the comparison in `add` settles it. A NULL map fails
    // the `instr` test and is left out as well.
    const auto withKey = [&](std::vector<db::sql::Value> args) {
        args.insert(args.begin() + 3, key);
        return args;
    };
    if (scope.reports) {
        readSource("production reports", [&] {
            streamRows(database,
                       sourceSql("r.report_date, r.produce_quantities", "feed_produce_weight_reports", "r",
                                 *scope.reports, " AND instr(r.produce_quantities, ?) > 0"),
                       withKey(sourceArgs(farmId, w, *scope.reports)), add);
        });
    }
    if (scope.animals) {
        // Goes into the same day slots as the reports, so a day's production is the sum of both
        // sources.
        readSource("per-animal production", [&] {
            streamRows(database,
                       sourceSql("d.report_date, d.produce_quantities", "animal_feed_produce_weight_directs", "d",
                                 *scope.animals, " AND instr(d.produce_quantities, ?) > 0"),
                       withKey(sourceArgs(farmId, w, *scope.animals)), add);
        });
    }
    return days;
}

// --- health ---------------------------------------------------------------------------------------------------

/// day -> count of one grouped health read over the window's days.
std::vector<qint64> healthByDay(db::FarmDatabase &database, qint64 farmId, const TrendWindow &w, const char *what,
                                const QString &sql)
{
    // `sql` has to take farm id, first day and last day in that order and to return the day and
    // its count as the first two columns. A failed read leaves the remaining days at 0.
    std::vector<qint64> days(std::size_t(std::max<qint64>(w.lastDay - w.firstDay + 1, 0)), 0);
    if (days.empty())
        return days;
    readSource(what, [&] {
        streamRows(database, sql, {farmId, w.firstDay, w.lastDay}, [&](sqlite3_stmt *s) {
            const qint64 day = sqlite3_column_int64(s, 0);
            if (day >= w.firstDay && day <= w.lastDay)
                days[std::size_t(day - w.firstDay)] += sqlite3_column_int64(s, 1);
        });
    });
    return days;
}

/// The sums of `days` (indexed from the window's first day) per point of the window.
template<typename T>
std::vector<T> perPoint(const TrendWindow &w, const std::vector<T> &days)
{
    // In a daily window each day is its own point and the sums are the days themselves; in a
    // monthly one the days of a month fall together, so 3 on 4 May and 2 on 20 May give 5 for May.
    // This suits counts; the feed and weight trend needs means and folds its days itself.
    std::vector<T> points(w.points.size(), T{});
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (const auto p = w.pointOf(w.firstDay + qint64(i)))
            points[*p] += days[i];
    }
    return points;
}

} // namespace

json computeFeedWeightTrend(db::FarmDatabase &database, const TrendQuery &query)
{
    const std::optional<TrendWindow> w = windowOf(query);
    if (!w)
        return emptyTrendResult(u"past_30_days"_s, query.now, query.zone);
    // One set of conditions serves the feed read and, for a scope, the animals' weighings below,
    // which saves looking them up twice.
    const ScopeConditions scope = scopeConditions(database, query.farmId, query.scope);
    std::map<qint64, DayWeight> weights;
    // For the whole farm the weighings lie in the very rows the feed read walks. A narrower scope
    // counts weight reports of places inside it, which its feed does not, so the weights need a
    // read of their own.
    const bool onePass = query.scope.wholeFarm();
    const std::vector<DayFeedWeight> days =
        feedWeightByDay(database, query.farmId, *w, scope, onePass ? &weights : nullptr);
    if (!onePass) {
        // `weights` is assigned after both tables have been read, so a failure in either leaves it
        // empty while the feed line still counts.
        readSource("weighings", [&] {
            weights = scopeWeightsByDay(database, query.farmId, w->firstDay, w->lastDay, query.scope, &scope);
        });
    }
    // A month's figure is the mean of its days with figures (a day of 0 counts as a day); feed and weight each
    // count their own days.
    struct Sum {
        double feed = 0, weight = 0;
        qint64 feedDays = 0, weightDays = 0;
    };
    // Runs parallel to the window's points, so the index from `pointOf` fits both.
    std::vector<Sum> sums(w->points.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (!days[i].any())
            continue;
        // Days with 120 and 0 in one month give 120 / 2 = 60, while a day without records adds
        // neither feed nor a day. In a daily window a point has at most one such day and shows its
        // figure unchanged.
        if (const auto p = w->pointOf(w->firstDay + qint64(i))) {
            sums[*p].feed += days[i].figure();
            ++sums[*p].feedDays;
        }
    }
    for (const auto &[day, weighed] : weights) {
        if (!weighed.any())
            continue;
        if (const auto p = w->pointOf(day)) {
            sums[*p].weight += weighed.mean();
            ++sums[*p].weightDays;
        }
    }
    json points = json::array();
    for (std::size_t i = 0; i < w->points.size(); ++i) {
        json point = w->points[i].fields;
        const Sum &s = sums[i];
        // A point without any day of figures shows 0, not null, which also avoids dividing by
        // zero.
        point["avgFeedPerAnimal"] = s.feedDays ? s.feed / double(s.feedDays) : 0.0;
        point["avgWeight"] = s.weightDays ? s.weight / double(s.weightDays) : 0.0;
        points.push_back(std::move(point));
    }
    json out = resultOf(*w, std::move(points));
    out.update(scopeFilterOf(query.scope));
    return out;
}

json computeProductionTrend(db::FarmDatabase &database, const TrendQuery &query)
{
    const std::optional<TrendWindow> w = windowOf(query);
    if (!w) {
        json empty = emptyTrendResult(u"past_30_days"_s, query.now, query.zone);
        empty["produceTypeName"] = "";
        // An empty scope writes both filters as null, so this result has the same keys as a
        // computed one.
        empty.update(scopeFilterOf({}));
        return empty;
    }
    const ScopeConditions scope = scopeConditions(database, query.farmId, query.scope);
    // The day counts are summed into the points; a month shows its total, not a mean as feed and
    // weight do.
    const std::vector<double> perPointCounts =
        perPoint(*w, productionByDay(database, query.farmId, query.produceTypeId, *w, scope));
    json points = json::array();
    for (std::size_t i = 0; i < w->points.size(); ++i) {
        json point = w->points[i].fields;
        point["productionCount"] = perPointCounts[i];
        points.push_back(std::move(point));
    }
    json out = resultOf(*w, std::move(points));
    out["produceTypeName"] = produceTypeName(database, query.farmId, query.produceTypeId).toStdString();
    out.update(scopeFilterOf(query.scope));
    return out;
}

json computeHealthTrend(db::FarmDatabase &database, const TrendQuery &query)
{
    std::optional<TrendWindow> w = windowOf(query);
    // Both dates are needed; with one missing, the result below is the empty one named
    // "past_30_days". The scope plays no part in this trend, whose two reads cover the whole farm.
    if (!w && query.chartType == u"custom_range" && query.customStart && query.customEnd)
        w = customRange(*query.customStart, *query.customEnd, query.zone);
    if (!w)
        return emptyTrendResult(u"past_30_days"_s, query.now, query.zone);
    const std::vector<qint64> dead = perPoint(
        *w, healthByDay(database, query.farmId, *w, "mortality",
                        u"SELECT mortality_date, SUM(COALESCE(total_mortality_count, 0)) FROM mortality_reports WHERE "
                        "farm_id = ? AND mortality_date BETWEEN ? AND ? GROUP BY mortality_date"_s));
    // Rows with a NULL count fail the `> 0` test here, while the mortality read turns them into 0
    // before summing.
    const std::vector<qint64> ill = perPoint(
        *w, healthByDay(database, query.farmId, *w, "illness",
                        u"SELECT report_date, SUM(ill_animal_count) FROM daily_health_statuses WHERE farm_id = ? AND "
                        "report_date BETWEEN ? AND ? AND ill_animal_count > 0 GROUP BY report_date"_s));
    json points = json::array();
    for (std::size_t i = 0; i < w->points.size(); ++i) {
        json point = w->points[i].fields;
        point["mortalityCount"] = dead[i];
        point["illnessCount"] = ill[i];
        points.push_back(std::move(point));
    }
    // For a custom range the period is the one `customRange` chose, "custom_range_daily" or
    // "custom_range_monthly". An end before the start gives empty `dailyData`.
    return resultOf(*w, std::move(points));
}

QString produceTypeName(db::FarmDatabase &database, qint64 farmId, qint64 produceTypeId)
{
    const auto rows = database
                          .customSelect(u"SELECT type_name FROM types WHERE farm_id = ? AND type_id = ? AND type_type = "
                                        "'produce_type' LIMIT 1"_s,
                                        {farmId, produceTypeId})
                          .get();
    // A stored name wins if it is not empty. Otherwise an id within the list of usual names takes
    // its entry there.
    if (!rows.empty() && rows.front().at(0).text() && !rows.front().at(0).text()->isEmpty())
        return *rows.front().at(0).text();
    // Ids start at 1 and the list at 0, so id 1 reads entry 0; ids of 0, below 0 or past the
    // list's end fall through to the empty name.
    if (produceTypeId >= 1 && produceTypeId <= qint64(kUsualProduceNames.size()))
        return QString::fromLatin1(kUsualProduceNames[std::size_t(produceTypeId - 1)]);
    return QString(); // the chart names it "Produce" in its language
}

// --- requests -------------------------------------------------------------------------------------------------

namespace {

std::optional<QString> textInput(const RequestInputs &in, QStringView name)
{
    // A null or a value of another kind reads as none, which is how the nulls written by
    // `optionalInput` come back as unset.
    const json &v = in.value(name);
    return v.is_string() ? std::optional<QString>(QString::fromStdString(v.get<std::string>())) : std::nullopt;
}

std::optional<QDateTime> dateInput(const RequestInputs &in, QStringView name)
{
    // Dates travel as milliseconds since the epoch. UTC here merely fixes the moment;
    // `customRange` moves it into the query's zone before it takes the calendar day.
    const json &v = in.value(name);
    return v.is_number_integer() ? std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(v.get<qint64>(), Qt::UTC))
                                 : std::nullopt;
}

json optionalInput(const std::optional<QString> &text)
{
    return text ? json(text->toStdString()) : json(nullptr);
}

TrendQuery trendQueryOf(const JobContext &context)
{
    const RequestInputs &in = context.inputs;
    TrendQuery q;
    q.farmId = in.farmId().value_or(0);
    // A missing chart type becomes an empty text, for which there is no window, so the trend comes
    // out empty.
    q.chartType = textInput(in, u"chartType").value_or(QString());
    q.scope = {textInput(in, u"scopeFilter"), in.integer(u"scopeIdFilter")};
    // The data key in `productionTrendSpec` falls back to 1 as well; the two defaults have to
    // agree, or a result would be filed under another type's key.
    q.produceTypeId = in.integer(u"produceTypeId").value_or(1);
    q.customStart = dateInput(in, u"customStartDate");
    q.customEnd = dateInput(in, u"customEndDate");
    q.now = context.now;
    // The day stored in the request wins over the clock, so a job that starts after midnight still
    // computes the day it was asked for.
    q.today = in.integer(u"day").value_or(db::dayNumberFromDate(context.now, q.zone));
    return q;
}

/// The trend rows' shared fields: feature, the 2 s throttle with its two refresh words, fresh skip, the tables.
RequestSpec trendSpec(const char *prefix, qint64 feature,
                      std::function<std::vector<DataKeyRule>(const RequestInputs &)> keys,
                      std::function<json(db::FarmDatabase &, const TrendQuery &)> compute,
                      std::function<json(const TrendQuery &)> empty)
{
    // The three trends share one list of tables, so each of them names tables it may not read
    // itself.
    return RequestSpec{
        .prefix = QString::fromLatin1(prefix),
        .feature = feature,
        .throttle = Throttle::long2s,
        .bypassWords = {u"data_refresh"_s, u"refresh"_s},
        .dependsOn = {u"feed_produce_weight_reports"_s, u"animal_feed_produce_weight_directs"_s, u"animals"_s,
                      u"paths"_s, u"types"_s, u"mortality_reports"_s, u"daily_health_statuses"_s},
        .dataKeys = std::move(keys),
        .job =
            [compute = std::move(compute), empty = std::move(empty)](JobContext &context) {
                const TrendQuery query = trendQueryOf(context);
                // The empty result is built from the query before `compute` runs, so it carries
                // the chart type and scope that were asked for.
                return emptyOnFailure(context.cancelled, "trend", empty(query),
                                      [&] { return compute(context.database, query); });
            },
    };
}

QString chartKey(const RequestInputs &in, const char *monthly, const char *daily)
{
    // A chart type that is absent or unknown takes the daily key, in step with the "past_30_days"
    // the empty results fall back to.
    return QString::fromLatin1(textInput(in, u"chartType") == u"past_12_months"_s ? monthly : daily);
}

qint64 today(const RequestContext &context)
{
    return db::dayNumberFromDate(context.now);
}

} // namespace

const RequestSpec &feedWeightTrendSpec()
{
    // Built on the first call and kept for the rest of the program, since `toRequest` hands out
    // its address.
    static const RequestSpec spec = trendSpec(
        "feed_weight_trend", 905,
        [](const RequestInputs &in) {
            return std::vector<DataKeyRule>{
                {chartKey(in, "feedWeightTrendPast12MonthsData", "feedWeightTrendPast30DaysData")}};
        },
        &computeFeedWeightTrend,
        [](const TrendQuery &q) {
            // "past_12_months" keeps its name and all else becomes "past_30_days", the same split
            // `chartKey` makes, so that the period agrees with the key.
            json empty = emptyTrendResult(q.chartType == u"past_12_months" ? q.chartType : u"past_30_days"_s, q.now, q.zone);
            empty.update(scopeFilterOf(q.scope));
            return empty;
        });
    return spec;
}

DashboardRequest toRequest(const RequestFeedWeightTrendData &event, const RequestContext &context)
{
    // The day is fixed when the request is made. Unset filters are sent as null and read back as
    // the whole farm.
    return {&feedWeightTrendSpec(),
            RequestInputs{{u"farmId"_s, event.farmId},
                          {u"chartType"_s, event.chartType.toStdString()},
                          {u"scopeFilter"_s, optionalInput(event.scopeFilter)},
                          {u"scopeIdFilter"_s, orNull(event.scopeIdFilter)},
                          {u"day"_s, today(context)}},
            event.source};
}

const RequestSpec &productionTrendSpec()
{
    static const RequestSpec spec = trendSpec(
        "production_trend", 903,
        [](const RequestInputs &in) {
            // The type's id ends the key, so each produce has its own entry: type 31 over 30 days
            // gives "productionTrendPast30DaysData_31".
            const QString type = QString::number(in.integer(u"produceTypeId").value_or(1));
            return std::vector<DataKeyRule>{
                {chartKey(in, "productionTrendPast12MonthsData_", "productionTrendPast30DaysData_") + type}};
        },
        &computeProductionTrend,
        [](const TrendQuery &q) {
            json empty = emptyTrendResult(q.chartType == u"past_12_months" ? q.chartType : u"past_30_days"_s, q.now, q.zone);
            empty["produceTypeName"] = "";
            empty.update(scopeFilterOf({}));
            return empty;
        });
    return spec;
}

DashboardRequest toRequest(const RequestProductionTrendChartData &event, const RequestContext &context)
{
    // No type asked: the farm's primary produce, as the loaded farm row names it.
    const farm::FarmDataFields &fields = farm::farmData(context.farmData);
    // With no farm row loaded the type falls back to 1. The resolved id goes into the inputs, so
    // the data key and the job see the same one.
    const qint64 produce = event.produceTypeId.value_or(fields.farm ? fields.farm->primaryProduceId : 1);
    return {&productionTrendSpec(),
            RequestInputs{{u"farmId"_s, event.farmId},
                          {u"chartType"_s, event.chartType.toStdString()},
                          {u"scopeFilter"_s, optionalInput(event.scopeFilter)},
                          {u"scopeIdFilter"_s, orNull(event.scopeIdFilter)},
                          {u"produceTypeId"_s, produce},
                          {u"day"_s, today(context)}},
            event.source};
}

const RequestSpec &healthTrendSpec()
{
    static const RequestSpec spec = trendSpec(
        "health_trend", 902,
        [](const RequestInputs &in) {
            const std::optional<QString> chart = textInput(in, u"chartType");
            // A custom range has a single key whatever its dates, daily or monthly.
            return std::vector<DataKeyRule>{{chart == u"custom_range"_s     ? u"healthTrendCustomRangeData"_s
                                             : chart == u"past_12_months"_s ? u"healthTrendPast12MonthsData"_s
                                                                            : u"healthTrendPast30DaysData"_s}};
        },
        &computeHealthTrend,
        [](const TrendQuery &q) {
            // The empty result is named "custom_range" when both dates are there; with one missing
            // it falls back to "past_30_days", as `computeHealthTrend` does.
            const bool custom = q.chartType == u"custom_range" && q.customStart && q.customEnd;
            return emptyTrendResult(custom                                ? u"custom_range"_s
                                    : q.chartType == u"past_12_months"_s ? q.chartType
                                                                          : u"past_30_days"_s,
                                    q.now, q.zone);
        });
    return spec;
}

DashboardRequest toRequest(const RequestHealthTrendChartData &event, const RequestContext &context)
{
    // No scope is sent, as the health trend covers the whole farm. The custom dates go as
    // milliseconds or null, the form `dateInput` reads.
    return {&healthTrendSpec(),
            RequestInputs{{u"farmId"_s, event.farmId},
                          {u"chartType"_s, event.chartType.toStdString()},
                          {u"customStartDate"_s, msSinceEpochOrNull(event.customStartDate)},
                          {u"customEndDate"_s, msSinceEpochOrNull(event.customEndDate)},
                          {u"day"_s, today(context)}},
            event.source};
}

} // namespace tolvane::dashboard
