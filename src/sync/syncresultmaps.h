#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tolvane::sync {

/// A map that keeps its keys in the order they were first written: writing a key again keeps its place and
/// takes the new value. Small by nature (one entry per entity kind), so lookups are linear.
template<typename Value>
class OrderedKeyMap {
public:
    using Entry = std::pair<QString, Value>;

    void set(const QString &key, Value value)
    {
        if (Value *stored = find(key))
            *stored = std::move(value);
        else
            m_entries.emplace_back(key, std::move(value));
    }
    const Value *find(const QString &key) const
    {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry &e) { return e.first == key; });
        return it == m_entries.end() ? nullptr : &it->second;
    }
    Value *find(const QString &key)
    {
        return const_cast<Value *>(std::as_const(*this).find(key));
    }
    std::optional<Value> value(const QString &key) const
    {
        const Value *stored = find(key);
        return stored ? std::optional<Value>(*stored) : std::nullopt;
    }
    bool contains(const QString &key) const { return find(key) != nullptr; }
    bool isEmpty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    const std::vector<Entry> &entries() const { return m_entries; }
    QStringList keys() const
    {
        QStringList out;
        for (const Entry &e : m_entries)
            out.append(e.first);
        return out;
    }

    friend bool operator==(const OrderedKeyMap &, const OrderedKeyMap &) = default;

private:
    std::vector<Entry> m_entries;
};

/// Per entity kind key ("buildings", "flocks", ...): true when the kind was written or deleted without failure.
using KindResults = OrderedKeyMap<bool>;

/// Adds `more` to `into`; a kind that failed in either stays failed.
inline void mergeResults(KindResults &into, const KindResults &more)
{
    for (const auto &[kind, ok] : more.entries())
        into.set(kind, ok && into.value(kind).value_or(true));
}

} // namespace tolvane::sync
