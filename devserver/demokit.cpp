/*
 * Gives the demo modules their shared groundwork: finding the seeded farm, looking up or adding
 * its types, counting living animals per coop and inventing daily coop figures. The figures come
 * from a hash of day and salt instead of a random generator, so the same inputs give the same
 * report on each run. A coop's report passes its id as the salt, which makes coops differ from one
 * another.
 */
#include "devserver/demokit.h"

#include "devserver/devserver.h"
#include "devserver/operationkit.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/path.pb.h"
#include "devserver/proto/type.pb.h"

#include <QtCore/QDate>

#include <algorithm>
#include <cmath>

namespace tolvane::devserver::demo {

FarmStore *demoFarmStore(DevServer &server, qint64 farmId)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return nullptr;
    store->createSchema(); // the sync module creates the tables in its own set-up, which may run after this one
    // The farm's own row, keyed by its id as text, is the sign that seeding has happened.
    return store->rowPayload(farmId, "farms", std::to_string(farmId)) ? store : nullptr;
}

qint64 today()
{
    // 2020-01-02 is day 1, and 2021-01-01 is day 366 because 2020 was a leap year.
    return QDate(2020, 1, 1).daysTo(QDate::currentDate());
}

FarmTypes::FarmTypes(FarmStore &store, qint64 farmId) : m_store(store), m_farmId(farmId)
{
    // Read once: types that other code adds later are not seen by this object. Of two rows with
    // the same category and name, emplace keeps the first.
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

std::map<qint64, qint64> livingAnimalsByCoop(FarmStore &store, qint64 farmId, qint64 animalType)
{
    // An animal names its path, not its coop, so the paths are read first to lead from one to the
    // other. Animals on a path without a coop are not counted.
    std::map<qint64, qint64> coopOfPath;
    for (const Path &p : ops::readRows<Path>(store, farmId, "paths")) {
        if (p.has_coop_id())
            coopOfPath[p.path_id()] = p.coop_id();
    }
    std::map<qint64, qint64> out;
    for (const Animal &a : ops::readRows<Animal>(store, farmId, "animals")) {
        const auto coop = coopOfPath.find(a.path_id());
        // The lowest status bit marks a living animal. A coop with no match gets no entry in the
        // result, not a 0.
        if (coop != coopOfPath.end() && (a.status() & 1) && a.animal_type_id() == animalType)
            ++out[coop->second];
    }
    return out;
}

std::map<qint64, qint64> layersByCoop(FarmStore &store, qint64 farmId)
{
    return livingAnimalsByCoop(store, farmId, FarmTypes(store, farmId).id("animal_type", "Chicken"));
}

qint64 spread(qint64 day, qint64 salt, qint64 range)
{
    // Unsigned arithmetic wraps instead of overflowing, so large products and negative days are
    // well defined. `range` is the divisor below and must be above 0.
    quint64 x = quint64(day) * 0x9E3779B97F4A7C15ULL ^ quint64(salt) * 0xC2B2AE3D27D4EB4FULL;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 32;
    return qint64(x % quint64(range));
}

qint64 layerWeight(qint64 age, qint64 salt)
{
    // 450 g of growth over about a year and a half, slowing as the hens mature.
    const double grown = 450.0 * (1.0 - std::exp(-double(std::max<qint64>(age, 0)) / 300.0));
    // The draw of 0 to 15 less 7 shifts the weight by -7 to +8 g, so a hen at age 0 weighs 1543 to
    // 1558 g.
    return 1550 + qint64(std::lround(grown)) + spread(salt, 11, 16) - 7;
}

LayerDay layerDay(qint64 hens, qint64 day, qint64 salt, double unwell, qint64 age)
{
    LayerDay d;
    if (hens < 1)
        return d;
    // One draw serves the whole coop: 108 to 127 g a hen, so 10 hens with a draw of 5 eat 1130 g.
    d.feedGrams = double(hens * (108 + spread(day, salt, 20)));
    d.waterMl = hens * (220 + spread(day, salt + 2, 60));
    // The last term adds -0.04 to +0.04. With `unwell` 0.5 and a draw of 4 the rate is 0.76, so
    // 100 hens lay 76 eggs.
    const double rate = 0.86 - 0.2 * std::clamp(unwell, 0.0, 1.0) + double(spread(day, salt + 3, 9) - 4) / 100.0;
    d.eggs = std::clamp<qint64>(qint64(std::lround(double(hens) * rate)), 0, hens);
    // Salt 0 gives all coops the same base weight for an age; only the day's draw of -4 to +4 g
    // sets them apart.
    d.weightGrams = layerWeight(age, 0) + spread(day, salt + 4, 9) - 4;
    return d;
}

void fillCoopDay(FeedProduceWeightReport &r, qint64 day, qint64 coopScope, qint64 coop, qint64 hens, qint64 feed,
                 qint64 eggs, double unwell, qint64 age)
{
    const LayerDay d = layerDay(hens, day, coop, unwell, age);
    r.set_report_date(day);
    r.set_scope_type_id(coopScope);
    r.set_scope_id(coop);
    // Cleared before adding, so refilling a report replaces its entry instead of appending a
    // second one. The produce list below needs the same.
    r.clear_feed_quantities();
    auto *feedEntry = r.add_feed_quantities();
    feedEntry->set_key(feed);
    feedEntry->set_amount(d.feedGrams);
    r.set_feed_animal_count(hens);
    r.set_water_volume(d.waterMl);
    r.clear_produce_quantities();
    auto *eggEntry = r.add_produce_quantities();
    eggEntry->set_key(eggs);
    eggEntry->set_amount(double(d.eggs));
    r.set_animal_count(hens);
    r.set_avg_weight(d.weightGrams); // grams, whole as the wire carries it
}

} // namespace tolvane::devserver::demo
