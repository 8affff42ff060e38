// Arbitrary JSON text as a server message, through the realtime session's dispatch into the real sync engines
// over a real database file. Every message kind the server sends is reachable; a message may only be applied,
// ignored or dropped, never crash, hang or corrupt the file. Timings are shrunk so pauses do not dominate.
#include "database/farmdatabase.h"
#include "engine/channels.h"
#include "engine/clock.h"
#include "net/sessionservice.h"
#include "realtime/accessmapreceiver.h"
#include "realtime/connectionmanager.h"
#include "realtime/farmdatalink.h"
#include "realtime/sessionprompt.h"
#include "support/core/fakeservices.h"
#include "sync/sessionsync.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;

namespace {

class QuietFarmData final : public realtime::FarmDataLink {
public:
    void initializeFarmData() override {}
    void refreshFarmData() override {}
    QMetaObject::Connection onFullRefresh(QObject *, std::function<void(const QString &)>) override { return {}; }
};

class AcceptingAccessMaps final : public realtime::AccessMapReceiver {
public:
    QCoro::Task<> receiveAccessMaps(realtime::AccessMapsReceived) override { co_return; }
};

class AbsentPrompt final : public realtime::SessionPrompt {
public:
    bool isMounted() const override { return true; }
    void showSessionExpired(const QString &, std::function<void()> acknowledged) override
    {
        if (acknowledged)
            acknowledged();
    }
    void popToFirstRoute() override {}
};

/// The link of a session that is never connected: its requests go nowhere, as a closed socket's do.
class OfflineLink final : public sync::SyncLink {
public:
    explicit OfflineLink(realtime::FarmDataLink &farmData) : m_farmData(farmData) {}
    std::optional<qint64> selectedFarmId() const override { return m_farm; }
    void setSelectedFarmId(qint64 farmId) override { m_farm = farmId; }
    QCoro::Task<> sendSyncRequest(nlohmann::json, int, qint64) override { co_return; }
    realtime::FarmDataLink *farmData() const override { return &m_farmData; }

private:
    realtime::FarmDataLink &m_farmData;
    std::optional<qint64> m_farm = 1;
};

struct World {
    int argc = 1;
    char name[12] = "fuzz_route";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    engine::Channels channels;
    test::FakeServices services{channels};
    net::SessionService session{channels};
    QTemporaryDir folder;
    db::FarmDatabase database{db::FarmDatabaseOptions{.directory = folder.path()}};
    QObject owner;
    QuietFarmData farmData;
    AcceptingAccessMaps accessMaps;
    AbsentPrompt prompt;
    std::unique_ptr<realtime::ConnectionManager> manager;

    World()
    {
        sync::SyncTimings syncTimings{.batchDelay = 1ms, .resetSettle = 1ms, .farmsSettle = 1ms,
                                      .marksSettle = 1ms, .reopenDelay = 1ms, .fullSyncWatchdog = 200ms};
        realtime::ConnectionTimings timings;
        timings.listenDelay = 1ms;
        timings.restartDelay = 1ms;
        timings.sessionExpiredSignOut = 1ms;
        realtime::ConnectionSetup setup{
            .session = session,
            .clock = engine::systemClock(),
            .socketBase = QUrl(u"wss://127.0.0.1:9"_s),
            .syncEngines =
                [this, syncTimings](realtime::ConnectionManager &) {
                    return std::make_unique<sync::SessionSync>(std::make_unique<OfflineLink>(farmData), database,
                                                               [] { return std::optional<QString>(u"user-1"_s); },
                                                               nullptr, syncTimings);
                },
            .timings = timings,
        };
        realtime::SessionContext context;
        context.owner = &owner;
        context.farmData = &farmData;
        context.accessMaps = &accessMaps;
        context.prompt = &prompt;
        manager = std::make_unique<realtime::ConnectionManager>(setup, context);
        manager->syncEngines().activate();
    }
};

World &world()
{
    static World *instance = new World; // never destroyed: libFuzzer exits without unwinding
    return *instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    World &w = world();
    nlohmann::json message = nlohmann::json::parse(data, data + size, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded())
        return 0;
    QCoro::waitFor(w.manager->dispatch(std::move(message)));
    // Whatever the message started in the background (applies, settles) gets a bounded chance to finish.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (w.manager->syncEngines().isActive() == false)
        w.manager->syncEngines().activate();
    return 0;
}
