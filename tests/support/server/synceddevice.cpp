/*
 * Builds a device that is signed in without any sign-in request and syncs with the server over its
 * socket. The constructor puts server-issued tokens into the fake secure storage, opens a database
 * in the device's own folder and gives the connection manager a session and a sync factory over
 * them. The server must be started before that, as its socket address is read there. connect()
 * then brings the session up.
 */
#include "support/server/synceddevice.h"

#include "support/core/coro.h"
#include "support/server/servertokens.h"
#include "sync/sessionsync.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::test {

SyncedDevice::SyncedDevice(LocalFarmServer &server, const QString &user, qint64 farm) : userId(user), farmId(farm)
{
    // A session the server issued, as after a sign-in: the session socket checks the refresh token.
    const auto tokens = serverTokens(server.server(), user, farmId, std::chrono::seconds(0), u"device-"_s + user);
    services.secureStore.insert(u"jwt"_s, tokens.access);
    services.secureStore.insert(u"refreshToken"_s, tokens.refresh);
    database = std::make_unique<db::FarmDatabase>(db::FarmDatabaseOptions{.directory = folder.path()});
    context.owner = &owner;
    context.farmData = &farmData;
    sync::SyncTimings timings;
    // Short but not zero, so tables named close together can still go out in one request.
    timings.batchDelay = 50ms;
    timings.resetSettle = timings.farmsSettle = timings.marksSettle = 0ms;
    realtime::ConnectionTimings connection;
    connection.listenDelay = 5ms;
    manager = std::make_unique<realtime::ConnectionManager>(
        realtime::ConnectionSetup{.session = session,
                                  .clock = engine::systemClock(),
                                  .socketBase = server.socketBase(),
                                  .tls = server.sslConfiguration(),
                                  .syncEngines = sync::sessionSyncFactory(*database, nullptr, timings),
                                  .timings = connection},
        context);
}

SyncedDevice::~SyncedDevice()
{
    // The sync engines work on this database, so the manager that runs them goes first and the
    // database is closed after it.
    manager.reset();
    database->close();
}

bool SyncedDevice::connect()
{
    // Uses the same device id the constructor had the tokens issued for. The end of the call is
    // not taken as proof of a connection, hence the wait; if the call fails, the wait is skipped.
    return runTask(manager->connectWithUser(userId, u"device-"_s + userId, farmId))
           && waitUntil([&] { return manager->isConnected(); });
}

} // namespace tolvane::test
