/*
 * Turns loosely typed values into comparable texts and integers. keyAsText is the base: keyAsInt
 * falls back to it for types it doesn't read directly, canonicalRowString builds a row's text from
 * it, and sameRowSet compares those texts. Values are thus equal when their texts are: the integer
 * 7 matches the text "7" but not the real 7.0, which prints as "7.0".
 */
#include "database/keyvalues.h"

#include "database/sql/value.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::db {

QString keyAsText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return u"null"_s;
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return QString::number(value.toLongLong());
    // Kept apart from the signed types so that a value above the qint64 range prints unchanged
    // instead of turning negative.
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sql::formatReal(value.toDouble());
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &item : value.toList())
            items.append(keyAsText(item));
        return u'[' + items.join(u", "_s) + u']';
    }
    case QMetaType::QVariantMap: {
        QStringList entries;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries.append(it.key() + u": "_s + keyAsText(it.value()));
        return u'{' + entries.join(u", "_s) + u'}';
    }
    default:
        return value.toString();
    }
}

qint64 keyAsInt(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::UShort:
        return value.toLongLong();
    // Unsigned 64-bit values also take the text route, where one too large for qint64 fails to
    // parse and gives 0 rather than wrapping.
    default:
        break;
    }
    // A real 7.0 becomes "7.0" and a bool "true"; neither parses as an integer, so both give 0.
    QString text = keyAsText(value).trimmed();
    bool negative = false;
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = text.startsWith(u'-');
        // The sign is taken off first so that it can stand before a hex prefix: "-0x1F" is read as
        // 1F, 31, and returned as -31.
        text = text.mid(1);
    }
    // A second sign is refused here; otherwise "--5" would parse as -5 and be negated to 5.
    if (text.isEmpty() || text.front() == u'-' || text.front() == u'+')
        return 0;
    bool ok = false;
    qint64 number = 0;
    if (text.startsWith(u"0x"_s, Qt::CaseInsensitive))
        number = text.mid(2).toLongLong(&ok, 16);
    else
        number = text.toLongLong(&ok, 10);
    // toLongLong tolerates surrounding white space, so a blank between sign and digits, as in "-
    // 5", has to be refused here.
    if (!ok || text.contains(u' '))
        return 0;
    return negative ? -number : number;
}

QString canonicalRowString(const QVariant &row)
{
    if (row.typeId() == QMetaType::QVariantMap) {
        // QVariantMap iterates in key order, compared code unit by code unit.
        QStringList entries;
        const QVariantMap map = row.toMap();
        // A map with b = 2 and a = 1 gives "a:1|b:2", whatever order the entries were inserted in.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entries.append(it.key() + u':' + keyAsText(it.value()));
        return entries.join(u'|');
    }
    if (row.typeId() == QMetaType::QVariantList) {
        QStringList items;
        for (const QVariant &item : row.toList())
            items.append(keyAsText(item));
        return items.join(u'|');
    }
    return keyAsText(row);
}

bool sameRowSet(const QVariantList &a, const QVariantList &b)
{
    // The sets below drop repeats, so without this check one row would equal the same row given
    // twice.
    if (a.size() != b.size())
        return false;
    QSet<QString> first;
    QSet<QString> second;
    for (const QVariant &row : a)
        first.insert(canonicalRowString(row));
    for (const QVariant &row : b)
        second.insert(canonicalRowString(row));
    return first == second;
}

} // namespace tolvane::db
