/*
 * Generates a farm and puts the same rows on the server and in the local database, so a test
 * starts with both sides equal. Tests send events through run, then compare what serverRows reads
 * from the server's store with what local holds. A neighbouring farm exists on the server only, so
 * a test can tell whether an operation stayed within its own farm. SetUp depends on its order: the
 * farm rows are in place before the owner signs in and before the second device connects.
 */
#pragma once

// The farm operations controller of a signed-in owner against the local farm server over TLS, on a generated
// farm that the server holds and this device's database has a copy of, and a second device of the farm's
// manager whose copy only the realtime sync keeps.

#include "access/accesscontroller.h"
#include "database/farmdatabase.h"
#include "devserver/accountsstore.h"
#include "devserver/farmgenerator.h"
#include "devserver/farmstore.h"
#include "devserver/operationkit.h"
#include "devserver/sessionendpoint.h"
#include "farm/farmoperationscontroller.h"
#include "net/authcontroller.h"
#include "support/core/accesstestkit.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"
#include "support/server/generatedfarm.h"
#include "support/server/serversignin.h"
#include "support/server/serverstack.h"
#include "support/server/servertokens.h"
#include "support/server/synceddevice.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace tolvane::test {

class FlockServerFixture : public ::testing::Test {
public:
    static constexpr qint64 Farm = 51;
    static constexpr qint64 Neighbour = 52;

protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(stack.started) << stack.server.error().toStdString();
        new devserver::SessionEndpoint(stack.server.server());
        // The store is borrowed from the running server, so it is usable only while stack lives.
        store = devserver::FarmStore::of(stack.server.server());
        ASSERT_NE(store, nullptr);
        owner = stack.createUser(QStringLiteral("flocks@example.com"), QString::fromLatin1(ServerStack::DemoPassword),
                                 {{Farm, QStringLiteral("Flock Farm"), QStringLiteral("Poultry"),
                                   QStringLiteral("FarmOwner")}});
        // This asks for 1 x 1 x 2 = 2 coops and 3 x 4 = 12 animals, few enough to check row by
        // row.
        const devserver::FarmShape shape{.buildings = 1, .sectionsPerBuilding = 1, .coopsPerSection = 2, .flocks = 3,
                                         .animalsPerFlock = 4, .reportDays = 1, .transactionsPerAccount = 0};
        const std::vector<devserver::GeneratedRow> rows =
            devserver::generateFarm(Farm, owner.publicId.toStdString(), shape, 7);
        // One vector feeds both sides, so ids match between server and device.
        putRows(Farm, rows);
        storeGeneratedFarm(local, rows);
        putRows(Neighbour, devserver::generateFarm(Neighbour, "someone-else", shape, 8));

        access = signInOnServer(stack, auth, QStringLiteral("flocks@example.com"),
                                {{"farmowner", {112, 1302, 1312, 1314, 1330, 1331}}});
        ASSERT_TRUE(access);
        controller = std::make_unique<farm::FarmOperationsController>(farm::FarmOperationsServices{
            auth, *access, stack.session.secureStorage(), stack.transport, db::FarmDatabaseOptions{dir.path()}, {},
            {}, {}, serverApiTimings()});

        other = connectedMember(stack, QStringLiteral("manager-51"),
                                {Farm, QStringLiteral("Flock Farm"), QStringLiteral("Poultry"), QStringLiteral("FarmManager")});
        ASSERT_TRUE(other);
    }
    // The second device and the controller go first, while the server still runs. Then the
    // fixture's own connection is closed, before its directory is removed.
    void TearDown() override
    {
        other.reset();
        controller.reset();
        local.close();
    }

    void putRows(qint64 farmId, const std::vector<devserver::GeneratedRow> &rows)
    {
        putGeneratedFarm(*store, farmId, rows);
    }

    // Takes any event the controller accepts. If nothing arrives within 20 seconds, the result is
    // a default-constructed outcome.
    template<typename Event>
    farm::OperationOutcome run(Event event)
    {
        return runTask(controller->run(std::move(event)), std::chrono::seconds(20)).value_or(farm::OperationOutcome{});
    }

    // Reads the store directly, without the client, so it shows the server's state even when the
    // device's copy differs. Pass Neighbour to look at the other farm.
    template<typename Record>
    std::vector<Record> serverRows(const std::string &table, qint64 farmId = Farm)
    {
        return devserver::ops::readRows<Record>(*store, farmId, table);
    }

    QTemporaryDir dir;
    ServerStack stack;
    devserver::FarmStore *store = nullptr;
    devserver::accounts::User owner;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<farm::FarmOperationsController> controller;
    std::unique_ptr<SyncedDevice> other;
    // Initialised from dir, so it has to be declared after it. The controller is given the same
    // path.
    db::FarmDatabase local{db::FarmDatabaseOptions{dir.path()}};
};

} // namespace tolvane::test
