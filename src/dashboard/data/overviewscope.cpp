/*
 * Reads what an overview batch job needs from the farm database: the scope's animals, paths and
 * flocks, what a limited member may see, and the prices behind its money figures. Job inputs
 * become an OverviewJobArgs, and a ScopeSelection built on it runs each lookup on first use and
 * keeps the result. The lookups feed one another: animal ids come from the animals, which are
 * narrowed through the access, which is built from paths and flock paths. Nothing here locks those
 * kept results, so a selection must stay with one job. Prices, scope visibility and percentage
 * text are free functions that need no selection.
 */
#include "dashboard/data/overviewscope.h"

#include "dashboard/data/deaths.h"

#include "dashboard/data/farmdashboard.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/storedtypenames.h"
#include "farm/staffscope.h"
#include "database/rowqueries.h"
#include "locale/unitdisplay.h"

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

// Since "allassigned" turns into "farm", the animal query reads the whole farm, and it is the
// member's access in animals() that cuts the result down to the assigned places.
QString OverviewJobArgs::kind() const
{
    const QString lower = scope.toLower();
    return lower == u"allassigned" ? u"farm"_s : lower;
}

// A missing number becomes 0 and a scope that isn't a string becomes empty. An empty scope matches
// no kind in selectAnimals, so such a job gets no animals rather than the whole farm.
OverviewJobArgs OverviewJobArgs::from(const JobContext &context)
{
    OverviewJobArgs a;
    const RequestInputs &in = context.inputs;
    a.farmId = in.farmId().value_or(0);
    a.scope = in.value(u"scope").is_string() ? QString::fromStdString(in.value(u"scope").get<std::string>()) : QString();
    a.scopeId = in.integer(u"scopeId").value_or(0);
    a.keys = context.keys;
    a.startDay = in.integer(u"startDay").value_or(0);
    a.endDay = in.integer(u"endDay").value_or(0);
    a.today = in.integer(u"today").value_or(0);
    a.worker = scopeFromInput(in.value(u"worker"));
    a.now = context.now;
    return a;
}

// Both arguments are kept as references, so the database and the args must outlive the selection;
// don't pass a temporary for either.
ScopeSelection::ScopeSelection(db::FarmDatabase &database, const OverviewJobArgs &args)
    : database(database), args(args)
{
}

std::optional<qint64> ScopeSelection::scopeTypeId(const QString &name)
{
    // The map is created before the query, so a farm without scope types is also remembered and
    // not queried again. MIN(type_id) makes the lowest id win when a name is stored more than
    // once.
    if (!m_scopeTypes) {
        m_scopeTypes.emplace();
        const auto rows = database
                              .customSelect(u"SELECT type_name, MIN(type_id) FROM types WHERE farm_id = ? AND "
                                            "type_type = 'scope_type' GROUP BY type_name"_s,
                                            {args.farmId})
                              .get();
        for (const db::sql::Row &row : rows) {
            const std::optional<QString> n = rowText(row, 0);
            const std::optional<qint64> id = rowInteger(row, 1);
            if (n && id)
                m_scopeTypes->insert(*n, *id);
        }
    }
    const auto it = m_scopeTypes->constFind(name);
    return it == m_scopeTypes->cend() ? std::nullopt : std::optional(*it);
}

const QHash<qint64, farm::PathPlace> &ScopeSelection::paths()
{
    if (!m_paths) {
        m_paths.emplace();
        const auto rows = database
                              .customSelect(u"SELECT path_id, building_id, section_id, coop_id FROM paths WHERE "
                                            "farm_id = ?"_s,
                                            {args.farmId})
                              .get();
        for (const db::sql::Row &row : rows) {
            if (const std::optional<qint64> id = rowInteger(row, 0))
                m_paths->insert(*id, {rowInteger(row, 1), rowInteger(row, 2), rowInteger(row, 3)});
        }
    }
    return *m_paths;
}

const QHash<qint64, QSet<qint64>> &ScopeSelection::flockPaths()
{
    if (!m_flockPaths)
        m_flockPaths = readFlockPaths(database, args.farmId);
    return *m_flockPaths;
}

const farm::ScopeAccess &ScopeSelection::access()
{
    // Paths and flock paths are read only for a member with a scope; without one, the default
    // access is used and neither query runs.
    if (!m_access)
        m_access = args.worker ? farm::ScopeAccess(args.worker, paths(), flockPaths()) : farm::ScopeAccess();
    return *m_access;
}

namespace {

// Building, section and coop are matched through the joined path, so an animal without a path
// drops out there. The left join still keeps it for the farm, flock and animal kinds. An unknown
// kind returns early, because an empty condition would select the whole farm.
std::vector<ScopeAnimal> selectAnimals(db::FarmDatabase &database, qint64 farmId, const QString &kind, qint64 id)
{
    QString condition;
    if (kind == u"farm")
        condition = QString();
    else if (kind == u"building")
        condition = u" AND p.building_id = ?"_s;
    else if (kind == u"section")
        condition = u" AND p.section_id = ?"_s;
    else if (kind == u"coop")
        condition = u" AND p.coop_id = ?"_s;
    else if (kind == u"flock")
        condition = u" AND a.flock_id = ?"_s;
    else if (kind == u"animal")
        condition = u" AND a.animal_id = ?"_s;
    else
        return {};
    // The bound values must match the placeholders: the farm id always, the scope id only when a
    // condition adds a second one.
    std::vector<db::sql::Value> values{farmId};
    if (!condition.isEmpty())
        values.emplace_back(id);
    // Ids are per farm: the path is the animal's own farm's.
    const auto rows = database
                          .customSelect(u"SELECT a.animal_id, a.flock_id, a.path_id, a.animal_type_id, a.is_alive, "
                                        "a.is_healthy, a.birth_date, a.is_vaccinated, a.is_quarantined FROM animals a "
                                        "LEFT JOIN paths p ON p.path_id = a.path_id AND p.farm_id = a.farm_id "
                                        "WHERE a.farm_id = ?"_s +
                                            condition,
                                        values)
                          .get();
    std::vector<ScopeAnimal> out;
    out.reserve(rows.size());
    for (const db::sql::Row &row : rows) {
        ScopeAnimal a;
        a.id = rowInteger(row, 0).value_or(0);
        a.flockId = rowInteger(row, 1);
        a.pathId = rowInteger(row, 2);
        a.typeId = rowInteger(row, 3);
        // A null is_alive counts as alive, while null health, vaccination and quarantine flags
        // count as false.
        a.alive = rowInteger(row, 4).value_or(1) != 0;
        a.healthy = rowInteger(row, 5).value_or(0) != 0;
        a.birthDay = rowInteger(row, 6);
        a.vaccinated = rowInteger(row, 7).value_or(0) != 0;
        a.quarantined = rowInteger(row, 8).value_or(0) != 0;
        out.push_back(a);
    }
    return out;
}

} // namespace

const std::vector<ScopeAnimal> &ScopeSelection::animals()
{
    if (!m_animals) {
        m_animals = selectAnimals(database, args.farmId, args.kind(), args.scopeId);
        // Narrowing happens after the query, since access may depend on the animal, its flock or
        // its path. The narrowed list is what gets kept, so animalIds() is narrowed too.
        if (args.worker) {
            const farm::ScopeAccess &seen = access();
            std::erase_if(*m_animals, [&](const ScopeAnimal &a) { return !seen.coversAnimal(a.id, a.flockId, a.pathId); });
        }
    }
    return *m_animals;
}

std::vector<ScopeAnimal> ScopeSelection::animalsOf(const QString &kind, qint64 id)
{
    // Runs a query on each call and keeps nothing. The kind is only lowered, not mapped as in
    // OverviewJobArgs::kind(), so "AllAssigned" yields no animals here.
    return selectAnimals(database, args.farmId, kind.toLower(), id);
}

const QSet<qint64> &ScopeSelection::animalIds()
{
    if (!m_animalIds) {
        m_animalIds.emplace();
        m_animalIds->reserve(qsizetype(animals().size()));
        for (const ScopeAnimal &a : animals())
            m_animalIds->insert(a.id);
    }
    return *m_animalIds;
}

qint64 ScopeSelection::primaryProduce()
{
    if (!m_primaryProduce) {
        const std::optional<db::Farm> farm = db::selectFarmById(database, args.farmId);
        m_primaryProduce = farm ? farm->primaryProduceId : 0;
    }
    return *m_primaryProduce;
}

namespace {

/// How many stored base units the unit a type is priced per holds: feed is priced per kilogram; produce per
/// kilogram or litre when the farm weighs or measures it, else per its own unit, else per piece.
double basePerPriceUnit(const db::TypeRow &type)
{
    // Anything but produce stays at kilograms. A produce unit that is unknown, or measures
    // something other than weight, volume or count, ends at 1.0, so the price applies to each
    // stored unit. The check for a positive base keeps valueOf from dividing by zero.
    QString unit = u"kg"_s;
    if (type.typeType == u"produce_type") {
        const QString detail = type.detail.value_or(QString());
        unit = locale::priceReferenceUnit(detail).value_or(detail);
    }
    const std::optional<QString> measure = locale::UnitConversion::measure(unit);
    if (!measure || (*measure != u"weight" && *measure != u"volume" && *measure != u"count"))
        return 1.0;
    const std::optional<double> base = locale::UnitConversion::toBase(unit, 1.0);
    return base && *base > 0 ? *base : 1.0;
}

// The fallback for feed without a price of its own: at 1000 grams per kilogram, 2500 grams cost
// 2500 / 1000 * 0.3 = 0.75.
const UnitPrice &unpricedFeed()
{
    static const UnitPrice price{0.3, locale::UnitConversion::toBase(u"kg"_s, 1.0).value_or(1000.0)};
    return price;
}

} // namespace

double OverviewPrices::produceValue(qint64 type, double baseQuantity) const
{
    return produce.value(type, UnitPrice{0.5, 1.0}).valueOf(baseQuantity);
}

double OverviewPrices::feedCost(qint64 type, double baseQuantity) const
{
    const auto it = feed.constFind(type);
    return (it == feed.cend() ? unpricedFeed() : *it).valueOf(baseQuantity);
}

double OverviewPrices::meanFeedCost(double grams) const
{
    // Returning early for an empty list avoids dividing by zero below.
    if (feed.isEmpty())
        return unpricedFeed().valueOf(grams);
    double sum = 0;
    for (const UnitPrice &p : feed)
        sum += p.perUnit;
    // A plain mean over feed types, not weighted by use: prices of 0.30 and 0.50 give 0.40, so
    // 2000 grams cost 0.80. Sharing one kilogram base works because basePerPriceUnit prices every
    // feed type per kilogram.
    return UnitPrice{sum / double(feed.size()), unpricedFeed().basePerUnit}.valueOf(grams);
}

OverviewPrices readOverviewPrices(db::FarmDatabase &database, qint64 farmId)
{
    static const QStringList operating = [] {
        QStringList names;
        for (const char16_t *name : kOperatingCostCategories)
            names << QString::fromUtf16(name);
        return names;
    }();
    OverviewPrices p;
    for (const db::TypeRow &t : readFarmTypes(database, farmId)) {
        // Prices are stored in hundredths, so 250 becomes 2.5. The default replaces only a missing
        // price; a stored 0 stays free. A transaction category, by contrast, needs a stored detail
        // of exactly 0 as well as a listed name, so one without a detail is left out.
        if (t.typeType == u"produce_type")
            p.produce.insert(t.typeId, {t.secondaryDetail.value_or(50.0) / 100.0, basePerPriceUnit(t)});
        else if (t.typeType == u"feed_type")
            p.feed.insert(t.typeId, {t.secondaryDetail.value_or(30.0) / 100.0, basePerPriceUnit(t)});
        else if (t.typeType == u"animal_type")
            p.animalTypes.insert(t.typeId, t.typeName.toLower());
        else if (t.typeType == u"transaction_category" && t.secondaryDetail && *t.secondaryDetail == 0.0 &&
                 operating.contains(t.typeName))
            p.operatingCategories.insert(t.typeId);
    }
    return p;
}

bool overviewScopeVisible(const std::optional<farm::StaffScope> &worker, const QString &scope, qint64 scopeId,
                          const farm::FarmDataFields &farmData)
{
    // Scope names are compared in exact letter case here, unlike in kind().
    if (!worker || scope == u"Farm" || scope == u"AllAssigned")
        return true;
    const farm::ScopeAccess access = farm::scopeAccessOf(farmData, worker);
    // An animal is judged by its flock and path as well as its id, which takes its row from the
    // loaded farm data. If it isn't in that list, the check falls back to the scope and id alone.
    if (scope == u"Animal") {
        for (const farm::AnimalSummary &a : *farmData.animals) {
            if (a.id == scopeId)
                return access.coversAnimal(a.id, a.flockId, a.pathId);
        }
        return access.coversScope(scope, scopeId);
    }
    return access.coversScope(scope, scopeId);
}

QString overviewPercentText(double numerator, double denominator)
{
    // Written as a negated comparison so that a NaN denominator also gives "0%". Otherwise 3 of 8
    // gives "37.5%", with a decimal point in any locale.
    if (!(denominator > 0) || !std::isfinite(numerator))
        return u"0%"_s;
    return QString::number(numerator / denominator * 100.0, 'f', 1) + u'%';
}

} // namespace tolvane::dashboard
