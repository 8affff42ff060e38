// The demo farm's activity schedules: a dozen schedules of every kind on its places and staff (one-off tasks of
// today, weekly routines, two visits, a transfer) and thirty days of completions, so the activity screens open on
// believable data. Runs after the demo farms are seeded (this file sorts after demofarm.cpp) and adds what the
// farm lacks once per version of this set.
#include "devserver/activitycatalogue.h"
#include "devserver/accountsstore.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/activitycompletion.pb.h"
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/inventory.pb.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

namespace {

constexpr qint64 DemoFarmId = 9001;
constexpr int ScheduleDemoVersion = 1;
const QString ScheduleDemoVersionKey = u"schedule_demo_version"_s;

/// Weekday bits: bit 0 Sunday to bit 6 Saturday.
constexpr int Everyday = 127;
constexpr int MondayToSaturday = 126;
constexpr int WednesdayAndSaturday = 8 | 64;
constexpr int Monday = 2;
constexpr int Friday = 32;

struct DemoSchedule {
    const char *type;
    const char *scope; ///< "Farm", "Building", "Coop" or "Flock"
    int place;         ///< index into the farm's places of that kind
    std::vector<qint64> staff;
    int startOffset; ///< days from today
    int startHour;
    int startMinute;
    int endHour;
    int endMinute;
    const char *priority;
    int repeat; ///< weekday bits, 0 for a one-off
    double reported = 0;
    qint64 secondary = 0;
    const char *valueCategory = nullptr;
    const char *valueName = nullptr;
    const char *notes = nullptr;
};

std::vector<DemoSchedule> demoSchedules()
{
    return {
        {"Feeding", "Coop", 0, {3}, -30, 7, 0, 8, 0, "High", MondayToSaturday, 25000, 40000, "feed_type", "Layer Mash",
         "Morning feed: fill every feeder before the lights come on."},
        {"Feeding", "Coop", 1, {4}, -30, 16, 0, 17, 0, "Normal", Everyday, 20000, 30000, "feed_type", "Layer Mash",
         "Evening feed"},
        {"Cleaning", "Building", 0, {3, 4}, -28, 9, 0, 11, 0, "Normal", WednesdayAndSaturday, 0, 0, nullptr, nullptr,
         "Sweep the aisles and change the litter."},
        {"HealthCheck", "Flock", 0, {6}, -21, 10, 0, 12, 0, "High", Monday, 0, 0, nullptr, nullptr,
         "Weigh ten birds and check for lameness."},
        {"Medication", "Flock", 1, {6}, 0, 14, 0, 15, 0, "Urgent", 0, 500, 0, nullptr, nullptr,
         "Administration: Drinking water\nNewcastle booster for the whole flock."},
        {"ProductionCollection", "Coop", 0, {3}, -30, 11, 0, 11, 30, "Normal", Everyday, 300, 0, "produce_type", "Eggs",
         "Collect, grade and tray the eggs."},
        {"Visitation", "Farm", 0, {}, 0, 10, 0, 11, 0, "Normal", 0, 0, 0, "visitor_type", "Veterinarian",
         "Visitor: Dr. Wambui Kariuki\nQuarterly flock inspection."},
        {"Visitation", "Farm", 0, {}, -3, 14, 0, 15, 0, "Normal", 0, 0, 0, "visitor_type", "Supplier",
         "Visitor: Joseph Mutua\nFeed delivery and invoice."},
        {"Transfer", "Coop", 1, {4}, 1, 8, 0, 9, 0, "Normal", 0, 50, 0, nullptr, nullptr,
         "Item: Layer Mash\nFrom: Pen 1A2\nTo: Pen 2A1\nQuantity: 50"},
        {"Miscellaneous", "Building", 1, {2}, 0, 13, 0, 15, 0, "Low", 0, 0, 0, nullptr, nullptr,
         "Repair the float valve of the water tank."},
        {"Miscellaneous", "Farm", 0, {1, 2}, -14, 16, 0, 17, 0, "Normal", Friday, 0, 0, nullptr, nullptr,
         "Weekly team meeting in the office."},
        {"Cleaning", "Coop", 2, {3}, 2, 8, 0, 10, 0, "High", 0, 0, 0, nullptr, nullptr,
         "Deep clean and disinfect before the new flock arrives."},
    };
}

template<typename Record>
std::vector<qint64> idsOf(FarmStore &store, const char *table, int64_t (Record::*id)() const)
{
    std::vector<qint64> ids;
    for (const Record &row : ops::readRows<Record>(store, DemoFarmId, table))
        ids.push_back((row.*id)());
    std::sort(ids.begin(), ids.end());
    return ids;
}

/// Whether a schedule starting on `startDay` falls on `day`.
bool fallsOn(const DemoSchedule &schedule, qint64 startDay, qint64 day)
{
    if (schedule.repeat == 0)
        return day == startDay;
    if (day < startDay)
        return false;
    const int weekday = QDate(2020, 1, 1).addDays(day).dayOfWeek() % 7; // 0 Sunday
    return (schedule.repeat & (1 << weekday)) != 0;
}

/// Stock at two places, in base units (grams, millilitres, pieces), when the farm keeps none yet.
void seedStock(FarmStore &store, const std::vector<Type> &types)
{
    if (!ops::readRows<Inventory>(store, DemoFarmId, "inventory").empty())
        return;
    const struct {
        const char *type;
        const char *name;
        qint64 quantity;
        const char *location;
        double unitCost;
    } stock[] = {
        {"Feed", "Layer Mash", 120000, "Feed store", 0.6},
        {"Feed", "Layer Mash", 40000, "Pen 1A2", 0.6},
        {"Feed", "Dairy Meal", 250000, "Feed store", 0.45},
        {"Medicine", "Amoxicillin", 500, "Vet cabinet", 0.2},
        {"Equipment", "Wheelbarrow", 3, "Main barn", 45.0},
        {"Equipment", "Egg trays", 40, "Poultry house", 1.5},
    };
    std::vector<Inventory> rows;
    for (const auto &item : stock) {
        Inventory &row = rows.emplace_back();
        row.set_inventory_id(store.nextId(DemoFarmId, "inventory"));
        row.set_item_type_id(activitycatalogue::typeIdOf(types, "item_type", item.type));
        row.set_item_name(item.name);
        row.set_quantity(item.quantity);
        row.set_location(item.location);
        row.set_unit_cost(item.unitCost);
        row.set_farm_id(DemoFarmId);
        row.set_created_at(ops::rowStamp());
        row.set_updated_at(row.created_at());
    }
    std::vector<const google::protobuf::Message *> pointers;
    for (const Inventory &row : rows)
        pointers.push_back(&row);
    store.putRows(DemoFarmId, "inventory", pointers);
}

void seedSchedules(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return;
    if (!store->rowPayload(DemoFarmId, "farms", std::to_string(DemoFarmId)))
        return; // no demo farm in this data folder
    // The kinds the schedules choose from are added whenever the catalogue grows; the schedules once.
    std::vector<Type> types = ops::readRows<Type>(*store, DemoFarmId, "types");
    const std::vector<Type> added = activitycatalogue::missingTypes(*store, DemoFarmId, types);
    std::vector<const google::protobuf::Message *> addedRows;
    for (const Type &type : added)
        addedRows.push_back(&type);
    if (!addedRows.empty())
        store->putRows(DemoFarmId, "types", addedRows);
    seedStock(*store, types);
    accounts::AccountsStore accounts(server.database());
    if (accounts.setting(ScheduleDemoVersionKey) == QString::number(ScheduleDemoVersion))
        return;

    const std::map<std::string, std::vector<qint64>> places{
        {"Building", idsOf<Building>(*store, "buildings", &Building::building_id)},
        {"Coop", idsOf<Coop>(*store, "coops", &Coop::coop_id)},
        {"Flock", idsOf<Flock>(*store, "flocks", &Flock::flock_id)},
        {"Farm", {DemoFarmId}},
    };
    const qint64 today = QDate(2020, 1, 1).daysTo(QDate::currentDate());
    const qint64 stamp = ops::rowStamp();
    std::vector<ActivityMaster> masters;
    std::vector<ActivityCompletion> completions;
    int salt = 0;
    for (const DemoSchedule &schedule : demoSchedules()) {
        const std::vector<qint64> &ids = places.at(schedule.scope);
        if (ids.empty())
            continue;
        ActivityMaster &master = masters.emplace_back();
        master.set_activity_id(store->nextId(DemoFarmId, "activities_master"));
        master.set_activity_type_id(activitycatalogue::typeIdOf(types, "activity_type", schedule.type));
        master.set_scope_type_id(activitycatalogue::typeIdOf(types, "scope_type", schedule.scope));
        master.set_scope_id(ids[std::size_t(schedule.place) % ids.size()]);
        for (qint64 staff : schedule.staff)
            master.add_staff_ids(staff);
        const qint64 startDay = today + schedule.startOffset;
        master.set_expected_execution_date(startDay);
        master.set_expected_execution_time(schedule.startHour * 3600 + schedule.startMinute * 60);
        master.set_expected_completion_time(schedule.endHour * 3600 + schedule.endMinute * 60);
        master.set_priority_id(activitycatalogue::typeIdOf(types, "priority_type", schedule.priority));
        if (schedule.reported > 0)
            master.set_reported_value(schedule.reported);
        if (schedule.secondary > 0)
            master.set_secondary_value(schedule.secondary);
        if (schedule.valueCategory)
            master.set_value_type(activitycatalogue::typeIdOf(types, schedule.valueCategory, schedule.valueName));
        if (schedule.repeat)
            master.set_repeat_frequency(std::string(1, char(schedule.repeat)));
        if (schedule.notes)
            master.set_notes(schedule.notes);
        master.set_created_by(schedule.staff.empty() ? 1 : 2);
        master.set_created_at(stamp - (1 - std::min(schedule.startOffset, 0)) * 86400);
        master.set_updated_at(master.created_at());
        master.set_farm_id(DemoFarmId);

        // The last thirty days' work on it, most of it done in full; today's only where its time has passed.
        for (qint64 day = std::max(startDay, today - 30); day <= today; ++day) {
            if (!fallsOn(schedule, startDay, day))
                continue;
            const qint64 doneAt = master.expected_completion_time();
            const QDateTime done(QDate(2020, 1, 1).addDays(day), QTime(0, 0).addSecs(int(doneAt)));
            if (done > QDateTime::currentDateTime())
                continue;
            ActivityCompletion &completion = completions.emplace_back();
            completion.set_completion_id(store->nextId(DemoFarmId, "activity_completions"));
            completion.set_parent_activity_id(master.activity_id());
            completion.set_completion_date(day);
            // A packed time: seconds since 2020-01-01 local times 10000, plus 1000 (no extra minutes).
            const qint64 seconds = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).secsTo(done);
            completion.set_completion_time(seconds * 10000 + 1000);
            if (schedule.reported > 0)
                completion.set_reported_value(schedule.reported);
            completion.set_reported_by(schedule.staff.empty() ? 1 : schedule.staff.front());
            ++salt;
            completion.set_completion_percentage(salt % 5 == 0 ? 60 + (salt * 7) % 35 : 100);
            completion.set_farm_id(DemoFarmId);
            completion.set_created_at(stamp - (today - day) * 86400);
            completion.set_updated_at(completion.created_at());
        }
    }
    std::vector<const google::protobuf::Message *> masterRows;
    for (const ActivityMaster &master : masters)
        masterRows.push_back(&master);
    std::vector<const google::protobuf::Message *> completionRows;
    for (const ActivityCompletion &completion : completions)
        completionRows.push_back(&completion);
    store->putRows(DemoFarmId, "activities_master", masterRows);
    if (!completionRows.empty())
        store->putRows(DemoFarmId, "activity_completions", completionRows);
    accounts.setSetting(ScheduleDemoVersionKey, QString::number(ScheduleDemoVersion));
    qCInfo(lcDevServer) << "demo schedules seeded:" << masters.size() << "schedules," << completions.size()
                        << "completions";
}

} // namespace

void schedulesdemo(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) { seedSchedules(server); });
}

} // namespace tolvane::devserver::modules
