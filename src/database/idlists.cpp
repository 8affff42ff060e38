/*
 * Converts id lists to and from their two stored forms. The text form keeps order and duplicates;
 * the bitmask loses both. The three bitmask functions rely on the same mapping of id to byte and
 * bit, so a change to one has to be made in all of them.
 */
#include "database/idlists.h"

#include <QtCore/QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::db {

namespace {

/// A piece of plain digits (most ids) read straight; anything else (signs, blanks, overflow) as toLongLong
/// reads it, so the result is the same either way.
std::optional<qint64> idOf(QStringView piece)
{
    constexpr qsizetype kSafeDigits = 18; // below 10^18: no overflow
    if (!piece.isEmpty() && piece.size() <= kSafeDigits) {
        qint64 value = 0;
        bool digits = true;
        for (const QChar c : piece) {
            const char16_t u = c.unicode();
            if (u < u'0' || u > u'9') {
                digits = false;
                break;
            }
            value = value * 10 + (u - u'0');
        }
        // A piece such as "-5" or one of 19 digits gets no answer from the loop and falls through
        // to toLongLong.
        if (digits)
            return value;
    }
    bool ok = false;
    const qint64 id = piece.toLongLong(&ok);
    return ok ? std::optional(id) : std::nullopt;
}

} // namespace

QList<qint64> parseIdList(const std::optional<QString> &text)
{
    QList<qint64> ids;
    if (!text)
        return ids;
    // Walked in place: the activity lists read a list for each of thousands of schedules.
    const QStringView all(*text);
    qsizetype start = 0;
    while (true) {
        const qsizetype comma = all.indexOf(u',', start);
        // The text "4,,9" gives the pieces "4", "" and "9"; the empty one yields no id, so the
        // result is 4 and 9.
        const QStringView piece = all.mid(start, comma < 0 ? all.size() - start : comma - start);
        if (const std::optional<qint64> id = idOf(piece))
            ids.append(*id);
        // Tested after the piece is read, because the last piece has no comma behind it.
        if (comma < 0)
            break;
        start = comma + 1;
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
            // Bit 1 of byte 1 gives 1 * 8 + 1 + 1 = 10; the final 1 is there because ids start at
            // 1.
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
        // Only ever grows, so ids may come in any order; the zero fill leaves the ids skipped over
        // unset.
        if (byte >= bitmask.size())
            bitmask.resize(byte + 1, '\0');
        // Id 10 sets bit 9 % 8 = 1 of byte 9 / 8 = 1. The OR keeps the bits already set and makes
        // a repeated id harmless.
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
