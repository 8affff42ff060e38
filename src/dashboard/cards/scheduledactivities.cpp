/*
 * Reads the scheduled activities out of the dashboard state and turns them into what a list shows:
 * details, a summary, colours and icons. The JSON value goes through scheduledActivityItems, which
 * has fromMap build one item per entry; the display functions then work on those items or their
 * fields. Fields that are missing stay empty, and the display side picks the fallback text.
 * Activity types and priorities are matched in lower case throughout. Weights arrive in grams and
 * volumes in millilitres, and are converted only when shown.
 */
#include "dashboard/cards/scheduledactivities.h"

#include "dashboard/data/jobreads.h"
#include "dashboard/data/listcardrules.h"
#include "farm/activityitems.h"
#include "locale/numberforms.h"
#include "locale/textforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "locale/unitdisplay.h"

#include <QtCore/QStringList>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {

// Accepts a string or an integer and leaves its reading to readItemDate; any other JSON kind gives
// no time. The std::range_error of an unreadable date is turned into "no time" here, so one bad
// entry does not abort the reading of the whole list.
std::optional<QDateTime> itemTime(const nlohmann::json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    QVariant value;
    if (it->is_string())
        value = QString::fromStdString(it->get<std::string>());
    else if (it->is_number_integer())
        value = qlonglong(it->get<qint64>());
    else
        return std::nullopt;
    try {
        return farm::readItemDate(value);
    } catch (const std::range_error &) {
        return std::nullopt;
    }
}

// Takes integers, fractions and numeric text, since a quantity may be stored as any of them.
// Fractions are cut towards zero, not rounded: 12.7 and "12.7" both give 12. Null, other JSON
// kinds and text that is no number give nothing.
std::optional<qint64> wholeNumber(const nlohmann::json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number()) {
        const double value = it->get<double>();
        // Casting a double outside the range of qint64 is undefined, so infinities, NaN and huge
        // values are refused first. Below 9e15 a double also still holds every whole number
        // exactly.
        return std::isfinite(value) && std::abs(value) < 9e15 ? std::optional<qint64>(qint64(value)) : std::nullopt;
    }
    if (it->is_string()) {
        const QString text = QString::fromStdString(it->get<std::string>()).trimmed();
        bool ok = false;
        // The whole-number reading comes first because a detour through double could change the
        // last digits of a long number.
        if (const qint64 whole = text.toLongLong(&ok); ok)
            return whole;
        const double value = text.toDouble(&ok);
        if (ok && std::isfinite(value) && std::abs(value) < 9e15)
            return qint64(value);
    }
    return std::nullopt;
}

/// The colour between `from` and `to` at `share` (0..1) of the way.
quint32 blend(quint32 from, quint32 to, double share)
{
    // Each colour channel is interpolated and rounded by itself, then shifted back into place.
    // Halfway from F21000 to FF9800, red goes from 242 and 255 to 249 and green from 16 and 152 to
    // 84, giving F95400. The result is always opaque, whatever alpha the inputs carry.
    const auto channel = [&](int shift) {
        const double a = double((from >> shift) & 0xFF), b = double((to >> shift) & 0xFF);
        return quint32(std::lround(a + (b - a) * share)) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

} // namespace

ScheduledActivityItem ScheduledActivityItem::fromMap(const nlohmann::json &activity, int number)
{
    ScheduledActivityItem item;
    item.number = number;
    // An entry that is no object still returns an item with its number, so the entries after it
    // keep their positions.
    if (!activity.is_object())
        return item;
    item.activityId = jsonInteger(activity, "activityId").value_or(0);
    item.activityType = jsonText(activity, "activityType").value_or(QString());
    item.scopeName = jsonText(activity, "scopeName").value_or(QString());
    // A missing percentage becomes 0, which the summary counts as pending.
    item.completionPercentage = jsonNumber(activity, "completionPercentage").value_or(0.0);
    item.expectedExecutionTime = itemTime(activity, "expectedExecutionTime");
    item.actualCompletionTime = itemTime(activity, "actualCompletionTime");
    item.staffName = jsonText(activity, "staffName");
    // Without a priority in the map, the item keeps the default its own type declares.
    item.priority = jsonText(activity, "priority").value_or(item.priority);
    item.reportedValue = jsonNumber(activity, "reportedValue");
    item.valueTypeName = jsonText(activity, "valueTypeName");
    item.waterVolume = jsonNumber(activity, "waterVolume");
    item.administrationMethod = jsonText(activity, "administrationMethod");
    item.visitorName = jsonText(activity, "visitorName");
    item.fromScopeName = jsonText(activity, "fromScopeName");
    item.toScopeName = jsonText(activity, "toScopeName");
    item.itemName = jsonText(activity, "itemName");
    item.transferQuantity = wholeNumber(activity, "transferQuantity");
    return item;
}

std::vector<ScheduledActivityItem> scheduledActivityItems(const nlohmann::json *value)
{
    std::vector<ScheduledActivityItem> items;
    if (!value || !value->is_array())
        return items;
    items.reserve(value->size());
    // The number is taken from the size before the item is added, so numbering starts at 1 and
    // follows the order of the list.
    for (const nlohmann::json &activity : *value)
        items.push_back(ScheduledActivityItem::fromMap(activity, int(items.size()) + 1));
    return items;
}

std::vector<ScheduledActivityItem> readScheduledActivities(const DashboardDataState &state,
                                                           std::optional<qint64> farmId)
{
    return scheduledActivityItems(cardValue(state, QString::fromUtf16(ScheduledActivitiesKey), farmId));
}

QString scheduledActivitiesSummary(const std::vector<ScheduledActivityItem> &items, const locale::Translations &t)
{
    // Leaving early on an empty list also keeps the average below from dividing by zero.
    if (items.empty())
        return {};
    qint64 complete = 0, inProgress = 0, pending = 0;
    double sum = 0;
    for (const ScheduledActivityItem &item : items) {
        const double c = item.completionPercentage;
        sum += c;
        // Every item falls into exactly one group: 100 and above is complete, anything above 0 is
        // in progress, the rest is pending.
        if (c >= 100)
            ++complete;
        else if (c > 0)
            ++inProgress;
        else
            ++pending;
    }
    // The average covers all the items, not just those in progress beside which it is printed.
    // Items at 100, 50 and 25 average 58.33, shown as 58%.
    const long average = std::lround(sum / double(items.size()));
    return countedSummary(
        qint64(items.size()), t.translate(u"activity.scheduled.insight.activity"_s),
        t.translate(u"activity.scheduled.insight.activities"_s),
        {{inProgress, t.translate(u"activity.scheduled.insight.inProgress"_s) + u" (" + QString::number(average) + u"%)"},
         {pending, t.translate(u"activity.scheduled.insight.pending"_s)},
         {complete, t.translate(u"activity.scheduled.insight.complete"_s)}},
        locale::listSeparator(t));
}

namespace {

// The detail's pieces, each name and figure isolated, joined in the line's own order.
QString detailText(const ScheduledActivityItem &item, const farm::FarmDataFields *farm, const locale::Translations &t)
{
    const QString type = item.activityType.toLower();
    // Treats an empty type name like a missing one, so that each branch below needs a single test
    // before choosing its own fallback. The lambda reads `item` by reference and translates anew
    // on every call.
    const auto typeName = [&]() -> std::optional<QString> {
        if (!item.valueTypeName || item.valueTypeName->isEmpty())
            return std::nullopt;
        return locale::isolated(locale::translateTypeName(*item.valueTypeName, t));
    };
    // Empty pieces are removed before joining, so a missing part leaves no double space. The
    // fallback appears only when nothing remains.
    const auto joined = [](QStringList parts, const QString &fallback) {
        parts.removeAll(QString());
        return parts.isEmpty() ? fallback : parts.join(u' ');
    };
    QStringList parts;
    // Order is feed name, weight, then water. Water of zero or less is left out, while a reported
    // weight of zero is still shown.
    if (type == u"feeding") {
        parts << typeName().value_or(QString());
        if (item.reportedValue)
            parts << scheduleWeightText(*item.reportedValue, farm);
        if (item.waterVolume && *item.waterVolume > 0)
            parts << u"+ "_s + scheduleVolumeText(*item.waterVolume, farm) + u' ' + t.translate(u"general.water"_s);
        return joined(parts, u"--"_s);
    }
    if (type == u"watering")
        return item.reportedValue ? scheduleVolumeText(*item.reportedValue, farm) : u"--"_s;
    // The reported value of a treatment is read as millilitres, unlike feeding, where the same
    // field holds grams.
    if (type == u"medication" || type == u"vaccination") {
        parts << typeName().value_or(QString());
        if (item.reportedValue)
            parts << u'(' + scheduleVolumeText(*item.reportedValue, farm) + u')';
        if (item.administrationMethod && !item.administrationMethod->isEmpty())
            parts << u'[' + *item.administrationMethod + u']';
        return joined(parts, t.translate(u"general.medication"_s));
    }
    if (type == u"productioncollection") {
        // The call only tests that a name exists, which also makes the dereference of
        // valueTypeName on the next line valid. The label is given the translated name without the
        // isolation typeName adds.
        if (const auto name = typeName())
            return locale::labelled(t.translate(u"activity.collect"_s), locale::translateTypeName(*item.valueTypeName, t));
        return t.translate(u"activityTypes.productioncollection"_s);
    }
    if (type == u"cleaning" || type == u"sanitation")
        return typeName().value_or(t.translate(u"activityTypes.cleaning"_s));
    if (type == u"healthcheck" || type == u"mortalitycheck" || type == u"illnesscheck")
        return t.translate(u"activityTypes.health_check"_s);
    if (type == u"weightmonitoring") {
        if (item.reportedValue)
            return locale::labelled(t.translate(u"general.target"_s), scheduleWeightText(*item.reportedValue, farm));
        return t.translate(u"activityTypes.weightmonitoring"_s);
    }
    if (type == u"visitation") {
        parts << locale::isolated(item.visitorName.value_or(QString()));
        if (const auto name = typeName())
            parts << u'(' + *name + u')';
        return joined(parts, t.translate(u"activityTypes.visitation"_s));
    }
    // The item's own name goes before its type name, and the transfer quantity before the reported
    // value, which is printed without decimals. The places appear only when both ends are known,
    // for example "Hens x50 (Barn A → Barn B)".
    if (type == u"transfer") {
        if (item.itemName && !item.itemName->isEmpty())
            parts << locale::isolated(*item.itemName);
        else
            parts << typeName().value_or(QString());
        if (item.transferQuantity)
            parts << u'x' + QString::number(*item.transferQuantity);
        else if (item.reportedValue)
            parts << u'x' + QString::number(*item.reportedValue, 'f', 0);
        if (item.fromScopeName && item.toScopeName)
            parts << u'(' + locale::isolated(*item.fromScopeName) + u" → " + locale::isolated(*item.toScopeName) + u')';
        return joined(parts, t.translate(u"activityTypes.transfer"_s));
    }
    // Types without a branch above show their type name, else the bare value with one decimal and
    // no unit, else "--".
    if (const auto name = typeName())
        return *name;
    return item.reportedValue ? QString::number(*item.reportedValue, 'f', 1) : u"--"_s;
}

} // namespace

QString scheduledActivityDetail(const ScheduledActivityItem &item, const farm::FarmDataFields *farm,
                                const locale::Translations &t)
{
    return locale::inLanguageDirection(detailText(item, farm, t));
}

// NaN and infinities count as 0, and the clamp keeps the share passed to blend between 0 and 1. A
// value of 12.5 lies in the first band at share 0.5. Bands include their upper end, and the first
// three join without a step; the last starts from a green of its own, so the colour jumps from
// yellow to green just above 75.
quint32 completionColour(double percentage)
{
    const double c = std::clamp(std::isfinite(percentage) ? percentage : 0.0, 0.0, 100.0);
    if (c <= 25)
        return blend(0xFFF21000, 0xFFFF9800, c / 25);
    if (c <= 50)
        return blend(0xFFFF9800, 0xFFF3EA99, (c - 25) / 25);
    if (c <= 75)
        return blend(0xFFF3EA99, 0xFFF9E104, (c - 50) / 25);
    return blend(0xFF8BC34A, 0xFF388E3C, (c - 75) / 25);
}

// An empty or unlisted priority gets the ordinary text colour, so it does not stand out as a
// level.
quint32 priorityColour(const QString &priority)
{
    const QString p = priority.toLower();
    if (p == u"critical" || p == u"urgent")
        return ListRed;
    if (p == u"high")
        return ListOrange;
    if (p == u"medium")
        return ListBlue;
    if (p == u"low")
        return ListGreen;
    return ListText;
}

// The key is looked up in lower case, while the type as it was written is handed over as the
// default text.
QString translatedActivityType(const QString &activityType, const locale::Translations &t)
{
    return textOrDefault(t, QStringLiteral("activityTypes"), activityType.toLower(), activityType);
}

// Weight monitoring, transfers and visits have no icon of their own and share the general one with
// unlisted types; activityTypeColour does tell them apart.
QString activityTypeIcon(const QString &activityType)
{
    const QString type = activityType.toLower();
    if (type == u"feeding")
        return u"restaurant"_s;
    if (type == u"watering")
        return u"local_drink"_s;
    if (type == u"cleaning" || type == u"sanitation")
        return u"cleaning_services"_s;
    if (type == u"healthcheck" || type == u"medication" || type == u"vaccination")
        return u"medical_services"_s;
    if (type == u"productioncollection")
        return u"egg"_s;
    return u"assignment"_s;
}

// Cleaning and sanitation share a colour, as do health checks, medication and vaccination,
// matching their shared icons. A new type needs an entry both here and in activityTypeIcon, or it
// falls back to the general look.
quint32 activityTypeColour(const QString &activityType)
{
    const QString type = activityType.toLower();
    if (type == u"feeding")
        return ListGreen;
    if (type == u"watering")
        return ListBlue;
    if (type == u"cleaning" || type == u"sanitation")
        return ListPurple;
    if (type == u"healthcheck" || type == u"medication" || type == u"vaccination")
        return ListRed;
    if (type == u"productioncollection")
        return ListOrange;
    if (type == u"weightmonitoring")
        return ListTeal;
    if (type == u"transfer")
        return ListIndigo;
    if (type == u"visitation")
        return ListBrown;
    return ListText;
}

// The farm's unit needs both the farm row and a non-empty type list; otherwise the weight is shown
// in kilograms, so 2500 grams becomes 2.5 kg. `types` is dereferenced as soon as a farm row is
// present and must be set by then. The farm path rounds to whole grams first.
QString scheduleWeightText(double grams, const farm::FarmDataFields *farm)
{
    if (farm && farm->farm && !farm->types->empty())
        return locale::formatWeightForDisplay(std::llround(grams), *farm->farm, farm->types.get());
    return locale::quantityText(grams / 1000.0, 1, u"kg"_s);
}

// Follows the same rule as scheduleWeightText, with litres as the fallback: 1500 millilitres
// becomes 1.5 L.
QString scheduleVolumeText(double millilitres, const farm::FarmDataFields *farm)
{
    if (farm && farm->farm && !farm->types->empty())
        return locale::formatVolumeForDisplay(std::llround(millilitres), *farm->farm, farm->types.get());
    return locale::quantityText(millilitres / 1000.0, 1, u"L"_s);
}

} // namespace tolvane::dashboard
