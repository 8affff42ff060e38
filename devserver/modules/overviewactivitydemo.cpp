// What gives the overview's activity figures of Green Valley Farm something to tell: a veterinarian's round of
// the whole farm three days ago, and the next vaccination of its first flock five days ahead.
//
// The rows are added once (their ids are kept in the server's settings). At each later start the rows this
// module wrote and nobody changed since (their update time is still the one written here) keep their distance
// from today; a row a user edited or deleted is left as it is. Sorts after demofarm.cpp, whose farm it uses.
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/flock.pb.h"

#include <QtCore/QStringList>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

namespace {

using demo::DemoFarmId;
/// "visitId:activityId" of the rows written here.
const QString RowsKey = u"overview_activity_demo_rows"_s;

void keepVetRound(FarmStore &store, demo::FarmTypes &types, std::optional<qint64> id, qint64 today, qint64 now,
                  QStringList &written)
{
    FarmVisit visit;
    if (id) {
        const auto stored = ops::readRow<FarmVisit>(store, DemoFarmId, "farm_visits", std::to_string(*id));
        written << QString::number(*id);
        if (!stored || stored->updated_at() != stored->created_at())
            return;
        visit = *stored;
    } else {
        visit.set_visit_id(store.nextId(DemoFarmId, "farm_visits"));
        visit.set_visitor_type_id(types.ensure("visitor_type", "Veterinarian"));
        visit.set_visitor_name("Dr. Wambui Kariuki");
        visit.set_purpose("Health round of the whole farm");
        visit.set_scope_type_id(types.ensure("scope_type", "Farm"));
        visit.set_authorized_by(1);
        visit.set_farm_id(DemoFarmId);
        written << QString::number(visit.visit_id());
    }
    visit.set_visit_date(today - 3);
    visit.set_created_at(now);
    visit.set_updated_at(now);
    demo::putBatch(store, DemoFarmId, "farm_visits", std::vector<FarmVisit>{visit});
}

void keepVaccination(FarmStore &store, demo::FarmTypes &types, std::optional<qint64> id, qint64 today, qint64 now,
                     QStringList &written)
{
    ActivityMaster master;
    if (id) {
        const auto stored = ops::readRow<ActivityMaster>(store, DemoFarmId, "activities_master", std::to_string(*id));
        written << QString::number(*id);
        if (!stored || stored->updated_at() != stored->created_at())
            return;
        master = *stored;
    } else {
        const std::vector<Flock> flocks = ops::readRows<Flock>(store, DemoFarmId, "flocks");
        if (flocks.empty())
            return;
        master.set_activity_id(store.nextId(DemoFarmId, "activities_master"));
        master.set_activity_type_id(types.ensure("activity_type", "Vaccination"));
        master.set_scope_type_id(types.ensure("scope_type", "Flock"));
        master.set_scope_id(flocks.front().flock_id());
        master.set_expected_execution_time(8 * 3600);
        master.set_notes("Newcastle disease booster");
        master.set_created_by(1);
        master.set_farm_id(DemoFarmId);
        written << QString::number(master.activity_id());
    }
    master.set_expected_execution_date(today + 5);
    master.set_created_at(now);
    master.set_updated_at(now);
    demo::putBatch(store, DemoFarmId, "activities_master", std::vector<ActivityMaster>{master});
}

} // namespace

void overviewactivitydemo(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) {
        FarmStore *store = demo::demoFarmStore(server, DemoFarmId);
        if (!store)
            return;
        accounts::AccountsStore settings(server.database());
        demo::FarmTypes types(*store, DemoFarmId);
        const QStringList ids = settings.setting(RowsKey).split(u',', Qt::SkipEmptyParts);
        const auto idAt = [&ids](qsizetype i) {
            return ids.size() == 2 ? std::optional<qint64>(ids[i].toLongLong()) : std::nullopt;
        };
        const qint64 today = demo::today();
        const qint64 now = ops::rowStamp();
        QStringList written;
        keepVetRound(*store, types, idAt(0), today, now, written);
        keepVaccination(*store, types, idAt(1), today, now, written);
        if (written.size() == 2)
            settings.setSetting(RowsKey, written.join(u','));
        qCInfo(lcDevServer) << "demo overview activity rows kept current for day" << today;
    });
}

} // namespace tolvane::devserver::modules
