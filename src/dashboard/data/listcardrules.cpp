/*
 * Turns stored card data into what list cards show: checked values, moments, amounts, day labels
 * and summary lines. The functions keep no state of their own; a card gets its farm id from
 * `loadedFarmId`, passes it to `cardValue`, and reads fields of the JSON it finds with `isoMoment`
 * and `amountOf`. The label and text helpers then word those values, with the language passed in
 * by the caller. Missing input comes back as none, nullptr or an empty or fallback text.
 */
#include "dashboard/data/listcardrules.h"

#include "farm/activityitems.h"

#include "dashboard/data/currencycontext.h"
#include "dashboard/data/jobreads.h"
#include "locale/dateforms.h"
#include "locale/translations.h"
#include "locale/typenames.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTime>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

quint32 withOpacity(quint32 argb, double opacity)
{
    // The top byte is the alpha: 0xFFF44336 at 0.15 gives 255 * 0.15 = 38.25, rounded to 0x26, so
    // 0x26F44336. The clamp keeps the result within one byte.
    const double alpha = double(argb >> 24) * std::clamp(opacity, 0.0, 1.0);
    return (quint32(std::lround(alpha)) << 24) | (argb & 0x00FFFFFFu);
}

const nlohmann::json *cardValue(const DashboardDataState &state, const QString &key, std::optional<qint64> farmId,
                                const RequestInputs *asked)
{
    if (!farmId)
        return nullptr;
    const auto it = state.entries.constFind(key);
    // The farm is compared here because `readComputedData` is handed only the key and the inputs.
    if (it == state.entries.cend() || !it->hasValue || it->farmId != *farmId)
        return nullptr;
    return readComputedData(state, key, asked);
}

std::optional<qint64> loadedFarmId(const farm::FarmDataState &state)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    return loaded ? loaded->selectedFarmId : std::nullopt;
}

qint64 daysBefore(const QDate &date, const QDate &today)
{
    return date.daysTo(today);
}

QString relativeDayLabel(const QDate &date, const QDate &today, const RelativeDayTexts &texts)
{
    const qint64 days = daysBefore(date, today);
    if (days == 0)
        return texts.today;
    if (days == 1)
        return texts.yesterday;
    // An empty `daysAgo` would throw when called, so without one these days fall through to the
    // date.
    if (days >= 2 && days <= 7 && texts.daysAgo)
        return texts.daysAgo(days);
    // Older days, and days still ahead (a visit expected tomorrow), by their date.
    return locale::monthDayText(date, texts.translations ? *texts.translations : *locale::Translations::identity());
}

QString clockText(qint64 secondsOfDay)
{
    // `addSecs` wraps at midnight, so 86400 would otherwise read as 00:00; 32700 gives 09:05.
    if (secondsOfDay < 0 || secondsOfDay >= 86400)
        return {};
    return farm::formatClockTime(QTime(0, 0).addSecs(int(secondsOfDay)));
}

std::optional<QDateTime> isoMoment(const nlohmann::json &map, const char *key)
{
    const std::optional<QString> text = jsonText(map, key);
    if (!text)
        return std::nullopt;
    QDateTime moment = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        // A text whose time part does not parse still counts by its first ten characters, as local
        // midnight of that day.
        const QDate day = QDate::fromString(text->left(10), Qt::ISODate);
        if (!day.isValid())
            return std::nullopt;
        moment = QDateTime(day, QTime(0, 0));
    }
    return moment;
}

std::optional<double> amountOf(const nlohmann::json &map, const char *key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    if (it->is_number()) {
        const double value = it->get<double>();
        return std::isfinite(value) ? value : 0.0;
    }
    if (it->is_string()) {
        bool ok = false;
        const double value = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        return ok && std::isfinite(value) ? value : 0.0;
    }
    // Present but neither number nor text, such as a boolean or a list: 0, so none keeps meaning
    // absent or null.
    return 0.0;
}

const db::TypeRow *farmTypeRow(const farm::FarmDataFields &farm, qint64 typeId)
{
    const std::vector<db::TypeRow> &types = farm.types.get();
    const auto it = std::find_if(types.begin(), types.end(), [typeId](const db::TypeRow &t) { return t.typeId == typeId; });
    // The pointer leads into the farm's own type list and holds only while that list is unchanged.
    return it == types.end() ? nullptr : &*it;
}

std::optional<QString> farmTypeName(const farm::FarmDataFields &farm, std::optional<qint64> typeId,
                                    const locale::Translations &translations)
{
    if (!typeId)
        return std::nullopt;
    const db::TypeRow *row = farmTypeRow(farm, *typeId);
    if (!row)
        return std::nullopt;
    return locale::localizedTypeName(*row, translations);
}

QString farmCurrencySymbol(const farm::FarmDataFields &farm)
{
    return currencyContextOf(farm.accounts.get()).currencySymbol;
}

QString countedSummary(qint64 count, const QString &singular, const QString &plural,
                       std::initializer_list<SummaryGroup> groups, const QString &separator)
{
    QString text = QString::number(count) + u' ' + (count == 1 ? singular : plural);
    for (const SummaryGroup &group : groups) {
        if (group.count > 0)
            text += separator + QString::number(group.count) + u' ' + group.text;
    }
    return text;
}

QString textOrDefault(const locale::Translations &translations, const QString &stem, const QString &name,
                      const QString &fallback)
{
    static const QRegularExpression segment(uR"(^[A-Za-z0-9_]+$)"_s);
    if (!segment.match(name).hasMatch())
        return fallback;
    const QString key = stem + u'.' + name;
    const QString text = translations.translate(key);
    // A translation equal to its key is taken as no translation.
    return text == key ? fallback : text;
}

QString twoDecimals(double value)
{
    return locale::numberText(value, 2);
}

} // namespace tolvane::dashboard
