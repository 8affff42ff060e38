#pragma once

#include "referral/referralrecords.h"

#include <QtCore/QMap>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <optional>
#include <vector>

namespace tolvane::engine { class Clock; }
namespace tolvane::net { class ApiClient; }
namespace tolvane::settings { class SecureStorage; }

namespace tolvane::referral {

/// What the server said of a referral code.
struct ReferralCodeCheck {
    bool valid = false;
    std::optional<QString> referrerAlias;

    bool operator==(const ReferralCodeCheck &) const = default;
};

/// Where the service keeps its cache: the signed-in user's entries in the secure key store.
struct ReferralCacheScope {
    settings::SecureStorage *store = nullptr;
    /// The signed-in user; every entry of the cache carries it, so one user never sees another's data.
    QString userId;
    const engine::Clock *clock = nullptr;
    /// How long an entry stays fresh, and how far ahead of now its stamp may lie before it counts as stale
    /// (a stamp from a clock that was later set back).
    std::chrono::seconds freshFor{15 * 60};
    std::chrono::seconds futureSlack{5 * 60};
};

/// The referral programme's client of the "/api/affiliate" endpoints, with a per-user cache of the read replies
/// in the secure key store. Failures of the server become plain results (none, an empty list, false, a result
/// with a message); a profile or invited-users read that fails in a way the cache may not stand in for (a
/// refusal such as 401 or 403, an unreadable reply, an unreadable cached value) reaches the caller.
///
/// A service may be destroyed while its operations run (a screen owns it): they keep what they use in their own
/// frames and never touch the service again.
class ReferralService {
public:
    /// A service without a cache (the sign-up's code check).
    explicit ReferralService(net::ApiClient &api);
    ReferralService(net::ApiClient &api, ReferralCacheScope cache);

    /// Checks a code (upper-cased) with the server. Nullopt for an empty code; never fails: any failure or
    /// unexpected reply counts as not valid.
    QCoro::Task<std::optional<ReferralCodeCheck>> validateReferralCode(QString code);

    /// The partner profile: from the server, or from a fresh cache entry when the server cannot be reached.
    /// Nullopt when the user is not a partner or nothing is known.
    QCoro::Task<std::optional<PartnerProfile>> fetchProfile();
    /// Cache first.
    QCoro::Task<std::vector<LeaderboardEntry>> fetchLeaderboard();
    /// The server first, a fresh cache entry when it cannot be reached.
    QCoro::Task<std::vector<ReferralEntry>> fetchInvitedUsers();
    /// Cache first.
    QCoro::Task<std::vector<PayoutRecord>> fetchPayoutHistory();
    QCoro::Task<BecomePartnerResult> becomePartner();
    QCoro::Task<bool> updatePayoutSettings(QString method, QMap<QString, QString> details);
    /// Sends the amount as a floating number, with `clientRequestId` (when given) as the id under which the
    /// server books the payout once: a request sent again after its reply was lost is answered as the first.
    /// Afterwards the payout history is no longer taken from the cache, as the request may have changed it
    /// (also when no reply came); a reply also clears the profile's entries.
    QCoro::Task<PayoutRequestResult> requestPayout(double amount, QString clientRequestId = {});

    /// The key-store key of a kind of data ("my_profile", "leaderboard_all_time", ...) for this user.
    QString cacheKey(const QString &kind) const;
    /// The cached "data" while fresh; a stale entry is deleted. Nullopt for anything unreadable.
    QCoro::Task<std::optional<nlohmann::json>> readCache(QString kind);
    QCoro::Task<> writeCache(QString kind, nlohmann::json data);
    /// Deletes this user's profile and invited-users entries.
    QCoro::Task<> clearProfileCache();
    /// Deletes every referral cache entry of the key store.
    QCoro::Task<> clearCache();

    static constexpr char ProfileKind[] = "my_profile";
    static constexpr char LeaderboardKind[] = "leaderboard_all_time";
    static constexpr char InvitedUsersKind[] = "invited_users_0_50";
    static constexpr char PayoutHistoryKind[] = "payout_history_0_20";
    static constexpr char CachePrefix[] = "affiliate_cache_";

    /// Whether a failed request may be answered from the cache: the server could not be reached or failed
    /// (a network failure, retries exhausted, a 5xx), not a refusal of the request.
    static bool cacheMayStandIn(const std::exception_ptr &failure);

private:
    net::ApiClient &m_api;
    ReferralCacheScope m_cache;
};

} // namespace tolvane::referral
