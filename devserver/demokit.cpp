#include "devserver/demokit.h"

#include "devserver/devserver.h"
#include "devserver/operationkit.h"
#include "devserver/proto/type.pb.h"

#include <QtCore/QDate>

namespace tolvane::devserver::demo {

FarmStore *demoFarmStore(DevServer &server, qint64 farmId)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return nullptr;
    store->createSchema(); // the sync module creates the tables in its own set-up, which may run after this one
    return store->rowPayload(farmId, "farms", std::to_string(farmId)) ? store : nullptr;
}

qint64 today()
{
    return QDate(2020, 1, 1).daysTo(QDate::currentDate());
}

FarmTypes::FarmTypes(FarmStore &store, qint64 farmId) : m_store(store), m_farmId(farmId)
{
    for (const Type &type : ops::readRows<Type>(store, farmId, "types"))
        m_ids.emplace(std::pair(type.type_type(), type.type_name()), type.type_id());
}

qint64 FarmTypes::id(const char *category, const char *name) const
{
    const auto it = m_ids.find(std::pair(std::string(category), std::string(name)));
    return it == m_ids.end() ? 0 : it->second;
}

qint64 FarmTypes::ensure(const char *category, const char *name)
{
    if (const qint64 known = id(category, name))
        return known;
    Type row;
    row.set_type_id(m_store.nextId(m_farmId, "types"));
    row.set_type_name(name);
    row.set_type_type(category);
    row.set_is_system(false);
    row.set_farm_id(m_farmId);
    row.set_created_at(ops::rowStamp());
    row.set_updated_at(ops::rowStamp());
    m_store.putRow(m_farmId, "types", row); // one at a time: the next id counts this one
    m_ids.emplace(std::pair(std::string(category), std::string(name)), row.type_id());
    return row.type_id();
}

} // namespace tolvane::devserver::demo
