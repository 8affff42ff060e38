/*
 * Keeps the signed-in session: it stores the access and refresh tokens, announces their state
 * through tokenStatusChanged and snapshotPublished, and ends the session when the refresh token
 * runs out. Writes and deletions of tokens take turns on m_saveLock, while m_generation, raised by
 * each clear, lets a waiting save or restore notice that its session has ended. Preferences hold a
 * signed-out marker and the last user's id, by which restore refuses tokens that a failed deletion
 * left behind. A save or restore that succeeds starts the expiry timer, whose end clears the
 * session.
 */
#include "net/sessionservice.h"

#include "engine/channelarguments.h"
#include "engine/channels.h"
#include "engine/servicechannels.h"
#include "net/failurekind.h"
#include "net/jwt.h"
#include "net/logging.h"
#include "net/sessionuser.h"

#include <QtCore/QCborMap>
#include <QtCore/QPointer>
#include <QtCore/QUuid>

#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;
namespace services = tolvane::engine::services;

namespace tolvane::net {

namespace {

const QString AccessKey = QString::fromUtf16(SessionService::AccessTokenKey);
const QString RefreshKey = QString::fromUtf16(SessionService::RefreshTokenKey);
const QString DeviceKey = QString::fromUtf16(SessionService::DeviceIdKey);

/// Whether the key store's writes reach the keyring (false when it fell back to memory or cannot say).
QCoro::Task<bool> storeIsPersistent(engine::Channels &channels)
{
    try {
        const QCborValue reply =
            co_await channels.invoke(services::secureStorage::Channel, services::secureStorage::IsPersistent);
        // A reply that is not a boolean reads as false, so an unclear answer counts as not
        // persistent.
        co_return reply.toBool();
    } catch (const engine::ChannelError &e) {
        qCWarning(lcNet) << "the key store cannot say where it keeps the tokens:" << e.code();
    }
    co_return false;
}

// Gives nothing when no user has been noted, and restore then skips its comparison. A channel
// error is not caught here but goes to the caller.
QCoro::Task<std::optional<QString>> lastSavedUser(engine::Channels &channels)
{
    const QCborValue value = co_await channels.invoke(services::preferences::Channel, services::preferences::Get,
                                                      services::keyArgument(QString::fromUtf16(SessionUserKey)));
    if (!value.isString())
        co_return std::nullopt;
    co_return value.toString();
}

// A failure is only logged, so it does not spoil the save it belongs to. The id is taken by value
// so that the coroutine owns it across the wait.
QCoro::Task<> setLastSavedUser(engine::Channels &channels, QString userId)
{
    try {
        co_await channels.invoke(services::preferences::Channel, services::preferences::Set,
                                 services::entryArgument(QString::fromUtf16(SessionUserKey), QCborValue(userId)));
    } catch (const engine::ChannelError &e) {
        qCWarning(lcNet) << "the session's user cannot be noted:" << e.code();
    }
}

} // namespace

SessionService::SessionService(engine::Channels &channels, const engine::Clock &clock, SessionTimings timings,
                               QObject *parent)
    : QObject(parent), m_channels(channels), m_storage(channels), m_clock(clock), m_timings(timings)
{
    // Single shot, since each firing either arms the next step itself or ends the session.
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

// Reads without the save lock, as readRefreshToken does; a caller that needs the refresh token
// together with its generation uses currentSession.
QCoro::Task<std::optional<QString>> SessionService::readAccessToken()
{
    co_return co_await m_storage.read(AccessKey);
}

QCoro::Task<std::optional<QString>> SessionService::readRefreshToken()
{
    co_return co_await m_storage.read(RefreshKey);
}

QCoro::Task<SaveCondition> SessionService::currentSession()
{
    // Under the save lock, so that the token read belongs to the generation read with it.
    const auto lock = co_await m_saveLock.lock();
    SaveCondition condition;
    condition.generation = m_generation;
    // A clear during this read raises m_generation past the value just noted, so a later save
    // under this condition is refused. With no token stored the field stays empty and such a save
    // is checked by generation alone.
    condition.refreshToken = co_await m_storage.read(RefreshKey);
    co_return condition;
}

QCoro::Task<bool> SessionService::saveSession(QString accessToken, QString refreshToken)
{
    // The generation of the moment the save is asked for: a clear that comes before its turn wins.
    SaveCondition condition;
    // QCoro tasks start at once, so this reads the generation at the call itself. refreshToken
    // stays unset: only a clear can turn this save away, not another save that went first.
    condition.generation = m_generation;
    const SaveOutcome outcome = co_await store(condition, std::move(accessToken), std::move(refreshToken));
    co_return outcome == SaveOutcome::Saved;
}

// Stores the pair only while the condition from currentSession still holds; store checks that
// under the lock, when the save's turn has come.
QCoro::Task<SaveOutcome> SessionService::saveSessionIf(SaveCondition condition, QString accessToken,
                                                       QString refreshToken)
{
    co_return co_await store(std::move(condition), std::move(accessToken), std::move(refreshToken));
}

// The service goes with the window, which may close during any key-store or preferences call: each member
// coroutine holds `self` across its waits and, once it reads null, returns without touching the service.

QCoro::Task<SaveOutcome> SessionService::store(SaveCondition condition, QString accessToken, QString refreshToken)
{
    const QPointer<SessionService> self(this);
    // Counted before the lock is taken, so saves still waiting for their turn are included.
    ++m_savesRunning;
    SaveOutcome outcome = SaveOutcome::Failed;
    {
        // One save or clear at a time, so overlapping refreshes each leave a matching pair behind and a clear
        // never lands between the two writes of a save.
        const auto lock = co_await m_saveLock.lock();
        try {
            std::optional<QString> stored;
            // The stored token is read only if the outcome can depend on it. The generation is
            // compared again afterwards, because a clear may have been asked for during the read.
            if (m_generation == condition.generation && condition.refreshToken) {
                stored = co_await m_storage.read(RefreshKey);
                if (!self)
                    co_return SaveOutcome::Failed;
            }
            if (m_generation != condition.generation) {
                outcome = SaveOutcome::SignedOut;
            } else if (condition.refreshToken && stored != condition.refreshToken) {
                // Suppose two refreshes both start from token R1. The first stores R2; the second
                // still expects R1, finds R2 and ends here, so the newer pair survives. A stored
                // token that has disappeared counts as different too.
                outcome = SaveOutcome::Superseded;
            } else {
                co_await m_storage.write(AccessKey, accessToken);
                if (!self)
                    co_return SaveOutcome::Failed;
                co_await m_storage.write(RefreshKey, refreshToken);
                if (!self)
                    co_return SaveOutcome::Failed;
                // The user is noted before the marker is lifted: once the marker no longer stops
                // restore, the id to compare with has already been written.
                const SessionClaims claims = SessionClaims::read(accessToken);
                if (claims.userId)
                    co_await setLastSavedUser(m_channels, *claims.userId);
                if (!self)
                    co_return SaveOutcome::Failed;
                // Only tokens written to the keyring replace what a failed clear left there; while the store
                // keeps them in memory the keyring may still hold the signed-out user's, and the marker stays.
                if (!m_markClear) {
                    // Reached while the marker is, or may be, set. Once it is known to be gone,
                    // later saves skip both calls.
                    const bool persistent = co_await storeIsPersistent(m_channels);
                    if (!self)
                        co_return SaveOutcome::Failed;
                    if (persistent)
                        co_await setSignedOutMark(false);
                    if (!self)
                        co_return SaveOutcome::Failed;
                }
                // Fetched before the last generation check, so nothing waits between that check
                // and the publishing, and no clear can come in between.
                const QString device = co_await deviceId();
                if (!self)
                    co_return SaveOutcome::Failed;
                if (m_generation != condition.generation) {
                    // A clear asked for meanwhile waits behind this save and deletes what it wrote.
                    outcome = SaveOutcome::SignedOut;
                } else if (!claims.userId) {
                    // The outcome stays Failed although both tokens have been written; restore
                    // likewise refuses an access token that names no user.
                    qCWarning(lcNet) << "the stored access token names no user";
                    publish(SessionSnapshot::withStatus(TokenStatus::invalid));
                } else {
                    startExpiryTimer(refreshToken);
                    publish(TokenStatus::valid);
                    publish(SessionSnapshot::valid(claims, device));
                    outcome = SaveOutcome::Saved;
                }
            }
        } catch (const std::exception &e) {
            if (!self)
                co_return SaveOutcome::Failed;
            qCWarning(lcNet) << "saving the session failed:" << failureKind(e);
            publish(SessionSnapshot::withStatus(TokenStatus::invalid));
        }
    }
    if (outcome == SaveOutcome::SignedOut)
        qCInfo(lcNet) << "tokens of an ended session were not stored";
    else if (outcome == SaveOutcome::Superseded)
        qCInfo(lcNet) << "tokens older than the stored ones were not stored";
    // The early returns above happen only when the service, and this counter with it, is gone; the
    // other paths come through here.
    --m_savesRunning;
    co_return outcome;
}

// Ends the session and deletes its tokens. Raising the generation before waiting for the lock is
// what stops saves already queued: one asked for at generation 4 finds 5 when its turn comes and
// gives SignedOut. The result is false if a token could not be deleted, but the session counts as
// ended all the same.
QCoro::Task<bool> SessionService::clearSession()
{
    const QPointer<SessionService> self(this);
    // At once: replies of requests under way now belong to the ended session.
    ++m_generation;
    // Stopped before the first wait, so that the timer cannot fire for a session that is already
    // being cleared.
    cancelExpiryTimer();
    bool cleared = false;
    {
        const auto lock = co_await m_saveLock.lock();
        // The marker goes first: if the deletion fails or the program ends before it is done, the
        // next restore still finds the marker and refuses the tokens.
        co_await setSignedOutMark(true);
        if (!self)
            co_return false;
        cleared = co_await removeTokens();
        if (!self)
            co_return false;
    }
    // Only the token status is published here, no snapshot. After an expiry, listeners therefore
    // hear expired first and invalid once the deletion has been tried.
    publish(TokenStatus::invalid);
    co_return cleared;
}

// Tries both deletions even if the first fails, and returns true only if both succeed. The caller
// must hold m_saveLock, as clearSession and restore do; otherwise a save could write between the
// two.
QCoro::Task<bool> SessionService::removeTokens()
{
    const QPointer<SessionService> self(this);
    bool removed = true;
    try {
        co_await m_storage.remove(AccessKey);
    } catch (const std::exception &e) {
        qCWarning(lcNet) << "deleting the stored access token failed:" << failureKind(e);
        removed = false;
    }
    if (!self)
        co_return false;
    try {
        co_await m_storage.remove(RefreshKey);
    } catch (const std::exception &e) {
        qCWarning(lcNet) << "deleting the stored refresh token failed:" << failureKind(e);
        removed = false;
    }
    co_return removed;
}

// A missing marker reads as false. Each successful read also brings m_markClear up to date, while
// a failed one leaves it alone and answers false, so restore then goes on to its other checks.
QCoro::Task<bool> SessionService::signedOutMarked()
{
    const QPointer<SessionService> self(this);
    try {
        const QCborValue value =
            co_await m_channels.invoke(services::preferences::Channel, services::preferences::Get,
                                       services::keyArgument(QString::fromUtf16(SignedOutKey)));
        if (!self)
            co_return false;
        const bool marked = value.toBool();
        m_markClear = !marked;
        co_return marked;
    } catch (const engine::ChannelError &e) {
        qCWarning(lcNet) << "the signed-out marker cannot be read:" << e.code();
    }
    co_return false;
}

// Failures are logged and not passed on, so a marker that cannot be written does not keep
// clearSession from deleting the tokens.
QCoro::Task<> SessionService::setSignedOutMark(bool signedOut)
{
    namespace prefs = services::preferences;
    const QPointer<SessionService> self(this);
    try {
        if (signedOut) {
            // Reset before the call, whose failure may leave the marker's state unknown: the next
            // persistent save then tries to remove it.
            m_markClear = false;
            co_await m_channels.invoke(prefs::Channel, prefs::Set,
                                       services::entryArgument(QString::fromUtf16(SignedOutKey), QCborValue(true)));
        } else {
            co_await m_channels.invoke(prefs::Channel, prefs::Remove,
                                       services::keyArgument(QString::fromUtf16(SignedOutKey)));
            // Set only after the removal has succeeded, so a failed one is tried again by a later
            // save.
            if (self)
                m_markClear = true;
        }
    } catch (const engine::ChannelError &e) {
        qCWarning(lcNet) << "the signed-out marker cannot be changed:" << e.code();
    }
}

// Signs the stored user in again, and returns true only after a valid snapshot has been published.
// The checks run in order: signed-out marker, both tokens present, refresh token not expired, same
// user as last time, a readable user id and no clear meanwhile. The refusals publish a token
// status and a snapshot, so listeners get an answer either way.
QCoro::Task<bool> SessionService::restore()
{
    const QPointer<SessionService> self(this);
    // Noted before the first wait; a clear during any later one shows as a difference in the last
    // check.
    const quint64 generation = m_generation;
    try {
        const bool signedOut = co_await signedOutMarked();
        if (!self)
            co_return false;
        if (signedOut) {
            // The last clear may have failed: whatever it left behind signs nobody in, and goes if it can.
            qCInfo(lcNet) << "the session was signed out: stored tokens are not restored";
            {
                const auto lock = co_await m_saveLock.lock();
                co_await removeTokens();
                if (!self)
                    co_return false;
            }
            publish(TokenStatus::invalid);
            publish(SessionSnapshot::withStatus(TokenStatus::invalid));
            co_return false;
        }
        const std::optional<QString> access = co_await readAccessToken();
        if (!self)
            co_return false;
        const std::optional<QString> refresh = co_await readRefreshToken();
        if (!self)
            co_return false;
        if (!access || !refresh) {
            publish(TokenStatus::invalid);
            publish(SessionSnapshot::withStatus(TokenStatus::invalid));
            co_return false;
        }
        // The refresh token alone decides whether the session has expired. If its expiry cannot be
        // read, isExpired throws and the catch below reports the session as invalid.
        if (isExpired(*refresh)) {
            publish(TokenStatus::expired);
            publish(SessionSnapshot::withStatus(TokenStatus::expired));
            // clearSession takes the save lock itself, so it is awaited without holding the lock
            // here.
            co_await clearSession();
            co_return false;
        }
        const bool accessExpired = isExpired(*access);
        const SessionClaims claims = SessionClaims::read(*access);
        // The comparison needs both ids. If "u2" was noted last and the token names "u1", the
        // tokens are deleted; if no user was noted, they are accepted.
        const std::optional<QString> lastUser = co_await lastSavedUser(m_channels);
        if (!self)
            co_return false;
        if (claims.userId && lastUser && *lastUser != *claims.userId) {
            // Tokens of a user other than the last one signed in here: left behind by a failed clear.
            qCInfo(lcNet) << "the stored tokens belong to an earlier user: they are not restored";
            {
                const auto lock = co_await m_saveLock.lock();
                co_await removeTokens();
                if (!self)
                    co_return false;
            }
            publish(TokenStatus::invalid);
            publish(SessionSnapshot::withStatus(TokenStatus::invalid));
            co_return false;
        }
        // This is the last wait. The check after it and the publishing run without a pause, so a
        // clear is either seen by the check or comes after the valid snapshot.
        const QString device = co_await deviceId();
        if (!self)
            co_return false;
        if (!claims.userId || generation != m_generation) {
            publish(TokenStatus::invalid);
            publish(SessionSnapshot::withStatus(TokenStatus::invalid));
            co_return false;
        }
        startExpiryTimer(*refresh);
        publish(TokenStatus::valid);
        publish(SessionSnapshot::valid(claims, device));
        // An expired access token does not stop the restore. The signal follows the snapshot, so
        // listeners already know the session when they hear of it.
        if (accessExpired)
            Q_EMIT accessTokenExpired();
        co_return true;
    } catch (const std::exception &e) {
        if (!self)
            co_return false;
        qCWarning(lcNet) << "restoring the session failed:" << failureKind(e);
    }
    publish(TokenStatus::invalid);
    publish(SessionSnapshot::withStatus(TokenStatus::invalid));
    co_return false;
}

// Replaces a running timer with one for this refresh token. A token without a readable expiry
// publishes invalid and leaves no timer running.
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
    // Strictly below zero, in line with isExpired: a token whose expiry is exactly now has not
    // expired yet and gets the short delay.
    if (remaining < 0) {
        expireSession();
        return;
    }
    m_expiryDelay = expiryDelay(engine::Duration(remaining), m_timings);
    armExpiryTimer(m_expiryDelay.count());
}

// Ends long sessions a margin early and gives short ones a fixed delay. Supposing a threshold of
// 10 minutes, a margin of 5 and a short delay of 30 seconds, 60 minutes left give 55, exactly 10
// give 5, and 9 give 30 seconds. The margin must not exceed the threshold, or the result could
// turn negative.
engine::Duration SessionService::expiryDelay(engine::Duration remaining, const SessionTimings &timings)
{
    if (remaining >= timings.shortSessionThreshold)
        return remaining - timings.expiryMargin;
    return timings.shortSessionDelay;
}

// Gives the whole delay chosen at the start, not the time still left. The test of m_expiryLeftMs
// covers the moment between two steps, when the timer has fired but is not armed again.
std::optional<engine::Duration> SessionService::expiryTimerDelay() const
{
    if (!m_expiryTimer.isActive() && m_expiryLeftMs == 0)
        return std::nullopt;
    return m_expiryDelay;
}

// Looks in the cache, then in the key store, and only then makes an identifier from the system id
// or at random. Key-store failures are not caught here: they reach the caller as exceptions.
QCoro::Task<QString> SessionService::deviceId()
{
    // A copy: QCoro moves from an lvalue handed to co_return, which would empty the cache.
    if (m_deviceId)
        co_return QString(*m_deviceId);
    const QPointer<SessionService> self(this);
    // Once the service is gone there is no identifier to give: the call fails, as a failed key store does.
    const auto gone = [] { return std::runtime_error("the session service went during the call"); };
    std::optional<QString> stored = co_await m_storage.read(DeviceKey);
    if (!self)
        throw gone();
    // An empty stored value counts as missing and is replaced.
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
    if (!self)
        throw gone();
    // Without a system id every such machine would share one fixed name; a random id keeps devices apart.
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Stored before it is cached: if the write fails, no identifier is handed out that a later
    // start would not find again, and the next call tries afresh.
    co_await m_storage.write(DeviceKey, id);
    if (!self)
        throw gone();
    m_deviceId = id;
    co_return id;
}

// Touches no member after its wait, so unlike the coroutines above it needs no QPointer.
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

// Slots connected directly run inside this emit. In store that happens with m_saveLock held, so a
// save or clear started from such a slot waits until store lets go of it.
void SessionService::publish(const SessionSnapshot &snapshot)
{
    Q_EMIT snapshotPublished(snapshot);
}

// Throws when the token's expiry cannot be read; restore relies on its own catch for that.
bool SessionService::isExpired(const QString &token) const
{
    return tokenExpiryMsecs(token) < m_clock.nowMsecs();
}

// Waits at most the largest int in one go and keeps the rest for the next firing. For 40 days,
// 3456000000 ms, the first step is 2147483647 ms and m_expiryLeftMs holds 1308516353; the first
// firing arms that rest with nothing left over, and the second ends the session.
void SessionService::armExpiryTimer(qint64 delayMs)
{
    const qint64 step = std::min<qint64>(delayMs, std::numeric_limits<int>::max());
    m_expiryLeftMs = delayMs - step;
    m_expiryTimer.start(static_cast<int>(step));
}

void SessionService::cancelExpiryTimer()
{
    m_expiryTimer.stop();
    // Needed besides stop: a remainder left here would make expiryTimerDelay report a timer that
    // no longer runs.
    m_expiryLeftMs = 0;
}

// Announces the expiry at once and leaves the deletion to run on afterwards, since this plain
// function cannot await it. clearSession publishes invalid when it is through.
void SessionService::expireSession()
{
    cancelExpiryTimer();
    publish(TokenStatus::expired);
    publish(SessionSnapshot::withStatus(TokenStatus::expired));
    QCoro::connect(clearSession(), this, [] {});
}

} // namespace tolvane::net
