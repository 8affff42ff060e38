// The overview's activity batch: how much of the scope's scheduled work was done, how clean and fed it was
// kept, the next vaccination and the last veterinary visit, the breeding group it forms, the load on its staff
// and the actions that follow. Every fact is one windowed read (masters, completions, sanitation rows, feed
// reports, visits, staff), worked out in memory: nothing is read per day, master or place.

#include "dashboard/data/overviewmetrics.h"

#include "dashboard/data/activityframe.h"
#include "dashboard/data/jobreads.h"
#include "database/daynumbers.h"
#include "database/idlists.h"
#include "farm/activitycalendar.h"

#include <QtCore/QDate>

#include <algorithm>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

// True as soon as one wanted key is among those asked; an empty request asks for none.
bool asksAny(const QStringList &keys, std::initializer_list<const char *> wanted)
{
    return std::any_of(wanted.begin(), wanted.end(), [&](const char *k) { return keys.contains(QLatin1String(k)); });
}

// The bytes are copied out of the row; null or a column of another type gives none.
std::optional<QByteArray> rowBlob(const db::sql::Row &row, std::size_t column)
{
    const auto *blob = row.at(column).blob();
    return blob ? std::optional(*blob) : std::nullopt;
}

/// The places above the scope: the building, section and coop of an animal's or a coop's path.
farm::PathPlace placesAbove(ScopeSelection &sel)
{
    const OverviewJobArgs &a = sel.args;
    std::optional<qint64> pathId;
    if (a.kind() == u"animal") {
        // An animal that is not found, or has no path, leaves `pathId` unset and so ends in an
        // empty place.
        for (const ScopeAnimal &an : sel.animalsOf(u"animal"_s, a.scopeId))
            pathId = an.pathId;
    } else if (a.kind() == u"coop") {
        const auto rows = sel.database
                              .customSelect(u"SELECT path_id FROM coops WHERE farm_id = ? AND coop_id = ? LIMIT 1"_s,
                                            {a.farmId, a.scopeId})
                              .get();
        if (!rows.empty())
            pathId = rowInteger(rows.front(), 0);
    }
    // A path id that is not in the map also gives an empty place, so callers see no places above
    // rather than an error.
    return pathId ? sel.paths().value(*pathId) : farm::PathPlace{};
}

/// The (scope type, id) pairs whose records count for the scope: the scope itself, the farm, and the places
/// above an animal or coop. A pair without a scope type is left out.
std::vector<std::pair<qint64, qint64>> coveringPlaces(ScopeSelection &sel, qint64 ownId, const farm::PathPlace &above)
{
    const QString kind = sel.args.kind();
    std::vector<std::pair<qint64, qint64>> out;
    // Both halves must be known: a place id missing from the path drops its pair here, so the
    // calls below need no checks.
    const auto add = [&](const QString &type, std::optional<qint64> id) {
        if (const std::optional<qint64> t = sel.scopeTypeId(type); t && id)
            out.emplace_back(*t, *id);
    };
    // The farm's type is asked for by the fixed name "Farm"; every other kind uses the scope name
    // as the request gives it.
    const QString own = kind == u"farm" ? u"Farm"_s : sel.args.scope;
    add(own, ownId);
    if (kind != u"farm")
        add(u"Farm"_s, sel.args.farmId);
    // The tests on the kind keep the scope's own type from being added a second time. Coop 7 in
    // section 3 of building 2 gives Coop 7, Farm, Building 2 and Section 3. An animal with a full
    // path gives five pairs, the most there can be, and `feedingReportDays` has room for exactly
    // that many.
    if (kind != u"building")
        add(u"Building"_s, above.buildingId);
    if (kind != u"section")
        add(u"Section"_s, above.sectionId);
    if (kind != u"coop")
        add(u"Coop"_s, above.coopId);
    return out;
}

/// The type id of the first type of `category` named `name`; none when the farm has none.
std::optional<qint64> typeIdNamed(const std::vector<db::TypeRow> &types, const QString &category, const QString &name)
{
    // Names are compared exactly, case included, and the list's order decides between namesakes.
    for (const db::TypeRow &t : types) {
        if (t.typeType == category && t.typeName == name)
            return t.typeId;
    }
    return std::nullopt;
}

/// A day `day` seen from `today`: its date and how many days ahead of today it lies (negative: before), for the
/// screen to word in its language.
json relativeDay(qint64 day, qint64 today)
{
    // Day numbers count from 2020-01-01 as day 0: day 31 seen from day 33 gives the date
    // 2020-02-01 and `inDays` -2.
    return json{{"date", QDate(2020, 1, 1).addDays(day).toString(Qt::ISODate).toStdString()}, {"inDays", day - today}};
}

/// Completed due days and the sum of their completion levels, over every due day of the scope's masters.
struct CompletionFacts {
    // Counted per master and day, so two masters due on the same day add 2.
    qint64 due = 0;
    qint64 completed = 0;
    // Each level is added as a fraction, a mean of 50 as 0.5.
    double levelSum = 0.0;
    // Due days with no completion weigh as 0: four due days, three of them completed at 100, 50
    // and 100, give 2.5 / 4 = 0.625. Nothing due gives 0 instead of a division by zero.
    double rate() const { return due > 0 ? levelSum / double(due) : 0.0; }
};

// Walks each master of the scope through the window day by day, against completions read once
// beforehand. The caller has to bound the window, since the work grows with masters times days.
CompletionFacts completionFacts(ScopeSelection &sel, const std::vector<ActivityMasterEntry> &masters,
                                std::optional<qint64> scopeType, qint64 ownId)
{
    const OverviewJobArgs &a = sel.args;
    CompletionFacts out;
    // An unknown scope type or a reversed window gives all zeros without a read.
    if (!scopeType || a.endDay < a.startDay)
        return out;
    const ActivityCompletions completions = ActivityCompletions::read(sel.database, a.farmId, a.startDay, a.endDay);
    for (const ActivityMasterEntry &m : masters) {
        // Only masters set on the scope itself count, not those of the places above it; one
        // without an expected date is left out.
        if (m.row.scopeTypeId != *scopeType || m.row.scopeId != ownId || !m.row.expectedExecutionDate)
            continue;
        for (qint64 day = a.startDay; day <= a.endDay; ++day) {
            if (!farm::masterFallsOn(m.row, day))
                continue;
            ++out.due;
            // A due day without a completion has already been added to `due`, which is what lowers
            // the rate.
            if (const DayCompletion *c = completions.find(m.row.activityId, day)) {
                ++out.completed;
                out.levelSum += c->mean() / 100.0;
            }
        }
    }
    return out;
}

// Tells whether one sanitation row names the given place. The column numbers follow the SELECT in
// `sanitationCleanDays`: each kind has its id list at an odd column and its bitmask right after
// it, so the two must change together.
bool sanitationCovers(const db::sql::Row &row, const QString &kind, qint64 id)
{
    // Columns: ids and bitmask of buildings, sections, coops, animals.
    const auto listed = [&](std::size_t column) {
        const std::optional<QString> ids = rowText(row, column);
        // A list with content decides alone; the bitmask is read only when the list is null or
        // empty. With the list "3,4", id 5 is not covered whatever the mask holds.
        if (ids && !ids->isEmpty())
            return db::parseIdList(ids).contains(id);
        return db::bitmaskContains(rowBlob(row, column + 1), id);
    };
    if (kind == u"building")
        return listed(1);
    if (kind == u"section")
        return listed(3);
    if (kind == u"coop")
        return listed(5);
    if (kind == u"animal")
        return listed(7);
    // The farm counts as covered once a row has a filled id list or a mask for any of the four
    // kinds; which places they name does not matter.
    if (kind == u"farm") {
        for (std::size_t c = 1; c <= 7; c += 2) {
            const std::optional<QString> ids = rowText(row, c);
            const std::optional<QByteArray> mask = rowBlob(row, c + 1);
            if ((ids && !ids->isEmpty()) || mask)
                return true;
        }
    }
    // A kind without columns of its own, such as a flock, is not covered by any row.
    return false;
}

qint64 sanitationCleanDays(ScopeSelection &sel)
{
    const OverviewJobArgs &a = sel.args;
    const auto rows = sel.database
                          .customSelect(u"SELECT sanitation_date, cleaned_buildings_ids, cleaned_buildings_bitmask, "
                                        "cleaned_sections_ids, cleaned_sections_bitmask, cleaned_coops_ids, "
                                        "cleaned_coops_bitmask, cleaned_animals_ids, cleaned_animals_bitmask FROM "
                                        "daily_sanitation_statuses WHERE farm_id = ? AND sanitation_date BETWEEN ? "
                                        "AND ? ORDER BY rowid"_s,
                                        {a.farmId, a.startDay, a.endDay})
                          .get();
    // The first row of a day decides it.
    QHash<qint64, bool> clean;
    for (const db::sql::Row &row : rows) {
        const qint64 day = rowInteger(row, 0).value_or(-1);
        // `ORDER BY rowid` makes the first row the earliest stored. If it leaves the scope out and
        // a second row of that day names it, the day still counts as not clean.
        if (!clean.contains(day))
            clean.insert(day, sanitationCovers(row, a.kind(), a.scopeId));
    }
    // Iterating a QHash yields its values, so this counts the days marked true.
    return std::count_if(clean.cbegin(), clean.cend(), [](bool c) { return c; });
}

// Counts the days with a feed report for the scope or a place that covers it, as listed by
// `coveringPlaces`.
qint64 feedingReportDays(ScopeSelection &sel, const std::vector<std::pair<qint64, qint64>> &places)
{
    const OverviewJobArgs &a = sel.args;
    // With no known place nothing could match, so the query is skipped.
    if (places.empty())
        return 0;
    // Always five pairs, unused ones null, so the statement text is the same for every scope.
    QString where;
    std::vector<db::sql::Value> values{a.farmId, a.startDay, a.endDay};
    for (std::size_t i = 0; i < 5; ++i) {
        where += (i ? u" OR "_s : QString()) + u"(scope_type_id = ? AND scope_id = ?)"_s;
        if (i < places.size()) {
            values.emplace_back(places[i].first);
            values.emplace_back(places[i].second);
        } else {
            // In SQL a comparison with null is not true, so an unused pair matches no row.
            values.emplace_back(db::sql::Value());
            values.emplace_back(db::sql::Value());
        }
    }
    const auto rows = sel.database
                          .customSelect(u"SELECT COUNT(DISTINCT report_date) FROM feed_produce_weight_reports WHERE "
                                        "farm_id = ? AND report_date BETWEEN ? AND ? AND feed_quantities IS NOT NULL "
                                        "AND ("_s + where + u")"_s,
                                        values)
                          .get();
    // The query counts distinct days: a coop's report and its building's report on the same day
    // add 1, not 2.
    return rows.empty() ? 0 : rowInteger(rows.front(), 0).value_or(0);
}

// Gives the latest vet visit that covers the scope as a date with its distance from today, or the
// text "noRecentVisits". Readers of the value must handle both an object and a text.
json lastVetVisit(ScopeSelection &sel, const std::vector<db::TypeRow> &types, const farm::PathPlace &above)
{
    const OverviewJobArgs &a = sel.args;
    // Farms file the vet as "Vet" or, as the farm server's catalogue does, "Veterinarian" (names as stored,
    // never shown).
    std::optional<qint64> vet, veterinarian;
    // The first type of each name is kept, and "Vet" wins wherever it stands in the list;
    // "Veterinarian" serves only when there is no "Vet".
    for (const db::TypeRow &t : types) {
        if (t.typeType != u"visitor_type")
            continue;
        if (!vet && t.typeName == u"Vet"_s)
            vet = t.typeId;
        if (!veterinarian && t.typeName == u"Veterinarian"_s)
            veterinarian = t.typeId;
    }
    if (!vet)
        vet = veterinarian;
    const QString kind = a.kind();
    const std::optional<qint64> own = sel.scopeTypeId(kind == u"farm" ? u"Farm"_s : a.scope);
    const std::optional<qint64> farmType = sel.scopeTypeId(u"Farm"_s);
    // Without a vet type or the scope types no visit could be matched, so the visits are not read.
    if (!vet || !own || !farmType)
        return "noRecentVisits";
    // A visit booked ahead has not happened: the latest visit up to today.
    const auto rows = sel.database
                          .customSelect(u"SELECT visit_date, scope_type_id, scope_ids FROM farm_visits WHERE farm_id = "
                                        "? AND visitor_type_id = ? AND visit_date <= ? ORDER BY visit_date DESC "
                                        "LIMIT 10"_s,
                                        {a.farmId, *vet, a.today})
                          .get();
    const qint64 ownId = kind == u"farm" ? a.farmId : a.scopeId;
    const std::optional<qint64> buildingType = sel.scopeTypeId(u"Building"_s);
    const std::optional<qint64> sectionType = sel.scopeTypeId(u"Section"_s);
    const std::optional<qint64> coopType = sel.scopeTypeId(u"Coop"_s);
    // The query returns the farm's ten latest vet visits, newest first, so only those are tested
    // and the first that covers the scope is the answer.
    for (const db::sql::Row &row : rows) {
        const std::optional<qint64> type = rowInteger(row, 1);
        const QList<qint64> ids = db::parseIdList(rowText(row, 2));
        // True when the visit was made to a place of this type and lists this place. Both sides
        // must be known, or a row without a scope type would equal an unknown place type.
        const auto above_ = [&](const std::optional<qint64> &placeType, const std::optional<qint64> &placeId) {
            return placeType && placeId && type == placeType && ids.contains(*placeId);
        };
        // A visit to the whole farm covers every scope without a look at its ids; any other visit
        // must list the scope or a place above it.
        const bool covers = type == farmType || (type == own && ids.contains(ownId)) ||
                            above_(buildingType, above.buildingId) || above_(sectionType, above.sectionId) ||
                            above_(coopType, above.coopId);
        if (!covers)
            continue;
        return relativeDay(rowInteger(row, 0).value_or(a.today), a.today);
    }
    return "noRecentVisits";
}

// Takes the earliest expected date among the scope's vaccination masters, reading nothing itself:
// the masters and types come from the caller. The result is a relative day or the text
// "notScheduled".
json nextVaccination(const OverviewJobArgs &a, const std::vector<ActivityMasterEntry> &masters,
                        const std::vector<db::TypeRow> &types, std::optional<qint64> scopeType, qint64 ownId)
{
    const std::optional<qint64> vaccination = typeIdNamed(types, u"activity_type"_s, u"Vaccination"_s);
    if (!vaccination || !scopeType)
        return "notScheduled";
    std::optional<qint64> next;
    for (const ActivityMasterEntry &m : masters) {
        const std::optional<qint64> date = m.row.expectedExecutionDate;
        // Strictly after today, so a vaccination expected today is not the next one. With today
        // 100 and dates 100, 130 and 110, the answer is 110.
        if (m.row.scopeTypeId == *scopeType && m.row.scopeId == ownId && m.row.activityTypeId == *vaccination &&
            date && *date > a.today && (!next || *date < *next))
            next = date;
    }
    if (!next)
        return "notScheduled";
    return relativeDay(*next, a.today);
}

/// The number of staff covering the scope: active members of the whole farm, or assigned to the scope or a
/// place around it.
qint64 staffCovering(ScopeSelection &sel)
{
    const OverviewJobArgs &a = sel.args;
    const auto rows = sel.database
                          .customSelect(u"SELECT staff_id, is_active, is_whole_farm_assigned, assigned_building_ids, "
                                        "assigned_section_ids, assigned_coop_ids, assigned_flock_ids, "
                                        "assigned_animal_ids FROM staffs WHERE farm_id = ?"_s,
                                        {a.farmId})
                          .get();
    const QString kind = a.kind();
    std::optional<ScopeAnimal> animal;
    if (kind == u"animal") {
        // An animal that is not found leaves this unset, and the check below then goes by kind and
        // id alone.
        for (const ScopeAnimal &an : sel.animalsOf(u"animal"_s, a.scopeId))
            animal = an;
    }
    // Parses a stored id list into a set; the column numbers used below follow the SELECT above.
    const auto ids = [](const db::sql::Row &row, std::size_t c) {
        const QList<qint64> list = db::parseIdList(rowText(row, c));
        return QSet<qint64>(list.cbegin(), list.cend());
    };
    qint64 count = 0;
    for (const db::sql::Row &row : rows) {
        // A null flag counts as active; only a stored 0 leaves the member out.
        if (rowInteger(row, 1).value_or(1) == 0)
            continue;
        // Here null counts as not assigned. This test comes before the farm one, because
        // whole-farm members are the only ones a farm scope counts.
        if (rowInteger(row, 2).value_or(0) != 0) {
            ++count;
            continue;
        }
        if (kind == u"farm")
            continue; // a member of some places does not look after the whole farm
        farm::StaffScope scope;
        scope.staffId = rowInteger(row, 0).value_or(0);
        scope.buildingIds = ids(row, 3);
        scope.sectionIds = ids(row, 4);
        scope.coopIds = ids(row, 5);
        scope.flockIds = ids(row, 6);
        scope.animalIds = ids(row, 7);
        const farm::ScopeAccess access(scope, sel.paths(), sel.flockPaths());
        // An animal is checked with its flock and path, so a member assigned to its flock or coop
        // can cover it too. Other kinds are passed capitalised, "coop" as "Coop".
        const bool covers = animal ? access.coversAnimal(animal->id, animal->flockId, animal->pathId)
                                   : access.coversScope(kind.left(1).toUpper() + kind.mid(1), a.scopeId);
        count += covers ? 1 : 0;
    }
    return count;
}

} // namespace

// Each limit belongs to the higher group: 9 animals are a small group, 10 a growing flock, 49
// still one, and 50 a mature breeding group. The texts returned are codes, not wording for
// display.
QString breedingStatusForCount(qint64 animals)
{
    if (animals <= 0)
        return u"noAnimals"_s;
    if (animals < 10)
        return u"smallGroup"_s;
    if (animals < 50)
        return u"growingFlock"_s;
    return u"matureBreedingGroup"_s;
}

double animalsPerStaffReference(const QString &typeName)
{
    // Lower-cased first, so "Dairy Cow" and "dairy cow" get the same figure.
    const QString t = typeName.toLower();
    if (t == u"chicken" || t == u"duck" || t == u"turkey")
        return 500;
    if (t == u"pig")
        return 100;
    if (t == u"dairy cow" || t == u"beef cow")
        return 50;
    if (t == u"goat" || t == u"sheep")
        return 150;
    if (t == u"tilapia" || t == u"catfish")
        return 1000;
    // Also the answer for an empty name, when no animal type is known. Every result must stay
    // above 0, since the staff load is divided by it.
    return 200;
}

// Three independent checks, each raising one code, in a fixed order. All comparisons are strict,
// so a value right on its limit raises nothing.
QStringList recommendActions(double completionRate, qint64 cleanDays, qint64 totalDays, qint64 vaccinated,
                             qint64 animals)
{
    QStringList raised;
    if (completionRate < 0.8)
        raised << u"improveCompletionRate"_s;
    // Of 10 days, 7 clean ones are enough and 6 raise the action.
    if (double(cleanDays) < double(totalDays) * 0.7)
        raised << u"increaseSanitation"_s;
    // Of 50 animals, 40 vaccinated are enough and 39 are not. With no animals this is 0 < 0, so
    // nothing is raised.
    if (double(vaccinated) < double(animals) * 0.8)
        raised << u"updateVaccinationRecords"_s;
    return raised;
}

// Works out first which facts the asked keys need, then runs each needed read once under
// `guarded`, and last words one value per key from those facts. Keys that share a fact therefore
// agree with each other, and a read that fails costs only the values built on it.
json computeOverviewActivity(db::FarmDatabase &database, const OverviewJobArgs &args)
{
    ScopeSelection sel(database, args);
    const QStringList &keys = args.keys;
    // Both ends belong to the window: days 10 to 16 are 7 days.
    const qint64 days = args.endDay - args.startDay + 1;
    // A reversed or overlong window skips the completion, sanitation and feeding reads, and their
    // facts stay 0.
    const bool window = days >= 1 && days <= kLongestOverviewWindow;
    const QString kind = args.kind();
    const qint64 ownId = kind == u"farm" ? args.farmId : args.scopeId;

    // The alerts stand on the completion rate, the clean days and the vaccinations: asking them runs those.
    const bool alerts = asksAny(keys, {"activeAlertsCount", "optimalActions"});
    // `staffEfficiency` is partly the completion rate, so it needs the completions as well as the
    // staff.
    const bool completion = alerts || asksAny(keys, {"completedVsTotalActivities", "staffEfficiency"});
    const bool sanitation = alerts || asksAny(keys, {"dailySanitationStatus", "maintenanceScore"});
    const bool vaccination = asksAny(keys, {"nextVaccineDue", "nextGroupVaccination"});
    const bool feeding = asksAny(keys, {"maintenanceScore"});
    const bool visits = asksAny(keys, {"lastVetVisit"});
    const bool staff = asksAny(keys, {"staffEfficiency"});

    // The fallback's type is also the return type, which is why callers pass `json("...")` or
    // `qint64(0)`: a bare literal would fix the wrong type.
    const auto guarded = [](const char *what, auto fallback, auto &&fn) -> decltype(fallback) {
        try {
            return fn();
        } catch (const std::exception &e) {
            logJobFailure(what, e);
            return fallback;
        }
    };

    // Living animals only: the dead are neither vaccinated nor looked after.
    std::vector<const ScopeAnimal *> living = guarded("overview activity animals", std::vector<const ScopeAnimal *>{}, [&] {
        // The pointers lead into the selection's own animal list, so `sel` and that list must stay
        // in place until the function ends.
        std::vector<const ScopeAnimal *> out;
        for (const ScopeAnimal &an : sel.animals()) {
            if (an.alive)
                out.push_back(&an);
        }
        return out;
    });
    const qint64 animals = qint64(living.size());
    // Counted among the living only, so it cannot exceed `animals`.
    const qint64 vaccinated = std::count_if(living.cbegin(), living.cend(), [](const ScopeAnimal *an) { return an->vaccinated; });

    // Read whatever the keys are: the vaccination, the vet visit and the primary animal type all
    // look names up here.
    const std::vector<db::TypeRow> types = guarded("overview activity types", std::vector<db::TypeRow>{},
                                                   [&] { return readFarmTypes(database, args.farmId); });
    const std::optional<qint64> scopeType =
        guarded("overview activity scope type", std::optional<qint64>{},
                [&] { return sel.scopeTypeId(kind == u"farm" ? u"Farm"_s : args.scope); });
    // One read serves both the completions and the next vaccination.
    std::vector<ActivityMasterEntry> masters;
    if (completion || vaccination)
        masters = guarded("overview activity masters", std::vector<ActivityMasterEntry>{},
                          [&] { return readActivityMasters(database, args.farmId, ActivityViewer{}); });
    // Only an animal or a coop has its path looked up; for other kinds the places above stay
    // empty.
    const farm::PathPlace above = (feeding || visits) && (kind == u"animal" || kind == u"coop")
                                      ? guarded("overview activity places", farm::PathPlace{}, [&] { return placesAbove(sel); })
                                      : farm::PathPlace{};

    CompletionFacts done;
    if (completion && window)
        done = guarded("overview activity completions", CompletionFacts{},
                       [&] { return completionFacts(sel, masters, scopeType, ownId); });
    qint64 cleanDays = 0;
    if (sanitation && window)
        cleanDays = guarded("overview sanitation", qint64(0), [&] { return sanitationCleanDays(sel); });
    // A reversed window counts as 0 days, not as a negative number.
    const qint64 totalDays = std::max<qint64>(days, 0);
    const json nextVaccine = vaccination ? guarded("overview vaccinations", json("notScheduled"), [&] {
        return nextVaccination(args, masters, types, scopeType, ownId);
    })
                                         : json();
    qint64 fedDays = 0;
    if (feeding && window)
        fedDays = guarded("overview feeding reports", qint64(0),
                          [&] { return feedingReportDays(sel, coveringPlaces(sel, ownId, above)); });
    const json vetVisit = visits ? guarded("overview vet visits", json("noRecentVisits"),
                                           [&] { return lastVetVisit(sel, types, above); })
                                 : json();
    const qint64 staffCount = staff ? guarded("overview staff", qint64(0), [&] { return staffCovering(sel); }) : 0;

    // The most frequent animal type; among equal counts the one met first.
    QString primaryType;
    {
        QHash<qint64, qint64> counts;
        QList<qint64> order;
        for (const ScopeAnimal *an : living) {
            // The old count is 0 only the first time a type is met, which is when it joins
            // `order`; a QHash alone would lose that sequence.
            if (an->typeId && counts[*an->typeId]++ == 0)
                order << *an->typeId;
        }
        std::optional<qint64> best;
        for (const qint64 type : order) {
            // Strictly greater, so a tie keeps the earlier type: animals of types 4, 9, 9, 4 give
            // 4.
            if (!best || counts.value(type) > counts.value(*best))
                best = type;
        }
        for (const db::TypeRow &t : types) {
            // The category is compared along with the id, so only an animal type can give the
            // name. Without a match the name stays empty and the default reference applies.
            if (best && t.typeType == u"animal_type" && t.typeId == *best) {
                primaryType = t.typeName;
                break;
            }
        }
    }

    json out = json::object();
    for (const QString &key : keys) {
        // Creates the entry, so each asked key is in the answer whichever branch fills it.
        json &value = out[key.toStdString()];
        if (key == u"completedVsTotalActivities") {
            value = overviewPercentText(double(done.completed), double(done.due)).toStdString();
        } else if (key == u"dailySanitationStatus") {
            value = overviewPercentText(double(cleanDays), double(totalDays)).toStdString();
        } else if (key == u"maintenanceScore") {
            // Each day can earn two points, one for feeding and one for cleaning: 20 fed and 25
            // clean days out of 30 are 45 of 60.
            value = overviewPercentText(double(fedDays + cleanDays), 2.0 * double(totalDays)).toStdString();
        } else if (key == u"staffEfficiency") {
            // No staff counts as no load, which also avoids dividing by zero.
            const double perStaff = staffCount > 0 ? double(animals) / double(staffCount) : 0.0;
            const double load = std::clamp(perStaff / animalsPerStaffReference(primaryType), 0.0, 1.0);
            // Completion weighs 60% and load 40%. With 1000 chickens and 4 staff the load is 250 /
            // 500 = 0.5; at a rate of 0.9 that makes 0.54 + 0.2, shown as "74.0%".
            value = QString(QString::number((done.rate() * 0.6 + load * 0.4) * 100.0, 'f', 1) + u'%').toStdString();
        } else if (key == u"vaccinationStatus") {
            // A share of a single animal says nothing, so that scope gets a fixed code.
            value = kind == u"animal" ? std::string("unknown")
                                      : overviewPercentText(double(vaccinated), double(animals)).toStdString();
        } else if (key == u"nextVaccineDue" || key == u"nextGroupVaccination") {
            value = nextVaccine;
        } else if (key == u"lastVetVisit") {
            value = vetVisit;
        } else if (key == u"breedingCycleStatus") {
            value = breedingStatusForCount(animals).toStdString();
        } else if (key == u"activeAlertsCount" || key == u"optimalActions") {
            // Both keys go through the same checks, so the count matches the actions raised. When
            // none is raised the count is 0, while the list shows three standing suggestions
            // instead.
            const QStringList raised = recommendActions(done.rate(), cleanDays, totalDays, vaccinated, animals);
            if (key == u"activeAlertsCount") {
                value = qint64(raised.size());
            } else {
                const QStringList shown = raised.isEmpty() ? QStringList{u"continueMonitoring"_s,
                                                                         u"maintainSchedule"_s,
                                                                         u"reviewStaffAssignments"_s}
                                                           : raised;
                value = json::array();
                for (const QString &text : shown.mid(0, 3))
                    value.push_back(text.toStdString());
            }
        } else {
            // A key this batch does not know gets 0 rather than being left out.
            value = 0;
        }
    }
    return out;
}

} // namespace tolvane::dashboard
