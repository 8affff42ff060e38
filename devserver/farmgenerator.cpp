/*
 * Builds a complete made-up farm as a flat list of protobuf rows, each tagged with its table key.
 * generateFarm() makes the structure, flocks, staff, accounts and daily reports first, then hands
 * the ids it gave out to addDashboardTables() for the denser dashboard data. One FarmWriter and
 * one Dice run through the whole build, so the order of calls settles the row order, the ids and
 * the random values. The same shape, seed and last day therefore give the same farm. The shape
 * functions choose the sizes, and the list encoders turn records into protobuf list bytes.
 */
#include "devserver/farmgenerator.h"

#include "devserver/proto/account.pb.h"
#include "devserver/proto/activitycompletion.pb.h"
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/animalfeedproduceweightdirect.pb.h"
#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/feedproduceweightreport.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/itemmovement.pb.h"
#include "devserver/proto/producesale.pb.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/dailyhealthstatus.pb.h"
#include "devserver/proto/dailysanitationstatus.pb.h"
#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/farmwidgetinsight.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/mortalityreport.pb.h"
#include "devserver/proto/path.pb.h"
#include "devserver/proto/section.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/typecatalogue.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <nlohmann/json.hpp>

#include <array>
#include <stdexcept>
#include <tuple>
#include <cmath>
#include <map>

namespace tolvane::devserver {

namespace {

constexpr qint64 kSecondsPerDay = 86400;
// An animal's status number: alive, healthy, vaccinated.
constexpr qint64 kAliveHealthyVaccinated = 1 | (1 << 1) | (1 << 4);

/// A small generator whose sequence is the same on every platform (the standard distributions are not).
class Dice {
public:
    // The seed has 32 bits, so the XOR leaves the upper half of the constant as it is and the
    // state can't start at zero. That matters because a zero state would make next() return zero
    // for good.
    explicit Dice(quint32 seed) : m_state(0x9E3779B97F4A7C15ULL ^ seed) {}
    // One xorshift step on 64 bits. Each call moves the shared state on, so adding, removing or
    // reordering a draw changes the values of the draws that come after it.
    quint64 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    /// From `low` to `high`, both included.
    qint64 between(qint64 low, qint64 high) { return low + qint64(next() % quint64(high - low + 1)); }
    /// Cents, from `low` to `high`.
    double amount(double low, double high) { return double(between(qint64(low * 100), qint64(high * 100))) / 100.0; }

private:
    quint64 m_state;
};

// The flock type, animal type and produce are looked up with requiredType(), so each must be a
// name in the base catalogue or the generation throws. The flock name is free text shown to the
// user.
struct AnimalKind {
    const char *flockType;
    const char *animalType;
    const char *flockName;
    const char *produce;
};
// Flock f takes entry f % 4, so the order decides which kinds a small farm gets: a farm of two
// flocks has birds and pigs only.
constexpr std::array<AnimalKind, 4> kKinds{{
    {"Bird", "Chicken", "Layer hens", "Eggs"},
    {"Pig", "Domestic Pig", "Growers", "Meat"},
    {"Cow", "Dairy Cow", "Dairy herd", "Milk"},
    {"Goat", "Dairy Goat", "Goat herd", "Milk"},
}};

constexpr std::array<const char *, 8> kBuildingNames{
    {"Main barn", "Poultry house", "East shed", "West shed", "Hay barn", "Nursery", "Dairy parlour", "Store"}};

/// Collects the rows in order and hands out the ids of each table.
class FarmWriter {
public:
    // The creation time given here is only the default for rows; callers that know a better moment
    // overwrite it after add().
    FarmWriter(qint64 farmId, qint64 createdAt) : m_farmId(farmId), m_createdAt(createdAt) {}

    // Appends an empty record with the farm id and creation time filled in, and returns it for the
    // caller to complete. The message sits on the heap and only its pointer moves when the vector
    // grows, so the reference stays good while more rows are added. generateFarm() relies on this
    // when it finishes the farm and the account rows after adding others.
    template<typename Record>
    Record &add(const char *tableKey)
    {
        auto record = std::make_unique<Record>();
        Record &ref = *record;
        ref.set_farm_id(m_farmId);
        ref.set_created_at(m_createdAt);
        m_rows.push_back({tableKey, std::move(record)});
        return ref;
    }
    // A table seen for the first time starts from the map's zero, so its first id is 1. Code
    // elsewhere counts on that, for example when it takes buildings 1 to shape.buildings or falls
    // back to path 1.
    qint64 nextId(const char *table) { return ++m_ids[table]; }
    // Gives the rows away, so it belongs at the very end; the id counters aren't reset.
    std::vector<GeneratedRow> take() { return std::move(m_rows); }

private:
    qint64 m_farmId;
    qint64 m_createdAt;
    std::map<std::string, qint64> m_ids;
    std::vector<GeneratedRow> m_rows;
};

// Days are counted from 1 January 2020, which is day 0; 1 February 2020 is day 31. Multiplying a
// day by kSecondsPerDay gives the seconds since 2020 used for the creation times.
qint64 todayInUtc()
{
    return QDateTime::currentDateTimeUtc().date().toJulianDay() - QDate(2020, 1, 1).toJulianDay();
}

// Protobuf's variable-length integer: seven bits a byte, lowest first, with the top bit set on
// each byte except the last. 300 becomes AC 02: the low seven bits 2C with the top bit added, then
// 300 >> 7 = 2. Zero still writes one byte.
void appendVarint(std::string &out, quint64 value)
{
    while (value >= 0x80) {
        out.push_back(char((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(char(value));
}


// The ids from generateFarm() that the dashboard rows point at. The lists may be empty, in which
// case the users of this struct fall back to id 1 instead of indexing.
struct DashboardPlaces {
    struct Coop {
        qint64 building;
        qint64 coop;
    };
    std::vector<Coop> coops;
    std::vector<qint64> flocks;
    // The animals of all flocks in one list, flock after flock, so that animals can be drawn or
    // stepped through without regard to their flock.
    std::vector<qint64> animals;
};

// The lenient lookup: an unknown name gives 0. Of the names wizardReport() asks for, only the
// illness type is not also required by CatalogueIds, so it's the one that can really end up as 0.
qint64 catalogueType(const char *category, const char *name)
{
    return baseTypeId(category, name).value_or(0);
}

/// A type of the base catalogue the generated rows cannot do without.
qint64 requiredType(const char *category, const std::string &name)
{
    if (const std::optional<qint64> id = baseTypeId(category, name))
        return *id;
    // Stops the generation at once, so no rows are returned that refer to a type that doesn't
    // exist.
    throw std::logic_error("the base type catalogue lacks " + name);
}

/// The catalogue's type ids the generated rows refer to, looked up once for the whole farm.
struct CatalogueIds {
    qint64 coopScope = requiredType("scope_type", "Coop");
    qint64 buildingScope = requiredType("scope_type", "Building");
    qint64 feed = requiredType("feed_type", "Layer Mash");
    qint64 eggs = requiredType("produce_type", "Eggs");
    qint64 vaccine = requiredType("item_type", "Vaccine");
    qint64 feeding = requiredType("activity_type", "Feeding");
    qint64 disease = requiredType("mortality_cause_type", "Disease");
    // The order is fixed by the sales loop, which draws 0, 1 or 2, uses it as the index here and
    // also derives the paid amount from it: all, half or nothing.
    std::array<qint64, 3> payment{requiredType("payment_status", "fully_paid"),
                                  requiredType("payment_status", "partially_paid"),
                                  requiredType("payment_status", "unpaid")};
    qint64 usd = requiredType("currency_type", "USD");
    qint64 eur = requiredType("currency_type", "EUR");
    qint64 cash = requiredType("payment_method_type", "Cash");
    qint64 bank = requiredType("payment_method_type", "Bank Transfer");
    std::array<qint64, 3> expenseCategories{requiredType("transaction_category", "Feed"),
                                            requiredType("transaction_category", "Veterinary"),
                                            requiredType("transaction_category", "Labour")};
    qint64 salesCategory = requiredType("transaction_category", "Sales");
};

/// The report wizard's map of report number `n` of a day: each kind in turn, about a real place of the farm.
std::string wizardReport(Dice &dice, qint64 n, const DashboardPlaces &places, qint64 saleId)
{
    using nlohmann::json;
    // The coop and the animal are drawn for every kind of report, even those that use neither, so
    // these draws don't depend on the kind. An empty list takes id 1 and draws nothing.
    const auto coop = places.coops.empty() ? DashboardPlaces::Coop{1, 1}
                                           : places.coops[std::size_t(dice.between(0, qint64(places.coops.size()) - 1))];
    // The flock follows from the report number without a draw: with 4 flocks, report 2 is about
    // the third flock and report 9 about the second, on each day alike.
    const qint64 flock = places.flocks.empty() ? 1 : places.flocks[std::size_t(n) % places.flocks.size()];
    const qint64 animal = places.animals.empty() ? 1 : places.animals[std::size_t(dice.between(0, qint64(places.animals.size()) - 1))];
    json r;
    // The caller counts n from 0 again each day, so fewer than seven reports a day leave out the
    // later kinds. With 50 reports a day the feed kind comes up 8 times and the other six kinds 7
    // times each.
    switch (n % 7) {
    case 0:
        r = {{"reportType", "Feed"}, {"scopeType", "Coop"}, {"scopeId", coop.coop},
             {"feedTypeId", catalogueType("feed_type", "Layer Mash")}, {"feedQuantity", dice.between(2, 40) * 1000},
             {"waterVolume", dice.between(5, 60) * 1000}};
        break;
    case 1:
        r = {{"reportType", "Produce"}, {"scopeType", "Coop"}, {"scopeId", coop.coop},
             {"productTypeId", catalogueType("produce_type", "Eggs")}, {"produceQuantity", dice.between(20, 400)}};
        break;
    case 2:
        r = {{"reportType", "Mortality"}, {"scopeType", "Flock"}, {"scopeId", flock},
             {"mortalityCauseId", catalogueType("mortality_cause_type", "Disease")},
             {"affectedAnimalIds", json::array({animal})}};
        break;
    case 3:
        r = {{"reportType", "Illness"}, {"scopeType", "Flock"}, {"scopeId", flock},
             {"illnessTypeId", catalogueType("illness_type", "Coccidiosis")}, {"symptoms", "Low appetite"},
             {"affectedAnimalIds", json::array({animal})}};
        break;
    case 4:
        r = {{"reportType", "Visit"}, {"scopeType", "Building"}, {"scopeId", coop.building},
             {"visitorName", "Dr. Wambui Kariuki"}, {"purpose", "Routine check"}};
        break;
    case 5:
        r = {{"reportType", "Inventory"}, {"itemTypeId", catalogueType("item_type", "Vaccine")},
             {"quantity", dice.between(1, 20)}, {"fromScopeType", "Building"}, {"toScopeType", "Coop"},
             {"action", "transfer"}};
        break;
    default: {
        // Drawn in whole cents and then divided, giving 10.00 to 200.00. The sale is reported as
        // fully paid, so the paid amount repeats this value.
        const double total = double(dice.between(1000, 20000)) / 100.0;
        r = {{"reportType", "ProduceSale"}, {"saleId", saleId}, {"buyerName", "Nakuru Market"},
             {"totalAmount", total}, {"paidAmount", total}, {"paymentStatus", "fully_paid"}};
        break;
    }
    }
    return r.dump();
}

/// A year of what the dashboards read, after the farm's structure, flocks and staff: data reports of every
/// kind, per-coop and per-animal weights, sales, visits, stock and its movements, and daily activities with
/// their completions. Staff 3 (a worker) reports; staff 5 (sales) sells.
void addDashboardTables(FarmWriter &w, Dice &dice, const FarmShape &shape, qint64 firstDay, qint64 lastDay,
                        const DashboardPlaces &places, const CatalogueIds &ids)
{
    const qint64 coopScope = ids.coopScope, buildingScope = ids.buildingScope, feed = ids.feed, eggs = ids.eggs;
    const qint64 vaccine = ids.vaccine, feeding = ids.feeding;
    const std::array<qint64, 3> &payment = ids.payment;
    // Appends one key and amount pair to a repeated field. The list type is left open so that the
    // same helper fills both the feed and the produce quantities.
    const auto quantities = [](auto *list, qint64 key, double amount) {
        auto *entry = list->Add();
        entry->set_key(key);
        entry->set_amount(amount);
    };

    for (int i = 0; i < shape.inventoryItems; ++i) {
        auto &item = w.add<Inventory>("inventory");
        item.set_inventory_id(w.nextId("inventory"));
        item.set_item_type_id(vaccine);
        item.set_item_name("Stock item " + std::to_string(i + 1));
        item.set_quantity(dice.between(0, 5000));
        item.set_location("Feed Store");
        // The range starts 30 days before the last day, so that some of the stock has already
        // expired when the farm is looked at.
        item.set_expiry_date(lastDay + dice.between(-30, 365));
        item.set_unit_cost(double(dice.between(50, 5000)) / 100.0);
        // Replaces the default creation time, putting one item on each day in turn and starting
        // over after the last one. With 365 days, item 0 and item 365 both land on the first day.
        item.set_created_at((firstDay + qint64(i) % std::max<qint64>(lastDay - firstDay + 1, 1)) * kSecondsPerDay);
    }

    // The daily activities: feeding of the first coops, completed on most days.
    std::vector<qint64> activities;
    // One activity for each completion of a day, so that the day loop below can pair completion c
    // with activity c and each activity gets exactly one completion a day.
    const int activityCount = shape.completionsPerDay > 0 ? std::max(1, shape.completionsPerDay) : 0;
    for (int a = 0; a < activityCount; ++a) {
        auto &master = w.add<ActivityMaster>("activities_master");
        master.set_activity_id(w.nextId("activities_master"));
        master.set_activity_type_id(feeding);
        master.set_scope_type_id(coopScope);
        master.set_scope_id(places.coops.empty() ? 1 : places.coops[std::size_t(a) % places.coops.size()].coop);
        master.add_staff_ids(3);
        master.set_expected_execution_date(firstDay);
        master.set_expected_execution_time(7 * 3600);
        master.set_expected_completion_time(8 * 3600);
        // The repeat frequency is a single byte used as a set of weekday bits; 0x7F has all seven
        // set, which means daily. The team schedules below set just one of these bits.
        master.set_repeat_frequency(std::string(1, char(0x7F)));
        master.set_repeat_end_date(lastDay + 365);
        master.set_created_by(1);
        activities.push_back(master.activity_id());
    }

    // The wider team's schedules; no dice, so the rows drawn after them stay as they were.
    struct TeamSchedule {
        qint64 id;
        int weekdayBits; ///< 0 for a one-off
        // Only compared for a one-off, whose single day this is; a weekly schedule is matched by
        // its bit instead.
        qint64 firstDay;
    };
    std::vector<TeamSchedule> team;
    // The 6 stands for the staff generateFarm() always makes before the extra hands. Staff ids run
    // from 1 to this count, so the two places must change together or activities would be assigned
    // to staff who don't exist.
    const qint64 staffCount = 6 + shape.extraStaff;
    const qint64 days = std::max<qint64>(lastDay - firstDay + 1, 1);
    for (int a = 0; a < shape.extraActivityMasters; ++a) {
        auto &master = w.add<ActivityMaster>("activities_master");
        master.set_activity_id(w.nextId("activities_master"));
        master.set_activity_type_id(feeding);
        master.set_scope_type_id(coopScope);
        // Steps through the coops seven at a time so that neighbouring schedules fall in different
        // places. With 80 coops, schedule 1 gets index 7 and schedule 12 gets 84 % 80 = 4.
        master.set_scope_id(places.coops.empty() ? 1 : places.coops[std::size_t(a * 7) % places.coops.size()].coop);
        master.add_staff_ids(1 + a % staffCount);
        if (a % 3 == 0)
            master.add_staff_ids(1 + (a * 7 + 3) % staffCount);
        // Every fifth schedule (4, 9, 14 and so on) happens once. Its day is spread over the
        // period by the factor 37: over 365 days, schedule 4 falls 148 days after the first day
        // and schedule 14 falls 518 % 365 = 153 days after it.
        const bool oneOff = a % 5 == 4;
        const qint64 first = oneOff ? firstDay + (qint64(a) * 37) % days : firstDay;
        master.set_expected_execution_date(first);
        master.set_expected_execution_time((9 + a % 8) * 3600);
        master.set_expected_completion_time((10 + a % 8) * 3600);
        const int bits = oneOff ? 0 : 1 << (a % 7);
        // A one-off leaves both repeat fields unset; its execution date alone says when it is due.
        if (bits) {
            master.set_repeat_frequency(std::string(1, char(bits)));
            master.set_repeat_end_date(lastDay + 365);
        }
        master.set_created_by(1);
        master.set_created_at(first * kSecondsPerDay);
        team.push_back({master.activity_id(), bits, first});
    }

    // Counts the sales made so far. Ids in that table start at 1 and are handed out only in this
    // loop, so the count is also the id of the latest sale, which the wizard reports refer to.
    qint64 sales = 0;
    // Each pass adds one day's rows to all the tables, drawing from the dice as it goes. A change
    // to one table's daily count therefore shifts the random values of what follows it, on that
    // day and on the later ones.
    for (qint64 day = firstDay; day <= lastDay; ++day) {
        const qint64 dayStart = day * kSecondsPerDay;
        // Sales come before the data reports of the same day, so that a sale report can name a
        // sale that is already in the list.
        for (int s = 0; s < shape.salesPerDay; ++s) {
            auto &sale = w.add<ProduceSale>("produce_sales");
            sale.set_sale_id(w.nextId("produce_sales"));
            sale.set_sale_date(day);
            // A packed local time: seconds since 2020 times 10000, plus the offset (UTC+3) plus 1000.
            sale.set_sale_time((dayStart + 9 * 3600 + s * 600) * 10000 + 180 + 1000);
            sale.set_produce_type_id(eggs);
            sale.set_sale_quantity(double(dice.between(30, 300)));
            sale.set_seller_staff_id(5);
            const double total = double(dice.between(1000, 20000)) / 100.0;
            const std::size_t status = std::size_t(dice.between(0, 2));
            sale.set_payment_status_id(payment[status]);
            sale.set_total_amount(total);
            // Multiplying by 50 gives half the total in cents, which is rounded before going back
            // to whole units: 120.50 becomes 6025 and then 60.25.
            sale.set_paid_amount(status == 0 ? total : status == 1 ? std::round(total * 50) / 100 : 0.0);
            sale.set_buyer_name("Nakuru Market");
            sale.set_created_at(dayStart + 9 * 3600 + s * 600);
            ++sales;
        }
        for (int r = 0; r < shape.dataReportsPerDay; ++r) {
            auto &report = w.add<DataReport>("data_reports");
            report.set_report_id(w.nextId("data_reports"));
            // Left at 0 because the kind of these reports stands in the "reportType" entry of the
            // JSON below.
            report.set_report_type_id(0);
            report.set_reported_by_staff_id(3);
            report.set_report_date(day);
            // Spreads the reports evenly over the day. With 50 reports they are 1728 seconds
            // apart, and the last one, at second 84672, is still before midnight. The division
            // can't be by zero, since the loop isn't entered for a count of 0.
            const qint64 second = qint64(r) * kSecondsPerDay / shape.dataReportsPerDay;
            report.set_report_time(second);
            // When no sale has been made the reference falls back to sale 1.
            report.set_raw_data_json(wizardReport(dice, r, places, std::max<qint64>(sales, 1)));
            report.set_created_at(dayStart + second);
            report.set_updated_at(dayStart + second);
        }
        if (shape.coopWeightReports) {
            for (const DashboardPlaces::Coop &coop : places.coops) {
                auto &weights = w.add<FeedProduceWeightReport>("feed_and_produce_weight_reports");
                weights.set_report_id(w.nextId("feed_and_produce_weight_reports"));
                weights.set_report_date(day);
                weights.set_scope_type_id(coopScope);
                weights.set_scope_id(coop.coop);
                quantities(weights.mutable_feed_quantities(), feed, double(dice.between(2000, 40000)));
                weights.set_feed_animal_count(50);
                weights.set_water_volume(dice.between(5000, 60000));
                quantities(weights.mutable_produce_quantities(), eggs, double(dice.between(10, 45)));
                weights.set_animal_count(50);
                weights.set_avg_weight(dice.between(1500, 2500));
                weights.set_report_time(8 * 3600);
                weights.set_reported_by(3);
                weights.set_created_at(dayStart + 8 * 3600);
            }
        }
        // The test for a positive percentage comes first and also guards the division below.
        // Weighing happens on the first day and on each seventh day after it.
        if (shape.weeklyWeighedPercent > 0 && (day - firstDay) % 7 == 0) {
            // Turns the share into a stride: 10 percent weighs each tenth animal, 30 percent each
            // third, and anything above 100 still gives a stride of 1, which is all of them.
            const std::size_t step = std::size_t(std::max(1, 100 / shape.weeklyWeighedPercent));
            // The starting index moves up by one a week, so a different group is weighed each
            // time. With a stride of 10, the first week takes animals 0, 10, 20 and the second 1,
            // 11, 21; after ten weeks each animal has had its turn.
            for (std::size_t a = std::size_t(day - firstDay) / 7 % step; a < places.animals.size(); a += step) {
                auto &direct = w.add<AnimalFeedProduceWeightDirect>("animal_feed_and_produce_weight_direct");
                direct.set_animal_id(places.animals[a]);
                direct.set_report_date(day);
                direct.set_weight(double(dice.between(1500, 2600)) / 1000.0);
                direct.set_created_at(dayStart + 10 * 3600);
            }
        }
        for (int v = 0; v < shape.visitsPerDay; ++v) {
            auto &visit = w.add<FarmVisit>("farm_visits");
            visit.set_visit_id(w.nextId("farm_visits"));
            visit.set_visit_date(day);
            visit.set_visitor_type_id(0);
            visit.set_visitor_name("Visitor " + std::to_string(v + 1));
            visit.set_purpose("Routine check");
            visit.set_scope_type_id(buildingScope);
            visit.add_scope_ids(places.coops.empty() ? 1 : places.coops.front().building);
            // Arrival and departure are Unix times, counted from 1970, unlike the creation time
            // below, which counts from 2020. The first visit on day 0 arrives at 1577836800 +
            // 32400 = 1577869200. The hour stays between 9 and 16, so a visit also ends on its own
            // day.
            const qint64 arrival = QDateTime(QDate(2020, 1, 1).addDays(day), QTime(9 + v % 8, 0), Qt::UTC).toSecsSinceEpoch();
            visit.set_arrival_time(arrival);
            visit.set_departure_time(arrival + 3600);
            visit.set_authorized_by(1);
            visit.set_created_at(dayStart + 9 * 3600);
        }
        for (int m = 0; m < shape.movementsPerDay; ++m) {
            auto &movement = w.add<ItemMovement>("item_movements");
            movement.set_movement_id(w.nextId("item_movements"));
            movement.set_movement_date(day);
            movement.set_item_type_id(vaccine);
            movement.set_quantity(double(dice.between(1, 20)));
            movement.set_from_scope_type_id(buildingScope);
            // Building 1 is the first building made, because ids start at 1; all movements go from
            // there to the first coop.
            movement.set_from_scope_id(1);
            movement.set_to_scope_type_id(coopScope);
            movement.set_to_scope_id(places.coops.empty() ? 1 : places.coops.front().coop);
            movement.set_moved_by(3);
            movement.set_created_at(dayStart + 11 * 3600);
        }
        // The check for an empty list protects the remainder below, which would otherwise divide
        // by zero.
        for (int c = 0; c < shape.completionsPerDay && !activities.empty(); ++c) {
            auto &completion = w.add<ActivityCompletion>("activity_completions");
            completion.set_completion_id(w.nextId("activity_completions"));
            completion.set_parent_activity_id(activities[std::size_t(c) % activities.size()]);
            completion.set_completion_date(day);
            // Packed like the sale time above: the seconds times 10000, with the offset in minutes
            // plus 1000 in the last four digits. On day 0, completion 0 gives 25200 * 10000 + 1180
            // = 252001180.
            completion.set_completion_time((dayStart + 7 * 3600 + c * 30) * 10000 + 180 + 1000);
            completion.set_reported_by(3);
            // One draw in ten gives a half-finished activity; the rest are complete.
            completion.set_completion_percentage(dice.between(0, 9) == 0 ? 50 : 100);
            completion.set_created_at(dayStart + 7 * 3600 + c * 30);
        }
    }
    // The team's completions come in a pass of their own after the daily tables, so their ids
    // follow on from those given out above.
    for (qint64 day = firstDay; day <= lastDay; ++day) {
        // Day 0 was a Wednesday and gives 3, so 0 is Sunday: day 4, 5 January 2020, gives 7 % 7 =
        // 0. The result serves as a bit position and so needs days from 2020 on.
        const int weekday = int((day + 3) % 7);
        for (const TeamSchedule &t : team) {
            // A weekly schedule is skipped unless its bit matches the weekday, a one-off unless
            // this is its own day.
            if (t.weekdayBits ? (t.weekdayBits & (1 << weekday)) == 0 : day != t.firstDay)
                continue;
            // A fixed mix of the activity id and the day stands in for a dice roll, so the dice
            // sequence isn't touched. Rolls 0 to 5 count as done, with 5 only partly. For a weekly
            // schedule the roll rises by one each week, as 7 * 40503 ends in 1, so six completed
            // weeks are followed by four missed ones.
            const quint64 roll = (quint64(t.id) * 2654435761ULL + quint64(day) * 40503ULL) % 10;
            if (roll >= 6)
                continue; // not done that day
            auto &completion = w.add<ActivityCompletion>("activity_completions");
            completion.set_completion_id(w.nextId("activity_completions"));
            completion.set_parent_activity_id(t.id);
            completion.set_completion_date(day);
            completion.set_completion_time((day * kSecondsPerDay + 11 * 3600) * 10000 + 180 + 1000);
            completion.set_reported_by(3);
            completion.set_completion_percentage(roll == 5 ? 70 : 100);
            completion.set_created_at(day * kSecondsPerDay + 11 * 3600);
        }
    }
}
} // namespace

// A small farm for showing around: 8 coops, 24 animals, three weeks of reports and 30 transactions
// over the two accounts. Fields not named here keep the defaults of FarmShape.
FarmShape demoFarmShape()
{
    return {.buildings = 2,
            .sectionsPerBuilding = 2,
            .coopsPerSection = 2,
            .flocks = 4,
            .animalsPerFlock = 6,
            .reportDays = 21,
            .transactionsPerAccount = 15};
}

// Buildings, flocks and transactions grow with the scale, while the period and the size of a flock
// don't. Scale 1 gives 4 * 4 * 5 = 80 coops, 2000 animals and 2000 transactions over the two
// accounts.
FarmShape benchmarkFarmShape(int scale)
{
    return {.buildings = 4 * scale,
            .sectionsPerBuilding = 4,
            .coopsPerSection = 5,
            .flocks = 10 * scale,
            .animalsPerFlock = 200,
            .reportDays = 365,
            .transactionsPerAccount = 1000 * scale};
}

// The benchmark farm with the dashboard tables switched on. At scale 1 there are 200 activities:
// the 27 daily ones, which follow from completionsPerDay, and the 173 team schedules.
FarmShape yearOfDataFarmShape(int scale)
{
    FarmShape shape = benchmarkFarmShape(scale);
    shape.transactionsPerAccount = 2500 * scale;
    shape.dataReportsPerDay = 50 * scale;
    shape.coopWeightReports = true;
    shape.weeklyWeighedPercent = 10;
    shape.salesPerDay = 2 * scale;
    // Integer division would give 0 at small scales, so the lower bound keeps at least one visit a
    // day: scale 1 gives 1 and scale 10 gives 3. The movements below are kept above zero in the
    // same way.
    shape.visitsPerDay = std::max(1, scale * 3 / 10);
    shape.movementsPerDay = std::max(1, scale / 2);
    shape.completionsPerDay = 27 * scale;
    shape.extraActivityMasters = 173 * scale;
    shape.extraStaff = std::max(1, 44 * scale / 10);
    shape.inventoryItems = 50 * scale;
    return shape;
}

// Joins the serialized records into the bytes of a message whose field 1 is a repeated message. An
// empty list gives an empty string, which is how protobuf encodes such a message. The pointers are
// only read and must not be null.
std::string encodeRecordList(const std::vector<const google::protobuf::Message *> &records)
{
    std::string out;
    for (const google::protobuf::Message *record : records)
        appendListItem(out, record->SerializeAsString());
    return out;
}

// Writes the field key, the length and then the bytes, so the three-byte item "abc" becomes 0A 03
// 61 62 63. Protobuf allows the entries of a repeated field simply to follow one another, so a
// list can be extended without decoding what is already there.
void appendListItem(std::string &list, std::string_view item)
{
    list.push_back(char(0x0A)); // field 1, length-delimited
    appendVarint(list, item.size());
    list.append(item);
}

std::vector<GeneratedRow> generateFarm(qint64 farmId, const std::string &ownerUserId, const FarmShape &shape,
                                     quint32 seed)
{
    Dice dice(seed);
    // Without a fixed last day the farm ends today, so its dates move with the calendar; set
    // lastReportDay to get identical rows on different days.
    const qint64 lastDay = shape.lastReportDay.value_or(todayInUtc());
    // Both ends are included: 21 report days ending on day 100 start on day 80. A count of zero or
    // less still gives one day.
    const qint64 firstDay = lastDay - std::max(shape.reportDays, 1) + 1;
    // Rows that set no creation time of their own date from 30 days before the first report, so
    // the farm's structure is older than its data.
    FarmWriter w(farmId, (firstDay - 30) * kSecondsPerDay);
    const std::string &owner = ownerUserId;

    // The farm first, so its row is there when the rest arrives; its produce refers to types made next.
    auto &farm = w.add<Farm>("farms");
    farm.set_farm_id(farmId);
    farm.set_farm_owner(owner);
    farm.set_farm_name("Green Valley Farm");
    farm.set_farm_type("Livestock");
    farm.set_location("Nakuru, Kenya");
    farm.set_timezone("UTC+03:00");
    farm.set_livestock_count(qint64(shape.flocks) * shape.animalsPerFlock);
    farm.set_organic_certification(false);

    // The type rows get ids 1, 2, 3 and so on in catalogue order, whereas the references to them
    // come from baseTypeId(). The two must agree for a reference to reach the right row.
    for (const CatalogueType &entry : baseTypeCatalogue())
        fillBaseType(w.add<Type>("types"), entry, w.nextId("types"));
    const auto type = &requiredType;
    const CatalogueIds ids;
    std::map<std::string, qint64> scopeTypes;
    for (const char *scope : {"Farm", "Building", "Section", "Coop", "Flock", "Animal"})
        scopeTypes[scope] = type("scope_type", scope);
    std::array<qint64, kKinds.size()> flockTypes{};
    std::array<qint64, kKinds.size()> animalTypes{};
    // Keyed by name, so the milk shared by cows and goats is kept once.
    std::map<std::string, qint64> produceTypes;
    for (std::size_t k = 0; k < kKinds.size(); ++k) {
        flockTypes[k] = type("flock_type", kKinds[k].flockType);
        animalTypes[k] = type("animal_type", kKinds[k].animalType);
        produceTypes[kKinds[k].produce] = type("produce_type", kKinds[k].produce);
    }
    const qint64 usd = ids.usd, eur = ids.eur, cash = ids.cash, bank = ids.bank, salesCategory = ids.salesCategory;
    const std::array<qint64, 3> &expenseCategories = ids.expenseCategories;
    const qint64 feed = ids.feed, disease = ids.disease, feedingReport = ids.feeding;
    // The map is sorted by name, so its first entry is "Eggs", ahead of "Meat" and "Milk". A new
    // kind whose produce sorts earlier would change the farm's main produce.
    farm.set_primary_produce_id(produceTypes.begin()->second);
    farm.set_currency_id(usd);
    setBaseUnits(farm);

    // Paths: the farm level, then each building, section and coop.
    auto path = [&](std::optional<qint64> building, std::optional<qint64> section, std::optional<qint64> coop) {
        auto &p = w.add<Path>("paths");
        p.set_path_id(w.nextId("paths"));
        // Levels that aren't given stay unset in the row, which is how a building's path differs
        // from the path of a coop inside it.
        if (building)
            p.set_building_id(*building);
        if (section)
            p.set_section_id(*section);
        if (coop)
            p.set_coop_id(*coop);
        return p.path_id();
    };
    // This must be the first path made: it gets id 1, which flocks are given as their place when
    // the farm has no coops.
    path(std::nullopt, std::nullopt, std::nullopt);

    struct Place {
        qint64 building;
        qint64 section;
        qint64 coop;
        qint64 pathId;
    };
    std::vector<Place> coops;
    for (int b = 0; b < shape.buildings; ++b) {
        const qint64 buildingId = w.nextId("buildings");
        auto &building = w.add<Building>("buildings");
        building.set_building_id(buildingId);
        const std::string baseName = kBuildingNames[std::size_t(b) % kBuildingNames.size()];
        // The names repeat after eight buildings, and from then on the building's number is added:
        // the ninth is "Main barn 9".
        building.set_building_name(b < int(kBuildingNames.size()) ? baseName
                                                                   : baseName + " " + std::to_string(b + 1));
        building.set_path_id(path(buildingId, std::nullopt, std::nullopt));
        // Reckons 50 animals for each coop, the same count that the coop weight reports use.
        building.set_overall_capacity(qint64(shape.sectionsPerBuilding) * shape.coopsPerSection * 50);
        for (int s = 0; s < shape.sectionsPerBuilding; ++s) {
            const qint64 sectionId = w.nextId("sections");
            auto &section = w.add<Section>("sections");
            section.set_section_id(sectionId);
            section.set_section_name(std::string(1, char('A' + s % 26)) + " wing");
            section.set_path_id(path(buildingId, sectionId, std::nullopt));
            for (int c = 0; c < shape.coopsPerSection; ++c) {
                const qint64 coopId = w.nextId("coops");
                auto &coop = w.add<Coop>("coops");
                coop.set_coop_id(coopId);
                coop.set_coop_name("Pen " + std::to_string(b + 1) + char('A' + s % 26) + std::to_string(c + 1));
                const qint64 pathId = path(buildingId, sectionId, coopId);
                coop.set_path_id(pathId);
                coops.push_back({buildingId, sectionId, coopId, pathId});
            }
        }
    }

    // Flocks in the coops in turn, each with its living animals.
    struct PlacedFlock {
        qint64 id;
        Place place;
        std::vector<qint64> animals;
    };
    std::vector<PlacedFlock> flocks;
    for (int f = 0; f < shape.flocks; ++f) {
        // The kinds take turns, so from the fifth flock on a kind comes round again and its name
        // gets a number: flock 4 is "Layer hens 2".
        const std::size_t k = std::size_t(f) % kKinds.size();
        const qint64 flockId = w.nextId("flocks");
        auto &flock = w.add<Flock>("flocks");
        flock.set_flock_id(flockId);
        flock.set_flock_name(std::string(kKinds[k].flockName) + (f < int(kKinds.size()) ? "" : " " + std::to_string(f / int(kKinds.size()) + 1)));
        flock.set_flock_type_id(flockTypes[k]);
        flock.set_initial_animal_count(shape.animalsPerFlock);
        flock.set_current_animal_count(shape.animalsPerFlock);
        flock.set_death_rate(0.0);
        // Flocks fill the coops from the front and start over when they run out. In the demo shape
        // the four flocks take the first four coops, which all lie in building 1.
        const Place place = coops.empty() ? Place{0, 0, 0, 1} : coops[std::size_t(f) % coops.size()];
        PlacedFlock placed{flockId, place, {}};
        for (int a = 0; a < shape.animalsPerFlock; ++a) {
            const qint64 animalId = w.nextId("animals");
            auto &animal = w.add<Animal>("animals");
            animal.set_animal_id(animalId);
            animal.set_path_id(place.pathId);
            animal.set_flock_id(flockId);
            animal.set_animal_type_id(animalTypes[k]);
            // Births lie 60 to 700 days before the first report, so each animal exists for the
            // whole period.
            animal.set_birth_date(firstDay - dice.between(60, 700));
            animal.set_status(kAliveHealthyVaccinated);
            placed.animals.push_back(animalId);
        }
        flocks.push_back(std::move(placed));
    }

    // Staff of every role; the limited worker looks after the first building only.
    auto staff = [&](const std::string &userId, const char *name, const char *role, bool wholeFarm, bool finance) -> Staff & {
        // Returns the row so that the caller can add assignments to it later. The staff ids follow
        // the order of the calls below.
        auto &s = w.add<Staff>("staff");
        s.set_staff_id(w.nextId("staff"));
        s.set_user_id(userId);
        s.set_name(name);
        s.set_role(role);
        s.set_is_whole_farm_assigned(wholeFarm);
        s.set_has_finance_access(finance);
        s.set_is_active(true);
        return s;
    };
    // Gives each farm its own block of a hundred user ids: farm 7 starts at 9000700, and its
    // manager is 9000701. Blocks stay apart as long as n is below 100.
    const auto madeUpUser = [&](int n) { return std::to_string(9000000 + farmId * 100 + n); };
    // The order of these calls is fixed, because other rows name staff by number: 1 authorizes
    // visits and creates activities, 3 reports and 5 sells. A new member must be added after
    // these.
    staff(owner, "Grace Wanjiru", "FarmOwner", true, true);
    staff(madeUpUser(1), "Peter Otieno", "FarmManager", true, true);
    staff(madeUpUser(2), "Mary Achieng", "Worker", true, false);
    auto &limited = staff(madeUpUser(3), "John Kamau", "Worker", false, false);
    if (!coops.empty()) {
        const qint64 firstBuilding = coops.front().building;
        limited.add_assigned_building_ids(firstBuilding);
        std::vector<qint64> sections;
        for (const Place &p : coops) {
            if (p.building != firstBuilding)
                continue;
            // The coops were made section by section, so those of one section stand together and
            // comparing with the last section noted is enough to list each one once.
            if (sections.empty() || sections.back() != p.section) {
                sections.push_back(p.section);
                limited.add_assigned_section_ids(p.section);
            }
            limited.add_assigned_coop_ids(p.coop);
        }
        for (const PlacedFlock &f : flocks) {
            if (f.place.building != firstBuilding)
                continue;
            limited.add_assigned_flock_ids(f.id);
            for (const qint64 animal : f.animals)
                limited.add_assigned_animal_ids(animal);
        }
    }
    staff(madeUpUser(4), "Ann Njeri", "SalesPersonnel", true, true);
    staff(madeUpUser(5), "Dr. Samuel Mwangi", "Veterinarian", false, false);
    for (int s = 0; s < shape.extraStaff; ++s)
        staff(madeUpUser(10 + s), ("Farm hand " + std::to_string(s + 1)).c_str(), "Worker", true, false);

    // Two accounts in different currencies, each with its transactions over the report days.
    struct AccountMade {
        qint64 id;
        double balance;
    };
    std::vector<AccountMade> accounts;
    // Colours as the client reads and writes them: eight hex digits, alpha first.
    for (const auto &[name, currency, currencyId, colour, accountType] :
         {std::tuple{"Main account", "USD", usd, "ff4caf50", type("account_type", "Bank")},
          std::tuple{"Euro savings", "EUR", eur, "ff2196f3", type("account_type", "Cash")}}) {
        auto &account = w.add<Account>("accounts");
        account.set_account_id(w.nextId("accounts"));
        account.set_account_name(name);
        account.set_currency(currency);
        account.set_currency_id(currencyId);
        account.set_is_active(true);
        // The list is filled at the end of each round, so it's empty only for the first account,
        // which becomes the default.
        account.set_is_default(accounts.empty());
        account.set_exclude_from_stats(false);
        account.set_rate_multiplier(1.0);
        account.set_color(colour);
        account.set_account_type_id(accountType);
        double balance = 0;
        for (int t = 0; t < shape.transactionsPerAccount; ++t) {
            auto &transaction = w.add<Transaction>("transactions");
            transaction.set_transaction_id(w.nextId("transactions"));
            transaction.set_account_id(account.account_id());
            // Transactions 0, 3, 6 and so on are income. The type, sign, amount range and category
            // all follow from this one flag.
            const bool income = t % 3 == 0;
            // Expenses are stored negative, as the client sends and reads them; the balance adds the signed amount.
            const double amount = income ? dice.amount(80, 600) : -dice.amount(5, 150);
            transaction.set_record_type(income ? "I" : "E");
            transaction.set_amount(amount);
            transaction.set_subcategory(income ? salesCategory
                                               : expenseCategories[std::size_t(dice.between(0, 2))]);
            transaction.set_payment_method_id(dice.between(0, 1) ? cash : bank);
            // Spreads the transactions evenly and in date order over the period. In the demo, the
            // last of 15 over 21 days falls 14 * 21 / 15 = 19 days after the first day, so the
            // last day is never passed.
            transaction.set_date(firstDay + qint64(t) * std::max<qint64>(shape.reportDays, 1) /
                                                std::max(shape.transactionsPerAccount, 1));
            transaction.set_description(income ? "Produce sale" : "Farm expense");
            balance += amount;
        }
        // Rounded to cents, since adding many decimal fractions as doubles leaves small errors. It
        // can only be set here, once the amounts have been added up.
        account.set_balance(std::round(balance * 100) / 100);
        accounts.push_back({account.account_id(), balance});
    }

    // Daily reports: feeding, the health round, now and then a death and a cleaning.
    const qint64 animalCount = qint64(shape.flocks) * shape.animalsPerFlock;
    for (qint64 day = firstDay; day <= lastDay; ++day) {
        auto &report = w.add<DataReport>("data_reports");
        report.set_report_id(w.nextId("data_reports"));
        report.set_report_type_id(feedingReport);
        report.set_reported_by_staff_id(3);
        report.set_report_date(day);
        report.set_report_time(7 * 3600 + dice.between(0, 3600));
        report.set_raw_data_json("{\"feed_type_id\":" + std::to_string(feed) + ",\"quantity\":" +
                                 std::to_string(dice.between(40, 120)) + "}");
        report.set_created_at(day * kSecondsPerDay);

        auto &health = w.add<DailyHealthStatus>("daily_health_status");
        health.set_report_date(day);
        // At most three animals are ill, and no more than the farm has. With no animals nothing is
        // drawn, as the range from 1 to 0 below would be empty.
        const qint64 ill = animalCount > 0 ? dice.between(0, std::min<qint64>(3, animalCount)) : 0;
        health.set_ill_animal_count(ill);
        for (qint64 i = 0; i < ill; ++i)
            health.add_affected_animals_ids(dice.between(1, animalCount));
        health.set_created_at(day * kSecondsPerDay);

        // One death a week, on the fourth day of each week counted from the first day: three in
        // the 21 days of the demo.
        if ((day - firstDay) % 7 == 3 && animalCount > 0) {
            auto &mortality = w.add<MortalityReport>("mortality_reports");
            mortality.set_mortality_date(day);
            mortality.set_total_mortality_count(1);
            mortality.set_mortality_cause_counts_json("{\"" + std::to_string(disease) + "\":1}");
            mortality.set_notes("Found in the morning round");
            mortality.set_reported_by(3);
            mortality.set_created_at(day * kSecondsPerDay);
        }
        if ((day - firstDay) % 7 == 0) {
            auto &cleaning = w.add<DailySanitationStatus>("daily_sanitation_status");
            cleaning.set_sanitation_date(day);
            cleaning.set_scope_type_id(scopeTypes["Building"]);
            // Building ids were handed out from 1 without gaps, so counting up to the number of
            // buildings names them all.
            for (int b = 1; b <= shape.buildings; ++b)
                cleaning.add_cleaned_buildings_ids(b);
            cleaning.set_cleaned_by(3);
            cleaning.set_created_at(day * kSecondsPerDay);
        }
    }

    for (const auto &[key, title, text] :
         {std::tuple{"egg_production", "Egg production", "Laying is steady this week."},
          std::tuple{"finance_overview", "Finances", "Feed is the largest cost this month."}}) {
        auto &insight = w.add<FarmWidgetInsight>("farm_widget_insights");
        // The farm's id is part of the text, so the insights of several farms don't clash: farm 7
        // gets "demo-egg_production-7".
        insight.set_insight_id(std::string("demo-") + key + "-" + std::to_string(farmId));
        insight.set_widget_key(key);
        insight.set_widget_title(title);
        insight.set_short_insight(text);
        insight.set_long_insight(text);
        insight.set_created_at(lastDay * kSecondsPerDay);
    }
    DashboardPlaces places;
    for (const Place &p : coops)
        places.coops.push_back({p.building, p.coop});
    for (const PlacedFlock &f : flocks) {
        places.flocks.push_back(f.id);
        places.animals.insert(places.animals.end(), f.animals.begin(), f.animals.end());
    }
    // Runs last so that its dice draws come after those above; changing the dashboard counts
    // leaves the values of the basic farm as they were. Its data reports continue the numbering of
    // the daily ones.
    addDashboardTables(w, dice, shape, firstDay, lastDay, places, ids);
    return w.take();
}

} // namespace tolvane::devserver
