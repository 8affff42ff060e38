#include "locale/farmtimezone.h"

#include <QStringList>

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
    const int total = hours * 60 + minutes;
    return std::chrono::minutes(negative ? -total : total);
}

} // namespace tolvane::locale
