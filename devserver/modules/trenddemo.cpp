// What the demo farm's trend charts draw: about 400 days of each coop's daily feed, water, eggs and weights (by
// the hens the coop holds, as `demo::layerDay` has a small farm's coop report them), a weekly weighing of the
// layer flock on the same growth curve, and the health round of every day with the illnesses and deaths of the
// rainy seasons (March to May and October to December) above those of the dry months. At each start the days
// up to today are added where the farm has no row yet (idempotent by day: a coop's day, a weighing or a health
// day already there, the user's own included, is never rewritten). Sorts after farmdashboarddemo.cpp, which
// adds its own coop reports of the latest days first.
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/animalfeedproduceweightdirect.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/dailyhealthstatus.pb.h"
#include "devserver/proto/feedproduceweightreport.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/mortalityreport.pb.h"

#include <QtCore/QDate>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

namespace {

using demo::DemoFarmId;
/// The last day whose rows were added.
const QString TrendLastDayKey = u"trend_demo_last_day"_s;
/// How many days back the history reaches.
constexpr qint64 TrendHistoryDays = 400;
/// Raise it when the rules of the coop days or the weighings change: the rows this module wrote before, and
/// that nobody has edited since, are written again by the new rules (same ids), once.
constexpr int TrendRulesVersion = 2;
const QString TrendRulesVersionKey = u"trend_demo_rules_version"_s;
/// Where the module's days are counted from, so rewritten rows grow on the same curve.
using demo::TrendFirstDayKey;

/// How much of the year's illness a month sees: the long rains (March to May) and the short rains (October to
/// December) bring coccidiosis and respiratory trouble.
constexpr std::array<double, 12> Season{0.3, 0.3, 0.7, 1.0, 0.9, 0.4, 0.3, 0.3, 0.4, 0.8, 1.0, 0.6};

using demo::spread;

double seasonOf(qint64 day)
{
    return Season[std::size_t(QDate(2020, 1, 1).addDays(day).month() - 1)];
}

/// A layer's Monday weighing with the day's ration it was given: its weight on the coops' growth curve.
void fillWeighing(AnimalFeedProduceWeightDirect &w, qint64 day, qint64 animal, qint64 feed, qint64 age)
{
    w.clear_feed_quantities();
    auto *ration = w.add_feed_quantities();
    ration->set_key(feed);
    ration->set_amount(double(110 + spread(day, animal, 16)));
    w.set_weight(double(demo::layerWeight(age, animal))); // grams
}

/// Writes the module's earlier rows again by today's rules, once per rules version: the coop days and weighings
/// it made (by the demo reporter, at its hours) that nobody has edited since. Ids stay; the rows are stamped now,
/// so every device syncs them again.
void rewriteEarlierRows(FarmStore &store, accounts::AccountsStore &settings, qint64 today)
{
    if (settings.setting(TrendRulesVersionKey) == QString::number(TrendRulesVersion))
        return;
    const qint64 origin = settings.setting(TrendFirstDayKey, QString::number(today - TrendHistoryDays)).toLongLong();
    settings.setSetting(TrendFirstDayKey, QString::number(origin));
    const demo::FarmTypes types(store, DemoFarmId);
    const qint64 coopScope = types.id("scope_type", "Coop");
    const qint64 feed = types.id("feed_type", "Layer Mash");
    const qint64 eggs = types.id("produce_type", "Eggs");
    const std::map<qint64, qint64> hens = demo::layersByCoop(store, DemoFarmId);
    const qint64 stamp = ops::rowStamp();
    std::vector<FeedProduceWeightReport> reports;
    for (FeedProduceWeightReport r :
         ops::readRows<FeedProduceWeightReport>(store, DemoFarmId, "feed_and_produce_weight_reports")) {
        const auto held = hens.find(r.scope_id());
        if (r.scope_type_id() != coopScope || r.reported_by() != 4 || r.report_time() != 8 * 3600 ||
            r.updated_at() != r.created_at() || held == hens.end())
            continue;
        demo::fillCoopDay(r, r.report_date(), coopScope, r.scope_id(), held->second, feed, eggs, seasonOf(r.report_date()),
                    r.report_date() - origin);
        r.set_updated_at(stamp);
        reports.push_back(r);
    }
    std::vector<AnimalFeedProduceWeightDirect> weighings;
    for (AnimalFeedProduceWeightDirect w :
         ops::readRows<AnimalFeedProduceWeightDirect>(store, DemoFarmId, "animal_feed_and_produce_weight_direct")) {
        if (w.updated_at() != w.created_at() || w.created_at() % 86400 != 10 * 3600)
            continue;
        fillWeighing(w, w.report_date(), w.animal_id(), feed, w.report_date() - origin);
        w.set_updated_at(stamp);
        weighings.push_back(w);
    }
    demo::putBatch(store, DemoFarmId, "feed_and_produce_weight_reports", reports);
    demo::putBatch(store, DemoFarmId, "animal_feed_and_produce_weight_direct", weighings);
    settings.setSetting(TrendRulesVersionKey, QString::number(TrendRulesVersion));
    qCInfo(lcDevServer) << "demo coop days and weighings written again by rules version" << TrendRulesVersion << ":"
                        << reports.size() << "coop days," << weighings.size() << "weighings";
}

void seedHistory(DevServer &server)
{
    FarmStore *store = demo::demoFarmStore(server, DemoFarmId);
    if (!store)
        return;
    accounts::AccountsStore settings(server.database());
    const qint64 today = demo::today();
    rewriteEarlierRows(*store, settings, today);
    const qint64 last = settings.setting(TrendLastDayKey, QString::number(today - TrendHistoryDays)).toLongLong();
    if (last >= today)
        return;
    const qint64 first = std::max(last + 1, today - TrendHistoryDays + 1);
    const qint64 origin = settings.setting(TrendFirstDayKey, QString::number(today - TrendHistoryDays)).toLongLong();
    settings.setSetting(TrendFirstDayKey, QString::number(origin));

    const demo::FarmTypes types(*store, DemoFarmId);
    const qint64 coopScope = types.id("scope_type", "Coop");
    const qint64 feed = types.id("feed_type", "Layer Mash");
    const qint64 eggs = types.id("produce_type", "Eggs");
    const qint64 disease = types.id("mortality_cause_type", "Disease");

    // What the farm already has, by day: no day of a coop, an animal or the farm is added twice.
    std::set<std::tuple<qint64, qint64, qint64>> coopDays;
    for (const FeedProduceWeightReport &r :
         ops::readRows<FeedProduceWeightReport>(*store, DemoFarmId, "feed_and_produce_weight_reports"))
        coopDays.emplace(r.scope_type_id(), r.scope_id(), r.report_date());
    std::set<std::pair<qint64, qint64>> weighed;
    for (const AnimalFeedProduceWeightDirect &r :
         ops::readRows<AnimalFeedProduceWeightDirect>(*store, DemoFarmId, "animal_feed_and_produce_weight_direct"))
        weighed.emplace(r.animal_id(), r.report_date());
    std::set<qint64> healthDays, mortalityDays;
    for (const DailyHealthStatus &r : ops::readRows<DailyHealthStatus>(*store, DemoFarmId, "daily_health_status"))
        healthDays.insert(r.report_date());
    for (const MortalityReport &r : ops::readRows<MortalityReport>(*store, DemoFarmId, "mortality_reports"))
        mortalityDays.insert(r.mortality_date());

    const std::vector<Coop> coops = ops::readRows<Coop>(*store, DemoFarmId, "coops");
    const std::map<qint64, qint64> hens = demo::layersByCoop(*store, DemoFarmId);
    qint64 layers = 0; // the layer hens, else the first flock
    for (const Flock &f : ops::readRows<Flock>(*store, DemoFarmId, "flocks")) {
        if (f.flock_name() == "Layer hens" || !layers)
            layers = f.flock_id();
        if (f.flock_name() == "Layer hens")
            break;
    }
    std::vector<qint64> animals, layerAnimals;
    for (const Animal &a : ops::readRows<Animal>(*store, DemoFarmId, "animals")) {
        animals.push_back(a.animal_id());
        if (a.flock_id() == layers)
            layerAnimals.push_back(a.animal_id());
    }

    const qint64 stampNow = ops::rowStamp();
    const auto stampOf = [&](qint64 day, qint64 secondOfDay) {
        return std::min(day * 86400 + secondOfDay, stampNow);
    };
    qint64 reportId = store->nextId(DemoFarmId, "feed_and_produce_weight_reports");
    std::vector<FeedProduceWeightReport> reports;
    std::vector<AnimalFeedProduceWeightDirect> weighings;
    std::vector<DailyHealthStatus> health;
    std::vector<MortalityReport> deaths;
    for (qint64 day = first; day <= today; ++day) {
        const double season = seasonOf(day);
        const qint64 age = day - origin; // the flock grows over the year
        for (const Coop &coop : coops) {
            const auto held = hens.find(coop.coop_id());
            if (held == hens.end() || coopDays.contains({coopScope, coop.coop_id(), day}))
                continue; // an empty coop reports nothing
            FeedProduceWeightReport &r = reports.emplace_back();
            r.set_report_id(reportId++);
            demo::fillCoopDay(r, day, coopScope, coop.coop_id(), held->second, feed, eggs, season, age);
            r.set_report_time(8 * 3600);
            r.set_reported_by(4);
            r.set_farm_id(DemoFarmId);
            r.set_created_at(stampOf(day, 8 * 3600));
            r.set_updated_at(r.created_at());
        }
        // The layers are weighed on Mondays, each with the day's ration it was given.
        if (QDate(2020, 1, 1).addDays(day).dayOfWeek() == Qt::Monday) {
            for (const qint64 animal : layerAnimals) {
                if (weighed.contains({animal, day}))
                    continue;
                AnimalFeedProduceWeightDirect &w = weighings.emplace_back();
                w.set_animal_id(animal);
                w.set_report_date(day);
                fillWeighing(w, day, animal, feed, age);
                w.set_farm_id(DemoFarmId);
                w.set_created_at(stampOf(day, 10 * 3600));
                w.set_updated_at(w.created_at());
            }
        }
        if (!healthDays.contains(day) && !animals.empty()) {
            DailyHealthStatus &h = health.emplace_back();
            h.set_report_date(day);
            const qint64 ill = qint64(std::lround(season * 4)) + spread(day, 31, 3) - 1;
            h.set_ill_animal_count(std::clamp<qint64>(ill, 0, qint64(animals.size())));
            for (qint64 i = 0; i < h.ill_animal_count(); ++i)
                h.add_affected_animals_ids(animals[std::size_t(spread(day, 40 + i, qint64(animals.size())))]);
            h.set_farm_id(DemoFarmId);
            h.set_created_at(stampOf(day, 7 * 3600));
            h.set_updated_at(h.created_at());
        }
        // Now and then a death, more often in the rains.
        if (!mortalityDays.contains(day) && !animals.empty() && spread(day, 53, 100) < qint64(4 + 10 * season)) {
            MortalityReport &m = deaths.emplace_back();
            m.set_mortality_date(day);
            const qint64 count = 1 + (season > 0.8 && spread(day, 59, 3) == 0);
            m.set_total_mortality_count(count);
            m.set_mortality_cause_counts_json("{\"" + std::to_string(disease) + "\":" + std::to_string(count) + "}");
            m.add_affected_animals_ids(animals[std::size_t(spread(day, 61, qint64(animals.size())))]);
            m.set_notes("Found in the morning round");
            m.set_reported_by(4);
            m.set_farm_id(DemoFarmId);
            m.set_created_at(stampOf(day, 7 * 3600));
            m.set_updated_at(m.created_at());
        }
    }
    demo::putBatch(*store, DemoFarmId, "feed_and_produce_weight_reports", reports);
    demo::putBatch(*store, DemoFarmId, "animal_feed_and_produce_weight_direct", weighings);
    demo::putBatch(*store, DemoFarmId, "daily_health_status", health);
    demo::putBatch(*store, DemoFarmId, "mortality_reports", deaths);
    settings.setSetting(TrendLastDayKey, QString::number(today));
    qCInfo(lcDevServer) << "demo trend history added up to day" << today << ":" << reports.size() << "coop days,"
                        << weighings.size() << "weighings," << health.size() << "health days," << deaths.size()
                        << "mortality days";
}

} // namespace

void trenddemo(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) { seedHistory(server); });
}

} // namespace tolvane::devserver::modules
