// The demo farms that a newcomer sees after signing in as a demo user: generated into the farm store and
// delivered through the same sync messages as any farm's data. The demo owner has both farms; the demo manager
// and the demo worker are staff of the first, the worker assigned to part of it only.
#include "devserver/accountsservice.h"
#include "devserver/accountsstore.h"
#include "devserver/devserver.h"
#include "devserver/farmgenerator.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/staff.pb.h"

#include <map>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

using accounts::AccountsService;
using accounts::AccountsStore;
using accounts::FarmMembership;
using accounts::User;

namespace {

/// Raise it whenever the generator or the demo set changes: a data folder seeded with an older set gets the rows
/// it lacks on the next start. Rows it has stay as they are, edits included.
constexpr int DemoDataVersion = 7;
const QString DemoDataVersionKey = u"demo_data_version"_s;

struct DemoFarm {
    /// Fixed ids, far from those the farm API gives created farms.
    qint64 id;
    const char *name;
    const char *type;
    const char *location;
    FarmShape shape;
    quint32 seed;
};

std::vector<DemoFarm> demoFarms()
{
    return {
        {9001, "Green Valley Farm", "Livestock", "Nakuru, Kenya", demoFarmShape(), 2026},
        {9002, "Hillside Plot", "Mixed", "Limuru, Kenya",
         FarmShape{.buildings = 1, .sectionsPerBuilding = 1, .coopsPerSection = 2, .flocks = 2, .animalsPerFlock = 5,
                   .reportDays = 14, .transactionsPerAccount = 5},
         2027},
    };
}

/// The demo staff rows the demo manager and worker sign in as: the farm's first manager, and its first worker
/// with a partial assignment.
void tieDemoStaff(std::vector<GeneratedRow> &rows, const User &manager, const User &worker)
{
    bool managerTied = false;
    bool workerTied = false;
    for (GeneratedRow &row : rows) {
        auto *staff = dynamic_cast<Staff *>(row.record.get());
        if (!staff)
            continue;
        if (!managerTied && staff->role() == "FarmManager") {
            staff->set_user_id(manager.publicId.toStdString());
            managerTied = true;
        } else if (!workerTied && staff->role() == "Worker" && !staff->is_whole_farm_assigned()) {
            staff->set_user_id(worker.publicId.toStdString());
            workerTied = true;
        }
    }
}

void seedDemoFarms(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return;
    // The sync module creates the store's tables in its own set-up, which may run after this one.
    store->createSchema();
    AccountsStore accounts(server.database());
    if (accounts.setting(DemoDataVersionKey) == QString::number(DemoDataVersion))
        return;
    const std::optional<User> owner = accounts.userByEmail(QString::fromUtf16(AccountsService::DemoEmail));
    const std::optional<User> manager = accounts.userByEmail(QString::fromUtf16(AccountsService::DemoManagerEmail));
    const std::optional<User> worker = accounts.userByEmail(QString::fromUtf16(AccountsService::DemoWorkerEmail));
    if (!owner || !manager || !worker)
        return;

    const std::vector<DemoFarm> farms = demoFarms();
    for (const DemoFarm &demo : farms) {
        std::vector<GeneratedRow> rows = generateFarm(demo.id, owner->publicId.toStdString(), demo.shape, demo.seed);
        if (&demo == &farms.front())
            tieDemoStaff(rows, *manager, *worker);
        std::map<std::string, std::vector<const google::protobuf::Message *>> missing;
        for (GeneratedRow &row : rows) {
            if (auto *farm = dynamic_cast<Farm *>(row.record.get())) {
                farm->set_farm_name(demo.name);
                farm->set_farm_type(demo.type);
                farm->set_location(demo.location);
            }
            // Staff rows are always written, so a folder from before the demo accounts gets them tied.
            if (row.tableKey == "staff"
                || !store->rowPayload(demo.id, row.tableKey, FarmStore::rowKeyOf(row.tableKey, *row.record)))
                missing[row.tableKey].push_back(row.record.get());
        }
        for (const auto &[table, records] : missing)
            store->putRows(demo.id, table, records);
        accounts.addFarmMember(owner->id, FarmMembership{demo.id, QString::fromLatin1(demo.name),
                                                         QString::fromLatin1(demo.type), u"FarmOwner"_s});
    }
    const DemoFarm &main = farms.front();
    const QString name = QString::fromLatin1(main.name);
    const QString type = QString::fromLatin1(main.type);
    accounts.addFarmMember(manager->id, FarmMembership{main.id, name, type, u"FarmManager"_s});
    accounts.addFarmMember(worker->id, FarmMembership{main.id, name, type, u"Worker"_s});
    // With two farms the owner would have to pick one at every first sign-in: open the first one.
    if (!owner->lastFarmId)
        accounts.setLastFarm(owner->id, main.id);
    accounts.setSetting(DemoDataVersionKey, QString::number(DemoDataVersion));
    qCInfo(lcDevServer) << "demo farms seeded, data version" << DemoDataVersion;
}

} // namespace

void demofarm(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) { seedDemoFarms(server); });
}

} // namespace tolvane::devserver::modules
