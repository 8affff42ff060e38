/*
 * Keeps one websocket session with the server for a user and device, and reopens it when it is
 * lost. An attempt reads the stored session, opens the socket and holds its events back until
 * listening starts; they then pass through the `m_frames` queue to `dispatch` or to the loss
 * handling. A session counts as connected only once the server has announced it, which also stores
 * new tokens and starts the sync engines. Losses and error texts end either in a scheduled
 * reconnect or, when the server refuses the sign-in, in a sign-out. `m_connecting`, `m_connected`,
 * `m_reconnectAllowed` and `m_dropRequested` steer this between the event handlers. The coroutines
 * can outlive the manager, so they check a guarded pointer after a wait before using members
 * again.
 */
#include "realtime/connectionmanager.h"

#include "engine/startuptrace.h"
#include "realtime/accessmapreceiver.h"
#include "realtime/applifecycle.h"
#include "net/connectionerror.h"
#include "net/failurekind.h"
#include "realtime/farmdatalink.h"
#include "realtime/logging.h"
#include "realtime/sessionprompt.h"
#include "net/sessionservice.h"

#include <QtWebSockets/QWebSocket>

#include <qcoro/qcorotimer.h>

#include <stdexcept>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::realtime {

namespace {

// The stored version is read for each attempt and sent along as a header, so the server can tell
// which maps the client holds.
const QString AccessMapVersionKey = u"privy_access_map_version"_s;

/// A member that is present and not null.
const json *member(const json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    // Points into `object`, so it is valid only while that object lives and is neither changed nor
    // moved from.
    return &*it;
}

// Empty for an absent member and for one of another type alike, whereas integerMember throws on a
// wrong type.
std::optional<QString> textMember(const json &object, const char *key)
{
    const json *value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

/// A member that must be a whole number when present; throws when it is something else.
std::optional<qint64> integerMember(const json &object, const char *key)
{
    const json *value = member(object, key);
    if (!value)
        return std::nullopt;
    // A JSON 5 passes, but 5.0 is stored as a floating-point number and is refused.
    if (!value->is_number_integer())
        throw std::invalid_argument(key);
    return value->get<qint64>();
}

/// The text form of a value: a text as it is, anything else as its JSON.
QString textForm(const json &value)
{
    // Dumping a text would add quotes, so it is taken directly: the text "7" and the number 7 both
    // give 7.
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump());
}

// Built outside the coroutines: GCC 12 rejects brace-initialised string literals in coroutine frames.
json insightsRequest()
{
    // A pair that starts with a text is read as key and value, so this builds an object with one
    // null member, not an array.
    return json{{"farm_widget_insights", nullptr}};
}

bool isNumber(const json *value, int number)
{
    // 401 and 401.0 both match 401, while the text "401" does not.
    return value && value->is_number() && value->get<double>() == number;
}

// Takes the controller and the service instead of the manager, so callbacks can still sign out
// after the manager is gone. Without a usable auth controller the stored session is cleared
// directly.
void signOut(const QPointer<net::AuthController> &auth, net::SessionService &session)
{
    if (auth && !auth->isClosed()) {
        auth->add(net::SignOutRequested{});
        return;
    }
    session.clearSession();
}

} // namespace

ConnectionManager::ConnectionManager(const ConnectionSetup &setup, SessionContext context, QObject *parent)
    : QObject(parent),
      m_session(setup.session),
      m_clock(setup.clock),
      m_socketBase(setup.socketBase),
      m_tls(setup.tls),
      m_maxMessageBytes(setup.maxMessageBytes),
      m_timings(setup.timings),
      m_context(std::move(context)),
      // Frames are not serialised: a handler that waits lets later frames run.
      m_frames([this](json message) { dispatch(std::move(message)); }, setup.backgroundParseChars)
{
    // The factory receives this manager before its timers and subscriptions are connected. Later
    // code calls `m_sync` without a null check, hence the stand-by object when no engines are
    // supplied.
    m_sync = setup.syncEngines ? setup.syncEngines(*this) : nullptr;
    if (!m_sync)
        m_sync = std::make_unique<NoSyncEngines>();

    for (QTimer *timer : {&m_retryTimer, &m_backgroundTimer, &m_restartTimer})
        timer->setSingleShot(true);
    QObject::connect(&m_retryTimer, &QTimer::timeout, this, &ConnectionManager::onRetryTimer);
    QObject::connect(&m_backgroundTimer, &QTimer::timeout, this, &ConnectionManager::dropAfterBackground);
    // Second half of `restart`: the flags that closing set are reversed first, because
    // scheduleReconnect does nothing while reconnecting is not allowed.
    QObject::connect(&m_restartTimer, &QTimer::timeout, this, [this] {
        if (m_released)
            return;
        m_dropRequested = false;
        m_reconnectAllowed = true;
        scheduleReconnect();
    });

    if (FarmDataLink *farmData = m_context.farmDataLink()) {
        m_refreshSubscription =
            farmData->onFullRefresh(this, [this](const QString &source) { onFarmDataRefreshed(source); });
    }
    if (setup.lifecycle) {
        m_lifecycleSubscription = QObject::connect(setup.lifecycle, &AppLifecycle::changed, this,
                                                   &ConnectionManager::onLifecycleChanged);
    }
}

ConnectionManager::~ConnectionManager()
{
    // Cuts the socket's signals before it closes, so no event reaches a manager that is being
    // destroyed.
    dropSocket();
}

QUrl ConnectionManager::socketAddress(const QUrl &base, const QString &userId, const QString &deviceId)
{
    QUrl url = base;
    // Each id is encoded to stay a single path segment: user "a/b" with device "d1" gives
    // /a%2Fb/d1. A path in `base` is replaced.
    const QString path = u"/"_s + QString::fromLatin1(QUrl::toPercentEncoding(userId)) + u"/"_s
                         + QString::fromLatin1(QUrl::toPercentEncoding(deviceId));
    // The default mode would take the percent signs as plain text and encode them again, turning
    // %2F into %252F.
    url.setPath(path, QUrl::StrictMode);
    return url;
}

std::optional<engine::Duration> ConnectionManager::pendingReconnectDelay() const
{
    if (!m_retryTimer.isActive())
        return std::nullopt;
    // This is the whole delay the timer was started with, not the time that remains.
    return engine::Duration(m_retryTimer.interval());
}

// --- starting --------------------------------------------------------------------------------------------------

QCoro::Task<> ConnectionManager::connectWithUser(QString userId, QString deviceId, std::optional<qint64> selectedFarmId)
{
    // A call during an attempt or an announced session is ignored, and its arguments are not
    // stored.
    if (m_connecting || m_connected)
        co_return;
    // Kept in members because later retries call attemptConnection without arguments.
    m_userId = userId;
    m_deviceId = deviceId;
    m_selectedFarmId = selectedFarmId;
    m_reconnectAllowed = true;
    co_await attemptConnection();
}

// Makes one attempt, from reading the stored session to listening on the new socket.
// `m_connecting` stays set throughout, which keeps a second connectWithUser out and makes
// onDisconnected ignore losses.
QCoro::Task<> ConnectionManager::attemptConnection()
{
    // connectRequest dereferences both ids without checking, so an attempt must not go on without
    // them.
    if (!m_reconnectAllowed || !m_userId || !m_deviceId)
        co_return;
    m_connecting = true;
    // A drop request left from an earlier close would otherwise stop the reconnect after this new
    // socket is lost.
    m_dropRequested = false;
    // The early-loss window in onDisconnected is measured from here, not from the moment the
    // socket opens.
    m_attemptStartedAt = m_clock.now();
    m_retryTimer.stop();
    report(ConnectionStatus::connecting);
    Q_EMIT attemptStarted();

    // Each wait below may end after the manager was deleted, so this pointer is tested before
    // members are used.
    QPointer<ConnectionManager> self(this);
    QPointer<QWebSocket> socket;
    try {
        const net::SaveCondition session = co_await m_session.currentSession();
        if (!self)
            co_return;
        const std::optional<QString> &refreshToken = session.refreshToken;
        // No retry is scheduled in this case, since another attempt would find no token either.
        if (!refreshToken) {
            qCInfo(lcRealtime) << "no refresh token is stored: signing out instead of connecting";
            requestSignOut();
            m_connecting = false;
            co_return;
        }
        std::optional<QString> accessMapVersion;
        try {
            accessMapVersion = co_await m_session.secureStorage().read(AccessMapVersionKey);
        } catch (const std::exception &) {
            // Without a readable version the header is left out; the server then sends the full maps.
        }
        if (!self)
            co_return;
        const net::ClientInfo client = co_await m_session.clientInfo();
        if (!self)
            co_return;
        openSocket(connectRequest(*refreshToken, accessMapVersion, client.version, client.platform));
        // Remembers which session the socket was opened with; onConnectionEstablished stores
        // renewed tokens only on that condition.
        m_socketSession = session;
        socket = m_channel;
        // Events that arrive during this pause are buffered by onSocketEvent and handled by
        // startListening.
        co_await QCoro::sleepFor(m_timings.listenDelay);
        if (!self)
            co_return;
    } catch (const std::exception &e) {
        // The exception may come out of a wait that outlived the manager. Network failures of the
        // opened socket do not land here; they arrive as socket events.
        if (!self)
            co_return;
        qCInfo(lcRealtime) << "connection attempt failed at once:" << net::failureKind(e);
        m_connecting = false;
        onConnectFailed();
        co_return;
    }
    m_connecting = false;
    // The socket may have been dropped or replaced during the pause. The null test matters because
    // two null pointers would compare equal.
    if (socket && socket == m_channel)
        startListening(socket);
}

// Builds the handshake request. Values that are not known are left out instead of being sent as
// empty headers.
QNetworkRequest ConnectionManager::connectRequest(const QString &refreshToken,
                                                  const std::optional<QString> &accessMapVersion,
                                                  const QString &clientVersion, const QString &clientPlatform) const
{
    QNetworkRequest request(socketAddress(m_socketBase, *m_userId, *m_deviceId));
    request.setRawHeader("refreshtoken", refreshToken.toUtf8());
    if (m_selectedFarmId)
        request.setRawHeader("selectedfarmid", QByteArray::number(*m_selectedFarmId));
    if (accessMapVersion)
        request.setRawHeader("accessmapversion", accessMapVersion->toUtf8());
    if (!clientVersion.isEmpty())
        request.setRawHeader("clientversion", clientVersion.toUtf8());
    if (!clientPlatform.isEmpty())
        request.setRawHeader("clientplatform", clientPlatform.toUtf8());
    return request;
}

// --- the socket ------------------------------------------------------------------------------------------------

void ConnectionManager::openSocket(const QNetworkRequest &request)
{
    // One socket per manager: an attempt never leaves an older one open beside it.
    dropSocket();
    auto *socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    if (m_tls)
        socket->setSslConfiguration(*m_tls);
    // A message can be split over several frames, so the limit is set for both the whole message
    // and the single frame.
    socket->setMaxAllowedIncomingMessageSize(quint64(m_maxMessageBytes));
    socket->setMaxAllowedIncomingFrameSize(quint64(m_maxMessageBytes));
    // Travels with each event so onSocketEvent can tell whether it comes from the current socket;
    // it turns null when the socket is deleted.
    QPointer<QWebSocket> guard(socket);
    QObject::connect(socket, &QWebSocket::textMessageReceived, this,
                     [this, guard](const QString &text) { onSocketEvent(guard, {SocketEvent::Text, text}); });
    // The overload has to be picked because `error` is both a getter and a signal of QWebSocket.
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, guard](QAbstractSocket::SocketError) {
                         onSocketEvent(guard, {SocketEvent::Error, guard ? guard->errorString() : QString()});
                     });
    QObject::connect(socket, &QWebSocket::disconnected, this,
                     [this, guard] { onSocketEvent(guard, {SocketEvent::Ended, {}}); });
    // Set before open(), since onSocketEvent discards events of a socket that is not the current
    // channel.
    m_channel = socket;
    m_listening = false;
    m_buffered.clear();
    socket->open(request);
}

void ConnectionManager::onSocketEvent(QWebSocket *socket, SocketEvent event)
{
    // Late events of a socket that was dropped or replaced must not affect its successor.
    if (!socket || socket != m_channel)
        return;
    if (!m_listening) {
        m_buffered.push_back(std::move(event));
        return;
    }
    handleSocketEvent(event);
}

void ConnectionManager::startListening(QWebSocket *socket)
{
    m_listening = true;
    std::vector<SocketEvent> pending;
    // The events move to a local list because handling one may call dropSocket, which clears
    // `m_buffered` and would break a loop over it.
    pending.swap(m_buffered);
    for (const SocketEvent &event : pending) {
        if (m_channel != socket)
            break; // an earlier event ended this socket
        handleSocketEvent(event);
    }
}

// Errors and closings go through the same queue as the frames instead of acting at once, so they
// take their place among the messages received before them.
void ConnectionManager::handleSocketEvent(const SocketEvent &event)
{
    switch (event.kind) {
    case SocketEvent::Text:
        handleFrame(event.text);
        break;
    case SocketEvent::Error:
        // Copies the text, since the event may be gone by the time the action runs.
        m_frames.pushAction([this, text = event.text] { classify(text, Loss::SocketEnded); });
        break;
    case SocketEvent::Ended:
        m_frames.pushAction([this] { onDisconnected(Loss::SocketEnded); });
        break;
    }
}

void ConnectionManager::handleFrame(const QString &text)
{
    // A frame that is not an object is not a message of ours; the socket stays open.
    m_frames.push(text);
}

// Forgets the current socket along with everything it still had waiting. Calling it without a
// socket does no harm beyond clearing the queues.
void ConnectionManager::dropSocket()
{
    m_listening = false;
    m_buffered.clear();
    m_frames.clear();
    QWebSocket *socket = m_channel.data();
    // Cleared before closing, so that anything the closing socket still sends no longer counts as
    // current.
    m_channel = nullptr;
    if (!socket)
        return;
    socket->disconnect(this);
    if (socket->state() != QAbstractSocket::UnconnectedState)
        socket->close();
    // Deletion is left to the event loop, so a signal the socket may still be emitting can finish
    // first.
    socket->deleteLater();
}

// --- messages --------------------------------------------------------------------------------------------------

QCoro::Task<> ConnectionManager::dispatch(json message)
{
    QPointer<ConnectionManager> self(this);
    try {
        // A message that is no object or has no text as its type gets an empty type, which matches
        // no branch.
        const std::string type = message.is_object() && message.contains("type") && message["type"].is_string()
                                     ? message["type"].get<std::string>()
                                     : std::string();
        // Points into `message`, so it must not be used once a branch has moved the message away.
        const json *code = member(message, "code");
        if (type == "device_disconnected") {
            co_await onDeviceDisconnected(std::move(message));
        } else if (type == "connection_established") {
            const std::string codeText = code && code->is_string() ? code->get<std::string>() : std::string();
            if (codeText == "NO_FARMS" || codeText == "FARM_SELECTION_REQUIRED" || codeText == "AUTHENTICATED")
                co_await onConnectionEstablished(std::move(message));
            else if (isNumber(code, 401) || isNumber(code, 403)) {
                // The sign-out follows the notice; retrying the refused token would only raise it again.
                m_reconnectAllowed = false;
                // No text is passed, so the prompt receives an empty string and has to supply its
                // own wording.
                showSessionExpired(std::nullopt);
            }
        } else if (type == "connection_error" || type == "auth_error" || type == "access_error"
                   || type == "access_denied") {
            errorNotice(message);
        } else if (type == "access_map_update") {
            co_await onAccessMapUpdate(std::move(message));
        } else if (type == "farm_access_changed") {
            co_await onFarmAccessChanged(std::move(message));
        } else if (type == "farm_change_response") {
            co_await m_sync->onFarmChangeResponse(std::move(message));
        } else if (type == "sync_response") {
            co_await m_sync->onSyncResponse(std::move(message));
        } else if (type == "data_change_notification") {
            co_await m_sync->onEntitySync(std::move(message));
        } else if (type == "broadcast_sync_request") {
            co_await m_sync->onTablesToSync(std::move(message));
        } else if (type == "farm_analysis_complete") {
            co_await onFarmAnalysisComplete(std::move(message));
        }
        // "heartbeat_response" and unknown kinds are ignored.
    } catch (const std::exception &e) {
        // A malformed message or a failing handler costs only that message; the socket stays as it
        // is.
        if (self)
            qCDebug(lcRealtime) << "a server message was dropped:" << net::failureKind(e);
    }
}

void ConnectionManager::errorNotice(const json &message)
{
    // A notice without a text is ignored, as there is nothing to classify.
    if (const std::optional<QString> text = textMember(message, "message"))
        classify(*text, Loss::Notice);
}

QCoro::Task<> ConnectionManager::onDeviceDisconnected(json message)
{
    const std::optional<QString> device = textMember(message, "deviceId");
    if (!device)
        co_return;
    QPointer<ConnectionManager> self(this);
    const QString thisDevice = co_await m_session.deviceId();
    // The message may name another of the user's devices; only one that names this device is
    // treated as an error.
    if (self && *device == thisDevice)
        errorNotice(message);
}

// Processes the server's confirmation in a fixed order: tokens, access maps, farm ids, status,
// then sync. An exception on the way is handled as a notice of loss.
QCoro::Task<> ConnectionManager::onConnectionEstablished(json message)
{
    m_connected = true;
    // The next loss starts again with the first reconnect delay. Opening a socket is not enough
    // for this; only an announcement resets the count.
    m_attempts = 0;
    m_connectedAt = m_clock.now();
    m_retryTimer.stop();
    m_backgroundTimer.stop();

    QPointer<ConnectionManager> self(this);
    try {
        const json *token = member(message, "token");
        const json *refreshToken = member(message, "refreshToken");
        // Tokens are stored only as a pair; if one is absent the other is ignored and the stored
        // ones remain.
        if (token && refreshToken) {
            if (!token->is_string() || !refreshToken->is_string())
                throw std::invalid_argument("tokens");
            // Renewed from the refresh token this socket was opened with: stale once the session was cleared
            // or newer tokens were stored since.
            const net::SaveOutcome saved =
                co_await m_session.saveSessionIf(m_socketSession, QString::fromStdString(token->get<std::string>()),
                                                 QString::fromStdString(refreshToken->get<std::string>()));
            // The session was ended meanwhile, so neither the connected status nor a sync may
            // follow.
            if (!self || saved == net::SaveOutcome::SignedOut)
                co_return;
            if (saved == net::SaveOutcome::Failed)
                throw std::runtime_error("the announced tokens could not be stored");
        }
        if (member(message, "accessMaps")) {
            // Passes a copy, as the message is needed again below. forwardAccessMaps catches its
            // own failures, so maps that cannot be stored do not end the session.
            co_await forwardAccessMaps(message);
            if (!self)
                co_return;
        }

        // `dispatch` calls this only for three known text codes, so the member exists and is a
        // text.
        const std::string code = message["code"].get<std::string>();
        std::vector<qint64> farmIds;
        // Null or anything but a list counts as absent (the full sync reads it so too); a list must hold ids.
        if (const json *ids = member(message, "allFarmIds"); ids && ids->is_array()) {
            for (const json &id : ids->get_ref<const json::array_t &>()) {
                if (!id.is_number_integer())
                    throw std::invalid_argument("allFarmIds");
                farmIds.push_back(id.get<qint64>());
            }
        }
        bool needsFarmSelection = false;
        // A value that is not a boolean throws here and makes the whole announcement fail.
        if (const json *flag = member(message, "needsFarmSelection"))
            needsFarmSelection = flag->get<bool>();
        // Without a farm in the announcement the earlier selection is kept.
        if (const std::optional<qint64> farm = integerMember(message, "selectedFarmId"))
            m_selectedFarmId = farm;

        // Reported only after the tokens and maps were handed on, so those who react to the status
        // do not run ahead of them.
        report(ConnectionStatus::connected);
        engine::startup::mark("websocket session confirmed");

        // With no farm chosen there is nothing to sync yet, so only the farm data is initialised
        // and the engines stay as they are.
        if (code == "NO_FARMS" || code == "FARM_SELECTION_REQUIRED") {
            if (FarmDataLink *farmData = m_context.farmDataLink())
                farmData->initializeFarmData();
        } else if (code == "AUTHENTICATED") {
            // The engines are activated before the full sync; onFarmAccessChanged later relies on
            // that state to decide whether it may sync.
            m_sync->activate();
            co_await m_sync->runFullSync(std::move(farmIds), message, needsFarmSelection, m_selectedFarmId);
        }
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        qCInfo(lcRealtime) << "the session announcement could not be processed:" << net::failureKind(e);
        // A notice that ends the connection, as any failed announcement does (it names no failed sign-in).
        onDisconnected(Loss::Notice);
    }
}

QCoro::Task<> ConnectionManager::forwardAccessMaps(json message)
{
    try {
        const json *maps = member(message, "accessMaps");
        // "accessMapVersion" is preferred and "version" is the fallback. A number is accepted too,
        // so 12 becomes the text 12.
        std::optional<QString> version;
        if (const json *value = member(message, "accessMapVersion"))
            version = textForm(*value);
        else if (const json *fallback = member(message, "version"))
            version = textForm(*fallback);
        if (!maps || !version)
            co_return;
        AccessMapsReceived received;
        // A role that is absent or no object leaves the default, an empty object, and the version
        // is still passed on.
        if (const json *role = member(*maps, "role"); role && role->is_object())
            received.roleMap = *role;
        received.version = *version;
        if (realtime::AccessMapReceiver *receiver = m_context.accessMapReceiver())
            co_await receiver->receiveAccessMaps(std::move(received));
    } catch (const std::exception &e) {
        qCInfo(lcRealtime) << "the announced access maps were not stored:" << net::failureKind(e);
    }
}

// Stricter than forwardAccessMaps: a member of the wrong type discards the whole update instead of
// being replaced by a default.
QCoro::Task<> ConnectionManager::onAccessMapUpdate(json message)
{
    const json *success = member(message, "success");
    // Only a literal true counts; an absent flag is treated like a failure.
    if (!success || !success->is_boolean() || !success->get<bool>())
        co_return;
    const json *maps = member(message, "accessMaps");
    if (!maps || !maps->is_object())
        co_return;
    AccessMapsReceived received;
    if (const json *role = member(*maps, "role")) {
        if (!role->is_object())
            co_return;
        received.roleMap = *role;
    }
    // Stands when the message has no version. A version that is not a text, such as the number 12,
    // drops the update.
    received.version = u"unknown"_s;
    if (const json *version = member(message, "version")) {
        if (!version->is_string())
            co_return;
        received.version = QString::fromStdString(version->get<std::string>());
    }
    if (realtime::AccessMapReceiver *receiver = m_context.accessMapReceiver())
        co_await receiver->receiveAccessMaps(std::move(received));
}

QCoro::Task<> ConnectionManager::onFarmAccessChanged(json message)
{
    QPointer<ConnectionManager> self(this);
    std::vector<qint64> farmIds;
    if (const json *ids = member(message, "allFarmIds"); ids && ids->is_array()) {
        for (const json &id : ids->get_ref<const json::array_t &>()) {
            // One entry that is not a whole number rejects the entire message, so a sync never
            // works with a partial list. An empty list is accepted.
            if (!id.is_number_integer())
                co_return;
            farmIds.push_back(id.get<qint64>());
        }
    } else {
        co_return;
    }
    // The role, the user's farms and whether they belong to any are claims of the tokens: renewed at once, the
    // application follows them (another role's shell, its tabs, the farm picker) without a new sign-in.
    if (m_context.isAlive() && m_context.renewTokens) {
        // The copy lives in this coroutine's frame, so the callable stays alive during the wait
        // even if the manager and its context are destroyed.
        const std::function<QCoro::Task<>()> renew = m_context.renewTokens;
        try {
            co_await renew();
        } catch (const std::exception &e) {
            // A failed renewal is only logged; the farm list below is still synced.
            qCInfo(lcRealtime) << "the tokens were not renewed after an access change:" << net::failureKind(e);
        }
        if (!self)
            co_return;
    }
    // The farm list as it is now; the selected farm's tables follow the change notification that comes with it.
    if (m_sync->isActive())
        co_await m_sync->runFullSync(std::move(farmIds), std::move(message), false, m_selectedFarmId);
}

QCoro::Task<> ConnectionManager::onFarmAnalysisComplete(json message)
{
    std::optional<qint64> farmId;
    try {
        farmId = integerMember(message, "farmId");
        // These two values are not used. Reading them only checks their type, as integerMember
        // throws when one is present but not a whole number.
        integerMember(message, "sessionId");
        integerMember(message, "insightsCount");
    } catch (const std::exception &) {
        co_return;
    }
    // The first test is needed because an absent farm id would equal an absent selection, and two
    // empty optionals compare as the same.
    if (!farmId || farmId != m_selectedFarmId)
        co_return;
    QPointer<ConnectionManager> self(this);
    // The request is handed over before the farm data is refreshed; the wait covers sending it,
    // not the server's answer.
    co_await sendSyncRequest(insightsRequest());
    if (!self || !m_context.isMounted())
        co_return;
    if (FarmDataLink *farmData = m_context.farmDataLink())
        farmData->refreshFarmData();
}

// Sends one request for the given tables. It gives up silently without an announced session, an
// open channel or a readable access token, so callers learn nothing of a request that was not
// sent.
QCoro::Task<> ConnectionManager::sendSyncRequest(json tables, int retryCount, std::optional<qint64> requestId)
{
    if (!m_connected || !m_channel)
        co_return;
    QPointer<ConnectionManager> self(this);
    std::optional<QString> token;
    try {
        token = co_await m_session.readAccessToken();
    } catch (const std::exception &) {
        co_return;
    }
    // The session may have closed while the key store answered.
    if (!self || !token || !m_connected || !m_channel)
        co_return;
    // Keeps the members in the order they are added here, whereas the plain json type sorts them
    // by name.
    nlohmann::ordered_json request;
    request["type"] = "sync_request";
    // Without a selected farm the member is sent as null, not left out.
    request["farmId"] = m_selectedFarmId ? nlohmann::ordered_json(*m_selectedFarmId) : nlohmann::ordered_json();
    request["syncRequest"] = tables.is_object() ? nlohmann::ordered_json(tables) : nlohmann::ordered_json::object();
    request["retryCount"] = retryCount;
    request["timestamp"] = m_clock.nowMsecs();
    request["token"] = token->toStdString();
    if (requestId)
        request["requestId"] = *requestId; // a server that echoes it lets the reply find its own request
    // Invalid UTF-8 is replaced; with the default setting dump would throw. The output is compact
    // and keeps non-ASCII characters as they are.
    m_channel->sendTextMessage(QString::fromStdString(request.dump(-1, ' ', false, json::error_handler_t::replace)));
}

// --- closing and losing ----------------------------------------------------------------------------------------

void ConnectionManager::dispose()
{
    // The flags change first, so nothing that runs while closing schedules a reconnect. The user
    // and device ids are kept, which lets onResumed and `restart` connect again.
    m_dropRequested = true;
    m_reconnectAllowed = false;
    m_connected = false;
    try {
        m_retryTimer.stop();
        m_backgroundTimer.stop();
        m_sync->deactivate();
        dropSocket();
        report(ConnectionStatus::reconnecting);
    } catch (const std::exception &e) {
        qCWarning(lcRealtime) << "closing the session failed:" << net::failureKind(e);
    }
    m_channel = nullptr;
}

void ConnectionManager::classifyError(const QString &text)
{
    // Texts from outside count as notices, so within the early window one that is no
    // authentication failure leaves the socket alone.
    classify(text, Loss::Notice);
}

void ConnectionManager::classify(const QString &text, Loss loss)
{
    if (net::classifyConnectionError(text) == net::ConnectionErrorKind::AuthenticationFailure) {
        // Withdrawn before onAuthFailure begins to wait, so no retry with the refused token starts
        // in between.
        m_reconnectAllowed = false;
        onAuthFailure(text);
        return;
    }
    onDisconnected(loss);
}

void ConnectionManager::onDisconnected(Loss loss)
{
    // While an attempt is running, its own code decides what follows a failure.
    if (m_connecting)
        return;
    const engine::Duration age = attemptAge();
    const bool early = age < m_timings.earlyLossWindow;
    // A notice this early (the server's or a failed announcement) leaves an open socket alone; a socket that
    // ended is gone whenever it ended, and only its reconnect waits for the window to pass.
    if (early && loss == Loss::Notice)
        return;
    m_connected = false;
    // Without a channel the loss was already handled, so an error followed by a closing does not
    // schedule two reconnects.
    if (m_channel) {
        dropSocket();
        report(ConnectionStatus::reconnecting);
        deactivateEngines();
        // A reconnect needs a loss nobody asked for, permission and an application in the
        // foreground. If the window were 5 s and the socket ended after 2 s, the wait would be at
        // least 3 s.
        if (!m_dropRequested && m_reconnectAllowed && m_lifecycleState == net::AppLifecycleState::resumed)
            scheduleReconnect(early ? m_timings.earlyLossWindow - age : engine::Duration(0));
    }
    // A drop request covers one loss; the next is judged afresh.
    m_dropRequested = false;
}

void ConnectionManager::onConnectFailed()
{
    report(ConnectionStatus::reconnecting);
    // In the background no retry is planned; onResumed schedules one when the application returns.
    if (m_reconnectAllowed && m_lifecycleState == net::AppLifecycleState::resumed)
        scheduleReconnect();
}

void ConnectionManager::scheduleReconnect(engine::Duration atLeast)
{
    if (m_connected || !m_reconnectAllowed)
        return;
    // Limits the step passed to reconnectDelay to 10, however long the server stays away.
    if (m_attempts >= 10)
        m_attempts = 10;
    report(ConnectionStatus::reconnecting);
    // The longer wait wins: a step of 1 s with `atLeast` at 3 s gives 3 s, and with `atLeast` at 0
    // it stays 1 s.
    const engine::Duration delay = std::max(m_timings.reconnectDelay(m_attempts), atLeast);
    m_retryTimer.stop();
    m_retryTimer.start(engine::toTimerMs(delay));
    Q_EMIT reconnectScheduled(delay.count());
}

void ConnectionManager::onRetryTimer()
{
    // A session may have been announced, or reconnecting forbidden, since the timer was started.
    if (!m_reconnectAllowed || m_connected)
        return;
    // Raised before the attempt, so the first failure uses step 0 and a failure after this retry
    // uses step 1.
    ++m_attempts;
    attemptConnection();
}

// --- refused sessions ------------------------------------------------------------------------------------------

QCoro::Task<> ConnectionManager::onAuthFailure(QString text)
{
    // Kept outside the manager: the sign-out must happen even when the manager is released meanwhile.
    const QPointer<net::AuthController> auth = m_context.auth;
    net::SessionService &session = m_session;
    QPointer<ConnectionManager> self(this);
    qCInfo(lcRealtime) << "the server refused the realtime session";
    try {
        // The refused tokens go first, so nothing that follows can use them again.
        co_await session.clearSession();
        if (!self) {
            signOut(auth, session);
            co_return;
        }
        // Set again because onResumed may have allowed reconnecting while the session was being
        // cleared.
        m_reconnectAllowed = false;
        m_retryTimer.stop();
        m_backgroundTimer.stop();
        dropSocket();
        report(ConnectionStatus::reconnecting);
        deactivateEngines();
        if (!m_context.isMounted())
            requestSignOut();
        else
            showSessionExpired(text);
    } catch (const std::exception &) {
        // Uses only the local copies, since the manager may no longer exist at this point.
        signOut(auth, session);
    }
}

void ConnectionManager::requestSignOut()
{
    signOut(m_context.auth, m_session);
}

void ConnectionManager::showSessionExpired(std::optional<QString> message)
{
    SessionPrompt *prompt = m_context.sessionPrompt();
    // With nobody to show the notice to, the sign-out happens at once.
    if (!prompt || !m_context.isMounted()) {
        requestSignOut();
        return;
    }
    // The timer below may fire after the manager is gone, so its callback gets copies and does not
    // capture `this`.
    const SessionContext context = m_context;
    const QPointer<net::AuthController> auth = m_context.auth;
    net::SessionService *session = &m_session;
    try {
        prompt->showSessionExpired(message.value_or(QString()),
                                   [auth, session] { signOut(auth, *session); });
    } catch (const std::exception &) {
        requestSignOut();
        return;
    }
    // Answered or not, the user is signed out shortly after; the timer lives with the session service so a
    // released manager does not take it along. It ends only the session it was set for: once that one was
    // signed out (the notice's OK clears it), a user who has signed in again meanwhile keeps the new session,
    // its pages and its tokens.
    const quint64 generation = session->generation();
    QTimer::singleShot(engine::toTimerMs(m_timings.sessionExpiredSignOut), session,
                       [context, auth, session, generation] {
                           const bool ended = session->generation() != generation;
                           // Example: the generation was 4 when the notice appeared and is 5 now.
                           // If the user is signed in again, that is a new session and nothing
                           // here may touch it.
                           if (ended && auth && !std::holds_alternative<net::Unauthenticated>(auth->state()))
                               return;
                           if (context.isMounted())
                               context.prompt->popToFirstRoute();
                           // Unchanged generation means the notice was not answered, so the
                           // session it was shown for is ended now.
                           if (!ended)
                               signOut(auth, *session);
                       });
}

// --- lifecycle and restarts ------------------------------------------------------------------------------------

void ConnectionManager::onLifecycleChanged(net::AppLifecycleState state)
{
    if (m_released)
        return;
    // Stored before the switch, because losses and failed attempts consult it before they schedule
    // a reconnect.
    m_lifecycleState = state;
    switch (state) {
    case net::AppLifecycleState::inactive:
    case net::AppLifecycleState::hidden:
    case net::AppLifecycleState::paused:
        // Passing through several of these states restarts the countdown each time, so it runs
        // from the latest one.
        startBackgroundTimer();
        break;
    case net::AppLifecycleState::resumed:
        onResumed();
        break;
    case net::AppLifecycleState::detached:
        onDetached();
        break;
    }
}

void ConnectionManager::startBackgroundTimer()
{
    m_backgroundTimer.stop();
    m_backgroundTimer.start(engine::toTimerMs(m_timings.backgroundDrop));
}

void ConnectionManager::dropAfterBackground()
{
    // Without an announced session there is nothing to drop; an attempt that is still running is
    // not interrupted.
    if (!m_connected)
        return;
    m_dropRequested = true;
    m_reconnectAllowed = false;
    dispose();
}

void ConnectionManager::onResumed()
{
    // Gives back the permission that dropAfterBackground withdrew, and does so even when the
    // session is still connected.
    m_reconnectAllowed = true;
    m_backgroundTimer.stop();
    if (m_connected || m_connecting)
        return;
    // The age counts from the last announcement, even if that session was lost since. A recent one
    // holds the reconnect back; if there was none, the check passes.
    if (const auto age = announcementAge(); age && *age < m_timings.resumeGuard)
        return;
    if (m_userId && m_deviceId)
        scheduleReconnect();
}

void ConnectionManager::onDetached()
{
    m_reconnectAllowed = false;
    // Stopped here because dropAfterBackground returns early when no session is connected, which
    // would leave a pending retry running.
    m_retryTimer.stop();
    dropAfterBackground();
}

void ConnectionManager::onFarmDataRefreshed(const QString &)
{
    if (m_released || m_connecting)
        return;
    // A session announced a short while ago is fresh enough, so a data refresh does not restart
    // it.
    if (const auto age = announcementAge(); age && *age < m_timings.restartAge)
        return;
    if (m_userId && m_deviceId)
        restart();
}

void ConnectionManager::restart()
{
    if (!m_userId || !m_deviceId)
        return;
    m_dropRequested = true;
    dispose();
    // The reconnect is left to this timer's handler, which allows reconnecting again after
    // `dispose` has forbidden it.
    m_restartTimer.start(engine::toTimerMs(m_timings.restartDelay));
}

// Ends the reactions to lifecycle changes, data refreshes and pending restarts. It does not close
// the socket; `dispose` or the destructor does that.
void ConnectionManager::release()
{
    m_released = true;
    QObject::disconnect(m_lifecycleSubscription);
    QObject::disconnect(m_refreshSubscription);
    m_restartTimer.stop();
}

// --- helpers ---------------------------------------------------------------------------------------------------

void ConnectionManager::report(ConnectionStatus status)
{
    if (m_context.status)
        m_context.status->add(ConnectionStatusChanged{status});
}

void ConnectionManager::deactivateEngines()
{
    // An engine that fails to stop is only logged, so the caller can still go on to reconnect or
    // sign out.
    try {
        m_sync->deactivate();
    } catch (const std::exception &e) {
        qCWarning(lcRealtime) << "stopping the sync engines failed:" << net::failureKind(e);
    }
}

engine::Duration ConnectionManager::attemptAge() const
{
    if (!m_attemptStartedAt)
        return engine::Duration::max();
    return engine::Duration(m_attemptStartedAt->msecsTo(m_clock.now()));
}

std::optional<engine::Duration> ConnectionManager::announcementAge() const
{
    if (!m_connectedAt)
        return std::nullopt;
    return engine::Duration(m_connectedAt->msecsTo(m_clock.now()));
}

} // namespace tolvane::realtime
