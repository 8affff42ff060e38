// The overview's info batch: the age and stage of the scope's animals, its quarantine state, who looks after
// the place, when it was set up, when its animals were last treated and how full it is. The animals come from
// the job's one scope selection; each other fact is one statement.

#include "dashboard/data/overviewmetrics.h"

#include "dashboard/data/jobreads.h"
#include "dashboard/data/logging.h"
#include "dashboard/data/trendrules.h"
#include "database/daynumbers.h"
#include "database/idlists.h"

#include <QtCore/QDate>

#include <sqlite3.h>

#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

/// A day as "yyyy-MM-dd": the screen writes it in its language.
QString dateText(const QDate &date)
{
    // ISO text has the same form in every locale. An invalid date would give an empty text, so
    // dates() tests validity before it calls this.
    return date.toString(Qt::ISODate);
}

/// The name of staff member `staffColumn` of the first row of `sql` (joined in it); "--" for none.
QString staffName(db::FarmDatabase &database, const QString &sql, const std::vector<db::sql::Value> &values)
{
    // Both statements start from the place and LEFT JOIN the staff, so a place without a matching
    // staff member still gives a row, with a null name. No row, a null name and an empty name all
    // end in "--".
    const auto rows = database.customSelect(sql, values).get();
    if (rows.empty())
        return u"--"_s;
    const std::optional<QString> name = rowText(rows.front(), 0);
    return name && !name->isEmpty() ? *name : u"--"_s;
}

// The join compares the farm id as well as the staff id, so an equal staff id in another farm
// cannot supply the name.
const QString kCaretakerOfBuilding = u"SELECT s.name FROM buildings b LEFT JOIN staffs s ON s.staff_id = "
                                     "b.primary_caretaker AND s.farm_id = b.farm_id WHERE b.farm_id = ? AND "
                                     "b.building_id = ? LIMIT 1"_s;
const QString kFarmManager = u"SELECT s.name FROM farms f LEFT JOIN staffs s ON s.staff_id = f.farm_manager AND "
                             "s.farm_id = f.farm_id WHERE f.farm_id = ? LIMIT 1"_s;

// Returns just the members that fit the scope kind; computeOverviewInfo fills an asked but missing
// one with "--". A farm or building answers its manager key and primaryCaretaker from one lookup.
json caretakers(ScopeSelection &sel)
{
    const OverviewJobArgs &a = sel.args;
    const QString kind = a.kind();
    json out = json::object();
    if (kind == u"farm") {
        const QString name = staffName(sel.database, kFarmManager, {a.farmId});
        out["farmManager"] = name.toStdString();
        out["primaryCaretaker"] = name.toStdString();
    } else if (kind == u"building") {
        const QString name = staffName(sel.database, kCaretakerOfBuilding, {a.farmId, a.scopeId});
        out["buildingManager"] = name.toStdString();
        out["primaryCaretaker"] = name.toStdString();
    } else if (kind == u"flock") {
        // A flock is not traced to a building here: the farm's manager stands as its caretaker.
        out["primaryCaretaker"] = staffName(sel.database, kFarmManager, {a.farmId}).toStdString();
    } else if (kind == u"section" || kind == u"coop" || kind == u"animal") {
        // The caretaker of the building the place stands in.
        std::optional<qint64> pathId;
        // An animal carries its own path id, while a coop or section has to find one in paths.
        // Without an animal or a path row pathId stays empty and the answer is "--".
        if (kind == u"animal") {
            for (const ScopeAnimal &an : sel.animalsOf(u"animal"_s, a.scopeId))
                pathId = an.pathId;
        } else {
            // Only the column name is put into the text, one of two literals; the ids are bound.
            // Several paths can belong to one section, and ordering by path_id makes the choice
            // repeatable.
            const auto rows = sel.database
                                  .customSelect(u"SELECT path_id FROM paths WHERE farm_id = ? AND "_s +
                                                    (kind == u"coop" ? u"coop_id"_s : u"section_id"_s) +
                                                    u" = ? ORDER BY path_id LIMIT 1"_s,
                                                {a.farmId, a.scopeId})
                                  .get();
            if (!rows.empty())
                pathId = rowInteger(rows.front(), 0);
        }
        // value() gives a default-constructed entry for an id the map does not hold, so a path
        // without an entry needs no test of its own.
        const std::optional<qint64> building = pathId ? sel.paths().value(*pathId).buildingId : std::nullopt;
        out["primaryCaretaker"] =
            building ? staffName(sel.database, kCaretakerOfBuilding, {a.farmId, *building}).toStdString() : "--";
    }
    return out;
}

/// The animals' stage code, or "unknown": one animal by its own age, several by the stage most of them share
/// (among equal tallies the last met, groups taken by ascending type id).
QString productionStage(ScopeSelection &sel, const OverviewPrices &prices, const std::vector<const ScopeAnimal *> &living)
{
    const qint64 today = sel.args.today;
    // A type id without a name becomes "unknown", which overviewProductionStage puts into its
    // general young and mature bands.
    const auto nameOf = [&](qint64 type) { return prices.animalTypes.value(type, u"unknown"_s); };
    if (sel.args.kind() == u"animal") {
        // The list holds living animals only, so a dead animal ends here with "unknown", as does
        // one without a birth day or type.
        if (living.empty() || !living.front()->birthDay || !living.front()->typeId)
            return u"unknown"_s;
        return overviewProductionStage(nameOf(*living.front()->typeId), today - *living.front()->birthDay);
    }
    // QMap iterates by ascending type id. That order fixes the order of the tallies and so the
    // winner of a tie; an unordered hash would make ties unpredictable.
    QMap<qint64, std::pair<double, qint64>> byType; // type -> (sum of birth days, count)
    for (const ScopeAnimal *an : living) {
        // An animal lacking either value has no vote. If that leaves no group at all, the result
        // is "unknown".
        if (!an->birthDay || !an->typeId)
            continue;
        auto &group = byType[*an->typeId];
        group.first += double(*an->birthDay);
        ++group.second;
    }
    std::vector<std::pair<QString, qint64>> tallies;
    for (auto it = byType.cbegin(); it != byType.cend(); ++it) {
        // Each type gets one age, from its mean birth day. Births on days 100 and 103 average
        // 101.5, rounded to 102; on day 120 the age is 18, so both chickens count as "chick".
        const qint64 age = today - qint64(std::llround(it->first / double(it->second)));
        const QString stage = overviewProductionStage(nameOf(it.key()), age);
        // Different types can share a stage: 30 chickens and 20 pigs whose groups are both at
        // "grower" make one tally of 50.
        const auto found = std::find_if(tallies.begin(), tallies.end(), [&](const auto &t) { return t.first == stage; });
        if (found == tallies.end())
            tallies.emplace_back(stage, it->second);
        else
            found->second += it->second;
    }
    if (tallies.empty())
        return u"unknown"_s;
    std::size_t choice = 0;
    for (std::size_t i = 1; i < tallies.size(); ++i) {
        // The >= lets the later of two equal tallies win: "layer" with 5 followed by "grower" with
        // 5 gives "grower". A plain > would keep "layer".
        if (tallies[i].second >= tallies[choice].second)
            choice = i;
    }
    return tallies[choice].first;
}

/// The newest medication application that treated one of `ids`, searched newest first through every
/// application of the farm (by its id text, else its bitmask); "never" when none did. The job has no table: the
/// words here are codes the screen words.
QString lastTreatment(ScopeSelection &sel, const QSet<qint64> &ids)
{
    // With no animals nothing could match, so the walk through the farm's applications is spared.
    if (ids.isEmpty())
        return u"never"_s;
    std::optional<qint64> found;
    streamRows(sel.database,
               u"SELECT application_date, treated_animals_ids, treated_animals_bitmask FROM medication_applications "
               "WHERE farm_id = ? ORDER BY application_date DESC"_s,
               {sel.args.farmId}, [&](sqlite3_stmt *s) {
                   // Rows after the first match are still delivered and must be ignored. Without
                   // this test an older application would replace the newer one, as the rows come
                   // in descending date order.
                   if (found)
                       return;
                   const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(s, 1));
                   bool treated = false;
                   // The id text has precedence: the bitmask is looked at only when the text is
                   // null or empty, even if the text names none of the wanted animals.
                   if (text && *text) {
                       for (const qint64 id : db::parseIdList(QString::fromUtf8(text)))
                           treated = treated || ids.contains(id);
                   } else if (const int bytes = sqlite3_column_bytes(s, 2); bytes > 0) {
                       const QByteArray mask(static_cast<const char *>(sqlite3_column_blob(s, 2)), bytes);
                       // One treated animal of the scope is enough, so the search through the mask
                       // ends at the first hit.
                       for (const qint64 id : ids) {
                           if (db::bitmaskContains(mask, id)) {
                               treated = true;
                               break;
                           }
                       }
                   }
                   if (treated)
                       found = sqlite3_column_int64(s, 0);
               });
    // The day number is turned into a date with UTC, like the birth days in dates(), so that the
    // device's zone plays no part in the day shown.
    return found ? dateText(db::dateFromDayNumber(*found, QTimeZone::utc()).date()) : u"never"_s;
}

// Both place dates start as "unknown" and are replaced together once a valid date is found. An
// animal's date is its birth day, that of any listed place kind its created_at.
json dates(ScopeSelection &sel, const std::vector<const ScopeAnimal *> &living)
{
    const OverviewJobArgs &a = sel.args;
    const QString kind = a.kind();
    json out = {{"establishmentDate", "unknown"}, {"constructionYear", "unknown"}};
    std::optional<QDate> date;
    if (kind == u"animal") {
        for (const ScopeAnimal &an : sel.animalsOf(u"animal"_s, a.scopeId)) {
            if (an.birthDay)
                date = db::dateFromDayNumber(*an.birthDay, QTimeZone::utc()).date();
        }
    } else {
        // Maps the scope kind to its table and id column. Only these literals reach the
        // statement's text; a kind that is not listed runs no query and leaves the date empty.
        static const QHash<QString, std::pair<QString, QString>> tables{
            {u"farm"_s, {u"farms"_s, u"farm_id"_s}},       {u"building"_s, {u"buildings"_s, u"building_id"_s}},
            {u"section"_s, {u"sections"_s, u"section_id"_s}}, {u"coop"_s, {u"coops"_s, u"coop_id"_s}},
            {u"flock"_s, {u"flocks"_s, u"flock_id"_s}}};
        if (const auto it = tables.constFind(kind); it != tables.cend()) {
            // For the farm the id column is farm_id again, so the condition names it twice and the
            // farm id is bound to both. That keeps one statement form for the five kinds.
            const auto rows = sel.database
                                  .customSelect(u"SELECT created_at FROM "_s + it->first + u" WHERE farm_id = ? AND "_s +
                                                    it->second + u" = ? LIMIT 1"_s,
                                                {a.farmId, kind == u"farm" ? a.farmId : a.scopeId})
                                  .get();
            if (!rows.empty()) {
                if (const std::optional<qint64> created = rowInteger(rows.front(), 0)) {
                    // created_at counts seconds since 2020. A null column or a value the
                    // conversion refuses leaves the date empty, and both members then stay
                    // "unknown".
                    if (const std::optional<QDateTime> at = db::dateFromSecondsSince2020(*created))
                        date = at->date();
                }
            }
        }
    }
    if (date && date->isValid()) {
        out["establishmentDate"] = dateText(*date).toStdString();
        out["constructionYear"] = QString::number(date->year()).toStdString();
    }
    QSet<qint64> ids;
    for (const ScopeAnimal *an : living)
        ids.insert(an->id);
    // A single animal is searched by its own id even when it is not among the living, so a dead
    // animal still shows its last treatment.
    if (kind == u"animal")
        ids = {a.scopeId};
    // The treatment search has its own try because the caller merges this object only when the
    // function returns. An exception passing through would also lose the establishment date and
    // year found above.
    try {
        out["lastVaccinationDate"] = lastTreatment(sel, ids).toStdString();
    } catch (const std::exception &e) {
        logJobFailure("overview last treatment", e);
        // A failed search says "unknown", so that it cannot be taken for "never", which means that
        // the search ran and found nothing.
        out["lastVaccinationDate"] = "unknown";
    }
    return out;
}

// Returns the share of the capacity in use, in percent, not a number of places. A coop with 45
// animals gives 45.0, one with 130 gives 130.0: overfilling is not capped.
double capacity(ScopeSelection &sel, qint64 animals)
{
    const OverviewJobArgs &a = sel.args;
    const QString kind = a.kind();
    double c = 0;
    // No row and a null value, such as SUM over no buildings, both count as 0 and are replaced by
    // the default capacity below.
    const auto one = [&](const QString &sql, std::vector<db::sql::Value> values) {
        const auto rows = sel.database.customSelect(sql, values).get();
        return rows.empty() ? 0.0 : rowNumber(rows.front(), 0).value_or(0.0);
    };
    // Building and farm use recorded capacities; a section counts 100 for each of its path rows
    // with a coop, so three rows make 300. A flock is given 50 places more than it has animals:
    // 150 animals fill 150 of 200, which is 75.0.
    if (kind == u"building")
        c = one(u"SELECT overall_capacity FROM buildings WHERE farm_id = ? AND building_id = ? LIMIT 1"_s,
                {a.farmId, a.scopeId});
    else if (kind == u"farm")
        c = one(u"SELECT SUM(overall_capacity) FROM buildings WHERE farm_id = ?"_s, {a.farmId});
    else if (kind == u"section")
        c = 100.0 * one(u"SELECT COUNT(coop_id) FROM paths WHERE farm_id = ? AND section_id = ? AND coop_id IS NOT "
                        "NULL"_s,
                        {a.farmId, a.scopeId});
    else if (kind == u"coop")
        c = 100;
    else if (kind == u"flock")
        c = double(animals) + 50;
    else if (kind == u"animal")
        c = 1;
    else
        c = double(animals) + 10;
    // Keeps the division below away from zero. A building without a recorded capacity counts as
    // 2000, a section without coop paths as 500 and a farm without capacities as 10000.
    if (c < 1)
        c = kind == u"coop" ? 100 : kind == u"section" ? 500 : kind == u"building" ? 2000 : 10000;
    // Going through text rounds to one decimal: 1 animal in 300 places is 0.333 percent and
    // becomes 0.3.
    return QString::number(double(animals) / c * 100.0, 'f', 1).toDouble();
}

} // namespace

QString overviewProductionStage(const QString &typeName, qint64 age)
{
    // Each bound belongs to the band above it. A chicken is "chick" up to day 20, "grower" from 21
    // to 125 and "layer" from 126. A negative age falls into the first band.
    const auto band = [&](qint64 first, qint64 second, const char *a, const char *b, const char *c) {
        return QString::fromLatin1(age < first ? a : age < second ? b : c);
    };
    if (typeName == u"chicken" || typeName == u"turkey" || typeName == u"duck" || typeName == u"goose")
        return band(21, 126, "chick", "grower", "layer");
    if (typeName == u"pig")
        return band(56, 180, "piglet", "grower", "finisher");
    if (typeName == u"dairy cow" || typeName == u"beef cow")
        return band(180, 720, "calf", "heifer", "mature");
    if (typeName == u"goat" || typeName == u"sheep")
        return band(90, 365, "kidLamb", "young", "mature");
    // Equal bounds leave the middle band empty, so other types are "young" below 90 days and
    // "mature" from then on.
    return band(90, 90, "young", "young", "mature");
}

// Runs only the groups of figures some asked key needs and collects them in one object under
// internal member names. The table at the end then maps each asked key to its member or fallback.
json computeOverviewInfo(db::FarmDatabase &database, const OverviewJobArgs &args)
{
    ScopeSelection sel(database, args);
    const auto asks = [&](std::initializer_list<const char *> keys) {
        for (const char *k : keys) {
            if (args.keys.contains(QString::fromLatin1(k)))
                return true;
        }
        return false;
    };
    json computed = json::object();
    // A step's object is merged only after its function has returned, so a step that throws adds
    // nothing. The error is logged, the later steps still run and the missing members get their
    // fallbacks.
    const auto step = [&](const char *what, auto &&fn) {
        try {
            computed.update(fn());
        } catch (const std::exception &e) {
            logJobFailure(what, e);
        }
    };
    // These pointers refer to the entries behind sel.animals(), so that list must stay alive and
    // unchanged until the last step has run.
    std::vector<const ScopeAnimal *> living;
    // This has to come first, since the ages, status, dates and capacity all use the living
    // animals. It adds no figure itself and returns an empty object only because step() merges
    // one.
    step("overview animals", [&] {
        for (const ScopeAnimal &an : sel.animals()) {
            if (an.alive)
                living.push_back(&an);
        }
        return json::object();
    });
    // If the types cannot be read, the empty prices make each type name "unknown". The stage then
    // comes from the general bands and the batch goes on.
    const OverviewPrices prices = [&] {
        try {
            return readOverviewPrices(database, args.farmId);
        } catch (const std::exception &e) {
            logJobFailure("overview types", e);
            return OverviewPrices{};
        }
    }();
    if (asks({"averageAge", "animalAverageAge", "animalsAverageAge", "animalAge"})) {
        step("overview ages", [&] {
            qint64 sum = 0, count = 0;
            for (const ScopeAnimal *an : living) {
                // An animal without a birth day, or with one after today, is left out of both sum
                // and count. A future birth would otherwise bring a negative age into the mean.
                if (an->birthDay && *an->birthDay <= args.today) {
                    // The mean is a whole number of days, cut off by integer division: ages 10 and
                    // 15 give 25 / 2 = 12.
                    sum += args.today - *an->birthDay;
                    ++count;
                }
            }
            // Days, not a text: the screen words the age in its language.
            return json{{"averageAge", count ? sum / count : 0}};
        });
    }
    if (asks({"primaryCaretaker", "buildingManager", "farmManager"}))
        step("overview caretakers", [&] { return caretakers(sel); });
    if (asks({"vaccinationStatus", "quarantineStatus", "productionStage", "isAlive"})) {
        step("overview status", [&] {
            const qint64 n = qint64(living.size());
            qint64 vaccinated = 0, quarantined = 0;
            for (const ScopeAnimal *an : living) {
                vaccinated += an->vaccinated ? 1 : 0;
                quarantined += an->quarantined ? 1 : 0;
            }
            json out = json::object();
            // Without living animals there is no share to compute, and the missing member becomes
            // "unknown" through the table.
            if (n >= 1) {
                const double p = double(vaccinated) / double(n) * 100.0;
                out["vaccinationStatus"] = p >= 90 ? "excellent" : p >= 70 ? "good" : p >= 50 ? "fair" : "needsAttention";
            }
            // The member is a number or a code. Of 20 animals, 3 in quarantine reach the tenth (2)
            // and give 3, while 1 gives "fewIsolated". With none it stays unset and the table
            // answers "normal".
            if (quarantined >= 1)
                // The count alone: the screen words it.
                out["quarantineStatus"] = double(quarantined) >= 0.1 * double(n) ? json(quarantined) : json("fewIsolated");
            out["productionStage"] = productionStage(sel, prices, living).toStdString();
            // Read from the full list and not from living, since a dead animal is absent there.
            if (args.kind() == u"animal" && !sel.animals().empty())
                out["isAlive"] = sel.animals().front().alive;
            return out;
        });
    }
    if (asks({"establishmentDate", "dateAdded", "lastVaccinationDate", "constructionYear"}))
        step("overview dates", [&] { return dates(sel, living); });
    if (asks({"overallCapacity"}))
        step("overview capacity", [&] { return json{{"overallCapacity", capacity(sel, qint64(living.size()))}}; });

    // Links each asked key to the internal member that answers it and to the fallback for when its
    // step gave none. Several keys may share a member: dateAdded reads establishmentDate, and the
    // four age keys read averageAge.
    static const QHash<QString, std::pair<const char *, json>> table{
        {u"averageAge"_s, {"averageAge", 0}},
        {u"animalAverageAge"_s, {"averageAge", 0}},
        {u"animalsAverageAge"_s, {"averageAge", 0}},
        {u"animalAge"_s, {"averageAge", 0}},
        {u"isAlive"_s, {"isAlive", true}},
        {u"vaccinationStatus"_s, {"vaccinationStatus", "unknown"}},
        {u"quarantineStatus"_s, {"quarantineStatus", "normal"}},
        {u"productionStage"_s, {"productionStage", "unknown"}},
        {u"primaryCaretaker"_s, {"primaryCaretaker", "--"}},
        {u"buildingManager"_s, {"buildingManager", "--"}},
        {u"farmManager"_s, {"farmManager", "--"}},
        {u"establishmentDate"_s, {"establishmentDate", "unknown"}},
        {u"dateAdded"_s, {"establishmentDate", "unknown"}},
        {u"constructionYear"_s, {"constructionYear", "unknown"}},
        {u"lastVaccinationDate"_s, {"lastVaccinationDate", "never"}},
        {u"overallCapacity"_s, {"overallCapacity", 0.0}},
    };
    json out = json::object();
    for (const QString &key : args.keys) {
        const auto it = table.constFind(key);
        // A key the table does not hold, such as weatherForecast, which the batch table also
        // assigns to this batch, still gets a member, so the result has one for each asked key.
        if (it == table.cend()) {
            out[key.toStdString()] = "--";
            continue;
        }
        const auto found = computed.find(it->first);
        out[key.toStdString()] = found != computed.end() ? *found : it->second;
    }
    return out;
}

} // namespace tolvane::dashboard
