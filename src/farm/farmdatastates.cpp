/*
 * Looks up rows in a farm data state and builds the next state from the current one and a fresh
 * load. The position indexes hold offsets into the lists, so a list and its index must come from
 * the same load; copyWith keeps them paired by taking both from one bundle. Row pointers handed
 * out point into the state's lists and must not be kept beyond it.
 */
#include "farm/farmdatastates.h"

#include "locale/translations.h"

using namespace Qt::StringLiterals;

namespace tolvane::farm {

namespace {

// An id missing from the index gives an empty result. For a key with positions {0, 4} the result
// points at animals[0] and animals[4], in that order; positions are not range-checked, so the
// index must belong to this very list.
std::vector<const AnimalSummary *> animalsAt(const FarmDataFields &fields, const PositionsIndex &index, qint64 key)
{
    std::vector<const AnimalSummary *> found;
    const auto it = index.constFind(key);
    if (it == index.cend())
        return found;
    found.reserve(it->size());
    for (const qsizetype position : *it)
        found.push_back(&(*fields.animals)[std::size_t(position)]);
    return found;
}

/// The mended rule for today's rows: the new load decides, except that a failed query keeps a row that is
/// still today's (after midnight yesterday's row is not today's).
template<typename Row, typename DateOf>
std::optional<Row> todayRow(const std::optional<Row> &old, const TodayRow<Row> &fresh, qint64 today, DateOf dateOf)
{
    if (!fresh.readFailed)
        return fresh.row;
    // With today = 20001, an old row dated 20001 stays after a failed query and one dated 20000 is
    // dropped.
    if (old && dateOf(*old) == today)
        return old;
    return std::nullopt;
}

} // namespace

bool FarmDataFields::operator==(const FarmDataFields &o) const
{
    // A reload with equal content still compares unequal, as its lists are new objects. A field
    // added to the struct has to be added here too, or a change in it goes unnoticed.
    return generation == o.generation && lastUpdated == o.lastUpdated && selectedFarmId == o.selectedFarmId &&
           changedTables == o.changedTables && farm == o.farm && staffScope == o.staffScope &&
           todayHealthStatus == o.todayHealthStatus && todaySanitationStatus == o.todaySanitationStatus &&
           todayMortalityReport == o.todayMortalityReport && ownedFarms.isSameAs(o.ownedFarms) &&
           ownedFarmIds.isSameAs(o.ownedFarmIds) && animals.isSameAs(o.animals) &&
           buildings.isSameAs(o.buildings) && sections.isSameAs(o.sections) && coops.isSameAs(o.coops) &&
           flocks.isSameAs(o.flocks) && staff.isSameAs(o.staff) && paths.isSameAs(o.paths) &&
           accounts.isSameAs(o.accounts) && types.isSameAs(o.types) && insights.isSameAs(o.insights) &&
           pathPositions.isSameAs(o.pathPositions) && animalsByFlock.isSameAs(o.animalsByFlock) &&
           animalsByPath.isSameAs(o.animalsByPath);
}

const db::Path *FarmDataFields::pathById(qint64 pathId) const
{
    const auto it = pathPositions->constFind(pathId);
    if (it == pathPositions->cend())
        return nullptr;
    return &(*paths)[std::size_t(*it)];
}

const db::TypeRow *FarmDataFields::animalTypeRow(const AnimalSummary &animal) const
{
    if (!animal.typeId)
        return nullptr;
    // The id is matched together with the kind, so a row of another kind with the same id is
    // passed over.
    for (const db::TypeRow &type : *types) {
        if (type.typeId == *animal.typeId && type.typeType == QStringLiteral("animal_type"))
            return &type;
    }
    return nullptr;
}

std::vector<const AnimalSummary *> FarmDataFields::animalsOfFlock(qint64 flockId) const
{
    return animalsAt(*this, *animalsByFlock, flockId);
}

std::vector<const AnimalSummary *> FarmDataFields::animalsAtPath(qint64 pathId) const
{
    return animalsAt(*this, *animalsByPath, pathId);
}

const FarmDataFields &farmData(const FarmDataState &state)
{
    return std::visit([](const auto &s) -> const FarmDataFields & { return s; }, state);
}

const FarmDataLoadedState *loadedFarmData(const FarmDataState &state)
{
    // get_if matches the exact alternative and ignores inheritance, so a detailed state needs its
    // own lookup below.
    if (const auto *loaded = std::get_if<FarmDataLoadedState>(&state))
        return loaded;
    return std::get_if<FarmDataDetailedState>(&state);
}

QString farmDataStateName(const FarmDataState &state)
{
    static const QString names[] = {u"FarmDataInitialState"_s, u"FarmDataLoadingState"_s, u"FarmDataErrorState"_s,
                                    u"FarmDataLoadedState"_s, u"FarmDataDetailedState"_s};
    // The names follow the order of the alternatives in FarmDataState, since index() picks one:
    // index 3 is the loaded state.
    return names[state.index()];
}

FarmDataState copyWith(const FarmDataLoadedState &current, bool currentIsDetailed, const FarmDataUpdate &update)
{
    FarmDataLoadedState next = current;
    if (update.farm)
        next.farm = update.farm;
    if (update.ownedFarms)
        next.ownedFarms = *update.ownedFarms;
    next.lastUpdated = update.lastUpdated;
    // Loads can land out of order: with livestock of generation 3 shown, structure of generation 2
    // leaves the number at 3.
    next.generation = std::max(current.generation, update.generation);
    if (update.changedTables)
        next.changedTables = *update.changedTables;
    if (update.staffScope)
        next.staffScope = *update.staffScope;
    if (const StructureBundle *s = update.structure) {
        next.buildings = s->buildings;
        next.sections = s->sections;
        next.coops = s->coops;
        next.paths = s->paths;
        next.pathPositions = s->pathPositions;
        next.accounts = s->accounts;
        next.types = s->types;
        next.insights = s->insights;
        next.todayHealthStatus = todayRow(current.todayHealthStatus, s->todayHealthStatus, update.today,
                                          [](const db::DailyHealthStatus &r) { return r.reportDate; });
        next.todaySanitationStatus = todayRow(current.todaySanitationStatus, s->todaySanitationStatus, update.today,
                                              [](const db::DailySanitationStatus &r) { return r.sanitationDate; });
        next.todayMortalityReport = todayRow(current.todayMortalityReport, s->todayMortalityReport, update.today,
                                             [](const db::MortalityReport &r) { return r.mortalityDate; });
    }
    if (const AnimalsFlocksStaffBundle *l = update.livestock) {
        next.animals = l->animals;
        next.flocks = l->flocks;
        next.staff = l->staff;
        next.animalsByFlock = l->animalsByFlock;
        next.animalsByPath = l->animalsByPath;
    }
    // current arrives as its loaded base part, which cannot tell its kind, hence the separate
    // flag; a detailed state does not fall back to loaded here.
    if (update.detailed || currentIsDetailed)
        return FarmDataDetailedState{std::move(next)};
    return next;
}

QString shownMessage(const FarmDataErrorState &error, const locale::Translations &t)
{
    if (error.textKey.isEmpty())
        return error.message;
    // A detail key wins over the raw detail, so a reason the store knows appears in t's language.
    const QString detail = error.detailKey.isEmpty() ? error.detail : t.translate(error.detailKey);
    return t.translate(error.textKey, {{u"error"_s, detail}});
}

} // namespace tolvane::farm
