#pragma once

#include "database/farmdatabase.h"
#include "engine/channels.h"
#include "net/sessionservice.h"
#include "realtime/connectionmanager.h"
#include "realtime/farmdatalink.h"
#include "support/core/fakeservices.h"
#include "support/server/localfarmserver.h"

#include <QtCore/QTemporaryDir>

#include <memory>

namespace tolvane::test {

/// The farm data as a synced device's realtime session sees it: counts the reloads it is asked for.
class CountingFarmDataLink final : public realtime::FarmDataLink {
public:
    void initializeFarmData() override { ++initializations; }
    void refreshFarmData() override { ++refreshes; }
    QMetaObject::Connection onFullRefresh(QObject *, std::function<void(const QString &)>) override { return {}; }
    int initializations = 0;
    int refreshes = 0;
};

/// One device of a user signed in to a farm of the local farm server: its native services, session, database
/// file and realtime session with the real sync, which brings the farm's rows into its database.
struct SyncedDevice {
    SyncedDevice(LocalFarmServer &server, const QString &user, qint64 farmId);
    ~SyncedDevice();

    /// Connects the realtime session and waits until it is.
    bool connect();

    QString userId;
    qint64 farmId;
    engine::Channels channels;
    FakeServices services{channels};
    net::SessionService session{channels};
    QTemporaryDir folder;
    std::unique_ptr<db::FarmDatabase> database;
    CountingFarmDataLink farmData;
    QObject owner;
    realtime::SessionContext context;
    std::unique_ptr<realtime::ConnectionManager> manager;
};

} // namespace tolvane::test
