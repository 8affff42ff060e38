#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>
#include <concepts>
#include <optional>
#include <type_traits>
#include <variant>

namespace tolvane::db::sql {

/// The five kinds a column can have. Points in time have no kind of their own: they are integers.
enum class ColumnKind : std::uint8_t { Integer, Text, Boolean, Real, Blob };

/// The C++ type that holds a value of a column kind in records and partial rows.
template<ColumnKind K>
using CppType = std::conditional_t<
    K == ColumnKind::Integer, qint64,
    std::conditional_t<K == ColumnKind::Text, QString,
                       std::conditional_t<K == ColumnKind::Boolean, bool,
                                          std::conditional_t<K == ColumnKind::Real, double, QByteArray>>>>;

/// Marks an explicit SQL NULL (present-with-null in a partial row, NULL as a bound value).
struct NullValue {
    friend constexpr bool operator==(NullValue, NullValue) { return true; }
};
inline constexpr NullValue null{};

/// One value as SQLite binds and returns it: NULL, integer, real, text, boolean (bound as 1 or 0) or blob.
/// Booleans stay booleans here so that a column map says what the record held; they bind as integers.
class Value {
public:
    enum class Type : std::uint8_t { Null, Integer, Real, Text, Boolean, Blob };

    Value() = default;
    Value(NullValue) {}
    template<std::integral I>
        requires(!std::same_as<I, bool>)
    Value(I v) : m_data(static_cast<qint64>(v))
    {
    }
    Value(double v) : m_data(v) {}
    Value(bool v) : m_data(v) {}
    Value(QString v) : m_data(std::move(v)) {}
    Value(QByteArray v) : m_data(std::move(v)) {}
    Value(const char *) = delete; // would silently become a boolean
    template<typename T>
    Value(const std::optional<T> &v)
    {
        if (v)
            *this = Value(*v);
    }

    Type type() const { return static_cast<Type>(m_data.index()); }
    bool isNull() const { return type() == Type::Null; }

    /// The held value when it has exactly that type.
    const qint64 *integer() const { return std::get_if<qint64>(&m_data); }
    const double *real() const { return std::get_if<double>(&m_data); }
    const QString *text() const { return std::get_if<QString>(&m_data); }
    const bool *boolean() const { return std::get_if<bool>(&m_data); }
    const QByteArray *blob() const { return std::get_if<QByteArray>(&m_data); }

    /// Equal types and equal values; reals by numeric value (0.0 equals -0.0, NaN equals nothing).
    friend bool operator==(const Value &a, const Value &b) { return a.m_data == b.m_data; }

    /// Consistent with equality; every null hashes alike.
    std::size_t hash() const;

    /// The value as the record text forms print it ("null", "true", "2.0", "[1, 2]", text unchanged).
    QString toString() const;

private:
    std::variant<std::monostate, qint64, double, QString, bool, QByteArray> m_data;
};

inline std::size_t qHash(const Value &v, std::size_t seed = 0)
{
    return v.hash() ^ seed;
}

/// Text forms shared by records, partial rows, column maps and CREATE texts.
QString formatReal(double v);
QString formatBlob(const QByteArray &bytes);

} // namespace tolvane::db::sql
