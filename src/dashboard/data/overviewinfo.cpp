/*
 * Turns a scope type, an optional id and the loaded farm data into JSON values for info keys. A
 * call for values or counts builds a Scope on the stack: its constructor finds the scope's own
 * record and works out the places above it through the farm's path rows, and its methods then
 * select and count what lies inside. valueOf picks the result for a key and gives null for what is
 * missing. A Scope keeps a reference and raw pointers into the farm data, so that data must stay
 * alive and unchanged while the Scope is in use.
 */
#include "dashboard/data/overviewinfo.h"

#include "farm/staffscope.h"
#include "locale/translations.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

// A linear search whose result points into `list` itself, or is null when no item has the id; the
// pointer is good only as long as the list is.
template<typename List>
auto firstWithId(const List &list, qint64 id) -> const typename List::value_type *
{
    for (const auto &item : list) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

/// The scope and what several keys read of it, worked out once per call.
class Scope {
public:
    // The parameters shadow the members, so the body reads `this->type`, the lower-cased one; the
    // plain `type` still has the caller's spelling.
    Scope(const QString &type, std::optional<qint64> id, const farm::FarmDataFields &data)
        : type(type.toLower()), id(id), data(data), access(farm::scopeAccessOf(data))
    {
        // The scope's own id is taken as given, before any lookup, so a place absent from the
        // lists still has an id for its fallback name.
        if (this->type == u"building")
            buildingId = id;
        else if (this->type == u"section")
            sectionId = id;
        else if (this->type == u"coop")
            coopId = id;
        if (!id)
            return;
        // A section, coop or animal refers to one path row, and that row names the places above
        // it. Flocks have no path here, so their place ids stay empty.
        std::optional<qint64> pathId;
        if (this->type == u"section") {
            if (const auto *s = firstWithId(*data.sections, *id))
                pathId = s->pathId;
        } else if (this->type == u"coop") {
            if (const auto *c = firstWithId(*data.coops, *id))
                pathId = c->pathId;
        } else if (this->type == u"animal") {
            animal = firstWithId(*data.animals, *id);
            if (animal)
                pathId = animal->pathId;
        } else if (this->type == u"flock") {
            flock = firstWithId(*data.flocks, *id);
        }
        const db::Path *path = nullptr;
        if (pathId) {
            for (const db::Path &p : *data.paths) {
                if (p.pathId == *pathId) {
                    path = &p;
                    break;
                }
            }
        }
        if (path && this->type != u"building") {
            buildingId = path->buildingId;
            // Which levels are copied depends on the type: a section takes only its building from
            // the path, a coop its building and section, an animal all three.
            if (this->type == u"coop" || this->type == u"animal")
                sectionId = path->sectionId;
            if (this->type == u"animal")
                coopId = path->coopId;
        }
        // Lets the flock keys of an animal scope read its flock; the pointer stays null when the
        // flock is not in the list.
        if (animal && animal->flockId)
            flock = firstWithId(*data.flocks, *animal->flockId);
    }

    /// The scope's animals; none when no animals are loaded.
    const std::vector<const farm::AnimalSummary *> &animals()
    {
        // Filled on first use and kept, so several keys share one pass over the animals. An empty
        // result is kept too, because the optional itself marks the work as done.
        if (!m_animals) {
            m_animals.emplace();
            const QSet<qint64> paths = placePaths();
            for (const farm::AnimalSummary &a : *data.animals) {
                // Stays true for the farm, which leaves the access check below as its only filter.
                // The `id &&` tests matter: without one, a flock scope with no id would match
                // animals with no flock, as two empty optionals compare equal.
                bool in = true;
                if (type == u"animal")
                    in = id && a.id == *id;
                else if (type == u"flock")
                    in = id && a.flockId == id;
                else if (type == u"coop" || type == u"section" || type == u"building")
                    in = a.pathId && paths.contains(*a.pathId);
                if (in && access.coversAnimal(a.id, a.flockId, a.pathId))
                    m_animals->push_back(&a);
            }
        }
        return *m_animals;
    }

    /// The animal type id most animals of the scope have; ties go to the type first met last.
    json majorityType()
    {
        QHash<qint64, qint64> counts;
        // Keeps the types in the order they are met, since QHash iterates in no defined order and
        // the tie rule needs a stable one.
        std::vector<qint64> order;
        for (const farm::AnimalSummary *a : animals()) {
            if (!a->typeId)
                continue;
            if (!counts.contains(*a->typeId))
                order.push_back(*a->typeId);
            ++counts[*a->typeId];
        }
        std::optional<qint64> best;
        for (const qint64 t : order) {
            // `>=` lets a later type replace an equal one: animals of types 3, 5, 5, 3 give the
            // order 3, 5 with two each, and 5 wins.
            if (!best || counts.value(t) >= counts.value(*best))
                best = t;
        }
        return best ? json(*best) : json(nullptr);
    }

    /// The path ids of the scope's building, section or coop (by its own type); empty for other types.
    QSet<qint64> placePaths() const
    {
        QSet<qint64> out;
        if (!id)
            return out;
        for (const db::Path &p : *data.paths) {
            // The last branch is a temporary, so the whole expression is a copy, and the const
            // reference keeps it alive for this iteration.
            const std::optional<qint64> &place = type == u"coop"      ? p.coopId
                                                 : type == u"section" ? p.sectionId
                                                 : type == u"building" ? p.buildingId
                                                                       : std::optional<qint64>();
            if (place && *place == *id)
                out.insert(p.pathId);
        }
        return out;
    }

    /// How many of `places` (of the kind `kind`) the member sees, of those with a path among the scope's (all
    /// of them for the farm).
    template<typename List>
    qint64 countPlaces(const List &places, const QString &kind) const
    {
        const QSet<qint64> paths = placePaths();
        qint64 n = 0;
        for (const auto &place : places) {
            // The farm counts places without a path as well; elsewhere a place needs a path in the
            // set. With paths 10 and 11 in a building, a section on path 11 counts, one on path 12
            // or on none does not.
            const bool inScope = type == u"farm" || (place.pathId && paths.contains(*place.pathId));
            if (inScope && access.coversScope(kind, place.id))
                ++n;
        }
        return n;
    }

    // In lower case; the comparisons in this class and in valueOf rely on it.
    QString type;
    std::optional<qint64> id;
    const farm::FarmDataFields &data;
    std::optional<qint64> buildingId, sectionId, coopId;
    const farm::AnimalSummary *animal = nullptr;
    const farm::FlockSummary *flock = nullptr;
    /// What the signed-in member sees of the farm: a limited member's counts are of their part of it.
    const farm::ScopeAccess access;

private:
    // Empty until animals() has run; an empty vector means it ran and found none.
    std::optional<std::vector<const farm::AnimalSummary *>> m_animals;
};

// Null without an id. A place that is not in the list or has no name is shown by its word and id,
// such as "Coop 12".
template<typename List>
json placeName(const List &places, std::optional<qint64> id, const char *word)
{
    if (!id)
        return nullptr;
    const auto *place = firstWithId(places, *id);
    if (place && !place->name.isEmpty())
        return place->name.toStdString();
    return QString(QString::fromLatin1(word) + u' ' + QString::number(*id)).toStdString();
}

qint64 sectionCount(Scope &s)
{
    if (s.type == u"farm" || s.type == u"building")
        return s.countPlaces(*s.data.sections, u"Section"_s);
    return 0;
}

qint64 coopCount(Scope &s)
{
    if (s.type == u"farm" || s.type == u"building" || s.type == u"section")
        return s.countPlaces(*s.data.coops, u"Coop"_s);
    return 0;
}

// Keys are matched exactly, case included, and an unknown one gives null. Exceptions are left to
// the callers, which turn them into null.
json valueOf(const QString &key, Scope &s)
{
    const farm::FarmDataFields &d = s.data;
    if (key == u"farmId")
        return d.selectedFarmId ? json(*d.selectedFarmId) : json(nullptr);
    if (key == u"farmName")
        return d.farm && !d.farm->farmName.isEmpty() ? json(d.farm->farmName.toStdString()) : json(nullptr);
    if (key == u"farmType")
        return d.farm && !d.farm->farmType.isEmpty() ? d.farm->farmType.toStdString() : std::string("Mixed");
    // Counts over the whole farm whatever the scope type; only the member's access narrows it.
    if (key == u"buildingCount")
        return std::count_if(d.buildings->cbegin(), d.buildings->cend(),
                             [&s](const farm::BuildingSummary &b) { return s.access.coversBuilding(b.id); });
    if (key == u"sectionCount" || key == u"totalSections")
        return sectionCount(s);
    if (key == u"coopCount" || key == u"totalCoops")
        return coopCount(s);
    if (key == u"animalCount" || key == u"animalsCount")
        return qint64(s.animals().size());
    if (key == u"buildingId")
        return s.buildingId ? json(*s.buildingId) : json(nullptr);
    if (key == u"sectionId")
        return s.sectionId ? json(*s.sectionId) : json(nullptr);
    if (key == u"coopId")
        return s.coopId ? json(*s.coopId) : json(nullptr);
    // Given for a flock scope only: an animal scope gets null here, although flockName does name
    // its flock.
    if (key == u"flockId")
        return s.type == u"flock" && s.id ? json(*s.id) : json(nullptr);
    if (key == u"animalId")
        return s.type == u"animal" && s.id ? json(*s.id) : json(nullptr);
    if (key == u"buildingName")
        return placeName(*d.buildings, s.buildingId, "Building");
    if (key == u"sectionName")
        return placeName(*d.sections, s.sectionId, "Section");
    if (key == u"coopName")
        return placeName(*d.coops, s.coopId, "Coop");
    if (key == u"flockName") {
        std::optional<qint64> flockId;
        if (s.type == u"flock")
            flockId = s.id;
        else if (s.type == u"animal" && s.animal)
            flockId = s.animal->flockId;
        if (!flockId)
            return nullptr;
        // The flock's id is enough for a name: when its record was not found, the display name is
        // built with no stored name.
        return farm::flockDisplayName(s.flock ? s.flock->name : std::nullopt, *flockId).toStdString();
    }
    if (key == u"flockType") {
        if (s.type == u"flock")
            return s.flock && s.flock->typeId ? json(*s.flock->typeId) : json(nullptr);
        // When an animal's flock is missing or has no type, this falls through to the majority
        // type, which for a single animal is that animal's own type.
        if (s.type == u"animal" && s.flock && s.flock->typeId)
            return *s.flock->typeId;
        return s.majorityType();
    }
    if (key == u"animalType") {
        if (s.type == u"animal")
            return s.animal && s.animal->typeId ? json(*s.animal->typeId) : json(nullptr);
        return s.majorityType();
    }
    if (key == u"majorityAnimalType")
        return s.majorityType();
    // Fixed texts until the farm has a weather source (the card shows it as not available yet); the job has no
    // language's table, so its word is the English table's.
    if (key == u"weatherForecast")
        return json::array({locale::Translations::english()->translate(u"overview.weather.sunny"_s).toStdString(),
                            "High: 24°C", "Low: 18°C"});
    if (key == u"currentWeatherTemperature")
        return 24.0;
    if (key == u"aiForecast")
        return json::array({kAiForecastText});
    return nullptr;
}

} // namespace

const QStringList &overviewInfoKeys(const QString &scopeType)
{
    static const QHash<QString, QStringList> keys{
        {u"farm"_s,
         {u"farmId"_s, u"farmName"_s, u"buildingCount"_s, u"sectionCount"_s, u"coopCount"_s, u"animalCount"_s,
          u"farmType"_s, u"weatherForecast"_s, u"currentWeatherTemperature"_s, u"aiForecast"_s,
          u"majorityAnimalType"_s}},
        {u"building"_s,
         {u"buildingId"_s, u"buildingName"_s, u"totalSections"_s, u"totalCoops"_s, u"animalCount"_s,
          u"currentWeatherTemperature"_s, u"aiForecast"_s, u"majorityAnimalType"_s}},
        {u"section"_s,
         {u"sectionId"_s, u"sectionName"_s, u"totalCoops"_s, u"animalCount"_s, u"buildingName"_s,
          u"majorityAnimalType"_s, u"aiForecast"_s}},
        {u"coop"_s,
         {u"coopId"_s, u"coopName"_s, u"animalCount"_s, u"sectionName"_s, u"buildingName"_s,
          u"majorityAnimalType"_s, u"weatherForecast"_s, u"currentWeatherTemperature"_s, u"aiForecast"_s}},
        {u"flock"_s,
         {u"flockId"_s, u"flockName"_s, u"animalsCount"_s, u"flockType"_s, u"majorityAnimalType"_s,
          u"animalCount"_s, u"aiForecast"_s}},
        {u"animal"_s,
         {u"animalId"_s, u"animalType"_s, u"flockType"_s, u"coopName"_s, u"sectionName"_s, u"buildingName"_s,
          u"flockName"_s, u"aiForecast"_s}},
    };
    // Static like the table, because the function returns a reference that must outlive the call.
    static const QStringList none;
    const auto it = keys.constFind(scopeType.toLower());
    return it != keys.cend() ? *it : none;
}

json entityInfoValue(const QString &key, const QString &scopeType, std::optional<qint64> scopeId,
                     const farm::FarmDataFields &farmData)
{
    // The try also covers building the Scope, so a failure there gives null as well.
    try {
        Scope scope(scopeType, scopeId, farmData);
        return valueOf(key, scope);
    } catch (const std::exception &) {
        return nullptr;
    }
}

json entityInfo(const QString &scopeType, std::optional<qint64> scopeId, const farm::FarmDataFields &farmData)
{
    json out = json::object();
    const QStringList &keys = overviewInfoKeys(scopeType);
    if (keys.isEmpty())
        return out;
    // Built outside the try below, so an exception from the constructor reaches the caller instead
    // of becoming null values.
    Scope scope(scopeType, scopeId, farmData);
    for (const QString &key : keys) {
        // One try per key, so a key that fails becomes null and the others keep their values.
        try {
            out[key.toStdString()] = valueOf(key, scope);
        } catch (const std::exception &) {
            out[key.toStdString()] = nullptr;
        }
    }
    return out;
}

qint64 countSectionsInScope(const QString &scopeType, std::optional<qint64> scopeId,
                            const farm::FarmDataFields &farmData)
{
    // Uses the same count as the card's keys, so it is limited to what the member sees; a building
    // without an id has no paths and gives 0.
    Scope scope(scopeType, scopeId, farmData);
    return sectionCount(scope);
}

qint64 countCoopsInScope(const QString &scopeType, std::optional<qint64> scopeId, const farm::FarmDataFields &farmData)
{
    Scope scope(scopeType, scopeId, farmData);
    return coopCount(scope);
}

} // namespace tolvane::dashboard
