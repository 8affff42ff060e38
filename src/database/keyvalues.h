#pragma once

// Keys read out of loosely typed maps (server payloads, screen arguments) and row sets compared regardless of
// order.

#include <QtCore/QString>
#include <QtCore/QVariant>

namespace tolvane::db {

/// The text form of a value: integers in decimal, reals shortest with at least one decimal ("7.0"), texts as
/// they are, null for a missing value, true/false, nested lists and maps printed whole.
QString keyAsText(const QVariant &value);
/// The value when it is an integer; else its text read as an integer (sign, decimal digits or 0x and hex
/// digits, white space around it ignored); 0 when that fails.
qint64 keyAsInt(const QVariant &value);
inline bool isPositiveKey(qint64 key)
{
    return key > 0;
}

/// A map's entries sorted by key as "key:value" joined by "|"; a list's items joined by "|"; else keyAsText.
QString canonicalRowString(const QVariant &row);
/// Equal lengths and the same set of canonical texts.
bool sameRowSet(const QVariantList &a, const QVariantList &b);

} // namespace tolvane::db
