/*
 * Builds the signed-in client and the local server that the realtime-session tests run against.
 * SetUp prepares the server's endpoint and farm memberships and then stores a session; a test next
 * calls signIn, or makes a manager and connects it. What happens along the way is gathered in the
 * fixture's lists: statuses, scheduled reconnects, texts the server received and calls to the sync
 * engines. The recording engines write into a log owned by the fixture, so the records stay
 * readable after a manager and its engines are gone.
 */
#include "sessiontestkit.h"

#include "devserver/accountsstore.h"
#include "net/sessionuser.h"

#include "support/core/coro.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::test {

QCoro::Task<> RecordingSyncEngines::runFullSync(std::vector<qint64> farmIds, nlohmann::json message,
                                                 bool needsFarmSelection, std::optional<qint64> selectedFarmId)
{
    m_log.fullSyncs.push_back({std::move(farmIds), std::move(message), needsFarmSelection, selectedFarmId});
    co_return;
}

QCoro::Task<> RecordingSyncEngines::onFarmChangeResponse(nlohmann::json message)
{
    m_log.messages.emplace_back("onFarmChangeResponse", std::move(message));
    co_return;
}

QCoro::Task<> RecordingSyncEngines::onSyncResponse(nlohmann::json message)
{
    m_log.messages.emplace_back("onSyncResponse", std::move(message));
    co_return;
}

QCoro::Task<> RecordingSyncEngines::onEntitySync(nlohmann::json message)
{
    m_log.messages.emplace_back("onEntitySync", std::move(message));
    co_return;
}

QCoro::Task<> RecordingSyncEngines::onTablesToSync(nlohmann::json message)
{
    m_log.messages.emplace_back("onTablesToSync", std::move(message));
    co_return;
}

realtime::ConnectionTimings fastConnectionTimings()
{
    realtime::ConnectionTimings t;
    t.listenDelay = 5ms;
    // The delays rise strictly from 10 ms to 300 ms, so a recorded delay tells which step of the
    // list it came from.
    t.reconnectDelays = {10ms, 20ms, 50ms, 100ms, 150ms, 200ms, 250ms, 300ms};
    t.backgroundDrop = 60ms;
    t.restartDelay = 10ms;
    t.sessionExpiredSignOut = 150ms;
    return t;
}

QString SessionTest::serverAcceptedToken(const QString &userId)
{
    // Only the refresh half of the server's token pair is handed out; storeSession makes the
    // access token itself, so that it can carry the test's claims.
    return serverTokens(server.server(), userId).refresh;
}

SessionTest::SessionTest()
{
    // Connected in the constructor, before SetUp runs, so that no early status is missed. States
    // of another kind are passed over, and equal statuses in a row are kept.
    QObject::connect(&status, &engine::StateHolderBase::stateChanged, &status, [this] {
        if (const auto *state = std::get_if<realtime::ConnectionStatusState>(&status.state()))
            statuses.push_back(state->status);
    });
}

void SessionTest::SetUp()
{
    // No pointer is kept here: endpoint() finds the object again through the server, and the
    // assertion after the start checks that this lookup works.
    new devserver::SessionEndpoint(server.server());
    ASSERT_TRUE(server.start()) << server.error().toStdString();
    ASSERT_NE(devserver::SessionEndpoint::of(server.server()), nullptr);
    // The server confirms only a farm of the user: the test users belong to every farm these tests select.
    devserver::accounts::AccountsStore accounts(server.server().database());
    for (const QString &userId : {u"user-1"_s, u"user-2"_s}) {
        const qint64 user = serverUser(server.server(), userId).id;
        for (const qint64 farm : {3, 7, 8, 9, 12, 13, 22})
            accounts.addFarmMember(user, {farm, u"Farm %1"_s.arg(farm), u"Poultry"_s, u"FarmOwner"_s});
    }
    // The handler is attached to each connection as it is accepted, so the texts of successive
    // sessions end up in one list.
    QObject::connect(&endpoint(), &devserver::SessionEndpoint::sessionAccepted, &endpoint(),
                     [this](devserver::SocketConnection *connection) {
                         connection->onMessage([this](const QString &text) { m_received.append(text); });
                     });
    storeSession();
}

void SessionTest::storeSession(const QString &userId, const nlohmann::json &claims)
{
    // Both tokens and the stored id are set for the same user and the signed-out key is removed,
    // so the result does not depend on what the test did to the stores before.
    stack.services.secureStore.insert(u"jwt"_s, makeToken(stack.clock, 1h, userId, claims));
    stack.services.secureStore.insert(u"refreshToken"_s, serverAcceptedToken(userId));
    stack.services.preferences.remove(QString::fromUtf16(net::SessionService::SignedOutKey));
    stack.services.preferences.insert(QString::fromUtf16(net::SessionUserKey), userId);
}

void SessionTest::signIn()
{
    // A failed ASSERT returns from this helper only; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(runTask(auth.add(net::CheckAuthStatus{})));
    ASSERT_TRUE(std::holds_alternative<net::Authenticated>(auth.state())) << net::authStateName(auth.state()).toStdString();
}

realtime::SessionContext SessionTest::context()
{
    // The context holds plain pointers into the fixture and must not outlive it. The renewal
    // function is taken as it stands now, so a test sets renewTokens before asking for a context.
    realtime::SessionContext c;
    c.owner = owner.get();
    c.auth = &auth;
    c.status = &status;
    c.farmData = &farmData;
    c.accessMaps = &accessMaps;
    c.prompt = &prompt;
    c.renewTokens = renewTokens;
    return c;
}

realtime::ConnectionSetup SessionTest::setup()
{
    // Timings are read at this moment too, so changes to them must come before makeManager. Each
    // manager gets engines of its own, all recording into the same log.
    return realtime::ConnectionSetup{
        .session = stack.session,
        .clock = stack.clock,
        .socketBase = server.socketBase(),
        .lifecycle = &lifecycle,
        .tls = server.sslConfiguration(),
        .syncEngines = [this](realtime::ConnectionManager &) { return std::make_unique<RecordingSyncEngines>(sync); },
        .timings = timings,
    };
}

std::unique_ptr<realtime::ConnectionManager> SessionTest::makeManager()
{
    auto manager = std::make_unique<realtime::ConnectionManager>(setup(), context());
    realtime::ConnectionManager *raw = manager.get();
    // The manager is both sender and context object, so the raw pointer in the lambda is used only
    // while the manager lives. The attempt count is read when the signal arrives, which pairs it
    // with that delay.
    QObject::connect(raw, &realtime::ConnectionManager::reconnectScheduled, raw,
                     [this, raw](qint64 delay) { schedules.emplace_back(raw->attempts(), engine::Duration(delay)); });
    return manager;
}

bool SessionTest::connectAndWait(realtime::ConnectionManager &manager, std::optional<qint64> farm, const QString &userId)
{
    // The request succeeding is not yet a connection, hence the second wait. False can therefore
    // mean a refused request or a connection that did not come up in time.
    if (!runTask(manager.connectWithUser(userId, u"device-1"_s, farm)))
        return false;
    return waitUntil([&] { return manager.isConnected(); });
}

realtime::ConnectionStatus SessionTest::lastStatus() const
{
    return statuses.empty() ? realtime::ConnectionStatus::initial : statuses.back();
}

} // namespace tolvane::test
