#pragma once

#include "referral/referralrecords.h"
#include "referral/referralservice.h"

#include "engine/timings.h"
#include "net/repeatrequestids.h"

#include <memory>
#include <QtCore/QMap>
#include <QtCore/QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace tolvane::locale { class Translations; }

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
    /// The join request is running.
    bool isJoining = false;
    /// A withdrawal request is running: another cannot start.
    bool isRequestingPayout = false;
};

struct ReferralTimings {
    /// After a successful join, before the first reload.
    engine::Duration joinSettle{std::chrono::milliseconds(500)};
    /// After the n-th reload that found no profile yet, n times this.
    engine::Duration joinRetryStep{std::chrono::milliseconds(300)};
};

/// The colour a message is shown on.
enum class MessageTone { Success, Failure, Warning };

/// The referral screen's data: loads the profile, then the three lists together, through its own service.
/// Every change of the state is followed by `changed`. Owned by the screen; a load that ends after the
/// dashboard is gone changes nothing.
class ReferralDashboard final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReferralDashboard)
public:
    explicit ReferralDashboard(ReferralService service, ReferralTimings timings = {}, QObject *parent = nullptr);

    const ReferralDashboardState &state() const { return m_state; }
    /// The table the dashboard's own messages are worded from; English without one.
    void setTranslations(std::shared_ptr<const locale::Translations> translations) { m_translations = std::move(translations); }
    ReferralService &service() { return m_service; }

    /// Loads the profile and, for a partner, the invited users, the leaderboard and the payout history. An
    /// unforced load while a refresh runs does nothing; `forceRefresh` only keeps the loading view away and
    /// passes that guard (the cache-first lists still come from a fresh cache).
    QCoro::Task<> loadDashboard(bool forceRefresh = false);
    /// The pull-to-refresh load: marks the refresh, then a forced load.
    QCoro::Task<> refreshDashboard();

    /// Joins the programme, then reloads until the new profile shows (three tries); says how it went.
    QCoro::Task<> joinProgramme();
    /// Requests a withdrawal of an amount the withdrawal checks passed, then reloads whatever came of it (a
    /// request whose reply was lost may have been booked). The same amount asked again before a success goes
    /// with the same client request id, so the server books it once. Ignored while another request runs.
    QCoro::Task<> requestWithdrawal(qint64 cents);
    /// Saves a payout method; true when it was saved (the sheet then closes) after the reload.
    QCoro::Task<bool> savePayoutMethod(QString method, QMap<QString, QString> details);

    /// The profile's cleared earnings in cents, 0 without a profile.
    qint64 availableCents() const;

Q_SIGNALS:
    void changed();
    /// A message for the user, with the colour it is shown on.
    void message(const QString &text, tolvane::referral::MessageTone tone);

private:
    void update(const std::function<void(ReferralDashboardState &)> &change);

    QString text(const char16_t *key, const char16_t *english) const;
    /// A result's message as the screen shows it: the key's words in the language where it has one.
    QString shown(const QString &message, const QString &key) const;
    std::shared_ptr<const locale::Translations> m_translations;
    ReferralService m_service;
    ReferralTimings m_timings;
    net::RepeatRequestIds m_payouts;
    ReferralDashboardState m_state;
};

} // namespace tolvane::referral
