#include "database/idlists.h"

#include <QtCore/QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::db {

QList<qint64> parseIdList(const std::optional<QString> &text)
{
    QList<qint64> ids;
    if (!text)
        return ids;
    for (const QStringView piece : QStringView(*text).split(u',')) {
        bool ok = false;
        const qint64 id = piece.toLongLong(&ok);
        if (ok)
            ids.append(id);
    }
    return ids;
}

std::optional<QString> formatIdList(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return std::nullopt;
    QStringList pieces;
    pieces.reserve(ids.size());
    for (const qint64 id : ids)
        pieces.append(QString::number(id));
    return pieces.join(u',');
}

QList<qint64> idsFromBitmask(const std::optional<QByteArray> &bitmask)
{
    QList<qint64> ids;
    if (!bitmask)
        return ids;
    for (qsizetype byte = 0; byte < bitmask->size(); ++byte) {
        const auto bits = static_cast<unsigned char>(bitmask->at(byte));
        for (int bit = 0; bit < 8; ++bit) {
            if (bits & (1u << bit))
                ids.append(qint64(byte) * 8 + bit + 1);
        }
    }
    return ids;
}

QByteArray bitmaskFromIds(const QList<qint64> &ids)
{
    QByteArray bitmask;
    for (const qint64 id : ids) {
        if (id < 1)
            continue;
        const qint64 byte = (id - 1) / 8;
        if (byte >= bitmask.size())
            bitmask.resize(byte + 1, '\0');
        bitmask[byte] = char(static_cast<unsigned char>(bitmask[byte]) | (1u << ((id - 1) % 8)));
    }
    return bitmask;
}

bool bitmaskContains(const std::optional<QByteArray> &bitmask, qint64 id)
{
    if (!bitmask || id < 1)
        return false;
    const qint64 byte = (id - 1) / 8;
    if (byte >= bitmask->size())
        return false;
    return (static_cast<unsigned char>(bitmask->at(byte)) >> ((id - 1) % 8)) & 1u;
}

} // namespace tolvane::db
