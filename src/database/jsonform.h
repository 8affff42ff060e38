#pragma once

// The JSON form of a record: one entry per field in column order, keyed by the field name, the value as the
// record holds it (booleans stay booleans, blobs become arrays of bytes, null fields stay as null keys).

#include "database/rows/tables.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <optional>
#include <string>
#include <type_traits>

namespace tolvane::db {

/// A value as a JSON value: null for none.
template<typename T>
nlohmann::json orNull(const std::optional<T> &value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return value->toStdString();
    else
        return *value;
}

namespace detail {

inline nlohmann::ordered_json jsonValue(qint64 v)
{
    return v;
}
inline nlohmann::ordered_json jsonValue(double v)
{
    return v;
}
inline nlohmann::ordered_json jsonValue(bool v)
{
    return v;
}
inline nlohmann::ordered_json jsonValue(const QString &v)
{
    return v.toStdString();
}
inline nlohmann::ordered_json jsonValue(const QByteArray &v)
{
    nlohmann::ordered_json bytes = nlohmann::ordered_json::array();
    for (const char c : v)
        bytes.push_back(int(static_cast<unsigned char>(c)));
    return bytes;
}
template<typename T>
nlohmann::ordered_json jsonValue(const std::optional<T> &v)
{
    return v ? jsonValue(*v) : nlohmann::ordered_json(nullptr);
}

} // namespace detail

template<typename Record>
concept RowRecord = requires { Record::Schema::columns; };

template<RowRecord Record>
nlohmann::ordered_json jsonForm(const Record &record)
{
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    std::size_t index = 0;
    Record::visitMembers([&](auto member) {
        out[std::string(Record::Schema::columns[index++].fieldName)] = detail::jsonValue(record.*member);
        return true;
    });
    return out;
}

/// Lets a record stand anywhere in an ordered_json structure and be written as its JSON form.
template<RowRecord Record>
void to_json(nlohmann::ordered_json &json, const Record &record)
{
    json = jsonForm(record);
}

} // namespace tolvane::db
