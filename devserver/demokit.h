#pragma once

// What the demo modules share when they add rows to a demo farm: its types by category and name, and writing
// a batch of rows of one table.

#include "devserver/farmstore.h"

#include <map>
#include <string>
#include <vector>

namespace tolvane::devserver {
class DevServer;
}

namespace tolvane::devserver::demo {

/// The seeded demo farm ("Green Valley Farm") the demo modules add their rows to.
inline constexpr qint64 DemoFarmId = 9001;

/// The farm store with its tables, when the demo farm `farmId` is in it; null before the farm is seeded (a demo
/// module's set-up then adds nothing).
FarmStore *demoFarmStore(DevServer &server, qint64 farmId);

/// Today as a day number (calendar days since 2020-01-01 on the server's clock).
qint64 today();

/// The farm's types by category and name; `ensure` adds one it lacks.
class FarmTypes {
public:
    FarmTypes(FarmStore &store, qint64 farmId);
    /// The type's id; 0 when the farm has none.
    qint64 id(const char *category, const char *name) const;
    /// The type's id, added (not a system type) when the farm has none.
    qint64 ensure(const char *category, const char *name);

private:
    FarmStore &m_store;
    qint64 m_farmId;
    std::map<std::pair<std::string, std::string>, qint64> m_ids;
};

/// Writes `rows` (records of one table) in one batch; nothing for none.
template<typename Record>
void putBatch(FarmStore &store, qint64 farmId, const char *tableKey, const std::vector<Record> &rows);

/// Writes the accounts a demo module's bookings moved (the values of `touched`, stamped `stamp`) in one batch.
template<typename Map>
void putTouchedAccounts(FarmStore &store, qint64 farmId, Map &touched, qint64 stamp)
{
    std::vector<typename Map::mapped_type> accounts;
    for (auto &entry : touched) {
        entry.second.set_updated_at(stamp);
        accounts.push_back(entry.second);
    }
    putBatch(store, farmId, "accounts", accounts);
}

template<typename Record>
void putBatch(FarmStore &store, qint64 farmId, const char *tableKey, const std::vector<Record> &rows)
{
    std::vector<const google::protobuf::Message *> list;
    for (const Record &row : rows)
        list.push_back(&row);
    if (!list.empty())
        store.putRows(farmId, tableKey, list);
}

} // namespace tolvane::devserver::demo
