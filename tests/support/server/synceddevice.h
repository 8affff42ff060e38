#pragma once

#include "database/farmdatabase.h"
#include "engine/channels.h"
#include "net/sessionservice.h"
#include "realtime/connectionmanager.h"
#include "support/core/countingfarmdata.h"
#include "support/core/fakeservices.h"
#include "support/server/localfarmserver.h"

#include <QtCore/QObject>
#include <QtCore/QTemporaryDir>

#include <memory>

namespace tolvane::test {

/// One device of a user signed in to a local farm server: its native services, session, database file and
/// realtime session with the real sync, which keeps the database in step with the farm's rows on the server.
/// The server needs its session endpoint.
struct SyncedDevice {
    SyncedDevice(LocalFarmServer &server, const QString &user, qint64 farmId);
    ~SyncedDevice();

    /// Opens the realtime session; true once it is connected.
    bool connect();

    QString userId;
    qint64 farmId;
    engine::Channels channels;
    FakeServices services{channels};
    net::SessionService session{channels};
    QTemporaryDir folder;
    std::unique_ptr<db::FarmDatabase> database;
    CountingFarmData farmData;
    QObject owner;
    realtime::SessionContext context;
    std::unique_ptr<realtime::ConnectionManager> manager;
};

} // namespace tolvane::test
