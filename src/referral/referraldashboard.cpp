/*
 * Runs the data side of the referral screen: it calls the service, folds each result into one
 * state object and signals after each change. Loading is the centre: a refresh, a successful join,
 * a withdrawal request and a saved payout method all lead to the same load, so the screen shows
 * what the service now reports. The coroutines that call the service may outlive the dashboard, so
 * they work on copies held in their own frames and test a QPointer after waiting before they touch
 * members. Flags in the state keep a second join or withdrawal from starting while one runs.
 */
#include "referral/referraldashboard.h"

#include "farm/operationcalls.h"
#include "locale/translations.h"

#include "referral/referraltexts.h"

#include <QtCore/QPointer>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::referral {

namespace {

// Rethrows the stored failure to get at its type, so the pointer must not be null. Without a table
// the English one is used, and a thrown value that is no std::exception gets a general message.
QString failureText(const std::exception_ptr &failure, const locale::Translations *t)
{
    const locale::Translations &words = t ? *t : *locale::Translations::english();
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return farm::shownErrorText(e, words);
    } catch (...) {
        return words.translate(u"apiErrors.noMessage"_s);
    }
}

} // namespace

ReferralDashboard::ReferralDashboard(ReferralService service, ReferralTimings timings, QObject *parent)
    : QObject(parent), m_service(std::move(service)), m_timings(timings)
{
}

qint64 ReferralDashboard::availableCents() const
{
    return m_state.profile ? toCents(m_state.profile->earnings.cleared) : 0;
}

// The whole change is applied before the one signal goes out, so a listener does not see a
// half-written state such as a new profile beside old lists.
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
        // A missing profile is an ordinary answer, not an error. The lists are not fetched then
        // and keep what they held.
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
        // Written only once all three lists have arrived. If one of them fails, the earlier
        // profile and lists stay in the state and only the error is added.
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
        // The failure is worded after the try block, once self has been tested, because the
        // wording reads the translations member.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    const QString text = failureText(failure, m_translations.get());
    update([&text](ReferralDashboardState &state) {
        state.error = text;
        state.isLoading = false;
        state.isRefreshing = false;
    });
}

QCoro::Task<> ReferralDashboard::refreshDashboard()
{
    // Set before the load, so an unforced load arriving meanwhile returns at once. The load clears
    // the flag on success, without a profile and after a failure.
    update([](ReferralDashboardState &state) { state.isRefreshing = true; });
    co_await loadDashboard(true);
}

QString ReferralDashboard::text(const char16_t *key, const char16_t *english) const
{
    return m_translations ? m_translations->translate(QString::fromUtf16(key)) : QString::fromUtf16(english);
}

QString ReferralDashboard::shown(const QString &message, const QString &key) const
{
    return key.isEmpty() ? message : locale::Translations::translateOrEnglish(m_translations.get(), key);
}

QCoro::Task<> ReferralDashboard::joinProgramme()
{
    if (m_state.isJoining)
        co_return;
    update([](ReferralDashboardState &state) { state.isJoining = true; });
    QPointer<ReferralDashboard> self(this);
    ReferralService service = m_service;
    const ReferralTimings timings = m_timings;
    const BecomePartnerResult result = co_await service.becomePartner();
    if (!self)
        co_return;
    if (!result.success) {
        Q_EMIT message(result.message.isEmpty() ? self->text(u"referral.msg.joinFailed", u"Failed to join program")
                                                : self->shown(result.message, result.messageKey),
                       MessageTone::Failure);
    } else {
        Q_EMIT message(u"🎉 "_s + text(u"referral.msg.welcome", u"Welcome to the Affiliate Program!"), MessageTone::Success);
        co_await QCoro::sleepFor(timings.joinSettle);
        // With the default timings the first reload comes after 500 ms, the second 300 ms after
        // the first has ended and the third 600 ms after the second. A third miss waits 900 ms
        // more before the warning.
        for (int attempt = 1; self && attempt <= 3; ++attempt) {
            co_await self->loadDashboard();
            if (!self || self->m_state.profile)
                break;
            co_await QCoro::sleepFor(timings.joinRetryStep * attempt);
        }
        if (self && !self->m_state.profile)
            Q_EMIT self->message(self->text(u"referral.msg.profileCreated", u"Profile created! Please refresh to see your dashboard."), MessageTone::Warning);
    }
    // Cleared last, so a second join is also refused during the waits and reloads.
    if (self)
        self->update([](ReferralDashboardState &state) { state.isJoining = false; });
}

QCoro::Task<> ReferralDashboard::requestWithdrawal(qint64 cents)
{
    if (m_state.isRequestingPayout)
        co_return;
    update([](ReferralDashboardState &state) { state.isRequestingPayout = true; });
    QPointer<ReferralDashboard> self(this);
    ReferralService service = m_service;
    net::RepeatRequestIds payouts = m_payouts;
    const QString key = u"payout"_s;
    const QString requestId = payouts.idFor(key, QByteArray::number(cents));
    // The wire keeps a floating amount; the cents decide what it is.
    const PayoutRequestResult result = co_await service.requestPayout(double(cents) / 100.0, requestId);
    // Recorded before self is tested, so a success is noted even when the dashboard is gone.
    if (result.success)
        payouts.succeeded(key);
    if (!self)
        co_return;
    if (result.success)
        Q_EMIT message(u"✅ "_s + text(u"referral.msg.withdrawalSubmitted", u"Withdrawal request submitted!"), MessageTone::Success);
    else
        Q_EMIT message(shown(result.message, result.messageKey), MessageTone::Failure);
    // Also after a failure: one whose reply was lost may have been booked, and the balance shown must say so.
    co_await loadDashboard();
    // Held until the reload has ended, so the next request starts from a balance that was fetched
    // again.
    if (self)
        self->update([](ReferralDashboardState &state) { state.isRequestingPayout = false; });
}

QCoro::Task<bool> ReferralDashboard::savePayoutMethod(QString method, QMap<QString, QString> details)
{
    QPointer<ReferralDashboard> self(this);
    ReferralService service = m_service;
    const bool saved = co_await service.updatePayoutSettings(std::move(method), std::move(details));
    // The caller still learns the outcome when the dashboard is gone; only the message and the
    // reload are left out.
    if (!self)
        co_return saved;
    if (!saved) {
        Q_EMIT message(text(u"referral.msg.payoutMethodFailed", u"Failed to update payout method"), MessageTone::Failure);
        co_return false;
    }
    Q_EMIT message(u"✅ "_s + text(u"referral.msg.payoutMethodUpdated", u"Payout method updated"), MessageTone::Success);
    co_await loadDashboard();
    co_return true;
}

} // namespace tolvane::referral
