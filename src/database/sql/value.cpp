/*
 * Turns a Value into text or a hash by branching on the kind it currently holds. Reals and blobs
 * go through the two free format functions, which callers can also use directly. Each case reads
 * the pointer for its own kind, so the dereferences cannot hit null.
 */
#include "database/sql/value.h"

#include <QtCore/QHashFunctions>

#include <charconv>
#include <cmath>

namespace tolvane::db::sql {

namespace {

QString charsToString(const char *first, const char *last)
{
    return QString::fromLatin1(first, last - first);
}

} // namespace

QString formatReal(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buf[400];
    const double magnitude = std::fabs(v);
    if (magnitude >= 1e21 || (magnitude != 0 && magnitude < 1e-6)) {
        // Very large and very small magnitudes read better with an exponent: 1e+21, 1e-7.
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
        QString s = charsToString(buf, end);
        // to_chars writes at least two exponent digits, so 1e-7 arrives as 1e-07. Index e + 2 is
        // just past the sign, where that zero is dropped; 1e+21 has a 2 there and stays.
        const qsizetype e = s.indexOf(u'e');
        if (e >= 0 && e + 2 < s.size() && s.at(e + 2) == u'0' && e + 3 < s.size())
            s.remove(e + 2, 1);
        return s;
    }
    // The shortest decimal that reads back as the same number; whole numbers keep one digit after the point.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    QString s = charsToString(buf, end);
    // A whole real such as 2 arrives without a point and becomes 2.0, unlike an integer.
    if (!s.contains(u'.'))
        s += QStringLiteral(".0");
    return s;
}

QString formatBlob(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size() * 4 + 2);
    out += u'[';
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += QStringLiteral(", ");
        // Without the cast, byte 0xFF would print as -1 where char is signed, not 255.
        out += QString::number(static_cast<unsigned char>(bytes.at(i)));
    }
    out += u']';
    return out;
}

std::size_t Value::hash() const
{
    switch (type()) {
    case Type::Null:
        return 0x5bd1e995u;
    case Type::Integer:
        // The seeds differ by kind so that unequal values such as integer 1 and real 1.0 tend to
        // hash apart.
        return ::qHash(*integer(), 1);
    case Type::Real: {
        const double d = *real();
        // 0.0 equals -0.0, so both must hash alike.
        return ::qHash(d == 0.0 ? 0.0 : d, 2);
    }
    case Type::Text:
        return ::qHash(*text(), 3);
    case Type::Boolean:
        return *boolean() ? 0x1f3d5b79u : 0x2a4c6e80u;
    case Type::Blob:
        return ::qHash(*blob(), 5);
    }
    return 0;
}

QString Value::toString() const
{
    switch (type()) {
    case Type::Null:
        return QStringLiteral("null");
    case Type::Integer:
        return QString::number(*integer());
    case Type::Real:
        return formatReal(*real());
    case Type::Text:
        return *text();
    case Type::Boolean:
        return *boolean() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Blob:
        return formatBlob(*blob());
    }
    return {};
}

} // namespace tolvane::db::sql
