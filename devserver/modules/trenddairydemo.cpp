// What the demo farm's chart cards need beside the coop history: the dairy herd of "Main barn", reported for
// the coop its cows stand in (else the barn) each day (their Dairy Meal, their weight and the day's milk in
// millilitres), so the production card has Milk in litres beside the eggs and a building chosen in the feed and
// weight card has figures of its own; and the farm's stored insights of the staff comparison, health and production cards (the feed and weight
// card has none, so its no-insight text shows). Topped up to today at each start, idempotent by day.
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/farmwidgetinsight.pb.h"
#include "devserver/proto/feedproduceweightreport.pb.h"

#include <QtCore/QDate>

#include <algorithm>
#include <set>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

namespace {

using demo::DemoFarmId;
const QString DairyLastDayKey = u"chart_demo_last_day"_s;
/// Raise it when the place the herd reports at changes: the earlier reports move there, once.
constexpr int HerdPlaceVersion = 1;
const QString HerdPlaceVersionKey = u"chart_demo_herd_place_version"_s;
constexpr qint64 DairyHistoryDays = 400;
/// The herd reported when the farm keeps no dairy cows of its own.
constexpr qint64 HerdSize = 8;

using demo::spread;

void addInsights(FarmStore &store, qint64 today)
{
    const struct {
        const char *key, *title, *shortText, *longText;
    } insights[] = {
        {"activity_staff_comparison", "Staff comparison", "Most of the team completes over 80% of its work.",
         "Completion is lowest on weekend feeding rounds; pairing the newer workers with Peter there would close "
         "most of the gap."},
        {"activity_completion_chart", "Activity completion", "Scheduled work is mostly done; cleaning lags behind.",
         "Daily completion stays near 80%, with the cleaning rounds of the coops finished least often; moving "
         "them to the morning shift would lift the running average."},
        {"analytics_health_trend", "Health trend", "Illnesses rise with the rains, as every year.",
         "Illness counts climb from March and October with the rains; vaccinating and dry litter before then kept "
         "deaths below last season's."},
        {"analytics_production_trend", "Production trend", "Laying dips on the days the flock is unwell.",
         "Egg counts follow the health rounds: the weeks with the most ill birds lay about a fifth less, while "
         "milk from the dairy stays steady."},
    };
    std::vector<FarmWidgetInsight> rows;
    for (const auto &i : insights) {
        const std::string id = std::string("demo-") + i.key + "-" + std::to_string(DemoFarmId);
        if (store.rowPayload(DemoFarmId, "farm_widget_insights", id))
            continue;
        FarmWidgetInsight &row = rows.emplace_back();
        row.set_insight_id(id);
        row.set_farm_id(DemoFarmId);
        row.set_widget_key(i.key);
        row.set_widget_title(i.title);
        row.set_short_insight(i.shortText);
        row.set_long_insight(i.longText);
        row.set_created_at(std::min(today * 86400 + 6 * 3600, ops::rowStamp()));
    }
    demo::putBatch(store, DemoFarmId, "farm_widget_insights", rows);
}

void seedHerd(DevServer &server)
{
    FarmStore *store = demo::demoFarmStore(server, DemoFarmId);
    if (!store)
        return;
    accounts::AccountsStore settings(server.database());
    const qint64 today = demo::today();
    addInsights(*store, today);
    demo::FarmTypes types(*store, DemoFarmId);
    const qint64 buildingScope = types.id("scope_type", "Building");
    const qint64 milk = types.id("produce_type", "Milk");
    const qint64 meal = types.ensure("feed_type", "Dairy Meal");
    qint64 barn = 0;
    for (const Building &b : ops::readRows<Building>(*store, DemoFarmId, "buildings")) {
        if (b.building_name() == "Main barn")
            barn = b.building_id();
    }
    if (!buildingScope || !milk || !barn)
        return;
    // The herd reports at the coop its cows stand in, so the barn's hens are not fed its dairy meal; without one,
    // at the barn.
    const qint64 cowType = types.id("animal_type", "Dairy Cow");
    qint64 scopeType = buildingScope, scopeId = barn, housed = 0;
    for (const auto &[coop, cows] : demo::livingAnimalsByCoop(*store, DemoFarmId, cowType)) {
        if (cows > housed && types.id("scope_type", "Coop")) {
            scopeType = types.id("scope_type", "Coop");
            scopeId = coop;
            housed = cows;
        }
    }
    const qint64 stampNow = ops::rowStamp();
    if (settings.setting(HerdPlaceVersionKey) != QString::number(HerdPlaceVersion)) {
        std::vector<FeedProduceWeightReport> moved;
        for (FeedProduceWeightReport r :
             ops::readRows<FeedProduceWeightReport>(*store, DemoFarmId, "feed_and_produce_weight_reports")) {
            if (r.scope_type_id() != buildingScope || r.scope_id() != barn || r.reported_by() != 4 ||
                r.report_time() != 6 * 3600 || r.updated_at() != r.created_at() || scopeId == barn)
                continue;
            r.set_scope_type_id(scopeType);
            r.set_scope_id(scopeId);
            r.set_updated_at(stampNow);
            moved.push_back(r);
        }
        demo::putBatch(*store, DemoFarmId, "feed_and_produce_weight_reports", moved);
        settings.setSetting(HerdPlaceVersionKey, QString::number(HerdPlaceVersion));
    }
    const qint64 last = settings.setting(DairyLastDayKey, QString::number(today - DairyHistoryDays)).toLongLong();
    if (last >= today)
        return;
    const qint64 first = std::max(last + 1, today - DairyHistoryDays + 1);
    // The herd is the farm's own dairy cows: 11 to 12.5 kg of meal and 11 to 19 L of milk a cow a day.
    qint64 herd = 0;
    for (const Animal &a : ops::readRows<Animal>(*store, DemoFarmId, "animals"))
        herd += cowType && a.animal_type_id() == cowType && (a.status() & 1) ? 1 : 0;
    if (herd < 1)
        herd = HerdSize;
    std::set<qint64> reported;
    for (const FeedProduceWeightReport &r :
         ops::readRows<FeedProduceWeightReport>(*store, DemoFarmId, "feed_and_produce_weight_reports")) {
        if (r.scope_type_id() == scopeType && r.scope_id() == scopeId)
            reported.insert(r.report_date());
    }
    qint64 reportId = store->nextId(DemoFarmId, "feed_and_produce_weight_reports");
    std::vector<FeedProduceWeightReport> reports;
    for (qint64 day = first; day <= today; ++day) {
        if (reported.contains(day))
            continue;
        const qint64 age = day - (today - DairyHistoryDays);
        // Lactation falls slowly over the year and picks up again after the calvings in the short rains.
        const int month = QDate(2020, 1, 1).addDays(day).month();
        const double lactation = month >= 10 || month <= 1 ? 1.1 : 1.0 - 0.02 * (month - 2);
        FeedProduceWeightReport &r = reports.emplace_back();
        r.set_report_id(reportId++);
        r.set_report_date(day);
        r.set_scope_type_id(scopeType);
        r.set_scope_id(scopeId);
        auto *feed = r.add_feed_quantities();
        feed->set_key(meal);
        feed->set_amount(double(herd * (11000 + spread(day, 1, 1500)))); // grams for the herd
        r.set_feed_animal_count(herd);
        r.set_water_volume(herd * (60000 + spread(day, 2, 8000))); // mL
        auto *produce = r.add_produce_quantities();
        produce->set_key(milk);
        produce->set_amount(double(qint64(herd * (14000 + spread(day, 3, 3000)) * lactation))); // mL
        r.set_animal_count(herd);
        r.set_avg_weight(430000 + 40 * age + spread(day, 4, 6000)); // grams
        r.set_report_time(6 * 3600);
        r.set_reported_by(4);
        r.set_farm_id(DemoFarmId);
        r.set_created_at(std::min(day * 86400 + 6 * 3600, stampNow));
        r.set_updated_at(r.created_at());
    }
    demo::putBatch(*store, DemoFarmId, "feed_and_produce_weight_reports", reports);
    settings.setSetting(DairyLastDayKey, QString::number(today));
    qCInfo(lcDevServer) << "demo dairy history added up to day" << today << ":" << reports.size() << "herd days";
}

} // namespace

void trenddairydemo(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) { seedHerd(server); });
}

} // namespace tolvane::devserver::modules
