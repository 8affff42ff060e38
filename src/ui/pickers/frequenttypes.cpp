/*
 * Keeps the recently picked type ids of a category and farm as JSON text in the secure store, and
 * orders the type picker's rows by those picks and the farm's defaults. Remembering a pick reads,
 * reorders and writes one key, and a failed read counts as an empty list. Ordering does not touch
 * the store: it takes the recent ids as an argument, gives the ids of its sources rising ranks,
 * and passes rows and ranks to the sort.
 */
#include "ui/pickers/frequenttypes.h"

#include "farm/produceids.h"
#include "settings/securestorage.h"
#include "ui/pickers/typecatalogue.h"

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::ui {

QString frequentTypesKey(const QString &category, qint64 farmId)
{
    return u"frequent_types_"_s + category + u"_"_s + QString::number(farmId);
}

qint64 frequentTypesFarmId(const farm::FarmDataState &state)
{
    const farm::FarmDataLoadedState *data = farm::loadedFarmData(state);
    // Without a loaded farm the lists fall under id 0, for example "frequent_types_feed_type_0".
    return data && data->farm ? data->farm->farmId : 0;
}

std::vector<qint64> parseFrequentTypes(const QString &stored)
{
    // With exceptions switched off, malformed text parses to a discarded value, which is not an
    // array and so reads as empty.
    const nlohmann::json parsed = nlohmann::json::parse(stored.toStdString(), nullptr, false);
    if (!parsed.is_array())
        return {};
    std::vector<qint64> ids;
    for (const nlohmann::json &item : parsed) {
        // One item of another kind drops the whole list: [3,"x"] gives no ids, not just 3.
        if (!item.is_number_integer())
            return {};
        ids.push_back(item.get<qint64>());
    }
    return ids;
}

QCoro::Task<std::vector<qint64>> readFrequentTypes(settings::SecureStorage &secure, QString category, qint64 farmId)
{
    try {
        const std::optional<QString> stored = co_await secure.read(frequentTypesKey(category, farmId));
        co_return stored ? parseFrequentTypes(*stored) : std::vector<qint64>{};
    } catch (const std::exception &) {
        co_return std::vector<qint64>{};
    }
}

QCoro::Task<bool> rememberFrequentType(settings::SecureStorage &secure, QString category, qint64 typeId, qint64 farmId)
{
    // Taken before the first suspension, since `secure` may be destroyed while the read is
    // pending.
    const std::weak_ptr<const void> storeAlive = secure.lifetime();
    std::vector<qint64> ids = co_await readFrequentTypes(secure, category, farmId);
    if (storeAlive.expired())
        co_return false; // the key store went (with the window) during the read
    // Removing the id before inserting it keeps it unique: picking 7 with [5,7,9] stored gives
    // [7,5,9].
    ids.erase(std::remove(ids.begin(), ids.end(), typeId), ids.end());
    ids.insert(ids.begin(), typeId);
    if (ids.size() > std::size_t(MaxFrequentTypes))
        ids.resize(MaxFrequentTypes);
    const QString text = QString::fromStdString(nlohmann::json(ids).dump());
    try {
        co_await secure.write(frequentTypesKey(category, farmId), text);
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

namespace {

// Hands out ranks in call order, so the sources must be fed in order of importance. The counter
// moves on with each rank given, so two ids never tie.
class RankMap {
public:
    /// Ranks `id` next, replacing a rank it had.
    void set(qint64 id) { m_ranks.insert(id, m_next++); }
    /// Ranks `id` next unless an earlier source ranked it.
    void add(qint64 id)
    {
        if (!m_ranks.contains(id))
            set(id);
    }
    void addAll(const std::vector<db::TypeRow> &rows)
    {
        for (const db::TypeRow &row : rows)
            add(row.typeId);
    }
    void addAll(const std::vector<qint64> &ids)
    {
        for (qint64 id : ids)
            add(id);
    }
    const TypeRanks &ranks() const { return m_ranks; }

private:
    TypeRanks m_ranks;
    int m_next = 0;
};

} // namespace

std::vector<db::TypeRow> orderTypesForPicker(const farm::FarmDataLoadedState &data, const QString &category,
                                             const QString &search, const std::vector<qint64> &frequent)
{
    // `types` and `flocks` must be set here; only `farm` may be null.
    const std::vector<db::TypeRow> &types = *data.types;
    std::vector<db::TypeRow> rows = filterTypesByCategory(types, category);
    if (!search.isEmpty())
        rows = filterTypesMatching(rows, search);

    const std::vector<farm::FlockSummary> &flocks = *data.flocks;
    RankMap ranks;
    if (category == u"produce_type"_s) {
        if (data.farm) {
            ranks.set(data.farm->primaryProduceId);
            for (qint64 id : farm::parseSecondaryProduceIds(data.farm->secondaryProduceIds))
                ranks.set(id);
        }
        ranks.addAll(frequent);
        // Recent picks are ranked by now, so a default that is also a recent pick keeps its
        // earlier rank.
        if (!flocks.empty())
            ranks.addAll(defaultProduceTypesForFlocks(rows, flocks, types));
        if (data.farm)
            ranks.addAll(defaultProduceTypesForFarmType(rows, data.farm->farmType));
    } else if (category == u"feed_type"_s) {
        ranks.addAll(frequent);
        if (!flocks.empty())
            ranks.addAll(defaultFeedTypesForFlocks(rows, flocks, types));
        if (data.farm)
            ranks.addAll(defaultFeedTypesForFarmType(rows, data.farm->farmType));
    } else {
        ranks.addAll(frequent);
    }
    sortTypesForPicker(rows, ranks.ranks());
    return rows;
}

} // namespace tolvane::ui
