/*
 * Decides when the version warning is put on screen. A status arrives from the token or from a
 * caller, starts the repeating reminder and queues an immediate check; both the reminder and that
 * check end in the same routine, which consults the history, records the showing and then calls
 * the target. The work is asynchronous, so the object and the target's context are held through
 * QPointer and tested again after suspensions.
 */
#include "access/versionwarnings.h"

#include "net/authcontroller.h"
#include "net/jwt.h"
#include "net/failurekind.h"
#include "access/logging.h"
#include "net/sessionservice.h"

using namespace Qt::StringLiterals;

namespace tolvane::access {

VersionWarnings::VersionWarnings(settings::SecureStorage &storage, const engine::Clock &clock, VersionWarningTimings timings,
                                 QObject *parent)
    : QObject(parent), m_history(storage, clock), m_timings(timings)
{
    m_reminder.setTimerType(Qt::CoarseTimer);
    // The returned task is dropped, which does not cancel it. The check takes target and status by
    // value, so replacing the members during a running check does not affect it.
    connect(&m_reminder, &QTimer::timeout, this, [this] { checkAndShow(m_reminderTarget, m_reminderStatus); });
}

QCoro::Task<> VersionWarnings::showFromToken(const net::AuthController &auth, net::SessionService &session, Target target)
{
    if (!std::holds_alternative<net::Authenticated>(auth.state()))
        co_return;
    // This object may be deleted while the token is being read. `auth` is used only before that
    // suspension.
    QPointer<VersionWarnings> self(this);
    std::optional<QString> token;
    try {
        token = co_await session.readAccessToken();
    } catch (const std::exception &e) {
        qCDebug(lcAccess) << "no access token for the version warning:" << net::failureKind(e);
        co_return;
    }
    if (!self || !token)
        co_return;
    try {
        const nlohmann::json payload = net::decodeJwtPayload(*token);
        const auto it = payload.find("versionStatus");
        if (it == payload.end() || it->is_null())
            co_return;
        const VersionStatus status = VersionStatus::fromJson(*it);
        // A claim with the flag off returns without touching a reminder that is already running;
        // only showVersionWarning replaces or stops one.
        if (status.showWarning)
            showVersionWarning(std::move(target), status);
    } catch (const std::exception &e) {
        qCDebug(lcAccess) << "version status unreadable:" << net::failureKind(e);
    }
}

void VersionWarnings::showVersionWarning(Target target, const VersionStatus &status)
{
    // Comes before the test, so a status that wants no warning also ends the reminder of an
    // earlier one.
    cancelReminder();
    if (!status.wantsWarning())
        return;
    m_reminderTarget = target;
    m_reminderStatus = status;
    m_reminder.start(engine::toTimerMs(m_timings.reminderInterval));
    // Target and status are captured by value because the caller's reference may be gone when the
    // event loop gets here. With `this` as context, the call is dropped if the object is destroyed
    // first.
    QTimer::singleShot(0, this, [this, target = std::move(target), status] { checkAndShow(target, status); });
}

QCoro::Task<> VersionWarnings::checkAndShow(Target target, VersionStatus status)
{
    if (!target.context || status.status != QStringView(VersionStatus::ScheduledDeactivation))
        co_return;
    const VersionWarningLevel level = versionWarningLevel(status);
    QPointer<VersionWarnings> self(this);
    // One check at a time: two checks close together would otherwise both find the level due.
    const std::shared_ptr<engine::AsyncMutex> lock = m_checkLock; // outlives the guard, even if we do not
    auto guard = co_await lock->lock();
    if (!self)
        co_return;
    if (!co_await m_history.shouldShow(level) || !self)
        co_return;
    // Recorded while the lock is held and before the dialog appears, so a check waiting for the
    // lock finds the level no longer due.
    co_await m_history.recordShown(level);
    // The write suspended, so the screen may have closed since the test at the top.
    if (self && target.context && target.show)
        target.show(status, level);
}

void VersionWarnings::cancelReminder()
{
    m_reminder.stop();
    m_reminderTarget = {};
    m_reminderStatus = {};
}

} // namespace tolvane::access
