// The demo farm's activity schedules: a dozen schedules of every kind on its places and staff (one-off tasks of
// today, weekly routines, two visits, a transfer) and their completions of the last three months, each staff
// member with a rate of their own (some days left undone, some done in part), so the activity screens and
// figures open on believable data. Runs after the demo farms are seeded (this file sorts after demofarm.cpp):
// the schedules are added once per version of this set, and at each start the days since the last start get
// their completions (a day an activity already has a completion for is never given another).
#include "devserver/activitycatalogue.h"
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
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
#include <set>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

namespace {

using demo::DemoFarmId;
constexpr int ScheduleDemoVersion = 1;
const QString ScheduleDemoVersionKey = u"schedule_demo_version"_s;
/// How far back the routines reach, and their completions.
constexpr qint64 ScheduleHistoryDays = 90;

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
        {"Feeding", "Coop", 0, {3}, -90, 7, 0, 8, 0, "High", MondayToSaturday, 25000, 40000, "feed_type", "Layer Mash",
         "Morning feed: fill every feeder before the lights come on."},
        {"Feeding", "Coop", 1, {4}, -90, 16, 0, 17, 0, "Normal", Everyday, 20000, 30000, "feed_type", "Layer Mash",
         "Evening feed"},
        {"Cleaning", "Building", 0, {3, 4}, -88, 9, 0, 11, 0, "Normal", WednesdayAndSaturday, 0, 0, nullptr, nullptr,
         "Sweep the aisles and change the litter."},
        {"HealthCheck", "Flock", 0, {6}, -84, 10, 0, 12, 0, "High", Monday, 0, 0, nullptr, nullptr,
         "Weigh ten birds and check for lameness."},
        {"Medication", "Flock", 1, {6}, 0, 14, 0, 15, 0, "Urgent", 0, 500, 0, nullptr, nullptr,
         "Administration: Drinking water\nNewcastle booster for the whole flock."},
        {"ProductionCollection", "Coop", 0, {3}, -90, 11, 0, 11, 30, "Normal", Everyday, 300, 0, "produce_type", "Eggs",
         "Collect, grade and tray the eggs."},
        {"Visitation", "Farm", 0, {}, 0, 10, 0, 11, 0, "Normal", 0, 0, 0, "visitor_type", "Veterinarian",
         "Visitor: Dr. Wambui Kariuki\nQuarterly flock inspection."},
        {"Visitation", "Farm", 0, {}, -3, 14, 0, 15, 0, "Normal", 0, 0, 0, "visitor_type", "Supplier",
         "Visitor: Joseph Mutua\nFeed delivery and invoice."},
        {"Transfer", "Coop", 1, {4}, 1, 8, 0, 9, 0, "Normal", 0, 50, 0, nullptr, nullptr,
         "Item: Layer Mash\nFrom: Pen 1A2\nTo: Pen 2A1\nQuantity: 50"},
        {"Miscellaneous", "Building", 1, {2}, 0, 13, 0, 15, 0, "Low", 0, 0, 0, nullptr, nullptr,
         "Repair the float valve of the water tank."},
        {"Miscellaneous", "Farm", 0, {1, 2}, -56, 16, 0, 17, 0, "Normal", Friday, 0, 0, nullptr, nullptr,
         "Weekly team meeting in the office."},
        {"Cleaning", "Coop", 2, {3}, 2, 8, 0, 10, 0, "High", 0, 0, 0, nullptr, nullptr,
         "Deep clean and disinfect before the new flock arrives."},
    };
}

template<typename Record>
std::vector<qint64> sortedIdsOf(FarmStore &store, const char *table, int64_t (Record::*id)() const)
{
    std::vector<qint64> ids;
    for (const Record &row : ops::readRows<Record>(store, DemoFarmId, table))
        ids.push_back((row.*id)());
    std::sort(ids.begin(), ids.end());
    return ids;
}

/// Whether the master is due on `day`: on its date when it does not repeat, else on its weekdays from its date
/// through its repeat end.
bool dueOn(const ActivityMaster &master, qint64 day)
{
    const int bits = master.repeat_frequency().empty() ? 0 : quint8(master.repeat_frequency().front());
    if (bits == 0)
        return day == master.expected_execution_date();
    if (day < master.expected_execution_date() || (master.has_repeat_end_date() && day > master.repeat_end_date()))
        return false;
    return (bits & (1 << int((day + 3) % 7))) != 0;
}

/// How thoroughly each staff member works, in percent of their days done (the rest left undone).
int doneRate(qint64 staffId)
{
    switch (staffId) {
    case 2:
        return 92; // the manager
    case 3:
        return 96;
    case 4:
        return 84; // the worker of the first building
    case 6:
        return 72; // the vet, often called away
    default:
        return 88;
    }
}

/// The completion the master gets on `day`, when its time has passed and its staff did it: most done in full,
/// some in part.
std::optional<ActivityCompletion> demoCompletion(const ActivityMaster &master, qint64 day, const QDateTime &now)
{
    const QDateTime done(QDate(2020, 1, 1).addDays(day), QTime(0, 0).addSecs(int(master.expected_completion_time())));
    if (done > now || !dueOn(master, day))
        return std::nullopt;
    const qint64 staff = master.staff_ids_size() > 0 ? master.staff_ids(0) : 1;
    quint64 x = quint64(master.activity_id()) * 0x9E3779B97F4A7C15ULL ^ quint64(day) * 0xC2B2AE3D27D4EB4FULL;
    x ^= x >> 31;
    const int roll = int(x % 100);
    if (roll >= doneRate(staff))
        return std::nullopt;
    ActivityCompletion completion;
    completion.set_parent_activity_id(master.activity_id());
    completion.set_completion_date(day);
    // A packed time: seconds since 2020-01-01 local times 10000, plus 1000 (no extra minutes).
    const qint64 seconds = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).secsTo(done);
    completion.set_completion_time(seconds * 10000 + 1000);
    if (master.has_reported_value())
        completion.set_reported_value(master.reported_value());
    completion.set_reported_by(staff);
    completion.set_completion_percentage(roll % 6 == 0 ? 50 + roll % 40 : 100);
    completion.set_farm_id(DemoFarmId);
    completion.set_created_at(ops::rowStamp() - (demo::today() - day) * 86400);
    completion.set_updated_at(completion.created_at());
    return completion;
}

/// Gives every master of the farm its completions from `firstDay` to today that it lacks.
void addCompletions(FarmStore &store, const std::vector<ActivityMaster> &masters, qint64 firstDay)
{
    std::set<std::pair<qint64, qint64>> have;
    for (const ActivityCompletion &c : ops::readRows<ActivityCompletion>(store, DemoFarmId, "activity_completions"))
        have.emplace(c.parent_activity_id(), c.completion_date());
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 today = demo::today();
    std::vector<ActivityCompletion> rows;
    for (const ActivityMaster &master : masters) {
        for (qint64 day = std::max<qint64>(firstDay, master.expected_execution_date()); day <= today; ++day) {
            if (have.contains({master.activity_id(), day}))
                continue;
            if (std::optional<ActivityCompletion> c = demoCompletion(master, day, now)) {
                c->set_completion_id(store.nextId(DemoFarmId, "activity_completions"));
                rows.push_back(std::move(*c));
            }
        }
    }
    demo::putBatch(store, DemoFarmId, "activity_completions", rows);
    if (!rows.empty())
        qCInfo(lcDevServer) << "demo activity completions added:" << rows.size();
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

void addSchedules(FarmStore &store, accounts::AccountsStore &accounts, const std::vector<Type> &types);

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
    if (accounts.setting(ScheduleDemoVersionKey) != QString::number(ScheduleDemoVersion))
        addSchedules(*store, accounts, types);
    // The demo's own schedules (known by their notes) are worked on every day; the user's are left to the user.
    std::set<std::string> demoNotes;
    for (const DemoSchedule &schedule : demoSchedules())
        demoNotes.insert(schedule.notes ? schedule.notes : "");
    std::vector<ActivityMaster> demoMasters;
    for (ActivityMaster &master : ops::readRows<ActivityMaster>(*store, DemoFarmId, "activities_master"))
        if (demoNotes.contains(master.notes()))
            demoMasters.push_back(std::move(master));
    addCompletions(*store, demoMasters, demo::today() - ScheduleHistoryDays);
}

void addSchedules(FarmStore &farmStore, accounts::AccountsStore &accounts, const std::vector<Type> &types)
{
    FarmStore *const store = &farmStore;
    const std::map<std::string, std::vector<qint64>> places{
        {"Building", sortedIdsOf<Building>(*store, "buildings", &Building::building_id)},
        {"Coop", sortedIdsOf<Coop>(*store, "coops", &Coop::coop_id)},
        {"Flock", sortedIdsOf<Flock>(*store, "flocks", &Flock::flock_id)},
        {"Farm", {DemoFarmId}},
    };
    const qint64 today = demo::today();
    const qint64 stamp = ops::rowStamp();
    std::vector<ActivityMaster> masters;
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
    }
    std::vector<const google::protobuf::Message *> masterRows;
    for (const ActivityMaster &master : masters)
        masterRows.push_back(&master);
    store->putRows(DemoFarmId, "activities_master", masterRows);
    accounts.setSetting(ScheduleDemoVersionKey, QString::number(ScheduleDemoVersion));
    qCInfo(lcDevServer) << "demo schedules seeded:" << masters.size() << "schedules";
}

} // namespace

void schedulesdemo(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) { seedSchedules(server); });
}

} // namespace tolvane::devserver::modules
