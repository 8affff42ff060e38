#pragma once

#include "database/sql/value.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::db::sql {

/// One result row: the result columns' names (as the statement named them: "farm_id", or "coops.coop_id" in
/// joined selects) and their values. Rows of one statement share their name list.
class Row {
public:
    Row() = default;
    Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values)
        : m_names(std::move(names)), m_values(std::move(values))
    {
    }

    /// A row made by hand, for tests and for callers that assemble rows themselves.
    static Row fromEntries(std::vector<std::pair<std::string, Value>> entries);

    std::size_t size() const { return m_values.size(); }
    const std::vector<std::string> &names() const;
    const std::vector<Value> &values() const { return m_values; }
    const Value &at(std::size_t index) const { return m_values.at(index); }

    /// The value under `key`, nullptr when the row has no such column.
    const Value *find(std::string_view key) const;
    /// The value under prefix + "." + name (just `name` when the prefix is empty); `hint` is the position where
    /// the column usually stands, tried first.
    const Value *find(std::string_view prefix, std::string_view name, std::size_t hint = 0) const;

    bool contains(QStringView key) const { return find(key.toUtf8().toStdString()) != nullptr; }
    /// The value under `key`; NULL when the row has no such column.
    Value value(QStringView key) const;

    /// The value under `key` read as a T (see sql::readAs); nullopt for NULL or a missing column.
    template<typename T>
    std::optional<T> read(QStringView key) const;

private:
    std::shared_ptr<const std::vector<std::string>> m_names;
    std::vector<Value> m_values;
};

/// The type mapping: a stored value read as a record field of type T. Integers from reals are truncated, reals
/// from integers widened, booleans are false for 0 and true for any other number, texts from numbers printed,
/// blobs from texts taken as UTF-8. NULL reads as nullopt.
template<typename T>
std::optional<T> readAs(const Value &value);
template<>
std::optional<qint64> readAs<qint64>(const Value &value);
template<>
std::optional<double> readAs<double>(const Value &value);
template<>
std::optional<bool> readAs<bool>(const Value &value);
template<>
std::optional<QString> readAs<QString>(const Value &value);
template<>
std::optional<QByteArray> readAs<QByteArray>(const Value &value);

template<typename T>
std::optional<T> Row::read(QStringView key) const
{
    return readAs<T>(value(key));
}

} // namespace tolvane::db::sql
