/*
 * Finds values in a result row by column name and converts stored values to the C++ type a record
 * field needs. Lookups end in the three-argument find(), which compares names and returns a
 * pointer to the value at the same index. The readAs specializations share two templates, one for
 * numbers and one for texts and blobs, and nullopt from them means there was nothing to convert.
 */
#include "database/sql/row.h"

#include <cmath>
#include <limits>

namespace tolvane::db::sql {

namespace {

const std::vector<std::string> &emptyNames()
{
    static const std::vector<std::string> names;
    return names;
}

bool keyMatches(const std::string &key, std::string_view prefix, std::string_view name)
{
    if (prefix.empty())
        return key == name;
    // The length is compared first, so the dot's index is in range and no joined string has to be
    // built. Prefix "coops" and name "coop_id" need a key of 5 + 1 + 7 = 13 characters,
    // "coops.coop_id".
    return key.size() == prefix.size() + 1 + name.size() && key.compare(0, prefix.size(), prefix) == 0 &&
           key[prefix.size()] == '.' && key.compare(prefix.size() + 1, name.size(), name) == 0;
}

} // namespace

Row Row::fromEntries(std::vector<std::pair<std::string, Value>> entries)
{
    // Names and values grow in step, because find() uses an index into one as an index into the
    // other.
    auto names = std::make_shared<std::vector<std::string>>();
    std::vector<Value> values;
    for (auto &[key, value] : entries) {
        names->push_back(std::move(key));
        values.push_back(std::move(value));
    }
    return Row(std::move(names), std::move(values));
}

const std::vector<std::string> &Row::names() const
{
    // A default-constructed row has no name list; the static empty one gives the returned
    // reference something to refer to.
    return m_names ? *m_names : emptyNames();
}

const Value *Row::find(std::string_view key) const
{
    return find({}, key);
}

const Value *Row::find(std::string_view prefix, std::string_view name, std::size_t hint) const
{
    const std::vector<std::string> &keys = names();
    // A wrong or out-of-range hint costs at most one comparison, since the full scan follows. With
    // duplicate names the scan returns the first, but a hint can pick a later one.
    if (hint < keys.size() && keyMatches(keys[hint], prefix, name))
        return &m_values[hint];
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keyMatches(keys[i], prefix, name))
            return &m_values[i];
    }
    return nullptr;
}

Value Row::value(QStringView key) const
{
    const QByteArray utf8 = key.toUtf8();
    const Value *v = find(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    // A missing column and a stored NULL look the same here; contains() tells them apart.
    return v ? *v : Value();
}

namespace {

// Numbers read as SQLite reads them: reals truncate to integers, a text that is no number reads as 0.
template<typename T>
std::optional<T> readNumber(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Integer:
        return static_cast<T>(*value.integer());
    case Value::Type::Real: {
        const double real = *value.real();
        if constexpr (std::is_same_v<T, double>) {
            return real;
        } else {
            // Out-of-range reals saturate, as SQLite's own conversion does, instead of overflowing.
            if (std::isnan(real))
                return T(0);
            // As a double this literal rounds up to 2^63, one past the largest qint64, so >= is
            // needed: casting 2^63 itself would be undefined behavior. Reals inside the range lose
            // their fraction, so 2.9 gives 2 and -2.9 gives -2.
            if (real >= 9223372036854775807.0)
                return std::numeric_limits<T>::max();
            if (real <= -9223372036854775808.0)
                return std::numeric_limits<T>::min();
            return static_cast<T>(real);
        }
    }
    case Value::Type::Boolean:
        return static_cast<T>(*value.boolean() ? 1 : 0);
    case Value::Type::Text: {
        const QString text = value.text()->trimmed();
        bool ok = false;
        if constexpr (std::is_same_v<T, double>) {
            const double v = text.toDouble(&ok);
            return ok ? v : 0.0;
        } else {
            const qint64 v = text.toLongLong(&ok);
            return ok ? static_cast<T>(v) : T(0);
        }
    }
    // Blobs are not parsed as numbers and give nullopt, as NULL does.
    case Value::Type::Blob:
    case Value::Type::Null:
        break;
    }
    return std::nullopt;
}

// Texts and blobs convert into each other as UTF-8; other values are printed.
template<typename T>
std::optional<T> readBytesOrText(const Value &value)
{
    if (value.isNull())
        return std::nullopt;
    if (const QString *text = value.text()) {
        if constexpr (std::is_same_v<T, QString>)
            return *text;
        else
            return text->toUtf8();
    }
    if (const QByteArray *blob = value.blob()) {
        if constexpr (std::is_same_v<T, QString>)
            return QString::fromUtf8(*blob);
        else
            return *blob;
    }
    if constexpr (std::is_same_v<T, QString>)
        return value.toString();
    else
        return value.toString().toUtf8();
}

} // namespace

template<>
std::optional<qint64> readAs<qint64>(const Value &value)
{
    return readNumber<qint64>(value);
}

template<>
std::optional<double> readAs<double>(const Value &value)
{
    return readNumber<double>(value);
}

template<>
std::optional<bool> readAs<bool>(const Value &value)
{
    // 0 is false, any other number true.
    const std::optional<double> number = readNumber<double>(value);
    // Reading through double keeps fractions: 0.4 is true, where an integer read would have
    // truncated it to 0 and made it false.
    return number ? std::optional<bool>(*number != 0.0) : std::nullopt;
}

template<>
std::optional<QString> readAs<QString>(const Value &value)
{
    return readBytesOrText<QString>(value);
}

template<>
std::optional<QByteArray> readAs<QByteArray>(const Value &value)
{
    return readBytesOrText<QByteArray>(value);
}

} // namespace tolvane::db::sql
