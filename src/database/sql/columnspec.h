#pragma once

#include "database/sql/value.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace tolvane::db::sql {

enum class Nullability : std::uint8_t { NotNull, Nullable };
enum class KeyRole : std::uint8_t { NoKey, Key };

/// A column's constant default (the DEFAULT of its CREATE text), if any.
struct DefaultValue {
    enum class Kind : std::uint8_t { None, Integer, Real, Text, Boolean };
    Kind kind = Kind::None;
    qint64 integer = 0;
    double real = 0;
    std::string_view text{};
    bool boolean = false;

    constexpr bool isSet() const { return kind != Kind::None; }
};

/// What a declaration adds beyond kind, nullability and key: a default value or a length bound on a text.
struct ColumnOptions {
    DefaultValue defaultValue{};
    int minLength = -1; ///< in UTF-16 code units; -1 for no bound
    int maxLength = -1;
};

inline constexpr ColumnOptions none{};
constexpr ColumnOptions defaultTo(int v)
{
    return {.defaultValue = {.kind = DefaultValue::Kind::Integer, .integer = v}};
}
constexpr ColumnOptions defaultTo(double v)
{
    return {.defaultValue = {.kind = DefaultValue::Kind::Real, .real = v}};
}
constexpr ColumnOptions defaultTo(bool v)
{
    return {.defaultValue = {.kind = DefaultValue::Kind::Boolean, .boolean = v}};
}
constexpr ColumnOptions defaultTo(const char *v)
{
    return {.defaultValue = {.kind = DefaultValue::Kind::Text, .text = v}};
}
constexpr ColumnOptions lengthBetween(int minLength, int maxLength)
{
    return {.minLength = minLength, .maxLength = maxLength};
}

/// One column of a table declaration: everything the CREATE text, the integrity check and the row mapper need.
struct ColumnSpec {
    std::string_view sqlName;   ///< "farm_id"
    std::string_view fieldName; ///< "farmId": the record field, the partial-row member, the integrity report key
    ColumnKind kind;
    Nullability nullability;
    KeyRole keyRole;
    ColumnOptions options;

    constexpr bool isNullable() const { return nullability == Nullability::Nullable; }
    constexpr bool isKey() const { return keyRole == KeyRole::Key; }
    constexpr bool hasDefault() const { return options.defaultValue.isSet(); }
};

/// The static facts of one table, shared by all its table objects.
struct TableSchema {
    std::string_view sqlName;       ///< "farms"
    std::string_view recordName;    ///< "Farm"
    std::string_view companionName; ///< "FarmsCompanion"
    std::span<const ColumnSpec> columns;

    /// A single integer key column is SQLite's row id: an insert may leave it out and the database assigns it.
    constexpr bool keyIsRowid() const
    {
        int keys = 0;
        bool integer = false;
        for (const ColumnSpec &c : columns) {
            if (c.isKey()) {
                ++keys;
                integer = c.kind == ColumnKind::Integer;
            }
        }
        return keys == 1 && integer;
    }

    /// Required at insert: NOT NULL, no default, and not the row id.
    constexpr bool isRequiredAtInsert(const ColumnSpec &c) const
    {
        return !c.isNullable() && !c.hasDefault() && !(c.isKey() && keyIsRowid());
    }

    constexpr int indexOf(std::string_view sqlName) const
    {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].sqlName == sqlName)
                return static_cast<int>(i);
        }
        return -1;
    }
};

/// Whether `fieldName` is `sqlName` in lower camel case ("affected_animals_bitmask" -> "affectedAnimalsBitmask").
constexpr bool isLowerCamelOf(std::string_view sqlName, std::string_view fieldName)
{
    std::size_t f = 0;
    bool upper = false;
    for (char ch : sqlName) {
        if (ch == '_') {
            upper = true;
            continue;
        }
        const char expected = upper && ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch;
        upper = false;
        if (f >= fieldName.size() || fieldName[f] != expected)
            return false;
        ++f;
    }
    return f == fieldName.size();
}

/// Compile-time sanity of a declaration: field names in lower camel case of the SQL names, defaults of the
/// column's kind, length bounds only on texts, at least one key column, unique names.
constexpr bool isValidDeclaration(std::span<const ColumnSpec> columns)
{
    bool anyKey = false;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpec &c = columns[i];
        anyKey = anyKey || c.isKey();
        if (!isLowerCamelOf(c.sqlName, c.fieldName))
            return false;
        using K = DefaultValue::Kind;
        switch (c.options.defaultValue.kind) {
        case K::None:
            break;
        case K::Integer:
            if (c.kind != ColumnKind::Integer)
                return false;
            break;
        case K::Real:
            if (c.kind != ColumnKind::Real)
                return false;
            break;
        case K::Text:
            if (c.kind != ColumnKind::Text)
                return false;
            break;
        case K::Boolean:
            if (c.kind != ColumnKind::Boolean)
                return false;
            break;
        }
        if ((c.options.minLength >= 0 || c.options.maxLength >= 0) && c.kind != ColumnKind::Text)
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (columns[j].sqlName == c.sqlName || columns[j].fieldName == c.fieldName)
                return false;
        }
    }
    return anyKey && columns.size() <= 63;
}

} // namespace tolvane::db::sql
