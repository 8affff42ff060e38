#pragma once

#include "referral/referralrecords.h"
#include "referral/referralservice.h"

#include <QtCore/QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace tolvane::referral {

/// What the referral screen shows: the partner profile (none: not a partner) and its three lists, and how the
/// last load went.
struct ReferralDashboardState {
    std::optional<PartnerProfile> profile;
    std::vector<ReferralEntry> referrals;
    std::vector<LeaderboardEntry> leaderboard;
    std::vector<PayoutRecord> payouts;
    /// A load shown with the loading view is running.
    bool isLoading = true;
    /// A pull-to-refresh load is running.
    bool isRefreshing = false;
    /// The text of the last failed load.
    std::optional<QString> error;
};

/// The referral screen's data: loads the profile, then the three lists together, through its own service.
/// Every change of the state is followed by `changed`. Owned by the screen; a load that ends after the
/// dashboard is gone changes nothing.
class ReferralDashboard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReferralDashboard)
public:
    explicit ReferralDashboard(ReferralService service, QObject *parent = nullptr);

    const ReferralDashboardState &state() const { return m_state; }
    ReferralService &service() { return m_service; }

    /// Loads the profile and, for a partner, the invited users, the leaderboard and the payout history. An
    /// unforced load while a refresh runs does nothing; `forceRefresh` only keeps the loading view away and
    /// passes that guard (the cache-first lists still come from a fresh cache).
    QCoro::Task<> loadDashboard(bool forceRefresh = false);
    /// The pull-to-refresh load: marks the refresh, then a forced load.
    QCoro::Task<> refreshDashboard();

Q_SIGNALS:
    void changed();

private:
    void update(const std::function<void(ReferralDashboardState &)> &change);

    ReferralService m_service;
    ReferralDashboardState m_state;
};

} // namespace tolvane::referral
