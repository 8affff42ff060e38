#include "referral/referraldashboard.h"

#include <QtCore/QPointer>

namespace tolvane::referral {

namespace {

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

ReferralDashboard::ReferralDashboard(ReferralService service, QObject *parent)
    : QObject(parent), m_service(std::move(service))
{
}

void ReferralDashboard::update(const std::function<void(ReferralDashboardState &)> &change)
{
    change(m_state);
    Q_EMIT changed();
}

QCoro::Task<> ReferralDashboard::loadDashboard(bool forceRefresh)
{
    if (m_state.isRefreshing && !forceRefresh)
        co_return;
    update([forceRefresh](ReferralDashboardState &state) {
        state.isLoading = !state.isRefreshing && !forceRefresh;
        state.error.reset();
    });
    QPointer<ReferralDashboard> self(this);
    // The service is copied into this frame: the operations must not need the dashboard once they run.
    ReferralService service = m_service;
    std::exception_ptr failure;
    try {
        std::optional<PartnerProfile> profile = co_await service.fetchProfile();
        if (!self)
            co_return;
        if (!profile) {
            update([](ReferralDashboardState &state) {
                state.profile.reset();
                state.isLoading = false;
                state.isRefreshing = false;
            });
            co_return;
        }
        // Started together, awaited together.
        QCoro::Task<std::vector<ReferralEntry>> invited = service.fetchInvitedUsers();
        QCoro::Task<std::vector<LeaderboardEntry>> leaders = service.fetchLeaderboard();
        QCoro::Task<std::vector<PayoutRecord>> payouts = service.fetchPayoutHistory();
        std::vector<ReferralEntry> referrals = co_await invited;
        std::vector<LeaderboardEntry> leaderboard = co_await leaders;
        std::vector<PayoutRecord> history = co_await payouts;
        if (!self)
            co_return;
        update([&](ReferralDashboardState &state) {
            state.profile = std::move(profile);
            state.referrals = std::move(referrals);
            state.leaderboard = std::move(leaderboard);
            state.payouts = std::move(history);
            state.isLoading = false;
            state.isRefreshing = false;
        });
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const QString text = failureText(failure);
    update([&text](ReferralDashboardState &state) {
        state.error = text;
        state.isLoading = false;
        state.isRefreshing = false;
    });
}

QCoro::Task<> ReferralDashboard::refreshDashboard()
{
    update([](ReferralDashboardState &state) { state.isRefreshing = true; });
    co_await loadDashboard(true);
}

} // namespace tolvane::referral
