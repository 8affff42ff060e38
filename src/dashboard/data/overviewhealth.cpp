// The overview's health batch: how many of the scope's animals are healthy, ill and dead in the card's range,
// the week's risk and the scope's overall condition. The health and mortality rows of the range and the week
// are read once; each row's animals are matched against the scope's ids (a bitmask is tested per candidate,
// never expanded).

#include "dashboard/data/overviewmetrics.h"

#include "dashboard/data/deaths.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/logging.h"
#include "dashboard/data/trendrules.h"
#include "database/idlists.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

/// The longest range the card's figures are counted over (ten years); a longer one counts nothing.
constexpr qint64 kLongestRange = 3660;

/// One health or mortality row: its day and the scope animals it names.
struct NamedRow {
    qint64 day = 0;
    std::vector<qint64> animals;
};

/// The scope animals a row names. `textFirst`: the id text decides when it has any ids' text (health rows);
/// otherwise the bitmask does when there is one (mortality rows).
std::vector<qint64> namedAnimals(const std::optional<QString> &text, const std::optional<QByteArray> &bitmask,
                                 const QSet<qint64> &scope, const std::vector<qint64> &candidates, bool textFirst)
{
    const bool hasText = text && !text->trimmed().isEmpty();
    const bool hasMask = bitmask && !bitmask->isEmpty();
    std::vector<qint64> out;
    const auto fromText = [&] {
        for (const qint64 id : db::parseIdList(text)) {
            if (scope.contains(id))
                out.push_back(id);
        }
    };
    const auto fromMask = [&] {
        for (const qint64 id : candidates) {
            if (db::bitmaskContains(bitmask, id))
                out.push_back(id);
        }
    };
    if (textFirst ? hasText : !hasMask && hasText)
        fromText();
    else if (hasMask)
        fromMask();
    return out;
}

std::vector<NamedRow> readNamedRows(db::FarmDatabase &database, const char *table, const char *dateColumn,
                                    qint64 farmId, qint64 from, qint64 to, const QSet<qint64> &scope,
                                    const std::vector<qint64> &candidates, bool textFirst)
{
    std::vector<NamedRow> out;
    if (scope.isEmpty() || from > to)
        return out;
    const QString date = QString::fromLatin1(dateColumn);
    const auto rows = database
                          .customSelect(u"SELECT "_s + date + u", affected_animals_ids, affected_animals_bitmask FROM "_s +
                                            QString::fromLatin1(table) + u" WHERE farm_id = ? AND "_s + date +
                                            u" BETWEEN ? AND ?"_s,
                                        {farmId, from, to})
                          .get();
    for (const db::sql::Row &row : rows) {
        const std::optional<QByteArray> mask =
            row.at(2).blob() ? std::optional(*row.at(2).blob()) : std::nullopt;
        NamedRow named{rowInteger(row, 0).value_or(0), namedAnimals(rowText(row, 1), mask, scope, candidates, textFirst)};
        if (!named.animals.empty())
            out.push_back(std::move(named));
    }
    return out;
}

/// The distinct animals the rows of days [from, to] name.
qint64 distinctNamed(const std::vector<NamedRow> &rows, qint64 from, qint64 to)
{
    QSet<qint64> seen;
    for (const NamedRow &row : rows) {
        if (row.day < from || row.day > to)
            continue;
        for (const qint64 id : row.animals)
            seen.insert(id);
    }
    return seen.size();
}

/// Ill and dead animals of the scope, for the range and for the week before today.
struct HealthFacts {
    qint64 total = 0;   ///< the scope's animals
    qint64 living = 0;  ///< of them alive
    qint64 healthy = 0; ///< alive and healthy
    qint64 ill = 0, dead = 0;
    qint64 weekIll = 0, weekDead = 0, earlyIll = 0, lateIll = 0;
    std::optional<bool> animalAlive, animalHealthy; ///< the animal scope's own flags
};

/// The overview's scope as a view of the farm: a report by count falls in it when it was made for the scope's
/// place or flock, or for a place or flock inside it.
farm::ScopeAccess scopeAsAccess(ScopeSelection &scope)
{
    const OverviewJobArgs &args = scope.args;
    farm::StaffScope place;
    const QString kind = args.kind();
    if (kind == u"building")
        place.buildingIds = {args.scopeId};
    else if (kind == u"section")
        place.sectionIds = {args.scopeId};
    else if (kind == u"coop")
        place.coopIds = {args.scopeId};
    else if (kind == u"flock")
        place.flockIds = {args.scopeId};
    else if (kind == u"animal")
        place.animalIds = {args.scopeId};
    else
        return farm::ScopeAccess();
    return farm::ScopeAccess(place, scope.paths(), scope.flockPaths());
}

/// Adds the deaths the rows' named animals leave out: over the whole farm a day's stored total counts (the
/// figure the health trend shows); in a part of it the reports by count made there.
void addCountedDeaths(ScopeSelection &scope, HealthFacts &f, qint64 from, qint64 to, bool rangeOk, qint64 weekFrom)
{
    const OverviewJobArgs &args = scope.args;
    const auto inRange = [&](qint64 day) { return rangeOk && day >= args.startDay && day <= args.endDay; };
    const auto inWeek = [&](qint64 day) { return day >= weekFrom && day <= args.today; };
    if (args.kind() == u"farm" && !args.worker) {
        f.dead = f.weekDead = 0;
        const auto rows = scope.database
                              .customSelect(u"SELECT mortality_date, SUM(total_mortality_count) FROM mortality_reports "
                                            "WHERE farm_id = ? AND mortality_date BETWEEN ? AND ? GROUP BY "
                                            "mortality_date"_s,
                                            {args.farmId, from, to})
                              .get();
        for (const db::sql::Row &row : rows) {
            const qint64 day = rowInteger(row, 0).value_or(0), count = rowInteger(row, 1).value_or(0);
            f.dead += inRange(day) ? count : 0;
            f.weekDead += inWeek(day) ? count : 0;
        }
        return;
    }
    const farm::ScopeAccess place = scopeAsAccess(scope);
    const farm::ScopeAccess &member = scope.access();
    for (const CountedDeaths &d : readCountedDeaths(scope.database, args.farmId, from, to)) {
        if (!countedIn(place, d) || !countedIn(member, d))
            continue;
        f.dead += inRange(d.day) ? d.count : 0;
        f.weekDead += inWeek(d.day) ? d.count : 0;
    }
}

HealthFacts readFacts(ScopeSelection &scope)
{
    const OverviewJobArgs &args = scope.args;
    HealthFacts f;
    const std::vector<ScopeAnimal> &animals = scope.animals();
    f.total = qint64(animals.size());
    for (const ScopeAnimal &a : animals) {
        f.living += a.alive ? 1 : 0;
        f.healthy += a.alive && a.healthy ? 1 : 0;
    }
    if (args.kind() == u"animal" && !animals.empty()) {
        f.animalAlive = animals.front().alive;
        f.animalHealthy = animals.front().healthy;
    }
    if (animals.empty())
        return f;
    const bool rangeOk = args.startDay <= args.endDay && args.endDay - args.startDay <= kLongestRange;
    const qint64 weekFrom = args.today - 7;
    const qint64 from = rangeOk ? std::min(args.startDay, weekFrom) : weekFrom;
    const qint64 to = rangeOk ? std::max(args.endDay, args.today) : args.today;
    std::vector<qint64> candidates(scope.animalIds().cbegin(), scope.animalIds().cend());
    try {
        const std::vector<NamedRow> health = readNamedRows(scope.database, "daily_health_statuses", "report_date",
                                                           args.farmId, from, to, scope.animalIds(), candidates, true);
        if (rangeOk)
            f.ill = distinctNamed(health, args.startDay, args.endDay);
        f.weekIll = distinctNamed(health, weekFrom, args.today);
        // The middle day of the week belongs to both halves.
        f.earlyIll = distinctNamed(health, weekFrom, weekFrom + 3);
        f.lateIll = distinctNamed(health, weekFrom + 3, args.today);
    } catch (const std::exception &e) {
        logJobFailure("overview illness", e);
    }
    try {
        const std::vector<NamedRow> deaths = readNamedRows(scope.database, "mortality_reports", "mortality_date",
                                                           args.farmId, from, to, scope.animalIds(), candidates, false);
        if (rangeOk)
            f.dead = distinctNamed(deaths, args.startDay, args.endDay);
        f.weekDead = distinctNamed(deaths, weekFrom, args.today);
        addCountedDeaths(scope, f, from, to, rangeOk, weekFrom);
    } catch (const std::exception &e) {
        logJobFailure("overview mortality", e);
    }
    return f;
}

double riskScore(const HealthFacts &f)
{
    if (f.total == 0)
        return 0.0;
    const double n = double(f.total);
    double score = riskBaseScore(double(f.weekIll) / n * 100.0, double(f.weekDead) / n * 100.0);
    if (f.weekIll > 0 && f.weekDead > 0)
        score += 10;
    if (f.lateIll > 2 * f.earlyIll)
        score += 15;
    return std::clamp(score, 0.0, 100.0);
}

/// 10, 20 or 30: whether the scope's own reports of the range produced the farm's primary produce.
double productionPart(ScopeSelection &scope)
{
    const OverviewJobArgs &args = scope.args;
    try {
        const qint64 produce = scope.primaryProduce();
        const QString scopeType = args.kind() == u"farm" ? u"Farm"_s : args.scope;
        const std::optional<qint64> typeId = scope.scopeTypeId(scopeType);
        if (!produce || !typeId || args.startDay > args.endDay)
            return 20;
        const qint64 scopeId = args.kind() == u"farm" ? args.farmId : args.scopeId;
        const auto rows = scope.database
                              .customSelect(u"SELECT produce_quantities FROM feed_produce_weight_reports WHERE "
                                            "farm_id = ? AND scope_type_id = ? AND scope_id = ? AND report_date "
                                            "BETWEEN ? AND ? AND produce_quantities IS NOT NULL"_s,
                                            {args.farmId, *typeId, scopeId, args.startDay, args.endDay})
                              .get();
        if (rows.empty())
            return 20;
        double total = 0;
        for (const db::sql::Row &row : rows) {
            const std::string text = rowText(row, 0).value_or(QString()).toStdString();
            parseQuantityMap(text, [&](qint64 type, double quantity) {
                if (type == produce)
                    total += quantity;
            });
        }
        return total / double(rows.size()) > 0 ? 30 : 10;
    } catch (const std::exception &e) {
        logJobFailure("overview condition", e);
        return 20;
    }
}

json overallCondition(ScopeSelection &scope, const HealthFacts &f)
{
    if (f.total == 0)
        return nullptr; // nothing to rate: the card shows "--", not a perfect score
    const double t = double(f.total);
    const double value = double(f.healthy) / t * 40.0 + double(f.total - f.dead) / t * 30.0 + productionPart(scope);
    return std::clamp(value, 0.0, 100.0);
}

double allTimeDeathRate(ScopeSelection &scope)
{
    const OverviewJobArgs &args = scope.args;
    const QString kind = args.kind();
    if (kind != u"farm" && kind != u"flock")
        return 0.0;
    try {
        QString sql = u"SELECT flock_id, initial_animal_count, current_animal_count FROM flocks WHERE farm_id = ?"_s;
        std::vector<db::sql::Value> values{args.farmId};
        if (kind == u"flock") {
            sql += u" AND flock_id = ?"_s;
            values.emplace_back(args.scopeId);
        }
        double initial = 0, current = 0;
        for (const db::sql::Row &row : scope.database.customSelect(sql, values).get()) {
            const qint64 flock = rowInteger(row, 0).value_or(0);
            if (args.worker && !scope.access().coversFlock(flock))
                continue;
            initial += double(rowInteger(row, 1).value_or(0));
            current += double(rowInteger(row, 2).value_or(0));
        }
        return initial >= 1 ? (initial - current) / initial * 100.0 : 0.0;
    } catch (const std::exception &e) {
        logJobFailure("overview death rate", e);
        return 0.0;
    }
}

QString oneDecimalText(double v)
{
    return QString::number(v, 'f', 1);
}

} // namespace

double riskBaseScore(double ill, double dead)
{
    if (ill > 20 || dead > 10)
        return 95;
    if (ill > 15 || dead > 7)
        return 85;
    if (ill > 10 || dead > 5)
        return 70;
    if (ill > 5 || dead > 2)
        return 50;
    if (ill > 2 || dead > 1)
        return 30;
    return 10;
}

json computeOverviewHealth(db::FarmDatabase &database, const OverviewJobArgs &args)
{
    ScopeSelection scope(database, args);
    HealthFacts f;
    try {
        f = readFacts(scope);
    } catch (const std::exception &e) {
        logJobFailure("overview health", e);
    }
    const bool animal = args.kind() == u"animal";
    const qint64 days = std::max<qint64>(args.endDay - args.startDay + 1, 1);
    json out = json::object();
    for (const QString &key : args.keys) {
        const std::string k = key.toStdString();
        if (key == u"healthStatus")
            out[k] = animal ? (f.animalHealthy.value_or(true) ? "healthy" : "ill") // codes the screen words
                            : overviewPercentText(double(f.healthy), double(f.living)).toStdString();
        else if (key == u"illAnimalsCount" || key == u"illnessCount")
            out[k] = f.ill;
        else if (key == u"deadAnimalsCount")
            out[k] = f.dead;
        else if (key == u"mortalityStatus")
            out[k] = animal ? (f.animalAlive.value_or(true) ? "alive" : "dead")
                            : overviewPercentText(double(f.dead), double(f.total)).toStdString();
        else if (key == u"primaryIllnessCause")
            out[k] = "--";
        else if (key == u"allTimeDeathRate")
            out[k] = allTimeDeathRate(scope);
        else if (key == u"healthTrend")
            out[k] = QString(oneDecimalText(double(f.ill) / double(days)) + u" ill/day, "_s +
                             oneDecimalText(double(f.dead) / double(days)) + u" deaths/day"_s)
                         .toStdString();
        else if (key == u"overallCondition")
            out[k] = overallCondition(scope, f);
        else if (key == u"riskScore")
            out[k] = riskScore(f);
        else
            out[k] = 0;
    }
    return out;
}

} // namespace tolvane::dashboard
