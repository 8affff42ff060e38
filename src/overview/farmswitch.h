#pragma once

#include "engine/stateholder.h"
#include "engine/timings.h"
#include "net/authstates.h"

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace tolvane::overview {

/// How a farm selection ended, as the auth controller settled.
enum class FarmSwitchResult {
    Switched, ///< signed in on the chosen farm
    Failed,   ///< back on the farm before, at the farm picker, or no answer in time
    SignedOut ///< the session ended meanwhile
};

/// What a notice on the application on screen says it is.
enum class NoticeKind { Success, Warning, Failure };
/// Shows a notice on whatever application is on screen when it is called (the one that asked may be gone:
/// a farm switch replaces it).
using Notify = std::function<void(const QString &text, NoticeKind kind)>;

/// Adds SelectFarm for `farmId` and waits until the auth controller has answered it. A selection that leaves
/// the controller switching for longer than `settle` counts as failed.
QCoro::Task<FarmSwitchResult> selectFarmAndWait(engine::StateHolder<net::AuthState> &auth, qint64 farmId,
                                                engine::Duration settle = std::chrono::seconds(30));

/// The same, then `successText` as a success notice when it switched, `failureText` as a failure notice when
/// it did not, and nothing after a sign-out.
QCoro::Task<FarmSwitchResult> switchFarmAndTell(engine::StateHolder<net::AuthState> &auth, qint64 farmId,
                                                QString successText, QString failureText, Notify notify,
                                                engine::Duration settle = std::chrono::seconds(30));

} // namespace tolvane::overview
