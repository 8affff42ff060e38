#include "database/sql/row.h"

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
    return key.size() == prefix.size() + 1 + name.size() && key.compare(0, prefix.size(), prefix) == 0 &&
           key[prefix.size()] == '.' && key.compare(prefix.size() + 1, name.size(), name) == 0;
}

} // namespace

Row Row::fromEntries(std::vector<std::pair<std::string, Value>> entries)
{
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
    return m_names ? *m_names : emptyNames();
}

const Value *Row::find(std::string_view key) const
{
    return find({}, key);
}

const Value *Row::find(std::string_view prefix, std::string_view name, std::size_t hint) const
{
    const std::vector<std::string> &keys = names();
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
    return v ? *v : Value();
}

template<>
std::optional<qint64> readAs<qint64>(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Integer:
        return *value.integer();
    case Value::Type::Real:
        return static_cast<qint64>(*value.real());
    case Value::Type::Boolean:
        return *value.boolean() ? 1 : 0;
    case Value::Type::Text: {
        bool ok = false;
        const qint64 v = value.text()->trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(v) : std::optional<qint64>(0);
    }
    case Value::Type::Blob:
    case Value::Type::Null:
        break;
    }
    return std::nullopt;
}

template<>
std::optional<double> readAs<double>(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Real:
        return *value.real();
    case Value::Type::Integer:
        return static_cast<double>(*value.integer());
    case Value::Type::Boolean:
        return *value.boolean() ? 1.0 : 0.0;
    case Value::Type::Text: {
        bool ok = false;
        const double v = value.text()->trimmed().toDouble(&ok);
        return ok ? v : 0.0;
    }
    case Value::Type::Blob:
    case Value::Type::Null:
        break;
    }
    return std::nullopt;
}

template<>
std::optional<bool> readAs<bool>(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Boolean:
        return *value.boolean();
    case Value::Type::Integer:
        return *value.integer() != 0;
    case Value::Type::Real:
        return *value.real() != 0.0;
    case Value::Type::Text: {
        bool ok = false;
        const qint64 v = value.text()->trimmed().toLongLong(&ok);
        return ok && v != 0;
    }
    case Value::Type::Blob:
    case Value::Type::Null:
        break;
    }
    return std::nullopt;
}

template<>
std::optional<QString> readAs<QString>(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Text:
        return *value.text();
    case Value::Type::Blob:
        return QString::fromUtf8(*value.blob());
    case Value::Type::Null:
        return std::nullopt;
    case Value::Type::Integer:
    case Value::Type::Real:
    case Value::Type::Boolean:
        break;
    }
    return value.toString();
}

template<>
std::optional<QByteArray> readAs<QByteArray>(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Blob:
        return *value.blob();
    case Value::Type::Text:
        return value.text()->toUtf8();
    case Value::Type::Null:
        return std::nullopt;
    case Value::Type::Integer:
    case Value::Type::Real:
    case Value::Type::Boolean:
        break;
    }
    return value.toString().toUtf8();
}

} // namespace tolvane::db::sql
