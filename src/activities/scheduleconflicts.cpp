#include "activities/scheduleconflicts.h"

#include "farm/activitycalendar.h"

#include "engine/background.h"
#include "farm/owndatabase.h"
#include "farm/placenames.h"

#include <QtCore/QHash>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::activities {

namespace {

constexpr qint64 DaySeconds = 86400;
constexpr qint64 Never = std::numeric_limits<qint64>::max();

struct Window {
    qint64 start = 0;
    qint64 end = 0;
    bool overlaps(const Window &other) const { return start < other.end && other.start < end; }
};

/// A window of at least a second, so that two schedules at the same moment clash.
Window windowOf(qint64 start, std::optional<qint64> end)
{
    const qint64 finish = end && *end > start ? *end : start + 1;
    return {start, std::min(finish, DaySeconds)};
}

/// Whether the new schedule takes place on `day`.
bool plannedOn(const ScheduleAnswers &answers, qint64 day)
{
    const qint64 start = dayNumberSince2020(answers.startDateTime.date());
    const std::optional<int> bits = encodeRepeatDays(answers.repeats, answers.repeatDays);
    if (!bits)
        return day == start;
    if (day < start || (answers.repeatEndDate && day > dayNumberSince2020(*answers.repeatEndDate)))
        return false;
    return (*bits & (1 << farm::weekdayOf(day))) != 0;
}

/// The first day the new schedule takes place on `after` days after a day the master does (0: the same day):
/// weekly patterns repeat, so a week from the later start covers them all.
std::optional<qint64> firstCommonDay(const ScheduleAnswers &answers, const db::ActivityMaster &master, qint64 after = 0)
{
    const qint64 from =
        std::max(dayNumberSince2020(answers.startDateTime.date()), master.expectedExecutionDate.value_or(0) + after);
    for (qint64 day = from; day < from + 7; ++day)
        if (plannedOn(answers, day) && farm::masterFallsOn(master, day - after))
            return day;
    return std::nullopt;
}

std::vector<qint64> staffIdsOf(const db::ActivityMaster &master)
{
    std::vector<qint64> ids;
    for (const QString &part : master.staffIds.value_or(QString()).split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

/// The place or flock as the pickers and tiles name it ("A wing · Barn 2" where two share a name); none for the
/// farm and for a place the data lacks, which the screen words. `names` is made on the first place asked for.
std::optional<QString> scopeNameOf(const QString &scopeType, qint64 scopeId, const farm::FarmDataLoadedState &data,
                                   std::optional<farm::PlaceNames> &names)
{
    const QString lower = scopeType.toLower();
    std::optional<QString> name;
    const std::optional<farm::PlaceNames::Kind> kind =
        lower == u"building"_s ? std::optional(farm::PlaceNames::Kind::Building)
        : lower == u"section"_s ? std::optional(farm::PlaceNames::Kind::Section)
        : lower == u"coop"_s    ? std::optional(farm::PlaceNames::Kind::Coop)
                                : std::nullopt;
    if (kind) {
        if (!names)
            names.emplace(data);
        name = names->find(*kind, scopeId);
    } else if (lower == u"flock"_s) {
        for (const farm::FlockSummary &flock : *data.flocks)
            if (flock.id == scopeId)
                name = farm::flockDisplayName(flock);
    }
    return name;
}

QString isoOf(qint64 day, qint64 seconds)
{
    return QDateTime(QDate(2020, 1, 1).addDays(day), QTime(0, 0).addSecs(int(std::min(seconds, DaySeconds - 1))))
        .toString(Qt::ISODate);
}

} // namespace

std::vector<json> findConflicts(const ScheduleAnswers &answers, std::span<const db::ActivityMaster> masters,
                                const farm::FarmDataLoadedState &data)
{
    QHash<qint64, QString> typeNames;
    for (const db::TypeRow &type : *data.types)
        typeNames.insert(type.typeId, type.typeName);
    QHash<qint64, QString> staffNames;
    for (const farm::StaffSummary &member : *data.staff)
        staffNames.insert(member.staffId, member.name);
    const bool multiDay = answers.endDateTime.date() > answers.startDateTime.date();
    const Window mine = windowOf(secondsOfDay(answers.startDateTime),
                                 multiDay ? DaySeconds : secondsOfDay(answers.endDateTime));

    std::vector<json> conflicts;
    std::optional<farm::PlaceNames> placeNames;
    for (const db::ActivityMaster &master : masters) {
        const qint64 start = master.expectedExecutionTime.value_or(0);
        // An end before the start is on the next morning: the schedule holds the rest of its own evening, as a new
        // schedule that runs into the next day does.
        const bool overnight = master.expectedCompletionTime && *master.expectedCompletionTime < start;
        const Window theirs = windowOf(start, overnight ? std::optional<qint64>(DaySeconds) : master.expectedCompletionTime);
        // The first day they clash on, in a run's own evening or in the next morning an overnight run still holds
        // until its end; the entry names the run that clashes first.
        const qint64 evening = mine.overlaps(theirs) ? firstCommonDay(answers, master).value_or(Never) : Never;
        const qint64 morning = overnight && *master.expectedCompletionTime > 0
                                       && mine.overlaps(Window{0, *master.expectedCompletionTime})
                                   ? firstCommonDay(answers, master, 1).value_or(Never)
                                   : Never;
        if (evening == Never && morning == Never)
            continue;
        const qint64 day = morning <= evening ? morning - 1 : evening;
        const QString scopeType = typeNames.value(master.scopeTypeId.value_or(0));
        const bool samePlace = answers.scopeType && answers.scopeId && scopeType.compare(*answers.scopeType, Qt::CaseInsensitive) == 0
                               && master.scopeId == *answers.scopeId;
        const std::vector<qint64> theirStaff = staffIdsOf(master);
        const bool sharedStaff = std::any_of(theirStaff.begin(), theirStaff.end(), [&](qint64 id) {
            return std::find(answers.staffIds.begin(), answers.staffIds.end(), id) != answers.staffIds.end();
        });
        if (!samePlace && !sharedStaff)
            continue;
        json names = json::array();
        for (qint64 id : theirStaff)
            if (staffNames.contains(id))
                names.push_back(staffNames.value(id).toStdString());
        // Unknown types are the code the screen words ("unknown").
        const std::optional<QString> scopeName = scopeNameOf(scopeType, master.scopeId, data, placeNames);
        json entry{{"activityId", master.activityId},
                   {"activityType", typeNames.value(master.activityTypeId.value_or(0), u"unknown"_s).toStdString()},
                   {"scopeType", scopeType.isEmpty() ? std::string("unknown") : scopeType.toStdString()},
                   {"scopeId", master.scopeId},
                   {"scopeName", scopeName ? json(scopeName->toStdString()) : json(nullptr)},
                   {"startDateTime", isoOf(day, theirs.start).toStdString()},
                   {"endDateTime",
                    isoOf(overnight ? day + 1 : day, master.expectedCompletionTime.value_or(theirs.start)).toStdString()}};
        if (!names.empty())
            entry["staffNames"] = std::move(names);
        conflicts.push_back(std::move(entry));
    }
    return conflicts;
}

QCoro::Task<std::vector<json>> findScheduleConflicts(ScheduleAnswers answers, farm::FarmDataState state,
                                                     db::FarmDatabaseOptions database)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded || !loaded->selectedFarmId)
        co_return std::vector<json>{};
    const qint64 farmId = *loaded->selectedFarmId;
    auto job = [database = std::move(database), farmId]() {
        try {
            return farm::withOwnDatabase(database, [farmId](db::FarmDatabase &db) {
                const auto &m = db.activityMasters();
                return db.select(m).where(m.farmId().eq(farmId)).get();
            });
        } catch (const std::exception &) {
            return std::vector<db::ActivityMaster>{};
        }
    };
    const std::vector<db::ActivityMaster> masters = co_await engine::runInBackground(std::move(job));
    co_return findConflicts(answers, masters, *loaded);
}

} // namespace tolvane::activities
