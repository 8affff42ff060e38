/*
 * Asks the auth state holder to select a farm, then watches its state until that settles the
 * matter or a wait runs out. The result is read from the state reached, not from the request's own
 * end. One coroutine does the waiting, and the other wraps it and turns its result into a notice.
 */
#include "overview/farmswitch.h"

#include <QtCore/QPointer>

#include <qcoro/qcorosignal.h>

namespace tolvane::overview {

namespace {

/// The result the state stands for; none while the controller is still on its way.
std::optional<FarmSwitchResult> settled(const net::AuthState &state, qint64 farmId)
{
    if (const auto *signedIn = std::get_if<net::Authenticated>(&state)) {
        const bool chosen = signedIn->selectedFarmId && *signedIn->selectedFarmId == QString::number(farmId);
        return chosen ? FarmSwitchResult::Switched : FarmSwitchResult::Failed;
    }
    if (std::holds_alternative<net::FarmSelectionRequired>(state))
        return FarmSwitchResult::Failed;
    if (std::holds_alternative<net::Unauthenticated>(state) || std::holds_alternative<net::VersionExpired>(state))
        return FarmSwitchResult::SignedOut;
    return std::nullopt;
}

} // namespace

QCoro::Task<FarmSwitchResult> selectFarmAndWait(engine::StateHolder<net::AuthState> &auth, qint64 farmId,
                                                engine::Duration settle)
{
    // `auth` may be destroyed while this coroutine is suspended; the guard then turns null, so it
    // has to be checked after each co_await before `auth` is touched.
    QPointer<engine::StateHolderBase> guard(&auth);
    co_await auth.add(net::SelectFarm{farmId});
    // The new tokens may bring the new state after the selection's handler has ended.
    while (guard) {
        // Looked at before waiting, since the state may already have changed during the add and no
        // further signal need come.
        if (const std::optional<FarmSwitchResult> result = settled(auth.state(), farmId))
            co_return *result;
        // The limit starts afresh with each change, so the total wait can exceed `settle`.
        const auto changed = co_await qCoro(guard.data(), &engine::StateHolderBase::stateChanged,
                                            std::chrono::duration_cast<std::chrono::milliseconds>(settle));
        if (!changed)
            co_return FarmSwitchResult::Failed;
    }
    co_return FarmSwitchResult::SignedOut;
}

QCoro::Task<FarmSwitchResult> switchFarmAndTell(engine::StateHolder<net::AuthState> &auth, qint64 farmId,
                                                QString successText, QString failureText, Notify notify,
                                                engine::Duration settle)
{
    const FarmSwitchResult result = co_await selectFarmAndWait(auth, farmId, settle);
    // SignedOut shows no notice; the caller learns of it only from the result.
    if (notify && result == FarmSwitchResult::Switched)
        notify(successText, NoticeKind::Success);
    else if (notify && result == FarmSwitchResult::Failed)
        notify(failureText, NoticeKind::Failure);
    co_return result;
}

} // namespace tolvane::overview
