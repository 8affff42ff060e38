// Farm visits: durations and statuses by calendar day, the visitor types' names, literal purpose filters and
// the sort orders of the full view.
#include "reportsfixture.h"

#include "dashboard/data/farmvisits.h"
#include "dashboard/data/dashboardjobs.h"
#include "database/daynumbers.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

// Both helpers are pure functions, so the tables below need no database. visitDurationMinutes
// feeds visitStatus: the minutes it yields, or their absence, decide how a visit of today is
// shown.
TEST(FarmVisits, DurationsAndStatuses)
{
    struct Duration {
        std::optional<qint64> arrival, departure, minutes;
    };
    // Seconds become minutes rounded half up: 90 s is 1.5 minutes and gives 2, 30 s gives 1 and 29
    // s gives 0. An absent time or a departure before the arrival gives no duration, not 0 or a
    // negative number.
    for (const Duration &c : {Duration{3600, 5400, 30}, Duration{0, 90, 2}, Duration{0, 30, 1}, Duration{0, 29, 0},
                              Duration{5400, 3600, std::nullopt}, Duration{3600, std::nullopt, std::nullopt},
                              Duration{std::nullopt, 3600, std::nullopt}}) {
        SCOPED_TRACE(testing::Message() << c.arrival.value_or(-1) << " to " << c.departure.value_or(-1));
        EXPECT_EQ(visitDurationMinutes(c.arrival, c.departure), c.minutes);
    }
    struct Status {
        qint64 day;
        std::optional<qint64> minutes;
        const char *status;
    };
    constexpr qint64 today = 2000;
    // The day is judged first: tomorrow is Scheduled even with 30 minutes on record, and a past
    // day is Completed even without any. Only for today do the minutes matter, where none or 0
    // means In_Progress and 30 means Completed.
    for (const Status &c : {Status{today + 1, std::nullopt, "Scheduled"}, Status{today + 1, 30, "Scheduled"},
                            Status{today - 2, std::nullopt, "Completed"}, Status{today - 1, std::nullopt, "Completed"},
                            Status{today, std::nullopt, "In_Progress"}, Status{today, 0, "In_Progress"},
                            Status{today, 30, "Completed"}}) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(visitStatus(c.day, c.minutes, today), QString::fromLatin1(c.status));
    }
}

namespace {

// Five visits of the fixture's farm and one of farm 8, with days counted from today, so the
// expected lists are the same whatever date the fixture's clock holds.
struct VisitsFarm : ReportsFixture {
    VisitsFarm()
    {
        // Type 82 repeats the name Veterinarian on farm 8. A lookup by name that left out the farm
        // could find it in place of 80.
        database->customStatement(u"INSERT INTO types (type_id, type_name, type_type, is_system, farm_id) VALUES "
                                  "(80, 'Veterinarian', 'visitor_type', 1, 7), (81, 'Supplier', 'visitor_type', 1, 7), "
                                  "(82, 'Veterinarian', 'visitor_type', 1, 8)"_s);
        // This has to come before the first add, as every visit's day is an offset from it.
        today = db::dayNumberFromDate(now);
        // id, day, type, name, purpose, arrival, departure
        add(1, today - 3, 80, u"Dr. Wambui"_s, u"Vaccination"_s, 9 * 3600, 10 * 3600 + 30 * 60);
        // This purpose and the next are a pair: read as wildcards, "50%" and "5_0" would both
        // match "500 feeders" as well.
        add(2, today - 1, 81, u"Joseph"_s, u"Feed delivery: 50% off"_s, 14 * 3600, 14 * 3600 + 45 * 60);
        add(3, today, 81, u"Peter"_s, u"500 feeders"_s, 8 * 3600, std::nullopt);
        // A planned visit with everything optional left NULL; it shows how lists treat missing
        // names, purposes and times.
        add(4, today + 1, 80, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
        add(5, today - 2, 99, u"Anna"_s, u"FEED samples"_s, 10 * 3600, 9 * 3600); // departure before arrival
        // This visit must not turn up in any list, although its day is today and its purpose is
        // the same as visit 1's.
        add(6, today, 82, u"Elsewhere"_s, u"Vaccination"_s, 0, 60, 8);
    }

    // Empty optionals are stored as NULL. Every row gets the same created_at, so that column
    // cannot explain an expected order.
    void add(qint64 id, qint64 day, qint64 type, std::optional<QString> name, std::optional<QString> purpose,
             std::optional<qint64> arrival, std::optional<qint64> departure, qint64 farm = kFarm)
    {
        database->customStatement(
            u"INSERT INTO farm_visits (visit_id, visit_date, visitor_type_id, visitor_name, visitor_contact, purpose, "
            "arrival_time, departure_time, farm_id, created_at) VALUES (?, ?, ?, ?, NULL, ?, ?, ?, ?, 100)"_s,
            {id, day, type, name, purpose, arrival, departure, farm});
    }

    // Overwrites the query's farm and day, so a case states just its filters and sort order.
    json all(FarmVisitsQuery query)
    {
        query.farmId = kFarm;
        query.today = today;
        return listAllFarmVisits(*database, query);
    }

    // Keeps the list's order, so one comparison checks both which visits are listed and how they
    // are sorted.
    static std::vector<qint64> ids(const json &list)
    {
        std::vector<qint64> out;
        for (const json &e : list)
            out.push_back(e["visitId"].get<qint64>());
        return out;
    }

    qint64 today = 0;
};

} // namespace

TEST(FarmVisits, TheLatestVisitsWithTheirTypesAndStatuses)
{
    VisitsFarm f;
    // The limit of 3 cuts off visits 5 and 1, the two oldest of the farm's five.
    const json list = listRecentFarmVisits(*f.database, {.farmId = ReportsFixture::kFarm, .limit = 3, .today = f.today});
    EXPECT_EQ(VisitsFarm::ids(list), (std::vector<qint64>{4, 3, 2}));
    EXPECT_EQ(list[0]["status"], "Scheduled");
    EXPECT_EQ(list[0]["visitorName"], "") << "the card words a missing name and purpose";
    EXPECT_EQ(list[0]["purpose"], "");
    EXPECT_EQ(list[0]["visitorType"], "Veterinarian");
    EXPECT_EQ(list[0]["notes"], "");
    EXPECT_EQ(list[1]["status"], "In_Progress") << "today, no departure yet";
    // A visit without a departure carries a null duration, not 0, which would read as a measured
    // length.
    EXPECT_TRUE(list[1]["duration"].is_null());
    EXPECT_EQ(list[2]["status"], "Completed");
    EXPECT_EQ(list[2]["duration"], 45);
    EXPECT_EQ(list[2]["visitorType"], "Supplier");
    EXPECT_EQ(list[2]["visitDate"], isoText(db::dateFromDayNumber(f.today - 1)));
    // Pins the number of fields in an entry, so adding or dropping one fails here.
    EXPECT_EQ(list[2].size(), 11u);
}

TEST(FarmVisits, TheFullListsFiltersAndOrders)
{
    VisitsFarm f;
    struct Case {
        const char *name;
        FarmVisitsQuery query;
        std::vector<qint64> ids;
    };
    // Ties and unknown values fall back to newest first. By length, visit 1 has 90 minutes and
    // visit 2 has 45; 4, 3 and 5 have no duration and follow by day. By type the order is that of
    // the ids 80, 81 and 99, not of the names, since Supplier would then precede Veterinarian.
    const std::vector<Case> cases{
        {"by date, newest first", {}, {4, 3, 2, 5, 1}},
        {"one visitor type of this farm", {.visitorTypeFilter = u"Veterinarian"_s}, {4, 1}},
        {"a type the farm lacks lists every type", {.visitorTypeFilter = u"Plumber"_s}, {4, 3, 2, 5, 1}},
        {"All is no filter", {.visitorTypeFilter = u"All"_s, .purposeFilter = u"All"_s}, {4, 3, 2, 5, 1}},
        {"a purpose piece, any case", {.purposeFilter = u"feed"_s}, {3, 2, 5}},
        {"% is a literal percent sign", {.purposeFilter = u"50%"_s}, {2}},
        {"_ is a literal underscore", {.purposeFilter = u"5_0"_s}, {}},
        {"by visitor, unnamed last", {.sortBy = u"Visitor"_s}, {5, 1, 2, 3, 4}},
        {"by type", {.sortBy = u"Type"_s}, {4, 1, 3, 2, 5}},
        {"by length, longest first, unknown lengths last", {.sortBy = u"Duration"_s}, {1, 2, 4, 3, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VisitsFarm::ids(f.all(c.query)), c.ids);
    }
    EXPECT_EQ(resolveVisitorTypeId(*f.database, ReportsFixture::kFarm, u"Veterinarian"_s), 80);
    // The type name must match in case, unlike the purpose filter, which finds "FEED samples" for
    // "feed".
    EXPECT_EQ(resolveVisitorTypeId(*f.database, ReportsFixture::kFarm, u"veterinarian"_s), std::nullopt);
}

TEST(FarmVisits, TheRequestsAreKeyedByFarmFiltersAndDay)
{
    farm::FarmDataState data = farm::FarmDataLoadedState{};
    const QDateTime now(QDate(2026, 3, 14), QTime(12, 0));
    const RequestContext context{data, now};
    // The day is part of both keys, so a result computed yesterday, whose statuses depend on that
    // day, is not taken for today's.
    const qint64 day = db::dayNumberFromDate(now);
    EXPECT_EQ(toRequest(RequestFarmVisitData{.farmId = 7}, context).requestKey(),
              u"farm_visit_info_7_6_"_s + QString::number(day));
    const DashboardRequest all = toRequest(RequestAllFarmVisitData{.farmId = 7, .purposeFilter = u"feed"_s}, context);
    // Filters left unset stand in the key as null, which keeps each value in its own place.
    EXPECT_EQ(all.requestKey(), u"all_farm_visit_info_7_null_feed_null_"_s + QString::number(day));
    EXPECT_EQ(all.spec->dataKeys(all.inputs).front().key, u"allFarmVisitInfoData"_s);
    EXPECT_FALSE(all.spec->freshSkip);
    EXPECT_EQ(all.spec->throttle, Throttle::none);
}

} // namespace tolvane::dashboard::test
