/*
 * Connects client devices to a local farm server and checks that the rows in the server's store
 * end up in each client's own database. The fixture starts the server with one farm, two members
 * and two buildings; a test then creates its clients, connects them and changes the store
 * directly. Syncing goes on in the event loop, so results are polled with generous limits. Besides
 * the rows, tests compare the last-modified marks per table and check that the client's engine
 * comes to rest.
 */
#include "sync/sessionsync.h"
#include "sync/tablesync.h"

#include "database/entitysyncrows.h"
#include "devserver/accounts.h"
#include "devserver/farmstore.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/sessionendpoint.h"
#include "engine/channels.h"
#include "realtime/connectionmanager.h"
#include "net/sessionservice.h"
#include "support/core/coro.h"
#include "support/core/fakeservices.h"
#include "support/server/localfarmserver.h"
#include "support/server/synceddevice.h"
#include "support/server/servertokens.h"
#include "synctestkit.h"

#include <QtCore/QDateTime>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using nlohmann::json;
using test::runTask;
using test::waitUntil;

namespace {

constexpr qint64 ServerFarm = 7;

/// One device of a user, on this test's farm.
struct Client : test::SyncedDevice {
    // Ties the device to the test farm whether or not the user is a member of it, which the
    // refusal test makes use of.
    Client(test::LocalFarmServer &server, const QString &user) : SyncedDevice(server, user, ServerFarm) {}
    // Reads the client's database, not the server's store, so it shows what has really arrived.
    std::vector<qint64> buildings() { return test::buildingIds(*database, ServerFarm); }
};

class ServerSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set up before the server starts, so it is in place when the first client connects.
        new devserver::SessionEndpoint(server.server());
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        store = devserver::FarmStore::of(server.server());
        // A fatal failure in SetUp() makes the framework skip the test body, so the tests can use
        // the pointer without checking it.
        ASSERT_NE(store, nullptr);
        // Only these two become members. User 13 of the last test is left out on purpose.
        for (const QString &user : {u"11"_s, u"12"_s})
            devserver::accounts::addFarmMember(server.server().database(), test::serverUser(server.server(), user).id,
                                               {ServerFarm, u"Farm 7"_s, u"poultry"_s, u"owner"_s});
        devserver::Farm farm;
        farm.set_farm_id(ServerFarm);
        farm.set_farm_owner("11");
        farm.set_farm_name("Farm 7");
        farm.set_farm_type("poultry");
        store->putRow(ServerFarm, "farms", farm);
        putBuildings({1, 2});
    }
    // Writes straight to the store, past any client. Each row is a separate write, so a call with
    // several ids makes several changes.
    void putBuildings(const std::vector<qint64> &ids)
    {
        for (const qint64 id : ids) {
            devserver::Building building;
            building.set_building_id(id);
            building.set_building_name("Barn " + std::to_string(id));
            building.set_farm_id(ServerFarm);
            store->putRow(ServerFarm, "buildings", building);
        }
    }

    test::LocalFarmServer server;
    devserver::FarmStore *store = nullptr;
};

TEST_F(ServerSyncTest, AChangeOnTheServerReachesEveryClientOfTheFarm)
{
    Client first(server, u"11"_s);
    Client second(server, u"12"_s);
    ASSERT_TRUE(first.connect());
    ASSERT_TRUE(second.connect());
    // The announcement's marks make both request the farm's tables.
    for (Client *client : {&first, &second}) {
        ASSERT_TRUE(waitUntil([&] { return client->buildings() == std::vector<qint64>{1, 2}; }, 10s));
        ASSERT_TRUE(waitUntil([&] { return client->farmData.refreshes > 0; }));
    }

    // One device changes the farm (as the farm API does for it): a row added, another removed.
    putBuildings({3});
    // The key of the row is given as text, here for building 1.
    store->deleteRow(ServerFarm, "buildings", "1");

    for (Client *client : {&first, &second}) {
        EXPECT_TRUE(waitUntil([&] { return client->buildings() == std::vector<qint64>{2, 3}; }, 10s))
            << client->userId.toStdString();
        EXPECT_TRUE(waitUntil([&] {
            // The server's mark is read again on each poll, and the client's has to equal it.
            // Matching rows alone would not show that the client also recorded how far it has
            // synced.
            const auto marks = db::entitySyncRowsForFarm(*client->database, ServerFarm);
            return std::any_of(marks.begin(), marks.end(), [&](const db::EntitySync &m) {
                return m.entityTable == u"buildings"_s &&
                       m.lastModified == *store->lastModified(ServerFarm, "buildings");
            });
        }));
    }
}

TEST_F(ServerSyncTest, ABurstOfChangesEndsWithEveryRowAndNothingInFlight)
{
    Client client(server, u"11"_s);
    ASSERT_TRUE(client.connect());
    ASSERT_TRUE(waitUntil([&] { return client.buildings() == std::vector<qint64>{1, 2}; }, 10s));

    std::vector<qint64> expected{1, 2};
    // Ten separate changes with no wait between them, so new ones can arrive while the client is
    // still fetching earlier ones.
    for (qint64 id = 10; id < 20; ++id) {
        putBuildings({id});
        expected.push_back(id);
    }
    EXPECT_TRUE(waitUntil([&] { return client.buildings() == expected; }, 15s));
    // The cast is unchecked and relies on the device having been built with a SessionSync.
    auto &engines = static_cast<sync::SessionSync &>(client.manager->syncEngines());
    // Polled rather than checked once, because the last replies may still be on their way when the
    // rows are already complete.
    EXPECT_TRUE(waitUntil([&] { return engines.engine().inFlight().isEmpty() && !engines.engine().isBusy(); }));
}

TEST_F(ServerSyncTest, AFarmSentInSmallPagesArrivesWholeWithTheServersMarks)
{
    std::vector<qint64> expected{1, 2};
    // Adds ids 10 to 32, which makes 25 buildings with the two from SetUp(). At three rows a page
    // that takes at least nine pages, the last one not full.
    for (qint64 id = 10; id < 33; ++id)
        expected.push_back(id);
    // Skips 1 and 2, which the fixture has stored already.
    putBuildings(std::vector<qint64>(expected.begin() + 2, expected.end()));
    // Pages of three rows, and a send window so small that every page waits for the one before it to go out.
    server.server().setSyncPaging({.pageBytes = 1 << 20, .pageRows = 3, .sendWindowBytes = 1});

    Client client(server, u"11"_s);
    ASSERT_TRUE(client.connect());
    EXPECT_TRUE(waitUntil([&] { return client.buildings() == expected; }, 15s));
    auto &engines = static_cast<sync::SessionSync &>(client.manager->syncEngines());
    EXPECT_TRUE(waitUntil([&] { return engines.engine().inFlight().isEmpty() && !engines.engine().isBusy(); }));
    // One table fits into a single page and the other needs many; both must end with the server's
    // own mark.
    for (const char *table : {"farms", "buildings"}) {
        EXPECT_TRUE(waitUntil([&] {
            const auto marks = db::entitySyncRowsForFarm(*client.database, ServerFarm);
            return std::any_of(marks.begin(), marks.end(), [&](const db::EntitySync &m) {
                return m.entityTable == QLatin1StringView(table) && m.lastModified == *store->lastModified(ServerFarm, table);
            });
        })) << table;
    }
}

TEST_F(ServerSyncTest, ALocalRowTheServerNoLongerHasIsCutAfterAFullSyncThatSentOnlyTheKeyCount)
{
    Client client(server, u"11"_s);
    // A row this copy kept of the farm that the server has since lost, and no mark: the sync asks for every row.
    sync::upsertTableRows(u"buildings"_s, test::buildings(ServerFarm, {99}), *client.database);
    ASSERT_TRUE(client.connect());
    // The text after the stream operator is evaluated only if the expectation fails, so the ids
    // are read at that moment.
    EXPECT_TRUE(waitUntil([&] { return client.buildings() == std::vector<qint64>{1, 2}; }, 15s)) << [&] {
        std::string ids;
        for (const qint64 id : client.buildings())
            ids += std::to_string(id) + ' ';
        return ids;
    }();
    auto &engines = static_cast<sync::SessionSync &>(client.manager->syncEngines());
    EXPECT_TRUE(waitUntil([&] { return engines.engine().inFlight().isEmpty() && !engines.engine().isBusy(); }));
}

TEST_F(ServerSyncTest, AUserWhoIsNoMemberOfTheFarmIsRefusedItsRows)
{
    Client stranger(server, u"13"_s);
    ASSERT_TRUE(stranger.connect());
    auto &engines = static_cast<sync::SessionSync &>(stranger.manager->syncEngines());
    // The spy has to exist before the request is sent, or it could miss the signal.
    QSignalSpy dropped(&engines.engine(), &sync::EntitySyncEngine::replyDropped);
    // Sent by hand for one table, so that there is certainly a request for the server to refuse.
    ASSERT_TRUE(runTask(engines.engine().sendNow(json{{"buildings", nullptr}}, 0)));
    ASSERT_TRUE(waitUntil([&] { return dropped.size() > 0; }, 10s)); // refused: "success" false
    // Checked after the dropped reply, when the answer has come in and could have written rows.
    EXPECT_TRUE(stranger.buildings().empty());
    EXPECT_EQ(stranger.farmData.refreshes, 0);
}

} // namespace
