// The referral service against the local farm server: a new user joins and reads a profile that counts the
// accounts signed up with their code; the demo partner requests a payout whose cents move from cleared to a
// pending payout; the server refuses what it must.
#include "referral/referralservice.h"

#include "referral/referraldashboard.h"

#include "devserver/accountsservice.h"
#include "devserver/accountsstore.h"
#include "support/core/coro.h"
#include "support/server/lostreplies.h"
#include "support/server/serverstack.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::referral;

namespace {

// Runs the referral code against a server started for each test, with real accounts and a real
// database behind it.
class ReferralServerTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on against a
    // server that did not start.
    void SetUp() override { ASSERT_TRUE(stack.started) << stack.server.error().toStdString(); }

    // Builds a service whose cache belongs to one user. The cache scope points to the secure
    // storage of stack, so the service must not outlive the fixture. Two services for the same
    // user share what is stored there.
    ReferralService serviceFor(const QString &userId)
    {
        return ReferralService(stack.api, ReferralCacheScope{&stack.session.secureStorage(), userId,
                                                             &engine::systemClock()});
    }

    test::ServerStack stack;
};

TEST_F(ReferralServerTest, ANewUserJoinsOnceAndSeesTheAccountsSignedUpWithTheirCode)
{
    const auto user = stack.createUser(u"wanjiru@example.com"_s, u"pass-word-1"_s);
    stack.signIn(u"wanjiru@example.com"_s, u"pass-word-1"_s);
    ReferralService service = serviceFor(user.publicId);
    // The result has two levels: the outer one says whether the call worked, the inner one whether
    // there is a profile. Here the call works and the user has none yet.
    const auto none = test::runTask(service.fetchProfile());
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);

    const auto joined = test::runTask(service.becomePartner());
    ASSERT_TRUE(joined);
    EXPECT_TRUE(joined->success) << joined->message.toStdString();
    const auto again = test::runTask(service.becomePartner());
    // Joining twice is an answered refusal, not a failed call, and it carries a key for the
    // translated text beside the server's words.
    EXPECT_EQ(*again, (BecomePartnerResult{false, u"You are already an affiliate partner"_s, u"referral.msg.alreadyPartner"_s}));

    // Someone signs up with the new code.
    const auto referred = stack.createUser(u"otieno@example.com"_s, u"pass-word-2"_s);
    // The referral is written straight into the database instead of going through a sign-up. The
    // code is the partner's user name in capitals, as the profile confirms below.
    stack.database().exec("UPDATE account_users SET referral_code = ? WHERE id = ?",
                          {user.username.toUpper(), referred.id});

    // The earlier read found no profile; this one has to see the new partner and the referral just
    // added.
    const auto profile = test::runTask(service.fetchProfile());
    ASSERT_TRUE(profile && *profile);
    EXPECT_EQ((*profile)->referralCode, user.username.toUpper());
    EXPECT_EQ((*profile)->tier, u"bronze"_s);
    EXPECT_EQ((*profile)->stats.totalReferrals, 1);
    EXPECT_FALSE((*profile)->payout.hasPayoutDetails);
    EXPECT_EQ(test::runTask(service.fetchInvitedUsers())->size(), 1u);
    EXPECT_EQ(test::runTask(service.fetchPayoutHistory())->size(), 0u);

    // Without payout details a payout is refused with the server's reason; bad details are refused too.
    EXPECT_EQ(*test::runTask(service.requestPayout(10)),
              (PayoutRequestResult{false, u"Please set up your payout method first"_s}));
    // Comparing with false asks for a definite refusal. The three refused saves are followed by
    // one that is accepted, which shows that the wallet method itself works.
    EXPECT_EQ(test::runTask(service.updatePayoutSettings(u"paypal"_s, {{u"paypal_email"_s, u"no-at-sign"_s}})), false);
    EXPECT_EQ(test::runTask(service.updatePayoutSettings(u"usdt_trc20"_s, {{u"wallet_address"_s, u"T123"_s}})), false);
    EXPECT_EQ(test::runTask(service.updatePayoutSettings(u"western_union"_s, {})), false);
    EXPECT_EQ(test::runTask(service.updatePayoutSettings(u"usdt_trc20"_s,
                                                         {{u"wallet_address"_s, u"TXyz1234567890abcdefGHIJ"_s}})),
              true);
    const auto updated = test::runTask(service.fetchProfile());
    ASSERT_TRUE(updated && *updated);
    EXPECT_TRUE((*updated)->payout.hasPayoutDetails);
    EXPECT_EQ((*updated)->payout.method, u"usdt_trc20"_s);
    // The address comes back masked to its first and last four characters.
    EXPECT_EQ((*updated)->payout.maskedAddress, u"TXyz...GHIJ"_s);
}

TEST_F(ReferralServerTest, ThePayoutMovesCentsFromClearedToAPendingPayout)
{
    const QString email = QString::fromUtf16(devserver::accounts::AccountsService::DemoEmail);
    stack.signIn(email, QString::fromLatin1(test::ServerStack::DemoPassword));
    // The demo user is looked up in the database because the cache scope needs the public id,
    // which signing in here does not hand over.
    const auto demo = devserver::accounts::AccountsStore(stack.database()).userByEmail(email);
    ASSERT_TRUE(demo);
    ReferralService service = serviceFor(demo->publicId);

    const auto before = test::runTask(service.fetchProfile());
    ASSERT_TRUE(before && *before);
    // Refers into before, which therefore has to stay alive for the comparison of totals after the
    // payout.
    const PartnerProfile &profile = **before;
    EXPECT_EQ(profile.referralCode, u"DEMO"_s);
    EXPECT_EQ(profile.tier, u"gold"_s);
    EXPECT_EQ(profile.stats.totalReferrals, 7);
    EXPECT_EQ(profile.stats.premiumConversions, 3);
    EXPECT_DOUBLE_EQ(profile.earnings.cleared, 42.5);
    EXPECT_DOUBLE_EQ(profile.earnings.pending, 18.4);
    EXPECT_DOUBLE_EQ(profile.earnings.paid, 25.0);
    // The server counts seven referrals but sends just five as recent; the full list comes from
    // the invited users.
    EXPECT_EQ(profile.recentReferrals.size(), 5u);
    ASSERT_TRUE(profile.commissions && profile.commissions->clearingSoon);
    EXPECT_GE(test::runTask(service.fetchLeaderboard())->size(), 6u);
    EXPECT_EQ(test::runTask(service.fetchInvitedUsers())->size(), 7u);
    const auto history = test::runTask(service.fetchPayoutHistory());
    ASSERT_EQ(history->size(), 2u);

    // One cent under the minimum, one cent over the balance of 42.50, and 10.001, which is 1000.1
    // cents and so not a whole number of them.
    const struct {
        double amount;
        const char *refusal;
    } refused[] = {{9.99, "Minimum withdrawal is $10.00"}, {42.51, "Amount exceeds available balance"},
                   {10.001, "\"amount\" must be in whole cents"}};
    for (const auto &r : refused)
        EXPECT_EQ(*test::runTask(service.requestPayout(r.amount)),
                  (PayoutRequestResult{false, QString::fromUtf8(r.refusal), {}}));

    EXPECT_EQ(*test::runTask(service.requestPayout(10.0)), (PayoutRequestResult{true, u"Payout request submitted"_s, {}}));
    const auto after = test::runTask(service.fetchProfile());
    ASSERT_TRUE(after && *after);
    // 42.50 less 10.00. The total does not change, because the money moves between states and is
    // not lost.
    EXPECT_DOUBLE_EQ((*after)->earnings.cleared, 32.5);
    EXPECT_DOUBLE_EQ((*after)->earnings.total, profile.earnings.total);
    // The payout history is cached for 15 minutes: a new service of another device reads it fresh.
    test::runTask(service.clearCache());
    // The history was already read above, so without clearing this service's cache the call could
    // return the two old payouts.
    const auto payouts = test::runTask(service.fetchPayoutHistory());
    ASSERT_EQ(payouts->size(), 3u);
    // The newest payout comes first.
    EXPECT_EQ(payouts->front().status, u"pending"_s);
    EXPECT_DOUBLE_EQ(payouts->front().amount, 10.0);
    EXPECT_EQ(payouts->front().payoutMethod, u"paypal"_s);
}

TEST_F(ReferralServerTest, AWithdrawalWhoseReplyIsLostIsBookedOnceAndShownAtOnce)
{
    const QString email = QString::fromUtf16(devserver::accounts::AccountsService::DemoEmail);
    stack.signIn(email, QString::fromLatin1(test::ServerStack::DemoPassword));
    const auto demo = devserver::accounts::AccountsStore(stack.database()).userByEmail(email);
    ASSERT_TRUE(demo);
    // Counts the rows in the database itself, past any cache or reply. It gives -1 when the query
    // returns no row, so that cannot pass for a count of zero.
    const auto payoutsOnServer = [&] {
        const auto row = stack.database().queryOne(
            "SELECT COUNT(*) AS n FROM affiliate_payouts WHERE partner_user_id = ?", {demo->id});
        return row ? int((*row)[u"n"_s].toInt()) : -1;
    };
    const int before = payoutsOnServer();

    // Held by pointer so that it can be replaced further down, as when the screen is opened again.
    auto dashboard = std::make_unique<ReferralDashboard>(serviceFor(demo->publicId));
    QStringList messages;
    // The dashboard is also the context object, so the connection ends with it. Messages of the
    // second dashboard are not collected.
    QObject::connect(dashboard.get(), &ReferralDashboard::message, dashboard.get(),
                     [&](const QString &text, MessageTone) { messages.append(text); });
    // Loading also stores the history in the cache, which sets up the case where an old list could
    // hide the new payout.
    ASSERT_TRUE(test::runTask(dashboard->loadDashboard()));
    ASSERT_EQ(dashboard->availableCents(), 4250);
    ASSERT_EQ(dashboard->state().payouts.size(), std::size_t(before)); // and now in the cache

    // A withdrawal the server booked, whose reply was lost: the screen shows the booking anyway.
    test::LostReplies lost(stack.server.server());
    // The request still reaches the server and is booked; the reply does not come back. The next
    // request to the same path is answered normally.
    lost.lose(u"POST"_s, u"/api/affiliate/payout/request"_s);
    ASSERT_TRUE(test::runTask(dashboard->requestWithdrawal(1000)));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_NE(messages.back(), u"✅ Withdrawal request submitted!"_s);
    EXPECT_EQ(payoutsOnServer(), before + 1);
    // 4250 less 1000 cents. The dashboard has to read the balance and history again even though it
    // never got a confirmation.
    EXPECT_EQ(dashboard->availableCents(), 3250);
    EXPECT_EQ(dashboard->state().payouts.size(), std::size_t(before + 1));

    // Asked again, the same withdrawal is the same request: answered as the first, booked once.
    ASSERT_TRUE(test::runTask(dashboard->requestWithdrawal(1000)));
    EXPECT_EQ(messages.back(), u"✅ Withdrawal request submitted!"_s);
    // Two requests arrived but the row count is still one higher than at the start, so the second
    // was recognised as a repeat of the first.
    EXPECT_EQ(lost.arrived(), 2);
    EXPECT_EQ(payoutsOnServer(), before + 1);
    EXPECT_EQ(dashboard->availableCents(), 3250);

    // After a success the next withdrawal is a new one, and the history shows it at once.
    ASSERT_TRUE(test::runTask(dashboard->requestWithdrawal(1000)));
    EXPECT_EQ(messages.back(), u"✅ Withdrawal request submitted!"_s);
    // The same amount is now booked a second time, because the confirmed success ended the earlier
    // request. That leaves 4250 less 2000, or 2250 cents.
    EXPECT_EQ(payoutsOnServer(), before + 2);
    EXPECT_EQ(dashboard->availableCents(), 2250);
    EXPECT_EQ(dashboard->state().payouts.size(), std::size_t(before + 2));

    // The screen opened again, and another device, show the same.
    dashboard = std::make_unique<ReferralDashboard>(serviceFor(demo->publicId));
    // A fresh dashboard for the same user shares the stored cache, so it would show an outdated
    // history if one had been left there.
    ASSERT_TRUE(test::runTask(dashboard->loadDashboard()));
    EXPECT_EQ(dashboard->availableCents(), 2250);
    EXPECT_EQ(dashboard->state().payouts.size(), std::size_t(before + 2));
    // Built without a cache scope, so it stands for a device that has nothing stored for this
    // user.
    ReferralService elsewhere(stack.api);
    EXPECT_EQ(test::runTask(elsewhere.fetchPayoutHistory())->size(), std::size_t(before + 2));
}

} // namespace
