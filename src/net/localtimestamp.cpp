#include "net/localtimestamp.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace tolvane::net {

QString localIsoTimestamp(const QDateTime &time)
{
    // QDateTime has no microseconds, so the optional microsecond digits are never due.
    return time.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

std::optional<QDateTime> parseIsoTimestamp(const QString &text)
{
    // Other writers of these entries keep microseconds; Qt reads at most milliseconds.
    static const QRegularExpression longFraction(u"(\\.\\d{3})\\d+"_s);
    QString normalised = text.trimmed();
    normalised.replace(longFraction, u"\\1"_s);
    if (normalised.size() > 10 && normalised.at(10) == u' ')
        normalised[10] = u'T';
    const QDateTime parsed = QDateTime::fromString(normalised, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace tolvane::net
