/*
 * Holds the rules of the scheduling wizard as free functions over one `ScheduleAnswers`: the step
 * order, default times, unit choices, checks, the server request and the review cards. Quantities
 * stay in `ScheduleAnswers` in the unit they were typed in; the request converts them to whole
 * base units, while the review shows them as typed. `submitRefusal` belongs before
 * `createActivityRequest`, because the request builder refuses nothing and sends null for a
 * quantity it can't convert. Day numbers, seconds of the day and the weekday mask are each made by
 * one helper here, so that other code comparing schedules counts the same way.
 */
#include "activities/scheduleform.h"

#include "farm/activityitems.h"
#include "flocks/typebody.h"
#include "locale/dateforms.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "locale/unitdisplay.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::activities {

namespace {

/// 2^53: the largest whole number every peer (JSON readers included) holds exactly.
constexpr double MaxExactInteger = 9007199254740992.0;

// The JSON library doesn't know QString, so the text goes in as UTF-8. A missing text becomes an
// explicit null, which keeps its key in the request.
json textOrNull(const std::optional<QString> &text)
{
    return text ? json(text->toStdString()) : json(nullptr);
}

template<typename T>
json valueOrNull(const std::optional<T> &value)
{
    return value ? json(*value) : json(nullptr);
}

// Starts from an explicit array: a default-made json is null, and an empty id list would then be
// sent as null instead of [].
json idList(const std::vector<qint64> &ids)
{
    json list = json::array();
    for (qint64 id : ids)
        list.push_back(id);
    return list;
}

// The comparison is exact, case included: "feeding" is not "Feeding" and would be handled as a
// type without fields of its own.
bool isType(const ScheduleAnswers &answers, const char16_t *type)
{
    return answers.activityType == QStringView(type);
}

/// The measure the primary quantity of the activity is converted as; none for a type without one.
std::optional<QString> primaryMeasure(const ScheduleAnswers &answers)
{
    if (isType(answers, u"Feeding"))
        return u"weight"_s;
    if (isType(answers, u"Medication"))
        return u"volume"_s;
    if (isType(answers, u"ProductionCollection"))
        return productMeasure(answers.typeName);
    // What a transfer is measured in depends on the category of the item moved, not on the
    // activity.
    if (isType(answers, u"Transfer"))
        return itemCategoryMeasure(answers.itemTypeName);
    return std::nullopt;
}

// Rounds half away from zero before formatting: 12.25 becomes 122.5, then 123, and shows as
// "12.3". Adding 0.0 turns a negative zero into a plain one, so -0.04 shows as "0.0" and not
// "-0.0".
QString oneDecimal(double value)
{
    return QString::number(std::round(value * 10.0) / 10.0 + 0.0, 'f', 1);
}

} // namespace

// Picks the questions that belong to the activity type, then adds the two closing steps. A
// visitation has no staff step, in line with `createActivityRequest`, which sends it an empty
// staff list. An unknown type falls into the last branch and gets Staff, Schedule and Review.
std::vector<ScheduleStep> stepsFor(const QString &activityType)
{
    using S = ScheduleStep;
    std::vector<ScheduleStep> steps;
    if (activityType == u"Feeding"_s)
        steps = {S::Staff, S::FeedType, S::FeedQuantity, S::WaterQuantity};
    else if (activityType == u"Cleaning"_s)
        steps = {S::Staff, S::CleaningType};
    else if (activityType == u"HealthCheck"_s)
        steps = {S::Staff, S::HealthChecks};
    else if (activityType == u"Medication"_s)
        steps = {S::Staff, S::Medication, S::Dosage};
    else if (activityType == u"ProductionCollection"_s)
        steps = {S::Staff, S::ProductType, S::ExpectedQuantity};
    else if (activityType == u"Visitation"_s)
        steps = {S::VisitorType, S::VisitorName};
    else if (activityType == u"Transfer"_s)
        steps = {S::Staff, S::TransferItems, S::TransferReason, S::TransferQuantity, S::Destination};
    else
        steps = {S::Staff};
    // Added after the branches so that each type ends with the same two steps; a new branch must
    // not list them itself.
    steps.push_back(S::Schedule);
    steps.push_back(S::Review);
    return steps;
}

// The switch has no default case, so a compiler can warn when a new step is added without a title.
// The empty return after it serves a value outside the enumeration.
QString stepTitleKey(ScheduleStep step)
{
    switch (step) {
    case ScheduleStep::Staff: return u"steps.selectStaff"_s;
    case ScheduleStep::VisitorType: return u"steps.selectVisitorType"_s;
    case ScheduleStep::VisitorName: return u"steps.enterVisitorName"_s;
    case ScheduleStep::FeedType: return u"steps.chooseFeedType"_s;
    case ScheduleStep::FeedQuantity: return u"steps.enterFeedQuantity"_s;
    case ScheduleStep::WaterQuantity: return u"steps.enterWaterQuantity"_s;
    case ScheduleStep::CleaningType: return u"steps.selectCleaningMethod"_s;
    case ScheduleStep::HealthChecks: return u"steps.chooseHealthChecks"_s;
    case ScheduleStep::Medication: return u"steps.selectMedication"_s;
    case ScheduleStep::Dosage: return u"steps.enterDosage"_s;
    case ScheduleStep::ProductType: return u"steps.chooseProductType"_s;
    case ScheduleStep::ExpectedQuantity: return u"steps.enterExpectedQuantity"_s;
    case ScheduleStep::TransferItems: return u"steps.selectTransferItems"_s;
    case ScheduleStep::TransferReason: return u"steps.chooseTransferReason"_s;
    case ScheduleStep::TransferQuantity: return u"steps.enterTransferQuantity"_s;
    case ScheduleStep::Destination: return u"steps.selectDestination"_s;
    case ScheduleStep::Schedule: return u"steps.setSchedule"_s;
    case ScheduleStep::Review: return u"steps.reviewConfirm"_s;
    }
    return {};
}

// The table is built once, on the first call. A type that isn't in it gets the miscellaneous
// title, so "Miscellaneous" needs no entry.
QString activityTitleKey(const QString &activityType)
{
    static const QHash<QString, QString> keys{
        {u"Feeding"_s, u"activities.feeding.title"_s},
        {u"Cleaning"_s, u"activities.cleaning.title"_s},
        {u"HealthCheck"_s, u"activities.healthCheck.title"_s},
        {u"Medication"_s, u"activities.medication.title"_s},
        {u"ProductionCollection"_s, u"activities.productionCollection.title"_s},
        {u"Visitation"_s, u"activities.visitation.title"_s},
        {u"Transfer"_s, u"activities.transfer.title"_s},
    };
    return keys.value(activityType, u"activities.miscellaneous.title"_s);
}

// Looks up the feature code and the two text keys shown for it. A type without an entry is gated
// by the miscellaneous feature, 408, rather than left without a gate.
SchedulingGate schedulingGateFor(const QString &activityType)
{
    static const QHash<QString, SchedulingGate> gates{
        {u"Feeding"_s, {401, u"privy.features.feedingScheduling"_s, u"privy.messages.feedingSchedulingDesc"_s}},
        {u"Cleaning"_s, {402, u"privy.features.cleaningScheduling"_s, u"privy.messages.cleaningSchedulingDesc"_s}},
        {u"HealthCheck"_s,
         {403, u"privy.features.healthCheckScheduling"_s, u"privy.messages.healthCheckSchedulingDesc"_s}},
        {u"Medication"_s,
         {404, u"privy.features.medicationScheduling"_s, u"privy.messages.medicationSchedulingDesc"_s}},
        {u"ProductionCollection"_s,
         {405, u"privy.features.productionScheduling"_s, u"privy.messages.productionSchedulingDesc"_s}},
        {u"Visitation"_s,
         {406, u"privy.features.visitationScheduling"_s, u"privy.messages.visitationSchedulingDesc"_s}},
        {u"Transfer"_s, {407, u"privy.features.transferScheduling"_s, u"privy.messages.transferSchedulingDesc"_s}},
    };
    return gates.value(activityType, SchedulingGate{408, u"privy.features.miscellaneousScheduling"_s,
                                                    u"privy.messages.miscellaneousSchedulingDesc"_s});
}

// From 18:00 on the start is the present moment; earlier in the day it is 08:00 of the same date,
// even when that has passed: 14:30 gives 08:00 today. The hour must stay the same as in
// `defaultEndTime`, or the two defaults could end up in the wrong order.
QDateTime defaultStartTime(const QDateTime &now)
{
    if (now.time().hour() >= 18)
        return now;
    return QDateTime(now.date(), QTime(8, 0), now.timeSpec());
}

// The counterpart of `defaultStartTime`: before 18:00 the pair is 08:00 to 18:00, later it runs
// from now to 23:59. At 20:15 the end is 23:59 today; at 23:59:30 it is 00:00 of the next day,
// since 23:59:00 is no longer after now.
QDateTime defaultEndTime(const QDateTime &now)
{
    if (now.time().hour() < 18)
        return QDateTime(now.date(), QTime(18, 0), now.timeSpec());
    const QDateTime lastMinute(now.date(), QTime(23, 59), now.timeSpec());
    // Within that minute the start (now) is already there: the end is the coming midnight, on the next day's
    // date as any end past midnight is, rather than an end the schedule page refuses as before its start.
    return lastMinute > now ? lastMinute : lastMinute.addSecs(60);
}

// Builds a local moment that also works for a clock time skipped when the clocks go forward. With
// a gap from 02:00 to 03:00, 02:30 is counted as 9000 seconds after midnight and comes out as
// 03:30.
QDateTime localDateTime(QDate date, QTime time)
{
    const QDateTime moment(date, time);
    // A valid date and a valid time that make no valid moment together point to a skipped time,
    // which is handled below. With an invalid part there is nothing to repair, and the invalid
    // moment goes back to the caller.
    if (moment.isValid() || !date.isValid() || !time.isValid())
        return moment;
    // Counted from the day's first moment, the time lands past the gap by the length it lay inside it.
    return date.startOfDay().addSecs(QTime(0, 0).secsTo(time));
}

// 1 January 2020 is day 0 and, 2020 being a leap year, 1 January 2021 is day 366. Earlier dates
// give negative numbers.
qint64 dayNumberSince2020(QDate date)
{
    return QDate(2020, 1, 1).daysTo(date);
}

// Reads the clock face rather than the time elapsed since midnight, so a clock change that day
// makes no difference: 08:30 is 30600 either way. Milliseconds are dropped, and the latest value
// is 86399.
qint64 secondsOfDay(const QDateTime &dateTime)
{
    const QTime time = dateTime.time();
    return time.hour() * 3600 + time.minute() * 60 + time.second();
}

// Packs the weekdays into a mask with bit 0 for the first entry, which `repeatSummary` names
// Sunday. Monday, Wednesday and Friday are entries 1, 3 and 5, so 2 + 8 + 32 = 42; all seven days
// give 127.
std::optional<int> encodeRepeatDays(bool repeats, const std::array<bool, 7> &days)
{
    if (!repeats)
        return std::nullopt;
    int bits = 0;
    for (std::size_t i = 0; i < days.size(); ++i)
        if (days[i])
            bits |= 1 << i;
    // A repeating schedule without a day gives none, just like one that doesn't repeat.
    // `scheduleRefusal` relies on this to find a repeat with no day ticked.
    return bits == 0 ? std::nullopt : std::optional(bits);
}

// Compares without regard to case. Weight is the fallback both for a missing category and for one
// not named here.
QString itemCategoryMeasure(const std::optional<QString> &category)
{
    if (!category)
        return u"weight"_s;
    const QString lower = category->toLower();
    if (lower == u"medicine"_s)
        return u"volume"_s;
    if (lower == u"animal"_s || lower == u"equipment"_s)
        return u"count"_s;
    return u"weight"_s;
}

// Judges by a part of the name, whatever its case: "Duck Eggs" is a count and "Goat Milk" a
// volume. Eggs are tested first, so a name holding both words is a count.
QString productMeasure(const std::optional<QString> &productName)
{
    if (!productName)
        return u"weight"_s;
    const QString lower = productName->toLower();
    if (lower.contains(u"egg"_s))
        return u"count"_s;
    if (lower.contains(u"milk"_s))
        return u"volume"_s;
    return u"weight"_s;
}

// The fallbacks cover a farm unit that is not set. "count" has no branch of its own: it reaches
// the last line with any unknown measure and becomes "units".
QString unitForMeasure(const FarmUnits &units, const QString &measure)
{
    if (measure == u"weight"_s)
        return units.weight.value_or(u"kg"_s);
    if (measure == u"volume"_s)
        return units.volume.value_or(u"L"_s);
    if (measure == u"temperature"_s)
        return units.temperature.value_or(u"°C"_s);
    if (measure == u"area"_s)
        return units.area.value_or(u"ha"_s);
    if (measure == u"length"_s)
        return units.length.value_or(u"m"_s);
    return u"units"_s;
}

// These are the same three words `formatPrimaryValue` shows without decimals. Keep the two lists
// alike, or a quantity could be typed with a fraction that the review then rounds away.
bool allowsDecimalQuantity(const QString &unit)
{
    const QString lower = unit.toLower();
    return lower != u"animals"_s && lower != u"units"_s && lower != u"pieces"_s;
}

// Returns copies of the rows, so the result may outlive the state. Without loaded farm data the
// list is empty, which a caller can't tell from a category without types.
std::vector<db::TypeRow> typesOfCategory(const farm::FarmDataState &state, const QString &category)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded)
        return {};
    std::vector<db::TypeRow> rows;
    for (const db::TypeRow &type : *loaded->types)
        if (type.typeType == category)
            rows.push_back(type);
    // System types come first, then names in plain character order, where capitals sort before
    // small letters. The stable sort keeps rows with the same name in the order they were loaded.
    std::stable_sort(rows.begin(), rows.end(), [](const db::TypeRow &a, const db::TypeRow &b) {
        if (a.isSystem != b.isSystem)
            return a.isSystem;
        return a.typeName < b.typeName;
    });
    return rows;
}

// Takes the unit from the product's own row where that names a kind, and otherwise guesses from
// the product's name. Of two rows with the same name the first counts, and `typesOfCategory` puts
// system types in front.
QString productUnit(const ScheduleAnswers &answers, const farm::FarmDataState &state)
{
    if (!answers.typeName)
        return u"units"_s;
    const std::vector<db::TypeRow> products = typesOfCategory(state, u"produce_type"_s);
    const auto product = std::find_if(products.begin(), products.end(),
                                      [&](const db::TypeRow &type) { return type.typeName == *answers.typeName; });
    // The product's own unit kind, as the report wizard reads it (the secondary detail is its price).
    const QString kind = product != products.end() ? product->detail.value_or(QString()) : QString();
    if (kind == u"count_unit"_s)
        return u"pieces"_s;
    // Chopping five characters removes "_unit", which leaves the measure `unitForMeasure` expects:
    // "volume_unit" becomes "volume" and then, say, "L".
    if (kind == u"weight_unit"_s || kind == u"volume_unit"_s || kind == u"area_unit"_s || kind == u"length_unit"_s)
        return unitForMeasure(answers.units, kind.chopped(5));
    // Reached when the product has no row, for instance a custom one not stored yet, or when its
    // row names none of the kinds above.
    const QString lower = answers.typeName->toLower();
    if (lower.contains(u"egg"_s))
        return u"pieces"_s;
    if (lower.contains(u"milk"_s))
        return answers.units.volume.value_or(u"L"_s);
    return answers.units.weight.value_or(u"kg"_s);
}

// Rounds half away from zero, so 2.5 gives 3 and -2.5 gives -3. The limits are tested before the
// cast, because casting a double outside the range of qint64, or a NaN, is undefined. Infinities
// end up at the limits too, and NaN becomes 0.
qint64 wholeBaseUnits(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded >= MaxExactInteger)
        return qint64(MaxExactInteger);
    if (rounded <= -MaxExactInteger)
        return -qint64(MaxExactInteger);
    return qint64(rounded);
}

// The empty id is turned away first; otherwise it would match a member whose own user id is empty.
std::optional<farm::StaffSummary> ownStaffRecord(std::span<const farm::StaffSummary> staff, const QString &userId)
{
    if (userId.isEmpty())
        return std::nullopt;
    for (const farm::StaffSummary &member : staff)
        if (member.userId == userId)
            return member;
    return std::nullopt;
}

// Adds the member when the id isn't chosen yet and removes it otherwise. `staffIds` and
// `staffNames` run in parallel, so both must change in the same call.
void toggleStaff(ScheduleAnswers &answers, qint64 staffId, const QString &name)
{
    const auto it = std::find(answers.staffIds.begin(), answers.staffIds.end(), staffId);
    if (it == answers.staffIds.end()) {
        answers.staffIds.push_back(staffId);
        answers.staffNames.append(name);
        return;
    }
    // The names stand in the order of the ids: the member's own entry goes, even if renamed since it was ticked.
    const qsizetype index = qsizetype(it - answers.staffIds.begin());
    // The position is taken before this line, since erasing makes `it` invalid.
    answers.staffIds.erase(it);
    // The id is already gone here, so lists that matched before now differ by one: three of each
    // leave two ids and three names. Only then does the index point at the right name; otherwise
    // the first equal name is removed.
    if (answers.staffNames.size() == qsizetype(answers.staffIds.size()) + 1)
        answers.staffNames.removeAt(index);
    else
        answers.staffNames.removeOne(name);
}

// Rebuilds both lists together from the present staff, in the order of choice. Besides dropping
// members who are gone, this takes over changed names and brings the two lists back into step.
void dropRemovedStaff(ScheduleAnswers &answers, std::span<const farm::StaffSummary> staff)
{
    std::vector<qint64> ids;
    QStringList names;
    for (qint64 id : answers.staffIds) {
        const auto member = std::find_if(staff.begin(), staff.end(),
                                         [id](const farm::StaffSummary &s) { return s.staffId == id; });
        if (member == staff.end())
            continue;
        ids.push_back(id);
        names.append(member->name);
    }
    answers.staffIds = std::move(ids);
    answers.staffNames = std::move(names);
}

// Reports the first rule that is broken, so the order decides which message the user sees first.
// An end equal to the start passes.
std::optional<Refusal> scheduleRefusal(const ScheduleAnswers &answers)
{
    if (answers.repeats && !encodeRepeatDays(true, answers.repeatDays))
        return Refusal{u"errors.selectAtLeastOneDay"_s, true};
    if (answers.endDateTime < answers.startDateTime)
        return Refusal{u"errors.endTimeAfterStartTime"_s, false};
    // Compares dates only: a repeat may end on the day it starts, whatever the start time. A
    // leftover end date is ignored while the schedule doesn't repeat.
    if (answers.repeats && answers.repeatEndDate && *answers.repeatEndDate < answers.startDateTime.date())
        return Refusal{u"errors.repeatEndBeforeStart"_s, false};
    return std::nullopt;
}

// Checks what the request needs beyond the schedule page, then the schedule itself. Notes made of
// blanks alone count as missing for a miscellaneous activity.
std::optional<Refusal> submitRefusal(const ScheduleAnswers &answers)
{
    if (isType(answers, u"Miscellaneous") && (!answers.notes || answers.notes->trimmed().isEmpty()))
        return Refusal{u"validation.miscellaneousRequiresNotes"_s, false};
    // A quantity in a unit the conversion table lacks is refused, never sent at a guessed factor.
    const bool measured = primaryMeasure(answers).has_value();
    // The primary quantity takes part only when its type has a measure; without one
    // `primaryBaseValue` sends the bare number, so its unit doesn't matter. A null pointer stands
    // for that case, which is why the test below asks first for the pointer and then for the
    // value.
    for (const std::optional<ShownQuantity> *q : {measured ? &answers.reportedValue : nullptr, &answers.secondaryValue}) {
        if (q && *q && !locale::UnitConversion::toBase((*q)->unit, (*q)->value))
            return Refusal{locale::UnitConversion::refusalKey(), false, {{u"unit"_s, (*q)->unit}}};
    }
    return scheduleRefusal(answers);
}

// None can mean that no quantity was entered or that its unit can't be converted. Callers can't
// tell these apart here; `submitRefusal` catches the second case beforehand.
std::optional<qint64> primaryBaseValue(const ScheduleAnswers &answers)
{
    if (!answers.reportedValue)
        return std::nullopt;
    const ShownQuantity &q = *answers.reportedValue;
    // A type without a measure has nothing to convert by, so its number is only rounded to a whole
    // one.
    if (!primaryMeasure(answers))
        return wholeBaseUnits(q.value);
    // Converted by the unit it was typed in: the unit's own entry says what it measures.
    const std::optional<double> base = locale::UnitConversion::toBase(q.unit, q.value);
    return base ? std::optional(wholeBaseUnits(*base)) : std::nullopt;
}

// Unlike the primary value, this one is converted for each activity type, with no exception for
// types without a measure.
std::optional<qint64> secondaryBaseValue(const ScheduleAnswers &answers)
{
    if (!answers.secondaryValue)
        return std::nullopt;
    const ShownQuantity &q = *answers.secondaryValue;
    const std::optional<double> base = locale::UnitConversion::toBase(q.unit, q.value);
    return base ? std::optional(wholeBaseUnits(*base)) : std::nullopt;
}

// Both the type and the id must match, as ids alone could be equal for a barn and a coop. While no
// source is chosen, no place counts as the source.
bool isSourcePlace(const ScheduleAnswers &answers, const QString &scopeType, qint64 scopeId)
{
    return answers.scopeType && answers.scopeId && scopeType.compare(*answers.scopeType, Qt::CaseInsensitive) == 0
           && scopeId == *answers.scopeId;
}

namespace {

/// A custom type's secondary detail as it is sent: a price the picker defined (currency units per the farm's unit
/// in use) goes out as every created type's price does; a stored type's is already kept as it should be.
json customSecondaryDetail(const db::TypeRow &type, const FarmUnits &units)
{
    // A type id of 0 marks a type defined in the picker that has no stored row yet. Converting a
    // stored type's detail would apply the price conversion a second time.
    if (type.typeId != 0 || !type.secondaryDetail)
        return valueOrNull(type.secondaryDetail);
    const QString detail = type.detail.value_or(QString());
    // The price of a product sold by weight or volume refers to the farm's own unit, so the kind
    // is replaced by its symbol: "weight_unit" becomes "weight" and then, say, "kg". Other kinds
    // are passed on unchanged.
    const QString shown = type.typeType == u"produce_type"_s && (detail == u"weight_unit"_s || detail == u"volume_unit"_s)
                              ? unitForMeasure(units, detail.chopped(5))
                              : detail;
    return flocks::customTypeBody(type, shown).value("secondaryDetail", json(nullptr));
}

} // namespace

// Writes the fields common to all types first, then those of the one type. Both quantities are
// converted once at the top, so `reportedValue` and a type's own field, such as `feedQuantity` or
// `dosage`, carry the same number.
json createActivityRequest(const ScheduleAnswers &answers, const RequestContext &context)
{
    const std::optional<qint64> primary = primaryBaseValue(answers);
    const std::optional<qint64> secondary = secondaryBaseValue(answers);
    const bool custom = answers.customType.has_value();
    const std::optional<int> repeat = encodeRepeatDays(answers.repeats, answers.repeatDays);
    const bool visitation = isType(answers, u"Visitation");
    // Works on a copy because the answers are const. Only a fully empty text turns into null;
    // notes of blanks are sent as they stand.
    std::optional<QString> notes = answers.notes;
    if (notes && notes->isEmpty())
        notes.reset();

    json request = json::object();
    request["farmId"] = context.farmId;
    request["farmTimezone"] = textOrNull(answers.farmTimezone);
    request["activityType"] = answers.activityType.toStdString();
    request["scopeType"] = textOrNull(answers.scopeType);
    request["scopeId"] = valueOrNull(answers.scopeId);
    // A visitation sends no staff even if the answers still hold ids.
    request["staffIds"] = visitation ? json::array() : idList(answers.staffIds);
    request["expectedExecutionDate"] = dayNumberSince2020(answers.startDateTime.date());
    request["expectedExecutionTime"] = secondsOfDay(answers.startDateTime);
    request["expectedEndDate"] = dayNumberSince2020(answers.endDateTime.date());
    request["expectedEndTime"] = secondsOfDay(answers.endDateTime);
    request["priority"] = answers.priority.toStdString();
    request["reportedValue"] = valueOrNull(primary);
    request["secondaryValue"] = valueOrNull(secondary);
    request["valueType"] = valueOrNull(answers.typeId);
    // The mask travels as the single element of an array: Monday, Wednesday and Friday are sent as
    // [42], not as three numbers. A schedule that doesn't repeat sends null.
    request["repeatFrequency"] = repeat ? json::array({*repeat}) : json(nullptr);
    // The date stays in the answers when repeating is switched off, so `repeats` has to be tested
    // as well.
    request["repeatEndDate"] =
        answers.repeats && answers.repeatEndDate ? json(dayNumberSince2020(*answers.repeatEndDate)) : json(nullptr);
    request["conflictsIgnored"] = answers.conflictsIgnored;
    request["notes"] = textOrNull(notes);
    request["createdBy"] = context.createdBy;
    request["createdAt"] = context.today;
    request["isCustomType"] = custom;
    request["customTypeName"] = custom ? json(answers.customType->typeName.toStdString()) : json(nullptr);
    request["customTypeCategory"] = custom ? json(answers.customType->typeType.toStdString()) : json(nullptr);
    request["customTypeDetail"] = custom ? textOrNull(answers.customType->detail) : json(nullptr);
    request["customTypeSecondaryDetail"] = custom ? customSecondaryDetail(*answers.customType, answers.units) : json(nullptr);
    // Left out altogether when empty, unlike the other fields, which are sent as null.
    if (!context.clientRequestId.isEmpty())
        request["clientRequestId"] = context.clientRequestId.toStdString();

    // At most one branch runs. A miscellaneous or unknown activity matches none and is sent with
    // the common fields alone.
    if (isType(answers, u"Feeding")) {
        request["feedTypeId"] = valueOrNull(answers.typeId);
        request["feedQuantity"] = valueOrNull(primary);
        request["waterQuantity"] = valueOrNull(secondary);
        request["isCustomFeedType"] = custom;
    } else if (isType(answers, u"Cleaning")) {
        request["cleaningTypeId"] = valueOrNull(answers.typeId);
        request["sanitationType"] = textOrNull(answers.typeName);
    } else if (isType(answers, u"HealthCheck")) {
        request["selectedHealthCheckIds"] = idList(answers.selectedHealthCheckIds);
        request["healthCheckCount"] = answers.selectedHealthCheckIds.size();
    } else if (isType(answers, u"Medication")) {
        request["medicationTypeId"] = valueOrNull(answers.typeId);
        request["medicationName"] = textOrNull(answers.typeName);
        request["dosage"] = valueOrNull(primary);
        request["administrationMethod"] = nullptr;
        request["isCustomMedicationType"] = custom;
    } else if (isType(answers, u"ProductionCollection")) {
        request["productTypeId"] = valueOrNull(answers.typeId);
        request["productName"] = textOrNull(answers.typeName);
        request["expectedQuantity"] = valueOrNull(primary);
        request["isCustomProductType"] = custom;
    } else if (visitation) {
        request["visitorTypeId"] = valueOrNull(answers.typeId);
        request["visitorName"] = textOrNull(answers.visitorName);
        request["visitorType"] = textOrNull(answers.typeName);
        request["isCustomVisitorType"] = custom;
    } else if (isType(answers, u"Transfer")) {
        // The place the activity is scheduled on is also the source of the transfer, so the scope
        // goes out a second time under these names.
        request["fromScopeType"] = textOrNull(answers.scopeType);
        request["fromScopeId"] = valueOrNull(answers.scopeId);
        // An external transfer has no place on the farm, so a destination chosen before the switch
        // to external is not sent.
        request["toScopeType"] = answers.isExternalTransfer ? json(nullptr) : textOrNull(answers.toScopeType);
        request["toScopeId"] = answers.isExternalTransfer ? json(nullptr) : valueOrNull(answers.toScopeId);
        request["inventoryId"] = valueOrNull(answers.inventoryId);
        request["itemName"] = textOrNull(answers.itemName);
        request["transferReason"] = textOrNull(answers.transferReason);
        request["itemTypeName"] = textOrNull(answers.itemTypeName);
        request["transferQuantity"] = valueOrNull(primary);
        request["isExternalTransfer"] = answers.isExternalTransfer;
        // An internal destination chosen after a typed external one sends no external name.
        request["externalDestinationName"] =
            answers.isExternalTransfer ? textOrNull(answers.externalDestinationName) : json(nullptr);
    }
    return request;
}

// Lowercases the stored value to form the key: "High" gives "priority.high".
QString priorityKey(const QString &priority)
{
    return u"priority."_s + priority.toLower();
}

QString repeatSummary(const ScheduleAnswers &answers, const locale::Translations &t)
{
    if (!answers.repeats)
        return t.translate(u"labels.noRepetition"_s);
    // The order must follow `repeatDays`, whose index picks the key; it is also the bit order of
    // `encodeRepeatDays`.
    static const char16_t *dayKeys[] = {u"days.sunShort", u"days.monShort", u"days.tueShort", u"days.wedShort",
                                        u"days.thuShort", u"days.friShort", u"days.satShort"};
    QStringList days;
    for (std::size_t i = 0; i < answers.repeatDays.size(); ++i)
        if (answers.repeatDays[i])
            days.append(t.translate(QString::fromUtf16(dayKeys[i])));
    const QString end = answers.repeatEndDate
                            ? t.translate(u"labels.until"_s, {{u"date"_s, locale::longDateText(*answers.repeatEndDate, t)}})
                            : t.translate(u"labels.indefinitely"_s);
    // The end of the repetition joins the list as its last part, giving for example "Mon, Wed, "
    // followed by the text for the end date or for an open end.
    return days.join(u", "_s) + u", "_s + end;
}

namespace {

// The labels differ because the `typeName` answer means something else for each activity. Types
// without an entry get the general label.
QString typeNameLabel(const QString &type)
{
    static const QHash<QString, QString> labels{
        {u"Feeding"_s, u"labels.feedType"_s},         {u"Cleaning"_s, u"labels.cleaningType"_s},
        {u"Medication"_s, u"labels.medication"_s},    {u"ProductionCollection"_s, u"labels.productType"_s},
        {u"Visitation"_s, u"labels.visitorType"_s},   {u"Transfer"_s, u"labels.transferItem"_s},
    };
    return labels.value(type, u"labels.type"_s);
}

// Gives the category `localizedTypeName` needs. Types not listed give an empty text; cleaning is
// one of them, as `reviewSummary` passes its category itself.
QString typeCategoryForActivity(const QString &type)
{
    static const QHash<QString, QString> categories{
        {u"Feeding"_s, u"feed_type"_s},
        {u"Medication"_s, u"medication_type"_s},
        {u"ProductionCollection"_s, u"produce_type"_s},
        {u"Visitation"_s, u"visitor_type"_s},
    };
    return categories.value(type);
}

QString primaryValueLabel(const QString &type)
{
    static const QHash<QString, QString> labels{
        {u"Feeding"_s, u"labels.feedQuantity"_s},
        {u"Medication"_s, u"labels.dosage"_s},
        {u"Transfer"_s, u"labels.quantity"_s},
        {u"ProductionCollection"_s, u"labels.expectedQuantity"_s},
    };
    return labels.value(type, u"labels.quantity"_s);
}

// Shows the number in its own unit, with no conversion; `wholeBaseUnits` serves here only to
// round. 12 pieces shows as "12 pieces", and 2.25 kg as "2.3 kg".
QString formatPrimaryValue(const ShownQuantity &q)
{
    const QString lower = q.unit.toLower();
    const bool whole = lower == u"pieces"_s || lower == u"units"_s || lower == u"animals"_s;
    const QString number = whole ? QString::number(wholeBaseUnits(q.value)) : oneDecimal(q.value);
    return number + u' ' + q.unit;
}

} // namespace

// Builds the cards in the order they are shown. Most optional answers add a card only when they
// are set, while place and staff say in words that nothing was chosen.
std::vector<SummaryCard> reviewSummary(const ScheduleAnswers &answers, const locale::Translations &t,
                                       std::span<const db::TypeRow> healthCheckTypes)
{
    std::vector<SummaryCard> cards;
    const auto add = [&](const QString &titleKey, const QString &value) { cards.push_back({t.translate(titleKey), value}); };
    // The return type is spelled out because joining strings with + can yield a QStringBuilder
    // proxy that refers to temporaries. Deduced, it could be returned after they are gone.
    const auto when = [&t](const QDateTime &dateTime) -> QString {
        return locale::longDateText(dateTime.date(), t) + u' ' + farm::formatClockTime(dateTime.time());
    };
    add(u"labels.activity"_s, t.translate(activityTitleKey(answers.activityType)));
    add(u"labels.location"_s, answers.scopeName ? *answers.scopeName : t.translate(u"messages.notSelected"_s));
    add(u"labels.startTime"_s, when(answers.startDateTime));
    add(u"labels.endTime"_s, when(answers.endDateTime));
    if (!isType(answers, u"Visitation"))
        add(u"labels.assignedTo"_s,
            answers.staffNames.isEmpty() ? t.translate(u"messages.notAssigned"_s) : answers.staffNames.join(u", "_s));
    if (answers.repeats)
        add(u"labels.repeats"_s, repeatSummary(answers, t));
    const bool transfer = isType(answers, u"Transfer");
    // Builds the key from the lowercased name; a category without a translation is shown by its
    // stored name.
    if (transfer && answers.itemTypeName)
        add(u"labels.transferItems"_s, locale::translateOr(t, u"transferItems."_s + answers.itemTypeName->toLower(), *answers.itemTypeName));
    // A transfer is described by its item and reason, so a type name in the answers makes no card
    // for it.
    if (transfer) {
        if (answers.itemName)
            add(u"labels.transferItem"_s, *answers.itemName);
        if (answers.transferReason)
            add(u"labels.transferReason"_s,
                locale::translateOr(t, u"transferReasons."_s + answers.transferReason->toLower(), *answers.transferReason));
    } else if (answers.typeName) {
        QString display;
        // A built-in cleaning scope ("both") has a text of its own; a farm's cleaning type is shown by its name.
        if (isType(answers, u"Cleaning"))
            display = locale::translateOr(t, u"cleaningTypes."_s + *answers.typeName,
                                    locale::localizedTypeName(*answers.typeName, u"cleaning_type"_s, true, t));
        else
            display = locale::localizedTypeName(*answers.typeName, typeCategoryForActivity(answers.activityType), false, t);
        add(typeNameLabel(answers.activityType), display);
    }
    if (isType(answers, u"HealthCheck") && !answers.selectedHealthCheckIds.empty()) {
        QStringList checks;
        // Ids are matched against the rows the caller passes in, and the checks appear in the
        // order they were chosen.
        for (const qint64 id : answers.selectedHealthCheckIds) {
            const auto type = std::find_if(healthCheckTypes.begin(), healthCheckTypes.end(),
                                           [id](const db::TypeRow &row) { return row.typeId == id; });
            // A check the farm no longer has is left out rather than shown as a bare number.
            if (type != healthCheckTypes.end())
                checks << locale::localizedTypeName(*type, t);
        }
        // When none of the chosen ids is found, the whole card is dropped instead of showing a
        // title with no text.
        if (!checks.isEmpty())
            add(u"steps.chooseHealthChecks"_s, checks.join(u", "_s));
    }
    // Shows the quantity as it was typed, whereas the request carries its base value; the two
    // numbers may differ for the same answer.
    if (answers.reportedValue)
        add(primaryValueLabel(answers.activityType), formatPrimaryValue(*answers.reportedValue));
    if (answers.destinationLabel)
        add(u"labels.destination"_s, *answers.destinationLabel);
    // Uses one decimal whatever the unit, without the whole-number rule of the primary value.
    if (answers.secondaryValue)
        add(u"labels.waterQuantity"_s, oneDecimal(answers.secondaryValue->value) + u' ' + answers.secondaryValue->unit);
    if (answers.visitorName)
        add(u"labels.visitorName"_s, *answers.visitorName);
    return cards;
}

} // namespace tolvane::activities
