// The demo farm's visits, stock and transfers: visitors who came and went in the last weeks and one still on the
// farm, stock of feed, medicine, equipment and waste at two places with the item categories the inventory pages
// choose from, and two transfers on their way (one to be confirmed with a delivery code). Runs after the demo farms are seeded (this file sorts after demofarm.cpp) and adds what the
// farm lacks once per version of this set.
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/itemmovement.pb.h"
#include "devserver/proto/type.pb.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <map>
#include <span>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

namespace {

using demo::DemoFarmId;
constexpr int VisitStockDemoVersion = 3;
const QString VisitStockDemoVersionKey = u"visit_stock_demo_version"_s;

struct TypeEntry {
    const char *category;
    const char *name;
    const char *detail = nullptr;
};

/// The item categories (their detail names the category of their items) and the items the stock holds.
const std::vector<TypeEntry> &demoTypes()
{
    static const std::vector<TypeEntry> entries{
        {"item_type", "Feed", "feed_type"},
        {"item_type", "Medicine", "medication_type"},
        {"item_type", "Equipment", "equipment_type"},
        {"item_type", "Product", "produce_type"},
        {"item_type", "Waste", "waste_type"},
        {"feed_type", "Layer Mash"},
        {"feed_type", "Dairy Meal"},
        {"medication_type", "Newcastle Vaccine", "mL"},
        {"equipment_type", "Feeder"},
        {"equipment_type", "Water Trough"},
        {"waste_type", "Manure"},
        {"visitor_type", "Veterinarian"},
        {"visitor_type", "Supplier"},
        {"visitor_type", "Inspector"},
        // A transfer's state; the detail says what it means.
        {"movement_status", "pending", "Waiting to leave"},
        {"movement_status", "in_transit", "On the way"},
        {"movement_status", "delivered", "Arrived and confirmed"},
        {"movement_status", "lost", "Reported lost"},
        {"movement_status", "cancelled", "Called off"},
    };
    return entries;
}

/// The farm's type ids by category and name, adding the demo types it lacks. An item category made elsewhere
/// with a detail that names no type category ("consumable") gets the one its items are typed in, so the add
/// flow's type picker finds them.
std::map<std::pair<std::string, std::string>, qint64> ensureTypes(FarmStore &store)
{
    std::map<std::pair<std::string, std::string>, qint64> ids;
    for (Type &type : ops::readRows<Type>(store, DemoFarmId, "types")) {
        ids.emplace(std::pair(type.type_type(), type.type_name()), type.type_id());
        if (type.type_type() != "item_type" || type.detail().ends_with("_type"))
            continue;
        for (const TypeEntry &entry : demoTypes()) {
            if (std::string_view(entry.category) == "item_type" && entry.name == type.type_name() && entry.detail) {
                type.set_detail(entry.detail);
                type.set_updated_at(ops::rowStamp());
                store.putRow(DemoFarmId, "types", type);
            }
        }
    }
    std::vector<Type> added;
    for (const TypeEntry &entry : demoTypes()) {
        const auto key = std::pair(std::string(entry.category), std::string(entry.name));
        if (ids.contains(key))
            continue;
        Type row;
        row.set_type_id(store.nextId(DemoFarmId, "types"));
        row.set_type_name(entry.name);
        row.set_type_type(entry.category);
        if (entry.detail)
            row.set_detail(entry.detail);
        row.set_is_system(true);
        row.set_farm_id(DemoFarmId);
        row.set_created_at(ops::rowStamp());
        row.set_updated_at(ops::rowStamp());
        ids.emplace(key, row.type_id());
        store.putRow(DemoFarmId, "types", row); // one at a time: the next id counts this one
    }
    return ids;
}

struct DemoStock {
    const char *category;
    const char *item;
    qint64 quantity; ///< base units: grams, millilitres, counts
    const char *place;
};

struct DemoVisit {
    const char *type;
    const char *visitor;
    const char *contact;
    const char *purpose;
    int daysAgo;
    int arrivalHour;
    int stayMinutes; ///< 0: still on the farm
};

void seedVisitsAndStock(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return;
    store->createSchema();
    accounts::AccountsStore accounts(server.database());
    if (accounts.setting(VisitStockDemoVersionKey) == QString::number(VisitStockDemoVersion))
        return;
    if (!store->rowPayload(DemoFarmId, "farms", std::to_string(DemoFarmId)))
        return; // the demo farm is not there (yet)
    const auto types = ensureTypes(*store);
    const auto typeId = [&](const char *category, const char *name) {
        const auto it = types.find(std::pair(std::string(category), std::string(name)));
        return it == types.end() ? qint64(0) : it->second;
    };

    const DemoStock stock[] = {
        {"feed_type", "Layer Mash", 120000, "Feed Store"},
        {"feed_type", "Layer Mash", 40000, "Poultry house"},
        {"feed_type", "Dairy Meal", 75000, "Main barn"},
        {"medication_type", "Newcastle Vaccine", 500, "Feed Store"},
        {"equipment_type", "Feeder", 12, "Poultry house"},
        {"equipment_type", "Water Trough", 4, "Main barn"},
        {"waste_type", "Manure", 15, "Main barn"},
    };
    const bool hasStock = store->rowCount(DemoFarmId, "inventory") > 0;
    for (const DemoStock &entry : hasStock ? std::span<const DemoStock>() : std::span<const DemoStock>(stock)) {
        Inventory row;
        row.set_inventory_id(store->nextId(DemoFarmId, "inventory"));
        row.set_item_type_id(typeId(entry.category, entry.item));
        row.set_item_name(entry.item);
        row.set_quantity(entry.quantity);
        row.set_location(entry.place);
        row.set_farm_id(DemoFarmId);
        row.set_created_at(ops::rowStamp());
        row.set_updated_at(ops::rowStamp());
        store->putRow(DemoFarmId, "inventory", row);
    }

    const DemoVisit visits[] = {
        {"Veterinarian", "Dr. Wambui Kariuki", "+254 712 345 678", "Vaccination of the layers", 12, 9, 90},
        {"Supplier", "Joseph Mutua", "+254 722 111 222", "Feed delivery", 6, 14, 45},
        {"Inspector", "Grace Achieng", "+254 733 987 654", "County livestock inspection", 2, 10, 120},
        {"Supplier", "Peter Kiprop", "+254 700 555 010", "Delivering feeders and troughs", 0, 8, 0},
    };
    const QDate today = QDate::currentDate();
    const bool hasVisits = store->rowCount(DemoFarmId, "farm_visits") > 0;
    for (const DemoVisit &entry : hasVisits ? std::span<const DemoVisit>() : std::span<const DemoVisit>(visits)) {
        const QDate day = today.addDays(-entry.daysAgo);
        const qint64 arrival = QDateTime(day, QTime(entry.arrivalHour, 0)).toSecsSinceEpoch();
        FarmVisit row;
        row.set_visit_id(store->nextId(DemoFarmId, "farm_visits"));
        row.set_visit_date(QDate(2020, 1, 1).daysTo(day));
        row.set_visitor_type_id(typeId("visitor_type", entry.type));
        row.set_visitor_name(entry.visitor);
        row.set_visitor_contact(entry.contact);
        row.set_purpose(entry.purpose);
        row.set_arrival_time(arrival);
        row.set_departure_time(entry.stayMinutes ? arrival + entry.stayMinutes * 60 : 0);
        row.set_authorized_by(1);
        row.set_farm_id(DemoFarmId);
        row.set_created_at(ops::rowStamp());
        row.set_updated_at(ops::rowStamp());
        store->putRow(DemoFarmId, "farm_visits", row);
    }
    // Two transfers on their way: feed to the poultry house, to be confirmed with code 4821, and equipment to a
    // neighbour's farm.
    if (store->rowCount(DemoFarmId, "item_movements") == 0) {
        const qint64 coop = typeId("scope_type", "Coop");
        const qint64 building = typeId("scope_type", "Building");
        struct DemoTransfer {
            const char *category;
            const char *item;
            double quantity;
            qint64 fromType, fromId, toType, toId;
            const char *destination, *receiver, *contact;
            qint64 code;
            const char *status;
            int daysAgo;
        } transfers[] = {
            {"feed_type", "Layer Mash", 20000, building, 1, coop, 2, "", "", "", 4821, "in_transit", 0},
            {"equipment_type", "Water Trough", 2, building, 1, 0, 0, "Kamau Farm, Nakuru", "James Kamau",
             "+254 711 000 333", 0, "pending", 1},
        };
        for (const DemoTransfer &entry : transfers) {
            ItemMovement row;
            row.set_movement_id(store->nextId(DemoFarmId, "item_movements"));
            row.set_movement_date(QDate(2020, 1, 1).daysTo(today.addDays(-entry.daysAgo)));
            row.set_item_type_id(typeId(entry.category, entry.item));
            row.set_quantity(entry.quantity);
            row.set_from_scope_type_id(entry.fromType);
            row.set_from_scope_id(entry.fromId);
            row.set_to_scope_type_id(entry.toType);
            row.set_to_scope_id(entry.toId);
            row.set_external_destination_name(entry.destination);
            row.set_external_receiver_name(entry.receiver);
            row.set_external_receiver_contact(entry.contact);
            row.set_delivery_verification_code(entry.code);
            row.set_status_id(typeId("movement_status", entry.status));
            row.set_moved_by(1);
            row.set_created_by(1);
            row.set_notes("Handler: self");
            row.set_farm_id(DemoFarmId);
            row.set_created_at(ops::rowStamp());
            row.set_updated_at(ops::rowStamp());
            store->putRow(DemoFarmId, "item_movements", row);
        }
    }
    accounts.setSetting(VisitStockDemoVersionKey, QString::number(VisitStockDemoVersion));
    qCInfo(lcDevServer) << "demo visits and stock seeded, version" << VisitStockDemoVersion;
}

} // namespace

void visitstockdemo(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) { seedVisitsAndStock(server); });
}

} // namespace tolvane::devserver::modules
