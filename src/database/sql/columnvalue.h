#pragma once

#include "database/sql/value.h"

#include <QtCore/QString>

#include <concepts>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace tolvane::db::sql {

/// One member of a partial row: absent (the write leaves the column alone), present with null (the write
/// stores NULL) or present with a value. Absent and present-with-null are different states.
///
///     CoopsCompanion{.coopId = 3, .pathId = sql::null, .farmId = 12}   // coopName absent, pathId cleared
template<typename T>
class ColumnValue {
public:
    using ValueType = T;

    /// Absent.
    constexpr ColumnValue() = default;
    /// Present with a value (anything that converts to T: a literal, a QStringBuilder expression, ...).
    template<typename U = T>
        requires(std::convertible_to<U, T> && !std::same_as<std::remove_cvref_t<U>, ColumnValue> &&
                 !std::same_as<std::remove_cvref_t<U>, NullValue> &&
                 !(std::same_as<T, bool> && std::is_pointer_v<std::remove_cvref_t<U>>))
    ColumnValue(U &&value) : m_value(T(std::forward<U>(value))), m_state(State::Value)
    {
    }
    /// Present with null.
    ColumnValue(NullValue) : m_state(State::Null) {}
    /// Present: with the value when there is one, with null otherwise (a decoded optional field).
    ColumnValue(std::optional<T> value) : m_state(value ? State::Value : State::Null)
    {
        if (value)
            m_value = std::move(*value);
    }

    static ColumnValue absent() { return {}; }
    static ColumnValue present(T value) { return ColumnValue(std::move(value)); }
    static ColumnValue presentNull() { return ColumnValue(null); }

    bool isPresent() const { return m_state != State::Absent; }
    bool isAbsent() const { return m_state == State::Absent; }
    /// Present with null.
    bool isNull() const { return m_state == State::Null; }
    /// Present with a value.
    bool hasValue() const { return m_state == State::Value; }

    /// The present value, nullopt when absent or null.
    std::optional<T> value() const { return hasValue() ? std::optional<T>(m_value) : std::nullopt; }
    T valueOr(T fallback) const { return hasValue() ? m_value : std::move(fallback); }
    /// The present value, to change in place; nullptr when absent or null.
    T *mutableValue() { return hasValue() ? &m_value : nullptr; }

    /// The bound value of a present member (NULL for a present null).
    Value toValue() const { return hasValue() ? Value(m_value) : Value(); }

    /// "Value(...)" when present (the value printed as records print it), "Value.absent()" when absent.
    QString toString() const
    {
        if (!isPresent())
            return QStringLiteral("Value.absent()");
        return QStringLiteral("Value(") + toValue().toString() + QLatin1Char(')');
    }

    friend bool operator==(const ColumnValue &a, const ColumnValue &b)
    {
        return a.m_state == b.m_state && (a.m_state != State::Value || a.m_value == b.m_value);
    }

private:
    enum class State : std::uint8_t { Absent, Null, Value };

    // A plain value beside a one-byte state instead of a flag beside an optional: an integer column takes 16
    // bytes instead of 24, which decides how fast tens of thousands of decoded rows are made and written.
    T m_value{}; ///< T() unless the state is Value
    State m_state = State::Absent;
};

} // namespace tolvane::db::sql
