#pragma once

#include "devserver/sessionendpoint.h"
#include "devserver/socketconnection.h"
#include "realtime/accessmapreceiver.h"
#include "realtime/applifecycle.h"
#include "net/authcontroller.h"
#include "realtime/connectionmanager.h"
#include "realtime/connectionstatuscontroller.h"
#include "realtime/connectivitymonitor.h"
#include "realtime/farmdatalink.h"
#include "realtime/sessionprompt.h"
#include "support/core/nettestkit.h"
#include "support/server/localfarmserver.h"
#include "support/server/servertokens.h"

#include <QtCore/QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Shared pieces of the realtime-session tests: recording stand-ins for what the session borrows (sync engines,
// farm data store, access controller, screens) and a fixture with the local farm server and shrunken timings.
namespace tolvane::test {

/// What the sync engines of every manager were told.
struct SyncLog {
    struct FullSync {
        std::vector<qint64> farmIds;
        nlohmann::json message;
        bool needsFarmSelection = false;
        std::optional<qint64> selectedFarmId;
    };
    bool active = false;
    int deactivations = 0;
    std::vector<FullSync> fullSyncs;
    /// (handler, message) of the four sync messages.
    std::vector<std::pair<std::string, nlohmann::json>> messages;
};

/// Engines that record into a SyncLog.
class RecordingSyncEngines final : public realtime::SyncEngines {
public:
    explicit RecordingSyncEngines(SyncLog &log) : m_log(log) {}
    void activate() override { m_log.active = true; }
    void deactivate() override
    {
        if (m_log.active)
            ++m_log.deactivations;
        m_log.active = false;
    }
    bool isActive() const override { return m_log.active; }
    QCoro::Task<> runFullSync(std::vector<qint64> farmIds, nlohmann::json message, bool needsFarmSelection,
                              std::optional<qint64> selectedFarmId) override;
    QCoro::Task<> onFarmChangeResponse(nlohmann::json message) override;
    QCoro::Task<> onSyncResponse(nlohmann::json message) override;
    QCoro::Task<> onEntitySync(nlohmann::json message) override;
    QCoro::Task<> onTablesToSync(nlohmann::json message) override;

private:
    SyncLog &m_log;
};

class FakeFarmData final : public QObject, public realtime::FarmDataLink {
    Q_OBJECT
public:
    void initializeFarmData() override { ++initializations; }
    void refreshFarmData() override { ++refreshes; }
    QMetaObject::Connection onFullRefresh(QObject *receiver, std::function<void(const QString &)> callback) override
    {
        return connect(this, &FakeFarmData::fullRefreshed, receiver, std::move(callback));
    }
    int initializations = 0;
    int refreshes = 0;

Q_SIGNALS:
    void fullRefreshed(const QString &source);
};

class RecordingAccessMaps final : public realtime::AccessMapReceiver {
public:
    QCoro::Task<> receiveAccessMaps(realtime::AccessMapsReceived maps) override
    {
        received.push_back(std::move(maps));
        co_return;
    }
    std::vector<realtime::AccessMapsReceived> received;
};

class FakePrompt final : public realtime::SessionPrompt {
public:
    bool isMounted() const override { return mounted; }
    void showSessionExpired(const QString &message, std::function<void()> acknowledged) override
    {
        shown.append(message);
        acknowledge = std::move(acknowledged);
    }
    void popToFirstRoute() override { ++pops; }
    bool mounted = true;
    QStringList shown;
    std::function<void()> acknowledge;
    int pops = 0;
};

/// Timings for tests: the timers shrunk to milliseconds; the thresholds compared with the fake clock keep
/// their real values, and tests move the clock past them.
realtime::ConnectionTimings fastConnectionTimings();


/// The local farm server, the client stack, the borrowed stand-ins and a manager factory.
class SessionTest : public ::testing::Test {
protected:
    SessionTest();
    void SetUp() override;

    /// A refresh token of a new server session of `userId`: one the local farm server accepts.
    QString serverAcceptedToken(const QString &userId);
    /// Stores a signed-in session of `userId` with tokens the server accepts; `claims` go into the access token.
    void storeSession(const QString &userId = QStringLiteral("user-1"),
                      const nlohmann::json &claims = nlohmann::json::object());
    /// Restores the stored session into the auth controller.
    void signIn();
    realtime::SessionContext context();
    realtime::ConnectionSetup setup();
    /// A manager over this fixture's context.
    std::unique_ptr<realtime::ConnectionManager> makeManager();
    /// Connects `manager` and waits for the announcement.
    bool connectAndWait(realtime::ConnectionManager &manager, std::optional<qint64> farm = 7,
                        const QString &userId = QStringLiteral("user-1"));

    devserver::SessionEndpoint &endpoint() { return *devserver::SessionEndpoint::of(server.server()); }
    /// Texts the server received from clients, in order.
    QStringList &received() { return m_received; }
    /// The statuses reported to the status controller, in order (repeats included).
    std::vector<realtime::ConnectionStatus> statuses;
    /// (attempts, delay) of every reconnect the fixture's managers scheduled.
    std::vector<std::pair<int, engine::Duration>> schedules;
    realtime::ConnectionStatus lastStatus() const;

    NetStack stack;
    LocalFarmServer server;
    net::AuthController auth{stack.transport, stack.session};
    realtime::ConnectivityMonitor monitor{stack.channels};
    realtime::ConnectionStatusController status{monitor};
    realtime::AppLifecycle lifecycle;
    SyncLog sync;
    FakeFarmData farmData;
    RecordingAccessMaps accessMaps;
    FakePrompt prompt;
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
    /// The context's token renewal; none when unset.
    std::function<QCoro::Task<>()> renewTokens;
    realtime::ConnectionTimings timings = fastConnectionTimings();

private:
    QStringList m_received;
};

} // namespace tolvane::test
