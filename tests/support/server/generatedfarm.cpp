#include "support/server/generatedfarm.h"

#include "database/upsertbatch.h"
#include "wire/entitydispatcher.h"

#include <map>
#include <stdexcept>

namespace tolvane::test {

namespace {

template<typename Companion>
std::size_t upsertList(db::FarmDatabase &database, const std::vector<Companion> &rows)
{
    const std::span<const Companion> span(rows);
#define TOLVANE_UPSERT_INTO(TableClass, accessor)                                                           \
    if constexpr (std::is_same_v<typename db::TableClass::CompanionType, Companion>)                        \
        return db::upsertRows(database, database.accessor(), span);
    TOLVANE_ALL_TABLES(TOLVANE_UPSERT_INTO)
#undef TOLVANE_UPSERT_INTO
    return 0;
}

} // namespace

std::size_t storeGeneratedFarm(db::FarmDatabase &database, const std::vector<devserver::GeneratedRow> &rows)
{
    // Grouped per table in first-seen order, so parents are written before their children.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const google::protobuf::Message *>> byTable;
    for (const devserver::GeneratedRow &row : rows) {
        auto &records = byTable[row.tableKey];
        if (records.empty())
            order.push_back(row.tableKey);
        records.push_back(row.record.get());
    }
    std::size_t written = 0;
    for (const std::string &key : order) {
        const std::string bytes = devserver::encodeRecordList(byTable[key]);
        const wire::EntityListResult decoded = wire::tryDecodeEntityList(
            QString::fromStdString(key), wire::Payload(QByteArray(bytes.data(), qsizetype(bytes.size()))));
        if (!decoded.ok())
            throw std::runtime_error("cannot decode " + key + ": " + decoded.error->what());
        written += std::visit(
            [&](const auto &list) -> std::size_t {
                if constexpr (std::is_same_v<std::decay_t<decltype(list)>, std::monostate>)
                    return 0;
                else
                    return upsertList(database, list);
            },
            decoded.rows);
    }
    return written;
}

void putGeneratedFarm(devserver::FarmStore &store, qint64 farmId, const std::vector<devserver::GeneratedRow> &rows)
{
    std::map<std::string, std::vector<const google::protobuf::Message *>> tables;
    for (const devserver::GeneratedRow &row : rows)
        tables[row.tableKey].push_back(row.record.get());
    for (const auto &[table, records] : tables)
        store.putRows(farmId, table, records);
}

} // namespace tolvane::test
