#pragma once

#include "engine/asyncmutex.h"
#include "engine/clock.h"
#include "engine/timings.h"
#include "access/versionstatus.h"
#include "access/versionwarninghistory.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <functional>
#include <memory>

namespace tolvane::net { class AuthController; }
namespace tolvane::net { class SessionService; }
namespace tolvane::access {


struct VersionWarningTimings {
    /// While a deactivation is scheduled, the warning is checked again this often.
    engine::Duration reminderInterval{std::chrono::hours(12)};
};

/// The warning that this client version will soon be switched off: read from the access token's
/// "versionStatus", shown at most once per level and interval (kept across restarts), and checked again by a
/// reminder. One per process; the reminder outlives the screen that started it, whose going away only stops
/// the checks from showing anything.
class VersionWarnings final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VersionWarnings)
public:
    using ShowDialog = std::function<void(const VersionStatus &, VersionWarningLevel)>;
    /// Where the warning appears: the screen it belongs to, and how the dialog is shown there.
    struct Target {
        QPointer<QObject> context;
        ShowDialog show;
    };

    VersionWarnings(settings::SecureStorage &storage, const engine::Clock &clock = engine::systemClock(),
                    VersionWarningTimings timings = {}, QObject *parent = nullptr);

    /// Reads the stored access token's "versionStatus" and, when it asks for a warning, shows it. Does nothing
    /// unless `auth` is Authenticated; a missing or unreadable token or status ends it silently.
    QCoro::Task<> showFromToken(const net::AuthController &auth, net::SessionService &session, Target target);
    /// Stops the reminder; a status of scheduled deactivation with "showWarning" true starts a new one and is
    /// checked once right after the current event.
    void showVersionWarning(Target target, const VersionStatus &status);
    /// Shows the dialog when the status's level is due (recording it first), unless the target has gone.
    QCoro::Task<> checkAndShow(Target target, VersionStatus status);
    void cancelReminder();

    bool isReminderActive() const { return m_reminder.isActive(); }
    /// The status the running reminder checks.
    const VersionStatus &reminderStatus() const { return m_reminderStatus; }
    VersionWarningHistory &history() { return m_history; }

private:
    VersionWarningHistory m_history;
    VersionWarningTimings m_timings;
    QTimer m_reminder;
    Target m_reminderTarget;
    VersionStatus m_reminderStatus;
    std::shared_ptr<engine::AsyncMutex> m_checkLock = std::make_shared<engine::AsyncMutex>();
};

} // namespace tolvane::access
