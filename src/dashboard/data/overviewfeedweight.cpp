// The overview's feed and weight batch. A scope's totals gather the reports filed on it, its animals' own
// records, the reports of the places it contains (one statement per level, the level's ids as a subquery) and,
// for feed and water, a share of the reports of the places around it by how many of their animals belong to
// the scope. Every figure of the batch is derived from those totals, except three: the average weight is the
// one the feed and weight chart draws (`scopeWeightsByDay`, its last weighed day in the window), the feed
// conversion counts only the places and days that reported both feed and the primary produce, and money is the
// farm's sales in its default currency, or production at its price said to be an estimate.

#include "dashboard/data/overviewmetrics.h"

#include "dashboard/data/currencycontext.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/logging.h"
#include "dashboard/data/trendrules.h"

#include <sqlite3.h>

#include <QtCore/QMap>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

std::string_view textOf(sqlite3_stmt *s, int column)
{
    const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(s, column));
    return t ? std::string_view(t, std::size_t(sqlite3_column_bytes(s, column))) : std::string_view();
}

std::optional<double> numberOf(sqlite3_stmt *s, int column)
{
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(s, column);
        return std::isfinite(v) ? std::optional(v) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

/// Feed, water and production of a set of rows.
struct Totals {
    double feed = 0, water = 0, production = 0;
};

/// The amounts of one report row.
struct Amounts {
    double feed = 0, water = 0, production = 0;
    std::optional<double> weight;
};

Amounts amountsOf(sqlite3_stmt *s, int feedColumn, int produceColumn, int waterColumn, int weightColumn, qint64 produce)
{
    Amounts a;
    parseQuantityMap(textOf(s, feedColumn), [&](qint64, double q) { a.feed += q; });
    parseQuantityMap(textOf(s, produceColumn), [&](qint64 type, double q) {
        if (type == produce)
            a.production += q;
    });
    a.water = numberOf(s, waterColumn).value_or(0.0);
    a.weight = numberOf(s, weightColumn);
    return a;
}

void add(Totals &t, const Amounts &a)
{
    t.feed += a.feed;
    t.water += a.water;
    t.production += a.production;
}

/// Where and when a quantity was reported: a level of places (0 the scope itself, 1 an animal, 2.. the contained
/// levels), the place's id and the day.
using PlaceDay = std::tuple<int, qint64, qint64>;

/// What the batch gathers of its scope.
struct Gathered {
    Totals own, direct, contained;
    double sharedFeed = 0, sharedWater = 0;
    double growth = 0;
    qint64 animals = 0;        ///< the scope's animals the member sees
    qint64 livingAnimals = 0;
    /// The scope's own production by day (for its trend) and how often each feed type stands in its reports.
    QMap<qint64, double> ownProductionByDay;
    std::vector<std::pair<qint64, qint64>> feedTypeCounts; ///< (type, rows), in the order first met
    /// Feed and primary production of each place and day, for the feed conversion.
    std::map<PlaceDay, std::pair<double, double>> placeDays;

    double totalFeed() const { return own.feed + direct.feed + contained.feed + sharedFeed; }
    double totalWater() const { return own.water + direct.water + contained.water + sharedWater; }
    double totalProduction() const { return own.production + direct.production + contained.production; }

    void note(const PlaceDay &at, const Amounts &a)
    {
        if (a.feed == 0 && a.production == 0)
            return;
        auto &[feed, production] = placeDays[at];
        feed += a.feed;
        production += a.production;
    }
    /// The feed and production of the places and days that reported both: feed given where nothing of the
    /// primary produce was made (a beef barn on an egg farm, a day without a production report) converts into
    /// none of it.
    std::pair<double, double> converted() const
    {
        double feed = 0, production = 0;
        for (const auto &[at, amounts] : placeDays) {
            if (amounts.first > 0 && amounts.second > 0) {
                feed += amounts.first;
                production += amounts.second;
            }
        }
        return {feed, production};
    }
};

const char *kReportColumns = "scope_id, report_date, feed_quantities, produce_quantities, water_volume, avg_weight, "
                             "feed_animal_count";

/// The window's reports of one scope type whose scope id satisfies `idCondition` (SQL on `scope_id`).
void readLevel(ScopeSelection &sel, qint64 typeId, const QString &idCondition, std::vector<db::sql::Value> idValues,
               const std::function<void(qint64 scopeId, qint64 day, const Amounts &, qint64 fedAnimals)> &each)
{
    const OverviewJobArgs &a = sel.args;
    std::vector<db::sql::Value> values{a.farmId, typeId, a.startDay, a.endDay};
    values.insert(values.end(), idValues.begin(), idValues.end());
    const qint64 produce = sel.primaryProduce();
    streamRows(sel.database,
               u"SELECT "_s + QString::fromLatin1(kReportColumns) +
                   u" FROM feed_produce_weight_reports WHERE farm_id = ? AND scope_type_id = ? AND report_date BETWEEN "
                   "? AND ? AND "_s +
                   idCondition,
               values, [&](sqlite3_stmt *s) {
                   each(sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), amountsOf(s, 2, 3, 4, 5, produce),
                        sqlite3_column_type(s, 6) == SQLITE_NULL ? 0 : sqlite3_column_int64(s, 6));
               });
}

/// The contained levels of a scope kind, each with the subquery of its ids.
std::vector<std::tuple<QString, QString, std::vector<db::sql::Value>>> containedLevels(const OverviewJobArgs &a)
{
    const QString kind = a.kind();
    if (kind == u"farm")
        return {{u"Building"_s, u"scope_id IN (SELECT building_id FROM buildings WHERE farm_id = ?)"_s, {a.farmId}},
                {u"Section"_s, u"scope_id IN (SELECT section_id FROM sections WHERE farm_id = ?)"_s, {a.farmId}},
                {u"Coop"_s, u"scope_id IN (SELECT coop_id FROM coops WHERE farm_id = ?)"_s, {a.farmId}},
                {u"Flock"_s, u"scope_id IN (SELECT flock_id FROM flocks WHERE farm_id = ?)"_s, {a.farmId}}};
    if (kind == u"building")
        return {{u"Section"_s,
                 u"scope_id IN (SELECT section_id FROM paths WHERE farm_id = ? AND building_id = ? AND section_id IS "
                 "NOT NULL)"_s,
                 {a.farmId, a.scopeId}},
                {u"Coop"_s,
                 u"scope_id IN (SELECT coop_id FROM paths WHERE farm_id = ? AND building_id = ? AND coop_id IS NOT "
                 "NULL)"_s,
                 {a.farmId, a.scopeId}}};
    if (kind == u"section")
        return {{u"Coop"_s,
                 u"scope_id IN (SELECT coop_id FROM paths WHERE farm_id = ? AND section_id = ? AND coop_id IS NOT "
                 "NULL)"_s,
                 {a.farmId, a.scopeId}}};
    return {};
}

/// The places around the scope (level name, entity id), in the order of the enclosing levels.
std::vector<std::pair<QString, qint64>> enclosingPlaces(ScopeSelection &sel)
{
    const OverviewJobArgs &a = sel.args;
    const QString kind = a.kind();
    std::vector<std::pair<QString, qint64>> out;
    std::optional<qint64> pathId;
    std::optional<qint64> flockId;
    if (kind == u"animal") {
        const auto rows = sel.database
                              .customSelect(u"SELECT path_id, flock_id FROM animals WHERE farm_id = ? AND animal_id = ?"_s,
                                            {a.farmId, a.scopeId})
                              .get();
        if (rows.empty())
            return out;
        pathId = rowInteger(rows.front(), 0);
        flockId = rowInteger(rows.front(), 1);
    } else if (kind == u"coop" || kind == u"section") {
        const QString table = kind == u"coop" ? u"coops"_s : u"sections"_s;
        const auto rows = sel.database
                              .customSelect(u"SELECT path_id FROM "_s + table + u" WHERE farm_id = ? AND "_s +
                                                (kind == u"coop" ? u"coop_id"_s : u"section_id"_s) + u" = ?"_s,
                                            {a.farmId, a.scopeId})
                              .get();
        if (rows.empty() && kind == u"coop")
            return out;
        if (!rows.empty())
            pathId = rowInteger(rows.front(), 0);
    } else if (kind != u"building" && kind != u"flock") {
        return out;
    }
    const farm::PathPlace place = pathId ? sel.paths().value(*pathId) : farm::PathPlace{};
    if (kind == u"animal" && place.coopId)
        out.emplace_back(u"Coop"_s, *place.coopId);
    if ((kind == u"animal" || kind == u"coop") && place.sectionId)
        out.emplace_back(u"Section"_s, *place.sectionId);
    if ((kind == u"animal" || kind == u"coop" || kind == u"section") && place.buildingId)
        out.emplace_back(u"Building"_s, *place.buildingId);
    if (kind == u"animal" && flockId)
        out.emplace_back(u"Flock"_s, *flockId);
    out.emplace_back(u"Farm"_s, a.farmId);
    return out;
}

Gathered gather(ScopeSelection &sel, const QStringList &keys)
{
    const OverviewJobArgs &a = sel.args;
    Gathered g;
    const QString kind = a.kind();
    const std::vector<ScopeAnimal> &animals = sel.animals();
    g.animals = qint64(animals.size());
    for (const ScopeAnimal &an : animals)
        g.livingAnimals += an.alive ? 1 : 0;
    if (animals.empty() && kind != u"farm")
        return g; // a place without animals (for this member) shows nothing
    const QString scopeType = kind == u"farm" ? u"Farm"_s : a.scope;
    const qint64 ownId = kind == u"farm" ? a.farmId : a.scopeId;
    const bool wantsFeedType = keys.contains(u"feedType"_s);

    try {
        if (const std::optional<qint64> typeId = sel.scopeTypeId(scopeType)) {
            readLevel(sel, *typeId, u"scope_id = ?"_s, {ownId}, [&](qint64 id, qint64 day, const Amounts &am, qint64) {
                add(g.own, am);
                g.note({0, id, day}, am);
                g.ownProductionByDay[day] += am.production;
            });
            if (wantsFeedType) {
                // The feed types named in the scope's own reports, each row counting once per type.
                streamRows(sel.database,
                           u"SELECT feed_quantities FROM feed_produce_weight_reports WHERE farm_id = ? AND "
                           "scope_type_id = ? AND scope_id = ? AND report_date BETWEEN ? AND ? AND feed_quantities IS "
                           "NOT NULL"_s,
                           {a.farmId, *typeId, ownId, a.startDay, a.endDay}, [&](sqlite3_stmt *s) {
                               parseQuantityMap(textOf(s, 0), [&](qint64 type, double) {
                                   const auto it = std::find_if(g.feedTypeCounts.begin(), g.feedTypeCounts.end(),
                                                                [&](const auto &c) { return c.first == type; });
                                   if (it == g.feedTypeCounts.end())
                                       g.feedTypeCounts.emplace_back(type, 1);
                                   else
                                       ++it->second;
                               });
                           });
            }
        }
    } catch (const std::exception &e) {
        logJobFailure("overview own reports", e);
        g.own = {};
    }

    if (!animals.empty()) {
        try {
            double startSum = 0, endSum = 0;
            qint64 startCount = 0, endCount = 0;
            const qint64 produce = sel.primaryProduce();
            // The whole farm's animals are every record of the farm: no id list to match.
            const bool everyAnimal = kind == u"farm" && !a.worker;
            std::vector<db::sql::Value> values{a.farmId, a.startDay, a.endDay};
            if (!everyAnimal)
                values.push_back(idListParameter(sel.animalIds()));
            streamRows(sel.database,
                       u"SELECT report_date, feed_quantities, produce_quantities, water_volume, weight, animal_id FROM "
                       "animal_feed_produce_weight_directs WHERE farm_id = ? AND report_date BETWEEN ? AND ?"_s +
                           (everyAnimal ? QString() : u" AND animal_id IN (SELECT value FROM json_each(?))"_s),
                       values, [&](sqlite3_stmt *s) {
                           const qint64 day = sqlite3_column_int64(s, 0);
                           const Amounts am = amountsOf(s, 1, 2, 3, 4, produce);
                           add(g.direct, am);
                           g.note({1, sqlite3_column_int64(s, 5), day}, am);
                           if (am.weight) {
                               if (day == a.startDay) {
                                   startSum += *am.weight;
                                   ++startCount;
                               }
                               if (day == a.endDay) {
                                   endSum += *am.weight;
                                   ++endCount;
                               }
                           }
                       });
            const double w1 = startCount ? startSum / double(startCount) : 0.0;
            const double w2 = endCount ? endSum / double(endCount) : 0.0;
            if (a.startDay < a.endDay && w1 > 0 && w2 > 0)
                g.growth = std::max(0.0, (w2 - w1) / double(a.endDay - a.startDay));
        } catch (const std::exception &e) {
            logJobFailure("overview animal records", e);
            g.direct = {};
            g.growth = 0;
        }
    }

    if (kind != u"animal") {
        try {
            int tag = 2;
            for (auto &[level, condition, values] : containedLevels(a)) {
                const std::optional<qint64> typeId = sel.scopeTypeId(level);
                ++tag;
                if (!typeId)
                    continue;
                readLevel(sel, *typeId, condition, values, [&](qint64 id, qint64 day, const Amounts &am, qint64) {
                    // A limited member's figures leave out the places they are not assigned to.
                    if (!a.worker || sel.access().coversScope(level, id)) {
                        add(g.contained, am);
                        g.note({tag, id, day}, am);
                    }
                });
            }
        } catch (const std::exception &e) {
            logJobFailure("overview contained places", e);
            g.contained = {};
        }
    }

    if (kind != u"farm" && kind != u"animal" && !animals.empty()) {
        try {
            for (const auto &[level, id] : enclosingPlaces(sel)) {
                const std::optional<qint64> typeId = sel.scopeTypeId(level);
                if (!typeId)
                    continue;
                double feed = 0, water = 0;
                bool shared = false;
                readLevel(sel, *typeId, u"scope_id = ?"_s, {id}, [&](qint64, qint64, const Amounts &am, qint64 fed) {
                    if ((am.feed <= 0 && am.water <= 0) || fed < 1)
                        return;
                    feed += am.feed;
                    water += am.water;
                    shared = true;
                });
                if (!shared)
                    continue;
                // The share of the place's animals that are the scope's, worked out once per place.
                const std::vector<ScopeAnimal> place = sel.animalsOf(level, id);
                if (place.empty())
                    continue;
                qint64 common = 0;
                for (const ScopeAnimal &p : place)
                    common += sel.animalIds().contains(p.id) ? 1 : 0;
                const double share = std::clamp(double(common) / double(place.size()), 0.0, 1.0);
                g.sharedFeed += feed * share;
                g.sharedWater += water * share;
            }
        } catch (const std::exception &e) {
            logJobFailure("overview enclosing places", e);
            g.sharedFeed = g.sharedWater = 0;
        }
    }
    return g;
}

/// The scope's expected output over the window: its living animals by type, each type's daily output.
double expectedOutput(ScopeSelection &sel, const OverviewPrices &prices, qint64 days)
{
    static const QHash<QString, double> perDay{{u"chicken"_s, 0.8}, {u"turkey"_s, 0.5}, {u"duck"_s, 0.7},
                                               {u"dairy cow"_s, 25.0}, {u"goat"_s, 3.0}, {u"sheep"_s, 1.5}};
    double total = 0;
    for (const ScopeAnimal &an : sel.animals()) {
        if (!an.alive)
            continue;
        const QString name = an.typeId ? prices.animalTypes.value(*an.typeId) : u"chicken"_s;
        total += perDay.value(name, 0.0);
    }
    return total * double(days);
}

/// The farm's produce sales of the window in its default currency: each sale at the rate of the account its
/// first transaction was booked on (a sale without one is in the default currency; one on an account the farm
/// cannot place is left out).
double salesRevenue(ScopeSelection &sel, const CurrencyContext &currency)
{
    const OverviewJobArgs &a = sel.args;
    double total = 0;
    streamRows(sel.database,
               u"SELECT s.total_amount, t.account_id FROM produce_sales s LEFT JOIN transactions t ON t.farm_id = "
               "s.farm_id AND t.transaction_id = CAST(TRIM(CASE WHEN instr(s.transaction_ids, ',') > 0 THEN "
               "substr(s.transaction_ids, 1, instr(s.transaction_ids, ',') - 1) ELSE s.transaction_ids END) AS "
               "INTEGER) WHERE s.farm_id = ? AND s.deleted_at IS NULL AND s.sale_date BETWEEN ? AND ?"_s,
               {a.farmId, a.startDay, a.endDay}, [&](sqlite3_stmt *s) {
                   const std::optional<double> amount = numberOf(s, 0);
                   if (!amount)
                       return;
                   if (sqlite3_column_type(s, 1) == SQLITE_NULL) {
                       total += *amount;
                       return;
                   }
                   if (const std::optional<double> factor = currency.factorFor(sqlite3_column_int64(s, 1)))
                       total += *amount * *factor;
               });
    return total;
}

/// A money figure of the batch: the amount, whether it is production valued at its price rather than sales
/// ("estimate"), the farm's sales ("sales", "farmSales" on a place) and the currency's symbol.
json moneyFigure(double amount, const char *source, const CurrencyContext &currency)
{
    const double shown = std::isfinite(amount) ? amount : 0.0;
    return {{"amount", QString::number(shown, 'f', 3).toDouble()}, {"source", source},
            {"currencySymbol", currency.currencySymbol.toStdString()}};
}

/// The primary produce of every report of the window, whatever its scope, at its price.
double farmProduceValue(ScopeSelection &sel, const OverviewPrices &prices)
{
    const OverviewJobArgs &a = sel.args;
    const qint64 produce = sel.primaryProduce();
    double total = 0;
    streamRows(sel.database,
               u"SELECT produce_quantities FROM feed_produce_weight_reports WHERE farm_id = ? AND report_date BETWEEN "
               "? AND ? AND produce_quantities IS NOT NULL"_s,
               {a.farmId, a.startDay, a.endDay}, [&](sqlite3_stmt *s) {
                   parseQuantityMap(textOf(s, 0), [&](qint64 type, double q) {
                       if (type == produce)
                           total += q;
                   });
               });
    return prices.produceValue(produce, total);
}

double productionTrend(const QMap<qint64, double> &byDay)
{
    if (byDay.size() < 2)
        return 0;
    double sum = 0;
    double previous = byDay.first();
    for (auto it = std::next(byDay.cbegin()); it != byDay.cend(); ++it) {
        sum += it.value() - previous;
        previous = it.value();
    }
    return sum / double(byDay.size() - 1);
}

double rounded3(double v)
{
    if (!std::isfinite(v) || std::abs(v) >= 1e21)
        return v;
    return QString::number(v, 'f', 3).toDouble();
}

} // namespace

json computeOverviewFeedWeight(db::FarmDatabase &database, const OverviewJobArgs &args)
{
    json out = json::object();
    const auto zeros = [&] {
        json z = json::object();
        for (const QString &key : args.keys)
            z[key.toStdString()] = 0.0;
        return z;
    };
    const qint64 days = args.endDay - args.startDay + 1;
    if (days < 1 || days > kLongestOverviewWindow)
        return zeros();
    try {
        ScopeSelection sel(database, args);
        const OverviewPrices prices = readOverviewPrices(database, args.farmId);
        const Gathered g = gather(sel, args.keys);
        const QString kind = args.kind();
        const double feed = g.totalFeed(), water = g.totalWater(), production = g.totalProduction();
        const qint64 produce = sel.primaryProduce();
        // Stored base units in one unit of the primary produce: grams in a kilogram, millilitres in a litre, 1 for
        // what is counted.
        const double perUnit = prices.produce.value(produce, UnitPrice{}).basePerUnit;
        const auto latestWeight = [&] {
            try {
                const TrendScope scope = kind == u"farm" ? TrendScope{} : TrendScope{args.scope, args.scopeId};
                const std::map<qint64, DayWeight> days =
                    scopeWeightsByDay(database, args.farmId, args.startDay, args.endDay, scope);
                for (auto it = days.rbegin(); it != days.rend(); ++it) {
                    if (it->second.any())
                        return it->second.mean();
                }
            } catch (const std::exception &e) {
                logJobFailure("overview weighings", e);
            }
            return 0.0;
        };
        const double estimate = prices.produceValue(produce ? produce : 1, production);
        std::optional<CurrencyContext> currency;
        const auto currencyOf = [&]() -> const CurrencyContext & {
            if (!currency)
                currency = loadCurrencyContext(database, args.farmId);
            return *currency;
        };
        std::optional<double> sales;
        const auto farmSales = [&] {
            if (!sales) {
                sales = 0.0;
                try {
                    sales = salesRevenue(sel, currencyOf());
                } catch (const std::exception &e) {
                    logJobFailure("overview sales", e);
                }
            }
            return *sales;
        };
        // The farm's sales stand for every scope; production at its price only where the window sold nothing, and
        // then it says it is an estimate.
        const auto revenue = [&] {
            const double sold = farmSales();
            if (sold > 0)
                return moneyFigure(sold, kind == u"farm" ? "sales" : "farmSales", currencyOf());
            return moneyFigure(estimate, "estimate", currencyOf());
        };
        const auto expected = [&] {
            try {
                return expectedOutput(sel, prices, days);
            } catch (const std::exception &e) {
                logJobFailure("overview expected output", e);
                return 0.0;
            }
        };
        for (const QString &key : args.keys) {
            const std::string k = key.toStdString();
            double v = 0;
            if (key == u"dailyFeedIntake")
                v = feed / double(days);
            else if (key == u"totalFeedIntake")
                v = feed;
            else if (key == u"dailyWaterIntake")
                v = water / double(days);
            else if (key == u"totalWaterIntake")
                v = water;
            else if (key == u"currentWeight" || key == u"averageWeight")
                v = latestWeight();
            else if (key == u"averageFeedConversionRatio") {
                // Kilograms of feed per unit of produce as the farm counts it (kg, L, one piece).
                const auto [fed, made] = g.converted();
                v = made > 0 ? fed / 1000.0 / (made / perUnit) : 0;
            } else if (key == u"averageGrowth" || key == u"growthRateTrend")
                v = g.growth;
            else if (key == u"totalRevenue") {
                out[k] = revenue();
                continue;
            } else if (key == u"farmRevenueShare") {
                if (kind == u"building" || kind == u"flock") {
                    double whole = 0;
                    try {
                        whole = farmProduceValue(sel, prices);
                    } catch (const std::exception &e) {
                        logJobFailure("overview farm produce", e);
                    }
                    const double mine = prices.produceValue(produce, g.own.production + g.contained.production);
                    v = whole > 0 ? mine / whole * 100.0 : 0;
                }
            } else if (key == u"profitability") {
                // The farm's sales less its feed; a place's production at its price less its own feed.
                const double sold = kind == u"farm" ? farmSales() : 0.0;
                out[k] = moneyFigure((sold > 0 ? sold : estimate) - prices.meanFeedCost(feed),
                                     sold > 0 ? "sales" : "estimate", currencyOf());
                continue;
            } else if (key == u"productionTrend")
                v = productionTrend(g.ownProductionByDay);
            else if (key == u"performanceVsExpected" || key == u"productionPotential") {
                // The expected outputs are eggs, or litres of milk, an animal a day: production in its own unit.
                const double e = expected();
                v = e > 0 ? production / perUnit / e * 100.0 : 0;
            } else if (key == u"performanceVsIndustry") {
                if (kind == u"farm" || kind == u"flock") {
                    const double e = expected() * 1.2;
                    v = e > 0 ? production / perUnit / e * 100.0 : 0;
                }
            } else if (key == u"feedType") {
                qint64 best = 0, bestCount = 0;
                for (const auto &[type, count] : g.feedTypeCounts) {
                    if (count > bestCount) {
                        best = type;
                        bestCount = count;
                    }
                }
                out[k] = bestCount > 0 ? json(best) : json("--");
                continue;
            } else if (key == u"feedEfficiencyRating") {
                // Units of produce as the farm counts them per kilogram of feed: the conversion turned round.
                const auto [fed, made] = g.converted();
                v = fed > 0 ? (made / perUnit) / (fed / 1000.0) : 0;
            } else if (key == u"feedInventoryDaysRemaining") {
                const double daily = feed / double(days);
                qint64 left = 0;
                if (daily > 0) {
                    try {
                        const double stock = feedStockQuantity(database, args.farmId);
                        const double q = std::floor(stock / daily);
                        left = std::isfinite(q) ? qint64(q) : 0;
                    } catch (const std::exception &e) {
                        logJobFailure("overview feed stock", e);
                    }
                }
                out[k] = left;
                continue;
            } else if (key == u"productionOutput")
                v = production;
            else if (key == u"avgProductionPerAnimal")
                v = g.livingAnimals > 0 ? production / double(g.livingAnimals) : 0;
            out[k] = rounded3(std::isfinite(v) ? v : 0.0);
        }
        return out;
    } catch (const std::exception &e) {
        logJobFailure("overview feed and weight", e);
        return zeros();
    }
}

} // namespace tolvane::dashboard
