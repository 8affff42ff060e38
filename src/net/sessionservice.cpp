#include "net/sessionservice.h"

#include "engine/channels.h"
#include "engine/servicechannels.h"
#include "net/failurekind.h"
#include "net/jwt.h"
#include "net/logging.h"

#include <QtCore/QCborMap>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <limits>

using namespace Qt::StringLiterals;
namespace services = tolvane::engine::services;

namespace tolvane::net {

namespace {

const QString AccessKey = QString::fromUtf16(SessionService::AccessTokenKey);
const QString RefreshKey = QString::fromUtf16(SessionService::RefreshTokenKey);
const QString DeviceKey = QString::fromUtf16(SessionService::DeviceIdKey);

} // namespace

SessionService::SessionService(engine::Channels &channels, const engine::Clock &clock, SessionTimings timings,
                               QObject *parent)
    : QObject(parent), m_channels(channels), m_storage(channels), m_clock(clock), m_timings(timings)
{
    m_expiryTimer.setSingleShot(true);
    connect(&m_expiryTimer, &QTimer::timeout, this, [this] {
        // QTimer holds at most ~24 days; longer sessions are waited out in steps.
        if (m_expiryLeftMs > 0) {
            armExpiryTimer(m_expiryLeftMs);
            return;
        }
        qCInfo(lcNet) << "session expiry timer fired";
        expireSession();
    });
}

SessionService::~SessionService() = default;

QCoro::Task<std::optional<QString>> SessionService::readAccessToken()
{
    co_return co_await m_storage.read(AccessKey);
}

QCoro::Task<std::optional<QString>> SessionService::readRefreshToken()
{
    co_return co_await m_storage.read(RefreshKey);
}

QCoro::Task<bool> SessionService::saveSession(QString accessToken, QString refreshToken)
{
    ++m_savesRunning;
    bool saved = false;
    {
        // One save at a time, so overlapping refreshes each leave a matching pair behind.
        const auto lock = co_await m_saveLock.lock();
        try {
            co_await m_storage.write(AccessKey, accessToken);
            co_await m_storage.write(RefreshKey, refreshToken);
            const SessionClaims claims = SessionClaims::read(accessToken);
            const QString device = co_await deviceId();
            if (!claims.userId) {
                qCWarning(lcNet) << "the stored access token names no user";
                publish(SessionSnapshot::withStatus(TokenStatus::invalid));
            } else {
                startExpiryTimer(refreshToken);
                publish(TokenStatus::valid);
                publish(SessionSnapshot::valid(claims, device));
                saved = true;
            }
        } catch (const std::exception &e) {
            qCWarning(lcNet) << "saving the session failed:" << failureKind(e);
            publish(SessionSnapshot::withStatus(TokenStatus::invalid));
        }
    }
    --m_savesRunning;
    co_return saved;
}

QCoro::Task<> SessionService::clearSession()
{
    cancelExpiryTimer();
    try {
        co_await m_storage.remove(AccessKey);
        co_await m_storage.remove(RefreshKey);
    } catch (const std::exception &e) {
        qCWarning(lcNet) << "deleting the stored tokens failed:" << failureKind(e);
    }
    publish(TokenStatus::invalid);
}

QCoro::Task<bool> SessionService::restore()
{
    try {
        const std::optional<QString> access = co_await readAccessToken();
        const std::optional<QString> refresh = co_await readRefreshToken();
        if (!access || !refresh) {
            publish(TokenStatus::invalid);
            publish(SessionSnapshot::withStatus(TokenStatus::invalid));
            co_return false;
        }
        if (isExpired(*refresh)) {
            publish(TokenStatus::expired);
            publish(SessionSnapshot::withStatus(TokenStatus::expired));
            co_await clearSession();
            co_return false;
        }
        const bool accessExpired = isExpired(*access);
        const SessionClaims claims = SessionClaims::read(*access);
        const QString device = co_await deviceId();
        if (!claims.userId) {
            publish(TokenStatus::invalid);
            publish(SessionSnapshot::withStatus(TokenStatus::invalid));
            co_return false;
        }
        startExpiryTimer(*refresh);
        publish(TokenStatus::valid);
        publish(SessionSnapshot::valid(claims, device));
        if (accessExpired)
            Q_EMIT accessTokenExpired();
        co_return true;
    } catch (const std::exception &e) {
        qCWarning(lcNet) << "restoring the session failed:" << failureKind(e);
    }
    publish(TokenStatus::invalid);
    publish(SessionSnapshot::withStatus(TokenStatus::invalid));
    co_return false;
}

void SessionService::startExpiryTimer(const QString &refreshToken)
{
    cancelExpiryTimer();
    qint64 expiry = 0;
    try {
        expiry = tokenExpiryMsecs(refreshToken);
    } catch (const std::exception &) {
        publish(TokenStatus::invalid);
        return;
    }
    const qint64 remaining = expiry - m_clock.nowMsecs();
    if (remaining < 0) {
        expireSession();
        return;
    }
    m_expiryDelay = expiryDelay(engine::Duration(remaining), m_timings);
    armExpiryTimer(m_expiryDelay.count());
}

engine::Duration SessionService::expiryDelay(engine::Duration remaining, const SessionTimings &timings)
{
    if (remaining >= timings.shortSessionThreshold)
        return remaining - timings.expiryMargin;
    return timings.shortSessionDelay;
}

std::optional<engine::Duration> SessionService::expiryTimerDelay() const
{
    if (!m_expiryTimer.isActive() && m_expiryLeftMs == 0)
        return std::nullopt;
    return m_expiryDelay;
}

QCoro::Task<QString> SessionService::deviceId()
{
    // A copy: QCoro moves from an lvalue handed to co_return, which would empty the cache.
    if (m_deviceId)
        co_return QString(*m_deviceId);
    std::optional<QString> stored = co_await m_storage.read(DeviceKey);
    if (stored && !stored->isEmpty()) {
        m_deviceId = stored;
        co_return *stored;
    }
    QString id;
    try {
        const QCborValue info = co_await m_channels.invoke(services::deviceInfo::Channel, services::deviceInfo::Info);
        id = info.toMap().value(u"systemGUID"_s).toString().trimmed();
    } catch (const engine::ChannelError &e) {
        qCWarning(lcNet) << "the device information is not available:" << e.message();
    }
    // Without a system id every such machine would share one fixed name; a random id keeps devices apart.
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_await m_storage.write(DeviceKey, id);
    m_deviceId = id;
    co_return id;
}

QCoro::Task<ClientInfo> SessionService::clientInfo()
{
    try {
        const QCborMap info =
            (co_await m_channels.invoke(services::packageInfo::Channel, services::packageInfo::Info)).toMap();
        co_return ClientInfo::of(info.value(u"appName"_s).toString(), info.value(u"version"_s).toString(),
                                 info.value(u"buildNumber"_s).toString());
    } catch (const engine::ChannelError &e) {
        qCWarning(lcNet) << "the package information is not available:" << e.message();
    }
    co_return ClientInfo::fallback();
}

void SessionService::publish(TokenStatus status)
{
    Q_EMIT tokenStatusChanged(status);
}

void SessionService::publish(const SessionSnapshot &snapshot)
{
    Q_EMIT snapshotPublished(snapshot);
}

bool SessionService::isExpired(const QString &token) const
{
    return tokenExpiryMsecs(token) < m_clock.nowMsecs();
}

void SessionService::armExpiryTimer(qint64 delayMs)
{
    const qint64 step = std::min<qint64>(delayMs, std::numeric_limits<int>::max());
    m_expiryLeftMs = delayMs - step;
    m_expiryTimer.start(static_cast<int>(step));
}

void SessionService::cancelExpiryTimer()
{
    m_expiryTimer.stop();
    m_expiryLeftMs = 0;
}

void SessionService::expireSession()
{
    cancelExpiryTimer();
    publish(TokenStatus::expired);
    publish(SessionSnapshot::withStatus(TokenStatus::expired));
    QCoro::connect(clearSession(), this, [] {});
}

} // namespace tolvane::net
