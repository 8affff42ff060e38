#pragma once

// The operations every record and partial row shares, written once over a declaration's member list.
// A record or partial row type R made by TOLVANE_TABLE offers:
//   R::Schema                       the table's static facts (columns in order)
//   R::visitMembers(f)              calls f(&R::member) for each column member in column order until f returns false

#include "database/sql/columnmap.h"
#include "database/sql/columnvalue.h"
#include "database/sql/value.h"

#include <QtCore/QHashFunctions>
#include <QtCore/QString>

#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace tolvane::db::sql {

template<ColumnKind K, Nullability N>
using FieldType = std::conditional_t<N == Nullability::Nullable, std::optional<CppType<K>>, CppType<K>>;

namespace detail {

template<typename T>
struct IsOptional : std::false_type {};
template<typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

inline constexpr std::size_t kNullHash = 0x5bd1e995u;
inline constexpr std::size_t kHashSeed = 0x2545f491u;

constexpr std::size_t mixHash(std::size_t running, std::size_t h)
{
    return running ^ (h + 0x9e3779b97f4a7c15ull + (running << 6) + (running >> 2));
}
constexpr std::size_t finishHash(std::size_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

inline std::size_t fieldHash(qint64 v)
{
    return ::qHash(v);
}
inline std::size_t fieldHash(bool v)
{
    return v ? 0x1f3d5b79u : 0x2a4c6e80u;
}
inline std::size_t fieldHash(double v)
{
    return ::qHash(v == 0.0 ? 0.0 : v); // -0.0 hashes as 0.0, as they compare equal
}
inline std::size_t fieldHash(const QString &v)
{
    return ::qHash(v);
}
inline std::size_t fieldHash(const QByteArray &v)
{
    return ::qHash(v);
}
template<typename T>
std::size_t fieldHash(const std::optional<T> &v)
{
    return v ? fieldHash(*v) : kNullHash;
}

// Reals compare by numeric value: 0.0 == -0.0 and NaN equals nothing. std::optional's == keeps that.
template<typename T>
bool fieldEquals(const T &a, const T &b)
{
    return a == b;
}

template<typename T>
Value boundValue(const T &field)
{
    return Value(field);
}
template<typename T>
Value boundValue(const ColumnValue<T> &member)
{
    return member.toValue();
}

/// The column map of the members for which `entry(member)` is true, each under its column with its bound value.
template<typename R, typename Entry>
ColumnMap columnMapOf(const R &instance, Entry entry)
{
    ColumnMap map(R::Schema::columns);
    int i = 0;
    R::visitMembers([&](auto member) {
        const auto &m = instance.*member;
        if (entry(m))
            map.append(i, boundValue(m));
        ++i;
        return true;
    });
    return map;
}

} // namespace detail

/// A record's column map: every NOT NULL column, and the nullable columns that hold a value.
template<typename R>
ColumnMap recordColumnMap(const R &record)
{
    return detail::columnMapOf(record, [](const auto &field) {
        if constexpr (detail::IsOptional<std::remove_cvref_t<decltype(field)>>::value)
            return field.has_value();
        else
            return true;
    });
}

/// A partial row's column map: every present member (a present null as NULL); `rowid` never.
template<typename C>
ColumnMap companionColumnMap(const C &companion)
{
    return detail::columnMapOf(companion, [](const auto &member) { return member.isPresent(); });
}

/// Field by field in column order; the first difference decides.
template<typename R>
bool recordEquals(const R &a, const R &b)
{
    if (&a == &b)
        return true;
    return R::visitMembers([&](auto member) { return detail::fieldEquals(a.*member, b.*member); });
}

/// An ordered combination of the field hashes, consistent with recordEquals.
template<typename R>
std::size_t recordHash(const R &record)
{
    std::size_t h = detail::kHashSeed;
    R::visitMembers([&](auto member) {
        h = detail::mixHash(h, detail::fieldHash(record.*member));
        return true;
    });
    return detail::finishHash(h);
}

namespace detail {

/// Name(field: <print(member)>, ...), fields in column order.
template<typename R, typename Print>
QString textForm(std::string_view name, const R &instance, Print print)
{
    const auto &columns = R::Schema::columns;
    QString out = QString::fromLatin1(name) + u'(';
    int i = 0;
    R::visitMembers([&](auto member) {
        if (i > 0)
            out += QStringLiteral(", ");
        out += QString::fromLatin1(columns[i].fieldName) + QStringLiteral(": ") + print(instance.*member);
        ++i;
        return true;
    });
    return out;
}

} // namespace detail

/// Record(field: value, ...), values printed as Value::toString prints them.
template<typename R>
QString recordToString(const R &record)
{
    return detail::textForm(R::Schema::table.recordName, record, [](const auto &f) { return Value(f).toString(); }) +
           u')';
}

/// Companion(field: Value(x), other: Value.absent(), ..., rowid: ...).
template<typename C>
QString companionToString(const C &companion)
{
    QString out =
        detail::textForm(C::Schema::table.companionName, companion, [](const auto &m) { return m.toString(); });
    if constexpr (C::kHasRowid)
        out += QStringLiteral(", rowid: ") + companion.rowid.toString();
    return out + u')';
}

} // namespace tolvane::db::sql
