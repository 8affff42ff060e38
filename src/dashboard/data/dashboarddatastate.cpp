/*
 * Answers what a data key holds and how far its computation is, and gives typed and paged values
 * their JSON form. A lookup finds the key's entry and, when the caller passes the inputs it asks
 * for, compares them with the entry's own. An entry keeps separate inputs for its status and for
 * its value, so an older value stays readable while a request for other inputs is under way.
 * Nothing here adds or removes an entry.
 */
#include "dashboard/data/dashboarddatastate.h"

namespace tolvane::dashboard {

const nlohmann::json &TypedValue::json() const
{
    static const nlohmann::json none;
    if (!m_held)
        return none;
    // Copies of a TypedValue share one held object, so the JSON is made once for all of them, even
    // when several threads ask together. The returned reference lives only as long as some copy
    // still holds that object.
    std::call_once(m_held->once, [this] { m_held->json = m_held->makeJson(); });
    return m_held->json;
}

bool PagedRows::holdsId(const std::string &id) const
{
    for (const std::shared_ptr<const Page> &page : pages) {
        if (page->ids.contains(id))
            return true;
    }
    return false;
}

nlohmann::json toJson(const PagedRows &value)
{
    nlohmann::json rows = nlohmann::json::array();
    value.forEachFrom(0, [&rows](const nlohmann::json &row) { rows.push_back(row); });
    if (value.rowsField.empty())
        return rows;
    // Members that are no object, such as the null of a fresh PagedRows, give way to an empty one
    // so the rows can still be put under their field.
    nlohmann::json out = value.members.is_object() ? value.members : nlohmann::json::object();
    out[value.rowsField] = std::move(rows);
    return out;
}

QString computationStatusText(ComputationStatus status)
{
    switch (status) {
    case ComputationStatus::notStarted:
        return QStringLiteral("ComputationStatus.notStarted");
    case ComputationStatus::queued:
        return QStringLiteral("ComputationStatus.queued");
    case ComputationStatus::computing:
        return QStringLiteral("ComputationStatus.computing");
    case ComputationStatus::completed:
        return QStringLiteral("ComputationStatus.completed");
    case ComputationStatus::error:
        return QStringLiteral("ComputationStatus.error");
    case ComputationStatus::invalidated:
        return QStringLiteral("ComputationStatus.invalidated");
    }
    return {};
}

RequestInputs &RequestInputs::add(QString name, nlohmann::json value)
{
    m_items.emplace_back(std::move(name), std::move(value));
    return *this;
}

const nlohmann::json &RequestInputs::value(QStringView name) const
{
    static const nlohmann::json none;
    // The first input of a name wins here, whereas toJson keeps the last. A stored null looks the
    // same as an absent name.
    for (const Item &item : m_items) {
        if (item.first == name)
            return item.second;
    }
    return none;
}

std::optional<qint64> RequestInputs::integer(QStringView name) const
{
    const nlohmann::json &v = value(name);
    if (!v.is_number_integer())
        return std::nullopt;
    return v.get<qint64>();
}

RequestInputs RequestInputs::without(const QStringList &names) const
{
    RequestInputs out;
    // The order is kept because two RequestInputs are equal only with the same items in the same
    // order.
    for (const Item &item : m_items) {
        if (!names.contains(item.first))
            out.m_items.push_back(item);
    }
    return out;
}

QString RequestInputs::keyText(const QString &prefix) const
{
    QString key = prefix;
    // The number 7 and the text "7" both print as 7, so equal key texts do not prove equal inputs.
    for (const Item &item : m_items) {
        key += u'_';
        const nlohmann::json &v = item.second;
        if (v.is_null())
            key += u"null";
        else if (v.is_string())
            key += QString::fromStdString(v.get<std::string>());
        else
            key += QString::fromStdString(v.dump());
    }
    return key;
}

nlohmann::json RequestInputs::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    for (const Item &item : m_items)
        out[item.first.toStdString()] = item.second;
    return out;
}

ComputationStatus computationStatusFor(const DashboardDataState &state, const QString &key,
                                       const RequestInputs *asked)
{
    const auto it = state.entries.constFind(key);
    if (it == state.entries.cend())
        return ComputationStatus::notStarted;
    if (!asked || it->statusInputs == *asked)
        return it->status;
    // With a value for filter A stored and filter B queued, a reader of A gets completed and a
    // reader of B gets queued.
    if (it->hasValue && it->inputs == *asked)
        return ComputationStatus::completed;
    return ComputationStatus::notStarted;
}

const nlohmann::json *readComputedData(const DashboardDataState &state, const QString &key,
                                       const RequestInputs *asked)
{
    const auto it = state.entries.constFind(key);
    if (it == state.entries.cend() || !it->hasValue)
        return nullptr;
    if (asked && it->inputs != *asked)
        return nullptr;
    // The pointer leads into the entry's own value, so it must not outlive the state it was read
    // from.
    if (it->typed.hasValue())
        return &it->typed.json();
    return &it->value.get();
}

std::optional<QDateTime> loadedAt(const DashboardDataState &state, const QString &key)
{
    const auto it = state.entries.constFind(key);
    if (it == state.entries.cend() || !it->hasValue)
        return std::nullopt;
    return it->loadedAt;
}

} // namespace tolvane::dashboard
