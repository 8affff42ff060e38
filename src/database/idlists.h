#pragma once

// Id sets come in two stored forms: text (decimal ids joined by ",", null for none) and bitmask (a blob where id
// n is bit (n - 1) mod 8 of byte (n - 1) div 8, least significant bit first).

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

namespace tolvane::db {

/// The ids of an id-list text, in text order; pieces that are not whole numbers are skipped.
QList<qint64> parseIdList(const std::optional<QString> &text);
/// The text form of `ids`; none (stored as null, never as empty text) when there are none.
std::optional<QString> formatIdList(const QList<qint64> &ids);

/// The ids set in a bitmask, ascending. A null or empty blob is the empty set.
QList<qint64> idsFromBitmask(const std::optional<QByteArray> &bitmask);
/// The bitmask of `ids`, just long enough for the largest; ids below 1 have no bit and are ignored.
QByteArray bitmaskFromIds(const QList<qint64> &ids);
/// Whether id `id` is set; ids beyond the blob's end are not.
bool bitmaskContains(const std::optional<QByteArray> &bitmask, qint64 id);

} // namespace tolvane::db
