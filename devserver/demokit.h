#pragma once

// What the demo modules share when they add rows to a demo farm: its types by category and name, and writing
// a batch of rows of one table.

#include "devserver/farmstore.h"
#include "devserver/proto/feedproduceweightreport.pb.h"

#include <QtCore/QString>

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

/// The living animals of type `animalType` in each coop of the farm (coop id -> count), by the coops of their
/// paths.
std::map<qint64, qint64> livingAnimalsByCoop(FarmStore &store, qint64 farmId, qint64 animalType);
/// The living layer hens ("Chicken") in each coop of the farm.
std::map<qint64, qint64> layersByCoop(FarmStore &store, qint64 farmId);

/// A small deterministic spread for day `day` and salt `salt`, from 0 to `range` - 1.
qint64 spread(qint64 day, qint64 salt, qint64 range);

/// What a coop of `hens` laying hens reports on a day, as a small farm's coop would: 100 to 130 g of feed and
/// 200 to 300 mL of water a hen, eggs at most one a hen (about 85 % laying, down to 65 % when `unwell`, 0 to 1, is
/// high), and the hens' mean weight (`layerWeight`).
struct LayerDay {
    double feedGrams = 0;
    qint64 waterMl = 0;
    qint64 eggs = 0;
    qint64 weightGrams = 0;
};
LayerDay layerDay(qint64 hens, qint64 day, qint64 salt, double unwell, qint64 age);
/// A layer hen's weight (grams) `age` days into the history: from 1.55 kg, growing smoothly by about a gram a
/// day towards 2 kg, within 15 g from hen to hen (`salt`).
qint64 layerWeight(qint64 age, qint64 salt);

/// The setting that holds the first day of the demo's coop history: the hens' age is counted from it.
inline const QString TrendFirstDayKey = QStringLiteral("trend_demo_first_day");

/// Fills `r` as coop `coop`'s report of day `day` by `layerDay` (feed type `feed`, produce type `eggs`).
void fillCoopDay(FeedProduceWeightReport &r, qint64 day, qint64 coopScope, qint64 coop, qint64 hens, qint64 feed,
                 qint64 eggs, double unwell, qint64 age);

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
