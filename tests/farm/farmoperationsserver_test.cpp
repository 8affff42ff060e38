// The farm operations controller against the local farm server: the real client over TLS creates a farm,
// selects it and deletes it, with a real database file.
#include "farm/farmoperationscontroller.h"

#include "access/accesscontroller.h"
#include "database/farmdatabase.h"
#include "database/rowqueries.h"
#include "devserver/accountsstore.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/server/serverstack.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::farm;
using nlohmann::json;

namespace {

TEST(FarmOperationsServerTest, CreatesSelectsAndDeletesAFarm)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::ServerStack stack;
    ASSERT_TRUE(stack.started) << stack.server.error().toStdString();
    const auto owner = stack.createUser(u"ridge@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword));
    stack.signIn(u"ridge@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword));
    net::AuthController auth(stack.transport, stack.session);
    ASSERT_TRUE(test::runTask(auth.add(net::CheckAuthStatus{})));
    ASSERT_TRUE(std::holds_alternative<net::Authenticated>(auth.state()));
    // The map the realtime session would have stored from the server's announcement.
    test::storeAccessMap(stack.services, {{"farmowner", {1300, 1301}}});
    access::AccessController access(auth, stack.session.secureStorage());
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<access::AccessMapsLoaded>(access.state()); }));

    QStringList refreshes;
    FarmOperationsController controller(FarmOperationsServices{
        auth, access, stack.session.secureStorage(), stack.transport, db::FarmDatabaseOptions{dir.path()},
        [&](FarmRefresh) { refreshes.append(u"refresh"_s); }, {}, {},
        // A real server writes a whole farm: a loaded machine takes longer than the unit tests' 200 ms attempt.
        net::ApiClientTimings{.attemptTimeout = 10s, .retryPauseUnit = 1ms}});

    const json body{{"farmType", "Poultry"},
                    {"farmName", "Ridge Farm"},
                    {"buildingsArray", {"Barn A"}},
                    {"sectionsArray", json::array({json::array({"S1", "Barn A"})})},
                    {"coopsArray", {{2, "S1", "Barn A"}}}};
    const std::optional<OperationOutcome> created = test::runTask(controller.run(CreateFarmEvent{body}), 20s);
    ASSERT_TRUE(created);
    ASSERT_EQ(created->kind, OutcomeKind::Succeeded) << created->message.toStdString();
    EXPECT_TRUE(created->message.startsWith(u"Farm created successfully with "_s)) << created->message.toStdString();
    EXPECT_FALSE(created->localWriteFailed);
    ASSERT_TRUE(created->result && created->result->farms);
    const qint64 farmId = created->result->farms->front().farmId.value().value_or(0);
    EXPECT_GE(farmId, 10001);
    EXPECT_EQ(stack.services.secureStore.value(u"selectedFarmId_"_s + owner.publicId), QString::number(farmId));

    db::FarmDatabase database(db::FarmDatabaseOptions{dir.path()});
    ASSERT_TRUE(db::selectFarmById(database, farmId));
    EXPECT_EQ(db::selectFarmById(database, farmId)->farmName, u"Ridge Farm"_s);

    // The server made the owner a member: selecting the farm goes through.
    ASSERT_TRUE(test::runTask(auth.add(net::SelectFarm{farmId}), 20s));
    const auto *selected = std::get_if<net::Authenticated>(&auth.state());
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->selectedFarmId, QString::number(farmId));

    const std::optional<OperationOutcome> deleted = test::runTask(controller.run(DeleteFarm{farmId}), 20s);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->message.toStdString(), "Farm deleted successfully");
    EXPECT_FALSE(db::selectFarmById(database, farmId));
    EXPECT_FALSE(stack.services.secureStore.contains(u"selectedFarmId_"_s + owner.publicId));

    // A second deletion is refused by the server: the farm is gone there too.
    const std::optional<OperationOutcome> again = test::runTask(controller.run(DeleteFarm{farmId}), 20s);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->kind, OutcomeKind::Failed);
    EXPECT_TRUE(again->message.startsWith(u"Failed to delete farm: "_s)) << again->message.toStdString();
    database.close();
}

} // namespace
