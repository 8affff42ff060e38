// The demo farm that a newcomer sees after signing in as the demo user: generated once into the farm store and
// delivered through the same sync messages as any farm's data.
#include "devserver/accountsservice.h"
#include "devserver/accountsstore.h"
#include "devserver/devserver.h"
#include "devserver/farmgenerator.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/proto/farm.pb.h"

#include <map>

namespace tolvane::devserver::modules {

using accounts::AccountsService;
using accounts::AccountsStore;
using accounts::FarmMembership;
using accounts::User;

namespace {

/// A fixed id, far from the ids the account module gives farms created by sign-ups.
constexpr qint64 DemoFarmId = 9001;
constexpr quint32 DemoSeed = 2026;

void seedDemoFarm(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return;
    // The sync module creates the store's tables in its own set-up, which may run after this one.
    store->createSchema();
    AccountsStore accounts(server.database());
    const std::optional<User> demo = accounts.userByEmail(QString::fromUtf16(AccountsService::DemoEmail));
    if (!demo)
        return;
    if (store->rowCount(DemoFarmId, "farms") > 0)
        return; // seeded by an earlier run on the same data folder

    const std::vector<GeneratedRow> rows = generateFarm(DemoFarmId, demo->publicId.toStdString(), demoFarmShape(), DemoSeed);
    std::map<std::string, std::vector<const google::protobuf::Message *>> byTable;
    QString farmName;
    QString farmType;
    for (const GeneratedRow &row : rows) {
        byTable[row.tableKey].push_back(row.record.get());
        if (const auto *farm = dynamic_cast<const Farm *>(row.record.get())) {
            farmName = QString::fromStdString(farm->farm_name());
            farmType = QString::fromStdString(farm->farm_type());
        }
    }
    for (const auto &[table, records] : byTable)
        store->putRows(DemoFarmId, table, records);
    accounts.addFarmMember(demo->id, FarmMembership{DemoFarmId, farmName, farmType, QStringLiteral("FarmOwner")});
    qCInfo(lcDevServer) << "demo farm seeded:" << rows.size() << "rows";
}

} // namespace

void demofarm(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &) { seedDemoFarm(server); });
}

} // namespace tolvane::devserver::modules
