// The demo farm's places that show structure management: a farm-level "Quarantine" section, an "Isolation pen"
// coop at the farm level with three isolated birds in it (so it cannot be deleted until they are moved), and an
// empty "Old store" building that can. Runs after the demo farms are seeded (this file sorts after
// demofarm.cpp) and adds them once per version of this set.
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/path.pb.h"
#include "devserver/proto/section.pb.h"

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

namespace {

using demo::DemoFarmId;
constexpr int StructureDemoVersion = 1;
const QString StructureDemoVersionKey = u"structure_demo_version"_s;
constexpr int IsolatedBirds = 3;

template<typename Row> void stampDemoRow(Row &row, qint64 at)
{
    row.set_farm_id(DemoFarmId);
    row.set_created_at(at);
    row.set_updated_at(at);
}

void seedStructures(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return;
    store->createSchema();
    accounts::AccountsStore accounts(server.database());
    if (accounts.setting(StructureDemoVersionKey) == QString::number(StructureDemoVersion))
        return;
    if (!store->rowPayload(DemoFarmId, "farms", std::to_string(DemoFarmId)))
        return; // the demo farm is not there (yet)
    const qint64 at = ops::rowStamp();
    const auto newPath = [&](qint64 building, qint64 section, qint64 coop) {
        Path path;
        path.set_path_id(store->nextId(DemoFarmId, "paths"));
        if (building)
            path.set_building_id(building);
        if (section)
            path.set_section_id(section);
        if (coop)
            path.set_coop_id(coop);
        stampDemoRow(path, at);
        return path;
    };

    Section quarantine;
    quarantine.set_section_id(store->nextId(DemoFarmId, "sections"));
    quarantine.set_section_name("Quarantine");
    const Path quarantinePath = newPath(0, quarantine.section_id(), 0);
    quarantine.set_path_id(quarantinePath.path_id());
    stampDemoRow(quarantine, at);

    Coop pen;
    pen.set_coop_id(store->nextId(DemoFarmId, "coops"));
    pen.set_coop_name("Isolation pen");
    const Path penPath = newPath(0, 0, pen.coop_id());
    pen.set_path_id(penPath.path_id());
    stampDemoRow(pen, at);

    Building oldStore;
    oldStore.set_building_id(store->nextId(DemoFarmId, "buildings"));
    oldStore.set_building_name("Old store");
    const Path storePath = newPath(oldStore.building_id(), 0, 0);
    oldStore.set_path_id(storePath.path_id());
    stampDemoRow(oldStore, at);

    // The isolated birds: a flock of their own, of the kind of the farm's first flock.
    std::vector<Flock> flocks = ops::readRows<Flock>(*store, DemoFarmId, "flocks");
    std::vector<Animal> animals = ops::readRows<Animal>(*store, DemoFarmId, "animals");
    std::vector<Animal> isolated;
    Flock flock;
    if (!flocks.empty() && !animals.empty()) {
        flock.set_flock_id(store->nextId(DemoFarmId, "flocks"));
        flock.set_flock_name("Isolated layers");
        flock.set_flock_type_id(flocks.front().flock_type_id());
        flock.set_initial_animal_count(IsolatedBirds);
        flock.set_current_animal_count(IsolatedBirds);
        flock.set_death_rate(0.0);
        stampDemoRow(flock, at);
        for (int i = 0; i < IsolatedBirds; ++i) {
            Animal &bird = isolated.emplace_back(animals.front());
            bird.set_animal_id(store->nextId(DemoFarmId, "animals"));
            bird.set_path_id(pen.path_id());
            bird.set_flock_id(flock.flock_id());
            stampDemoRow(bird, at);
        }
    }

    std::vector<TableChange> changes{
        {"paths", {&quarantinePath, &penPath, &storePath}, {}},
        {"sections", {&quarantine}, {}},
        {"coops", {&pen}, {}},
        {"buildings", {&oldStore}, {}},
    };
    if (!isolated.empty()) {
        changes.push_back({"flocks", {&flock}, {}});
        TableChange birds{"animals", {}, {}};
        for (const Animal &bird : isolated)
            birds.put.push_back(&bird);
        changes.push_back(std::move(birds));
    }
    store->apply(DemoFarmId, changes);
    accounts.setSetting(StructureDemoVersionKey, QString::number(StructureDemoVersion));
    qCInfo(lcDevServer) << "demo structures seeded, version" << StructureDemoVersion;
}

} // namespace

void structuresdemo(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) { seedStructures(server); });
}

} // namespace tolvane::devserver::modules
