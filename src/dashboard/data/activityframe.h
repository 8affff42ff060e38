#pragma once

// What every activity figure stands on: the farm's activity masters read once, their completions over a window
// of days read once into (activity, day) totals, the names the labels need read once per table, and the label,
// measure and note readers of the activity lists. Nothing here queries per day, per activity or per id.

#include "database/farmdatabase.h"
#include "database/rows/activitytables.h"
#include "database/rows/typerow.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>
#include <unordered_map>
#include <vector>

namespace tolvane::dashboard {

/// Whose activities a job counts: every one of the farm's, or a worker's own. `workerStaffId` 0 is a worker
/// without a staff row, who is named by no activity.
struct ActivityViewer {
    std::optional<qint64> workerStaffId{};

    /// Whether an activity with these staff ids is shown.
    bool sees(const QList<qint64> &staffIds) const
    {
        return !workerStaffId || (*workerStaffId > 0 && staffIds.contains(*workerStaffId));
    }
};

/// One master and its parsed staff id list.
struct ActivityMasterEntry {
    db::ActivityMaster row;
    QList<qint64> staffIds;
    bool operator==(const ActivityMasterEntry &) const = default;
};

/// The farm's masters the viewer sees, in the order of their expected execution date (then id): one read.
std::vector<ActivityMasterEntry> readActivityMasters(db::FarmDatabase &database, qint64 farmId,
                                                     const ActivityViewer &viewer);

/// The completions of one activity on one day.
struct DayCompletion {
    qint64 rows = 0;
    /// The stored percentages added up, and the same with negative ones counted as 0.
    qint64 sum = 0;
    qint64 nonNegativeSum = 0;
    /// The largest packed completion time above 0; 0 when none has one.
    qint64 latestTime = 0;

    /// The completion level the charts use: negative percentages add nothing but still count.
    double level() const { return rows > 0 ? double(nonNegativeSum) / double(rows) : 0.0; }
    /// The mean as the lists show it: every stored value counts as it is (above 100 too).
    double mean() const { return rows > 0 ? double(sum) / double(rows) : 0.0; }
};

/// The completions of `firstDay` to `lastDay` (day numbers) by activity and day: one read, over the index on
/// (farm_id, completion_date). An empty window reads nothing.
class ActivityCompletions {
public:
    static ActivityCompletions read(db::FarmDatabase &database, qint64 farmId, qint64 firstDay, qint64 lastDay);

    /// The activity's completions on `day`; nullptr when it has none.
    const DayCompletion *find(qint64 activityId, qint64 day) const;
    std::size_t size() const { return m_byActivityDay.size(); }

    void add(qint64 activityId, qint64 day, qint64 percentage, std::optional<qint64> packedTime);

private:
    struct KeyHash {
        std::size_t operator()(const std::pair<qint64, qint64> &k) const noexcept
        {
            return std::hash<qint64>()(k.first * 1000003 + k.second);
        }
    };
    std::unordered_map<std::pair<qint64, qint64>, DayCompletion, KeyHash> m_byActivityDay;
};

/// A staff row as the activity figures name it.
struct ActivityStaff {
    qint64 staffId = 0;
    QString name;
    std::optional<QString> role;
};

/// The farm's staff rows, by staff id: one read.
std::vector<ActivityStaff> readActivityStaff(db::FarmDatabase &database, qint64 farmId);

/// The names the activity labels use, read once per table for the masters given.
class ActivityLookups {
public:
    /// Reads the staff, the places and living animals the masters' scopes name, and the types unless given.
    static ActivityLookups read(db::FarmDatabase &database, qint64 farmId,
                                const std::vector<const ActivityMasterEntry *> &masters,
                                std::optional<std::vector<db::TypeRow>> types = std::nullopt);
    /// Lookups over rows the caller has (tests, other jobs).
    ActivityLookups(std::vector<db::TypeRow> types, std::vector<ActivityStaff> staff);

    /// The name of the first type with this id and category; `fallback` when the id is absent or none matches.
    QString typeName(std::optional<qint64> typeId, const QString &category, const QString &fallback) const;
    /// The priority's name ("priority" types, or "priority_type" as the farm server files them).
    QString priorityName(std::optional<qint64> typeId, const QString &fallback) const;
    /// The lower-cased name of the scope type; "unknown" when absent or unknown.
    QString scopeTypeName(std::optional<qint64> scopeTypeId) const;
    /// The id of the first "scope_type" named `name` ignoring case; none when the farm has no such type.
    std::optional<qint64> scopeTypeIdNamed(const QString &name) const;
    /// The name of the first type with this id whatever its category (the value type of an activity).
    std::optional<QString> valueTypeName(std::optional<qint64> typeId) const;

    /// The schedule lists' scope label: "Farm", a place's name or "Building 4", "Layer #12", "Unknown Scope 7".
    QString scopeLabel(std::optional<qint64> scopeTypeId, qint64 scopeId) const;
    /// The due lists' scope label: "Entire Farm", a place's name or "Building #4", "Layer #12", "Unknown Scope".
    QString dueScopeLabel(std::optional<qint64> scopeTypeId, qint64 scopeId) const;
    /// One name per id, in order; an empty entry for an id the farm has no staff row of, which a screen words
    /// by its number in the chosen language (this runs off the screen's thread, without a table).
    QStringList staffNames(const QList<qint64> &staffIds) const;
    /// The name of the staff row of the list's first id; none for no ids or no such row.
    std::optional<QString> firstStaffName(const QList<qint64> &staffIds) const;

    const std::vector<ActivityStaff> &staff() const { return m_staff; }

private:
    ActivityLookups() = default;
    void index();
    QString placeName(const QString &scopeType, qint64 scopeId, bool *found) const;
    QString label(std::optional<qint64> scopeTypeId, qint64 scopeId, bool dueStyle) const;
    QString animalWord(qint64 animalId) const;

    std::vector<db::TypeRow> m_types;
    std::vector<ActivityStaff> m_staff;
    QHash<QPair<qint64, QString>, int> m_typeByIdAndCategory;
    QHash<qint64, int> m_typeById;
    QHash<qint64, int> m_staffById;
    /// The lower-cased name of each scope type.
    QHash<qint64, QString> m_scopeKinds;
    QHash<qint64, QString> m_buildings, m_sections, m_coops, m_flocks;
    /// The animal type id of each living animal a master names.
    QHash<qint64, std::optional<qint64>> m_animalTypes;
};

/// The two measure texts of an activity ("12.3 kg" and "40 animals" for a feeding) for the lists' JSON, with the
/// English table's words where a measure is not set; the screens word the measures themselves.
struct MeasureLabels {
    QString primary;
    QString secondary;
};
/// "1 animal", "12 animals": the fixed English of the activity measures.
QString animalCountText(qint64 count);

MeasureLabels activityMeasureDescription(const QString &activityType, std::optional<double> reportedValue,
                                         std::optional<qint64> secondaryValue,
                                         const std::optional<QString> &valueTypeName);

/// The values the notes of a due activity carry ("Visitor: ...", "Quantity: 12").
struct NoteFields {
    std::optional<QString> administrationMethod, visitorName, fromScopeName, toScopeName, itemName;
    std::optional<qint64> transferQuantity;
    bool operator==(const NoteFields &) const = default;
};
NoteFields readNoteFields(const std::optional<QString> &notes);

/// The local date-time on the date of day `day` at `seconds` after midnight (hours of 24 and more carry on).
QDateTime dateTimeFromDayAndSeconds(qint64 day, qint64 seconds);

} // namespace tolvane::dashboard
