#pragma once

// One declaration per table drives everything about it. A declaration lists the columns in table order:
//
//     #define TOLVANE_COOPS(C)
//         C(coopId,    "coop_id",    Integer, NotNull,  Key,   none)
//         C(coopName,  "coop_name",  Text,    NotNull,  NoKey, none)
//         C(pathId,    "path_id",    Integer, Nullable, NoKey, none)
//         ...           (each line but the last ends with a backslash)
//     TOLVANE_TABLE(Coop, CoopsCompanion, CoopsTable, "coops", TOLVANE_COOPS, ImplicitRowid)
//
// Column arguments: the record field (lower camel case of the SQL name, checked at compile time), the SQL
// name, the kind (Integer, Text, Boolean, Real, Blob), NotNull or Nullable, Key or NoKey (key columns in
// column order form the primary key), and options: none, defaultTo(value) or lengthBetween(min, max).
// The next argument says whether the partial row has a `rowid` member: ImplicitRowid for tables whose row id
// is SQLite's hidden one, KeyIsRowid for the table keyed by a single integer column (which is the row id).
// Anything after it is added to the partial row's body (extra static makers).
//
// TOLVANE_TABLE declares, in the enclosing namespace:
//   CoopsTableSchema   the static column list and table facts
//   Coop               the full row record: one field per column (std::optional where nullable), with
//                      columnMap(), toString(), ==, hash() and qHash
//   CoopsCompanion     the partial row: one sql::ColumnValue per column (+ rowid), with columnMap(),
//                      toString(), == (by column map) and qHash
//   CoopsTable         the table object: one accessor per column returning its sql::Column, aliasedCopy()
// TOLVANE_TABLE_DEFINE(Coop, CoopsCompanion, CoopsTable) in one .cpp file defines their out-of-line members.

#include "database/sql/columnmap.h"
#include "database/sql/columnspec.h"
#include "database/sql/columnvalue.h"
#include "database/sql/rowops.h"
#include "database/sql/table.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <type_traits>

#define TOLVANE_DETAIL_SQL ::tolvane::db::sql

#define TOLVANE_DETAIL_SPEC(field, sqlName, kind, null, key, opts)                                          \
    TOLVANE_DETAIL_SQL::ColumnSpec{sqlName,                                                                 \
                                   #field,                                                                  \
                                   TOLVANE_DETAIL_SQL::ColumnKind::kind,                                    \
                                   TOLVANE_DETAIL_SQL::Nullability::null,                                   \
                                   TOLVANE_DETAIL_SQL::KeyRole::key,                                        \
                                   TOLVANE_DETAIL_SQL::opts},

#define TOLVANE_DETAIL_RECORD_FIELD(field, sqlName, kind, null, key, opts)                                  \
    TOLVANE_DETAIL_SQL::FieldType<TOLVANE_DETAIL_SQL::ColumnKind::kind, TOLVANE_DETAIL_SQL::Nullability::null> \
        field{};

#define TOLVANE_DETAIL_COMPANION_FIELD(field, sqlName, kind, null, key, opts)                               \
    TOLVANE_DETAIL_SQL::ColumnValue<TOLVANE_DETAIL_SQL::CppType<TOLVANE_DETAIL_SQL::ColumnKind::kind>> field{};

#define TOLVANE_DETAIL_VISIT(field, ...)                                                                    \
    if (!f(&Self::field))                                                                                   \
        return false;

#define TOLVANE_DETAIL_ACCESSOR(field, sqlName, kind, null, key, opts)                                      \
    TOLVANE_DETAIL_SQL::Column<TOLVANE_DETAIL_SQL::CppType<TOLVANE_DETAIL_SQL::ColumnKind::kind>> field() const \
    {                                                                                                       \
        constexpr int index = Schema::table.indexOf(sqlName);                                               \
        return typedColumn<TOLVANE_DETAIL_SQL::CppType<TOLVANE_DETAIL_SQL::ColumnKind::kind>>(index);         \
    }

#define TOLVANE_DETAIL_ROWID_MEMBER_ImplicitRowid TOLVANE_DETAIL_SQL::ColumnValue<qint64> rowid{};
#define TOLVANE_DETAIL_ROWID_MEMBER_KeyIsRowid
#define TOLVANE_DETAIL_ROWID_FLAG_ImplicitRowid true
#define TOLVANE_DETAIL_ROWID_FLAG_KeyIsRowid false

#define TOLVANE_TABLE(Record, Companion, TableClass, sqlNameLiteral, COLUMNS, ROWID, ...)                      \
    struct TableClass##Schema {                                                                             \
        static constexpr auto columns = std::to_array<TOLVANE_DETAIL_SQL::ColumnSpec>({COLUMNS(TOLVANE_DETAIL_SPEC)}); \
        static constexpr TOLVANE_DETAIL_SQL::TableSchema table{sqlNameLiteral, #Record, #Companion, columns}; \
        static_assert(TOLVANE_DETAIL_SQL::isValidDeclaration(columns), "bad column declaration");           \
        static_assert(table.keyIsRowid() == !TOLVANE_DETAIL_ROWID_FLAG_##ROWID,                             \
                      "only a table keyed by one integer column has no separate rowid member");             \
    };                                                                                                      \
                                                                                                            \
    struct Record {                                                                                         \
        using Schema = TableClass##Schema;                                                                  \
        COLUMNS(TOLVANE_DETAIL_RECORD_FIELD)                                                                \
                                                                                                            \
        TOLVANE_DETAIL_SQL::ColumnMap columnMap() const;                                                    \
        QString toString() const;                                                                           \
        std::size_t hash() const;                                                                           \
        friend bool operator==(const Record &a, const Record &b);                                           \
        friend std::size_t qHash(const Record &r, std::size_t seed = 0) { return r.hash() ^ seed; }         \
                                                                                                            \
        template<typename F>                                                                                \
        static constexpr bool visitMembers(F &&f)                                                           \
        {                                                                                                   \
            using Self = Record;                                                                            \
            COLUMNS(TOLVANE_DETAIL_VISIT)                                                                   \
            return true;                                                                                    \
        }                                                                                                   \
    };                                                                                                      \
                                                                                                            \
    struct Companion {                                                                                      \
        using Schema = TableClass##Schema;                                                                  \
        using RecordType = Record;                                                                          \
        static constexpr bool kHasRowid = TOLVANE_DETAIL_ROWID_FLAG_##ROWID;                                \
        COLUMNS(TOLVANE_DETAIL_COMPANION_FIELD)                                                             \
        TOLVANE_DETAIL_ROWID_MEMBER_##ROWID                                                                 \
        __VA_ARGS__                                                                                         \
                                                                                                            \
        TOLVANE_DETAIL_SQL::ColumnMap columnMap() const;                                                    \
        QString toString() const;                                                                           \
        /* Partial rows are equal when their column maps are. */                                           \
        friend bool operator==(const Companion &a, const Companion &b);                                     \
        friend std::size_t qHash(const Companion &c, std::size_t seed = 0) { return c.columnMap().hash() ^ seed; } \
                                                                                                            \
        template<typename F>                                                                                \
        static constexpr bool visitMembers(F &&f)                                                           \
        {                                                                                                   \
            using Self = Companion;                                                                         \
            COLUMNS(TOLVANE_DETAIL_VISIT)                                                                   \
            return true;                                                                                    \
        }                                                                                                   \
    };                                                                                                      \
                                                                                                            \
    class TableClass final : public TOLVANE_DETAIL_SQL::Table<TableClass##Schema, Record, Companion> {      \
    public:                                                                                                 \
        using Schema = TableClass##Schema;                                                                  \
        using Table::Table;                                                                                 \
        /** A table object of the same table on the same database, whose columns are qualified by `alias`. */ \
        TableClass aliasedCopy(const QString &alias) const { return TableClass(database(), alias); }        \
        COLUMNS(TOLVANE_DETAIL_ACCESSOR)                                                                    \
    };

#define TOLVANE_TABLE_DEFINE(Record, Companion)                                                             \
    TOLVANE_DETAIL_SQL::ColumnMap Record::columnMap() const                                                 \
    {                                                                                                       \
        return TOLVANE_DETAIL_SQL::recordColumnMap(*this);                                                  \
    }                                                                                                       \
    QString Record::toString() const                                                                        \
    {                                                                                                       \
        return TOLVANE_DETAIL_SQL::recordToString(*this);                                                   \
    }                                                                                                       \
    std::size_t Record::hash() const                                                                        \
    {                                                                                                       \
        return TOLVANE_DETAIL_SQL::recordHash(*this);                                                       \
    }                                                                                                       \
    bool operator==(const Record &a, const Record &b)                                                       \
    {                                                                                                       \
        return TOLVANE_DETAIL_SQL::recordEquals(a, b);                                                      \
    }                                                                                                       \
    TOLVANE_DETAIL_SQL::ColumnMap Companion::columnMap() const                                              \
    {                                                                                                       \
        return TOLVANE_DETAIL_SQL::companionColumnMap(*this);                                               \
    }                                                                                                       \
    QString Companion::toString() const                                                                     \
    {                                                                                                       \
        return TOLVANE_DETAIL_SQL::companionToString(*this);                                                \
    }                                                                                                       \
    bool operator==(const Companion &a, const Companion &b)                                                 \
    {                                                                                                       \
        return a.columnMap() == b.columnMap();                                                              \
    }
