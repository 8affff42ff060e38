/*
 * Turns loosely typed activity values into what an item shows: variants into date-times, and type
 * ids and scope names into a translated subtitle. Date reading branches on the variant's own type,
 * so integers count as epoch milliseconds and strings as ISO text.
 */
#include "farm/activityitems.h"

#include "locale/translations.h"
#include "locale/typenames.h"

#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::farm {

namespace {

std::optional<QDateTime> fromMsecs(qint64 msecs)
{
    if (msecs > MaxItemDateMsecs || msecs < -MaxItemDateMsecs)
        throw std::range_error("date value out of range: " + std::to_string(msecs));
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
}

std::optional<QDateTime> fromText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(trimmed, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

// Blank or unparsable text and unhandled variant types give nullopt, but an integer beyond
// MaxItemDateMsecs in either direction throws std::range_error, so callers must be ready for both.
std::optional<QDateTime> readItemDate(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        // A date without a time counts as local midnight.
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QString:
        return fromText(value.toString());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return fromMsecs(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort: {
        const qulonglong unsignedValue = value.toULongLong();
        // Compared while still unsigned: 18446744073709551615 cast to qint64 first would become -1
        // and pass the range check as one millisecond before the epoch.
        if (unsignedValue > qulonglong(MaxItemDateMsecs))
            throw std::range_error("date value out of range: " + std::to_string(unsignedValue));
        return fromMsecs(qint64(unsignedValue));
    }
    default:
        return std::nullopt;
    }
}

QString formatClockTime(const QTime &time)
{
    return time.toString(u"HH:mm"_s);
}

QString localizeEntireFarm(const QString &scopeName, const locale::Translations &translations)
{
    return scopeName == u"Entire Farm"_s ? translations.translate(u"common.entireFarm"_s) : scopeName;
}

QString scheduledActivitySubtitleText(qint64 activityTypeId, const QString &scopeName,
                                      const farm::FarmDataState &farmData, const locale::Translations &translations)
{
    // The bare id stays as the label while farm data is not loaded or holds no such type, so id 7
    // gives "7: " and the scope.
    QString label = QString::number(activityTypeId);
    if (const farm::FarmDataLoadedState *data = farm::loadedFarmData(farmData)) {
        const auto &types = *data->types;
        const auto type = std::find_if(types.begin(), types.end(),
                                       [&](const db::TypeRow &row) { return row.typeId == activityTypeId; });
        if (type != types.end()) {
            label = locale::localizedTypeName(*type, translations);
            // A type whose localized name is empty shows its stored name instead.
            if (label.isEmpty())
                label = type->typeName;
        }
    }
    return label + u": "_s + localizeEntireFarm(scopeName, translations);
}

} // namespace tolvane::farm
