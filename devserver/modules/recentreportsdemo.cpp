// The demo farm's latest data reports, as the report wizard sends them (camelCase maps with their "reportType"):
// feed, produce, a death, an illness, a visit, a stock movement and one report waiting for its deletion, spread
// over the last three days. The farm's other reports are daily summaries that age; these keep the latest-reports
// list of a demo farm filled: at a start more than a day after the last set, a new set is added (rows already
// there are never rewritten). Runs after the demo farms are seeded (this file sorts after demofarm.cpp).
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/proto/type.pb.h"

#include <QtCore/QDateTime>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver::modules {

namespace {

using demo::DemoFarmId;
const QString SeededAtKey = u"recent_reports_demo_seeded_at"_s;
constexpr qint64 ReportSecondsPerDay = 86400;

/// The id of the first row of `table` whose name is `wanted`; `fallback` when there is none.
template<typename Record, typename Name, typename Id>
qint64 idNamed(FarmStore &store, const char *table, const char *wanted, Name name, Id id, qint64 fallback)
{
    for (const Record &row : ops::readRows<Record>(store, DemoFarmId, table)) {
        if (name(row) == wanted)
            return id(row);
    }
    return fallback;
}

void seedRecentReports(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return;
    store->createSchema();
    accounts::AccountsStore accounts(server.database());
    const qint64 now = ops::rowStamp();
    if (now - accounts.setting(SeededAtKey, u"0"_s).toLongLong() < ReportSecondsPerDay)
        return;
    if (!store->rowPayload(DemoFarmId, "farms", std::to_string(DemoFarmId)))
        return; // the demo farm is not there (yet)

    qint64 feed = 0, eggs = 0, disease = 0, illness = 0, vaccine = 0;
    for (const Type &type : ops::readRows<Type>(*store, DemoFarmId, "types")) {
        const auto pick = [&](qint64 &id, const char *category, const char *name) {
            if (!id && type.type_type() == category && type.type_name() == name)
                id = type.type_id();
        };
        pick(feed, "feed_type", "Layer Mash");
        pick(eggs, "produce_type", "Eggs");
        pick(disease, "mortality_cause_type", "Disease");
        pick(illness, "illness_type", "Coccidiosis");
        pick(vaccine, "item_type", "Vaccine");
    }
    const auto coop = [&](const char *name, qint64 fallback) {
        return idNamed<Coop>(*store, "coops", name, [](const Coop &c) { return c.coop_name(); },
                             [](const Coop &c) { return c.coop_id(); }, fallback);
    };
    const auto staff = [&](const char *name) {
        return idNamed<Staff>(*store, "staff", name, [](const Staff &s) { return s.name(); },
                              [](const Staff &s) { return s.staff_id(); }, 1);
    };
    const qint64 pen1 = coop("Pen 1A1", 1);
    const qint64 pen2 = coop("Pen 1A2", 2);
    const qint64 barn = idNamed<Building>(*store, "buildings", "Main barn", [](const Building &b) { return b.building_name(); },
                                          [](const Building &b) { return b.building_id(); }, 1);
    const qint64 layers = idNamed<Flock>(*store, "flocks", "Layer hens", [](const Flock &f) { return f.flock_name(); },
                                         [](const Flock &f) { return f.flock_id(); }, 1);
    // The quantities are what those coops' hens give in a day, as their daily coop reports count it.
    const std::map<qint64, qint64> hens = demo::layersByCoop(*store, DemoFarmId);
    const auto hensIn = [&](qint64 coop) {
        const auto it = hens.find(coop);
        return it == hens.end() ? qint64(1) : std::max<qint64>(it->second, 1);
    };
    const qint64 john = staff("John Kamau");
    const qint64 mary = staff("Mary Achieng");

    struct Entry {
        json raw;
        double hoursAgo;
        qint64 staff;
        bool pendingDeletion = false;
    };
    const std::vector<Entry> entries{
        {{{"reportType", "Feed"}, {"scopeType", "Coop"}, {"scopeId", pen1}, {"feedTypeId", feed},
          {"feedQuantity", hensIn(pen1) * 115}, {"waterVolume", hensIn(pen1) * 250}},
         1, john},
        {{{"reportType", "Produce"}, {"scopeType", "Coop"}, {"scopeId", pen2}, {"productTypeId", eggs},
          {"produceQuantity", (hensIn(pen2) * 85 + 50) / 100}},
         3, john},
        {{{"reportType", "Mortality"}, {"scopeType", "Flock"}, {"scopeId", layers}, {"mortalityCauseId", disease},
          {"affectedAnimalIds", json::array({3})}},
         20, mary},
        {{{"reportType", "Illness"}, {"scopeType", "Flock"}, {"scopeId", layers}, {"illnessTypeId", illness},
          {"symptoms", "Ruffled feathers, low appetite"}, {"affectedAnimalIds", json::array({4, 5})}},
         26, mary},
        {{{"reportType", "Visit"}, {"scopeType", "Building"}, {"scopeId", barn}, {"visitorName", "Dr. Wambui Kariuki"},
          {"purpose", "Vaccination of the layers"}},
         30, john},
        {{{"reportType", "Inventory"}, {"itemTypeId", vaccine}, {"quantity", 4}, {"fromScopeType", "Building"},
          {"toScopeType", "Coop"}, {"action", "transfer"}},
         45, john},
        {{{"reportType", "Feed"}, {"scopeType", "Coop"}, {"scopeId", pen2}, {"feedTypeId", feed},
          {"feedQuantity", hensIn(pen2) * 120}},
         50, john, true},
    };
    for (const Entry &entry : entries) {
        json raw = entry.raw;
        raw["farmId"] = DemoFarmId;
        const qint64 created = now - qint64(entry.hoursAgo * 3600);
        DataReport row;
        row.set_report_id(store->nextId(DemoFarmId, "data_reports"));
        row.set_report_type_id(0);
        row.set_reported_by_staff_id(entry.staff);
        row.set_raw_data_json(raw.dump());
        row.set_report_date(created / ReportSecondsPerDay);
        row.set_report_time(created % ReportSecondsPerDay);
        if (entry.pendingDeletion)
            row.set_deletion_status("pending_deletion");
        row.set_farm_id(DemoFarmId);
        row.set_created_at(created);
        row.set_updated_at(created);
        store->putRow(DemoFarmId, "data_reports", row); // one at a time: the next id counts this one
    }
    accounts.setSetting(SeededAtKey, QString::number(now));
    qCInfo(lcDevServer) << "demo recent reports added";
}

} // namespace

void recentreportsdemo(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) { seedRecentReports(server); });
}

} // namespace tolvane::devserver::modules
