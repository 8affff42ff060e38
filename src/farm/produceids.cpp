/*
 * Splits the stored text at commas and converts each trimmed piece; missing text and empty text
 * both end as an empty list.
 */
#include "farm/produceids.h"

#include <QStringList>

namespace tolvane::farm {

std::vector<qint64> parseSecondaryProduceIds(const std::optional<QString> &text)
{
    std::vector<qint64> ids;
    if (!text)
        return ids;
    for (const QString &part : text->split(u',')) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids.push_back(id);
    }
    return ids;
}

} // namespace tolvane::farm
