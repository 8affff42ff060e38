/*
 * Turns a farm's stored zone text into an offset from UTC. farmZoneOffset tries zone names through
 * Qt and leaves the rest to parseUtcOffset, which answers zero for text it cannot read, so callers
 * get no error signal.
 */
#include "locale/farmtimezone.h"

#include <QStringList>
#include <QtCore/QTimeZone>

using namespace Qt::StringLiterals;

namespace tolvane::locale {

std::chrono::minutes parseUtcOffset(const QString &label)
{
    if (label == u"UTC"_s)
        return std::chrono::minutes(0);
    QString rest = label;
    const qsizetype at = rest.indexOf(u"UTC"_s);
    if (at >= 0)
        rest.remove(at, 3);
    if (rest.isEmpty())
        return std::chrono::minutes(0);
    const bool negative = rest.startsWith(u'-');
    const QStringList parts = rest.mid(1).split(u':');
    bool ok = false;
    const int hours = parts.value(0).toInt(&ok, 10);
    if (!ok)
        return std::chrono::minutes(0);
    int minutes = 0;
    if (parts.size() > 1) {
        minutes = parts.at(1).toInt(&ok, 10);
        if (!ok)
            return std::chrono::minutes(0);
    }
    // The sign is applied to the sum so that it covers the minutes too: "UTC-03:30" is -(3 * 60 +
    // 30) = -210 minutes, not -150.
    const int total = hours * 60 + minutes;
    return std::chrono::minutes(negative ? -total : total);
}

std::chrono::seconds farmZoneOffset(const QString &zone, const QDateTime &instant)
{
    const QString trimmed = zone.trimmed();
    if (trimmed.isEmpty())
        return std::chrono::seconds(0);
    // Labels of our own form first: Qt reads "UTC+03:00" too, but not "UTC+3" or "UTC 5".
    if (!trimmed.startsWith(u"UTC"_s)) {
        // A name's offset depends on the instant because of summer time. An unknown name falls
        // through to the label parser and ends as zero.
        const QTimeZone named(trimmed.toUtf8());
        if (named.isValid())
            return std::chrono::seconds(named.offsetFromUtc(instant));
    }
    return std::chrono::duration_cast<std::chrono::seconds>(parseUtcOffset(trimmed));
}

} // namespace tolvane::locale
