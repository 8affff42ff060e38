#pragma once

// The answers of the activity scheduling wizard and what is made of them without a screen: the pages of each
// activity type, the gate and titles, the checks before going on, and the create-activity request.

#include "database/rows/typerow.h"
#include "farm/farmdatastates.h"
#include "farm/farmsummaries.h"
#include "locale/translations.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace tolvane::locale { class Translations; }
namespace tolvane::activities {

/// The eight activity types, as the server and the gate tables name them.
inline constexpr const char16_t *ActivityTypes[] = {u"Feeding",    u"Cleaning",   u"HealthCheck", u"Medication",
                                                    u"ProductionCollection", u"Visitation", u"Transfer",
                                                    u"Miscellaneous"};
/// The four priorities the request carries, lowest first.
inline constexpr const char16_t *Priorities[] = {u"Low", u"Normal", u"High", u"Urgent"};

/// One page of the wizard.
enum class ScheduleStep {
    Staff,
    VisitorType,
    VisitorName,
    FeedType,
    FeedQuantity,
    WaterQuantity,
    CleaningType,
    HealthChecks,
    Medication,
    Dosage,
    ProductType,
    ExpectedQuantity,
    TransferItems,
    TransferReason,
    TransferQuantity,
    Destination,
    Schedule,
    Review,
};

/// The pages of an activity type in order, the schedule and review pages last; any type outside the seven
/// named ones is a miscellaneous activity (staff, schedule, review).
std::vector<ScheduleStep> stepsFor(const QString &activityType);
/// The header caption's title key of a page ("steps.selectStaff", ...).
QString stepTitleKey(ScheduleStep step);
/// "activities.feeding.title", ..., "activities.miscellaneous.title".
QString activityTitleKey(const QString &activityType);

/// What the wizard of a type needs: the feature and the no-access panel's title and description keys.
struct SchedulingGate {
    qint64 featureCode = 408;
    QString titleKey;
    QString descriptionKey;
};
SchedulingGate schedulingGateFor(const QString &activityType);

/// A typed amount and the unit its page showed it in, so that it is converted from that very unit.
struct ShownQuantity {
    double value = 0;
    QString unit;
    bool operator==(const ShownQuantity &) const = default;
};

/// The farm's unit symbols as the wizard shows them; each is none until loaded.
struct FarmUnits {
    std::optional<QString> weight;
    std::optional<QString> volume;
    std::optional<QString> temperature;
    std::optional<QString> area;
    std::optional<QString> length;
    bool operator==(const FarmUnits &) const = default;
};

/// The answers of one wizard run (the wizard state without its page view).
struct ScheduleAnswers {
    QString activityType;
    std::optional<QString> scopeType;
    std::optional<qint64> scopeId;
    std::optional<QString> scopeName;
    /// Local wall-clock date-times: their calendar fields are what is sent.
    QDateTime startDateTime;
    QDateTime endDateTime;
    bool repeats = false;
    /// Index 0 Sunday to 6 Saturday.
    std::array<bool, 7> repeatDays{};
    std::optional<QDate> repeatEndDate;
    std::optional<ShownQuantity> reportedValue;
    std::optional<ShownQuantity> secondaryValue;
    std::optional<QString> typeName;
    std::optional<qint64> typeId;
    std::optional<QString> itemTypeName;
    /// The transfer item's own name and the reason for moving it (kept apart, both are sent).
    std::optional<QString> itemName;
    std::optional<QString> transferReason;
    std::optional<QString> visitorName;
    std::optional<QString> notes;
    std::vector<qint64> staffIds;
    QStringList staffNames;
    FarmUnits units;
    std::vector<nlohmann::json> conflicts;
    bool hasConflicts = false;
    bool conflictsIgnored = false;
    std::optional<QString> toScopeType;
    std::optional<qint64> toScopeId;
    bool isExternalTransfer = false;
    std::optional<QString> externalDestinationName;
    std::optional<QString> destinationLabel;
    std::optional<QString> farmTimezone;
    std::optional<qint64> inventoryId;
    std::optional<nlohmann::json> selectedInventoryItem;
    std::vector<qint64> selectedHealthCheckIds;
    std::optional<db::TypeRow> customType;
    QString priority = QStringLiteral("Normal");
};

/// Today at 08:00, or `now` when it is already 18:00 or later.
QDateTime defaultStartTime(const QDateTime &now);
/// Today at 18:00, or today at 23:59 when it is already 18:00 or later; from 23:59 on, the coming midnight.
QDateTime defaultEndTime(const QDateTime &now);

/// `time` on `date` in local time. A time the clocks skip where summer time starts reads as far past the skip as
/// it lay inside it (02:30 is 03:30 where 02:00 jumps to 03:00), never as an invalid moment.
QDateTime localDateTime(QDate date, QTime time);

/// Whole days from 2020-01-01 to `date` (a calendar count: summer time never moves it).
qint64 dayNumberSince2020(QDate date);
/// Hour × 3600 + minute × 60 + second of the wall-clock time.
qint64 secondsOfDay(const QDateTime &dateTime);
/// One byte with bit i set for each chosen day i (bit 0 Sunday), when repeating with at least one day; else none.
std::optional<int> encodeRepeatDays(bool repeats, const std::array<bool, 7> &days);

/// "weight", "volume" or "count" by the item category ("feed", "medicine", "equipment", ...).
QString itemCategoryMeasure(const std::optional<QString> &category);
/// "count" for eggs, "volume" for milk, "weight" otherwise.
QString productMeasure(const std::optional<QString> &productName);
/// The farm unit of a measure, with the defaults "kg", "L", "°C", "ha", "m"; "units" for any other measure.
QString unitForMeasure(const FarmUnits &units, const QString &measure);
/// Whether a quantity in `unit` may have decimals: not for "animals", "units" or "pieces" (any case).
bool allowsDecimalQuantity(const QString &unit);
/// The loaded types of `category`, system types first, then by name; empty while the farm data is not loaded.
std::vector<db::TypeRow> typesOfCategory(const farm::FarmDataState &state, const QString &category);
/// The unit an expected production of the chosen product is typed in: by the product type's unit kind (its
/// detail: "pieces" for "count_unit", the farm's unit of a weight, volume, area or length kind), else by its
/// name ("pieces" for eggs, the farm's volume unit for milk, its weight unit otherwise); "units" before a
/// product is chosen.
QString productUnit(const ScheduleAnswers &answers, const farm::FarmDataState &state);

/// The nearest whole number, halves away from zero, kept within the integers every peer reads exactly (2^53).
qint64 wholeBaseUnits(double value);

/// The staff member of `userId` among the farm's staff; none when the user has no staff row.
std::optional<farm::StaffSummary> ownStaffRecord(std::span<const farm::StaffSummary> staff, const QString &userId);
/// Ticks or unticks a staff member: a selection appends id and name, a deselection removes the id and the name
/// in its place (the first equal name where the two lists do not pair up).
void toggleStaff(ScheduleAnswers &answers, qint64 staffId, const QString &name);
/// Drops the chosen staff that the farm no longer has, with their names.
void dropRemovedStaff(ScheduleAnswers &answers, std::span<const farm::StaffSummary> staff);

/// A refused answer: the translation key of its message and whether it is a warning (orange) or an error (red).
struct Refusal {
    QString key;
    bool warning = false;
    /// The parameters of the key's text.
    locale::TranslationParams params{};
    bool operator==(const Refusal &) const = default;
};
/// The checks of the schedule page's Continue: repeating without a day; an end before the start; a repeat end
/// day before the start day.
std::optional<Refusal> scheduleRefusal(const ScheduleAnswers &answers);
/// The checks before sending: a miscellaneous activity without notes, and the schedule checks again (the
/// start may have changed since).
std::optional<Refusal> submitRefusal(const ScheduleAnswers &answers);

/// What the request needs beyond the answers.
struct RequestContext {
    qint64 farmId = 0;
    /// The signed-in user's staff id on the farm; 1 (the farm's first member, as the server expects) when the
    /// user has none.
    qint64 createdBy = 1;
    /// Today's day number on the farm's calendar.
    qint64 today = 0;
    /// Names the request, so a request that is sent twice creates one schedule.
    QString clientRequestId;
};

/// The primary and secondary quantities in base units, none when not given.
std::optional<qint64> primaryBaseValue(const ScheduleAnswers &answers);
std::optional<qint64> secondaryBaseValue(const ScheduleAnswers &answers);

/// Whether a transfer's destination is the activity's own place, where the items already are.
bool isSourcePlace(const ScheduleAnswers &answers, const QString &scopeType, qint64 scopeId);

/// The create-activity request: the common keys, then the keys of the activity type.
nlohmann::json createActivityRequest(const ScheduleAnswers &answers, const RequestContext &context);

/// One card of the review summary.
struct SummaryCard {
    QString title;
    QString value;
    bool operator==(const SummaryCard &) const = default;
};
/// The review summary's cards in order, each only when its condition holds, with translated texts. The ticked
/// health checks are named from `healthCheckTypes` (the farm's "health_check" types) in the order ticked.
std::vector<SummaryCard> reviewSummary(const ScheduleAnswers &answers, const locale::Translations &translations,
                                       std::span<const db::TypeRow> healthCheckTypes = {});
/// "labels.noRepetition", or the chosen days' short names, then until the end date or indefinitely.
QString repeatSummary(const ScheduleAnswers &answers, const locale::Translations &translations);
/// The translation key of a priority chip ("priority.low", ...).
QString priorityKey(const QString &priority);

} // namespace tolvane::activities
