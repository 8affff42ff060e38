// The referral service on a scripted server: what each reply becomes, when the per-user cache stands in for
// the server and when it must not, what each operation clears, and the dashboard loader's guard and order.
#include "referral/referraldashboard.h"
#include "referral/referralservice.h"

#include "net/localtimestamp.h"
#include "settings/securestorage.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::referral;
using nlohmann::json;

namespace {

const QString ProfilePath = u"/api/affiliate/my-profile"_s;
const QString LeaderboardPath = u"/api/affiliate/leaderboard"_s;
const QString InvitedPath = u"/api/affiliate/invited-users"_s;
const QString PayoutsPath = u"/api/affiliate/payout/history"_s;

/// What runTask gives for a profile read that completed with none.
const std::optional<std::optional<PartnerProfile>> NoProfile{std::in_place};

json profileReply(const char *code = "DEMO")
{
    return {{"success", true}, {"data", {{"referralCode", code}, {"tier", "gold"}, {"earnings", {{"cleared", 42.5}}}}}};
}

// Callers pass an array in braces: listReply({{{"rank", 1}}}) is one object inside one array. With
// one pair of braces fewer, nlohmann::json would build a bare object instead of a list.
json listReply(json items)
{
    return {{"success", true}, {"data", std::move(items)}};
}

// Runs the service against scripted replies, a fake clock and a key store, all inside stack. A
// test scripts a path with answer or failNetwork, seeds an entry with putCache where it needs one,
// runs a call to its end and then checks the result, the request counts and the keys left.
class ReferralServiceTest : public ::testing::Test {
protected:
    using Route = std::function<net::Reply(const net::HttpRequest &)>;

    void SetUp() override
    {
        stack.storeSession(u"user-1"_s);
        // The captured this lives in the lambda object, not in the coroutine's frame, so the
        // handler must stay in place while a delayed request sleeps. Tests change routes and
        // profileDelay instead of replacing it.
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            // The wait comes before the route is looked up, so a delayed profile request gets the
            // reply scripted at the moment it wakes, not the one in force when it was sent. Other
            // paths are not held up.
            if (request.url.path() == ProfilePath && profileDelay.count() > 0)
                co_await QCoro::sleepFor(profileDelay);
            const auto route = routes.find(request.url.path());
            if (route == routes.end())
                co_return test::jsonReply(404, {{"message", "no route"}});
            co_return route->second(request);
        };
        answer(ProfilePath, 200, profileReply());
        answer(InvitedPath, 200, listReply({{{"userAlias", "Amina W."}}}));
        answer(LeaderboardPath, 200, listReply({{{"rank", 1}, {"userAlias", "Wanjiku F."}}}));
        answer(PayoutsPath, 200, listReply({{{"amount", 25.0}, {"status", "completed"}}}));
    }

    void answer(const QString &path, int status, json body)
    {
        routes[path] = [status, body](const net::HttpRequest &) { return test::jsonReply(status, body); };
    }
    void failNetwork(const QString &path)
    {
        // The return type has to be written out: the body does nothing but throw, so it would be
        // deduced as void and would not fit Route.
        routes[path] = [](const net::HttpRequest &request) -> net::Reply {
            throw test::failureFor(request, net::TransportFailure::Kind::Connection);
        };
    }
    QString key(const char *kind) const { return u"affiliate_cache_user-1_"_s + QString::fromLatin1(kind); }
    bool cached(const char *kind) const { return stack.services.secureStore.contains(key(kind)); }
    /// A cache entry as the service writes it, stamped `age` ago (negative: ahead of now).
    void putCache(const char *kind, const json &data, std::chrono::seconds age)
    {
        // An age of 60s puts the stamp one minute behind the fake clock; an age of -3min becomes
        // addSecs(180), three minutes ahead of it.
        const QDateTime stamp = stack.clock.now().addSecs(-age.count());
        stack.services.secureStore.insert(
            key(kind), QString::fromStdString(json{{"data", data}, {"timestamp", net::localIsoTimestamp(stamp).toStdString()}}.dump()));
    }

    // Comes before service, which is built from its api, secure storage and clock: members are
    // destroyed in reverse order, so these outlive the service.
    test::NetStack stack;
    std::map<QString, Route> routes;
    std::chrono::milliseconds profileDelay{0};
    ReferralService service{stack.api, ReferralCacheScope{&stack.session.secureStorage(), u"user-1"_s, &stack.clock}};
};

TEST_F(ReferralServiceTest, NotAPartnerGivesNoneAndClearsTheProfileEntries)
{
    for (const bool by404 : {false, true}) {
        SCOPED_TRACE(by404 ? "404" : "isPartner false");
        putCache(ReferralService::ProfileKind, profileReply()["data"], 60s);
        putCache(ReferralService::InvitedUsersKind, json::array(), 60s);
        putCache(ReferralService::LeaderboardKind, json::array(), 60s);
        if (by404)
            answer(ProfilePath, 404, {{"success", false}, {"message", "Not an affiliate partner"}});
        else
            answer(ProfilePath, 200, {{"success", true}, {"isPartner", false}});
        // A fresh profile entry is in the store, yet the result is none: a definite answer from
        // the server outranks the cache.
        EXPECT_EQ(test::runTask(service.fetchProfile()), NoProfile);
        EXPECT_FALSE(cached(ReferralService::ProfileKind));
        EXPECT_FALSE(cached(ReferralService::InvitedUsersKind));
        EXPECT_TRUE(cached(ReferralService::LeaderboardKind));
    }
}

TEST_F(ReferralServiceTest, AnUnreachableServerIsAnsweredFromAFreshCacheOnly)
{
    const auto profile = test::runTask(service.fetchProfile());
    ASSERT_TRUE(profile && *profile);
    EXPECT_TRUE(cached(ReferralService::ProfileKind));
    // Another user of this device never reads this user's entry.
    EXPECT_FALSE(stack.services.secureStore.contains(u"affiliate_cache_my_profile"_s));

    failNetwork(ProfilePath);
    stack.clock.advance(14min);
    const auto offline = test::runTask(service.fetchProfile());
    ASSERT_TRUE(offline && *offline);
    EXPECT_EQ((*offline)->referralCode, u"DEMO"_s);

    // The entry is now 16 minutes old. Reading it at 14 did not renew its stamp, or it would count
    // as two minutes old here and still be used.
    stack.clock.advance(2min);
    EXPECT_EQ(test::runTask(service.fetchProfile()), NoProfile);
    EXPECT_FALSE(cached(ReferralService::ProfileKind)) << "the stale entry is deleted when read";
}

TEST_F(ReferralServiceTest, RefusalsAndUnreadableRepliesAreShownNotHiddenBehindTheCache)
{
    test::runTask(service.fetchProfile());
    test::runTask(service.fetchInvitedUsers());
    // A 5xx is treated like an unreachable server. A 4xx is an answer in its own right and is
    // thrown, and so is a 200 whose body has a field of the wrong type, here text where
    // totalReferrals needs a number.
    const struct {
        int status;
        json body;
        bool cacheStandsIn;
    } cases[] = {
        {500, {{"message", "boom"}}, true},
        {503, {{"message", "maintenance"}}, true},
        {403, {{"message", "Forbidden"}}, false},
        {400, {{"message", "Bad"}}, false},
        {200, {{"success", true}, {"data", {{"stats", {{"totalReferrals", "x"}}}}}}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        answer(ProfilePath, c.status, c.body);
        // The last row's body holds a profile object, so the list path gets its own: a proper
        // array whose one item has the number 1 where isPremium needs a boolean.
        answer(InvitedPath, c.status, c.status == 200 ? listReply({{{"isPremium", 1}}}) : c.body);
        if (c.cacheStandsIn) {
            EXPECT_EQ((*test::runTask(service.fetchProfile()))->referralCode, u"DEMO"_s);
            EXPECT_EQ(test::runTask(service.fetchInvitedUsers())->size(), 1u);
        } else {
            EXPECT_ANY_THROW(test::runTask(service.fetchProfile()));
            EXPECT_ANY_THROW(test::runTask(service.fetchInvitedUsers()));
        }
    }
}

TEST_F(ReferralServiceTest, CacheStampsFarAheadOfTheClockAreStale)
{
    failNetwork(ProfilePath);
    // Small clock differences are tolerated: three minutes ahead is fresh, ten is not, and neither
    // is a full year (8760 hours). Behind the clock, 14 minutes is fresh and 15 is already stale,
    // so the limit itself does not count as fresh.
    const struct {
        std::chrono::seconds age;
        bool fresh;
    } cases[] = {{-3min, true}, {-10min, false}, {-8760h, false}, {14min, true}, {15min, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.age.count());
        putCache(ReferralService::ProfileKind, profileReply()["data"], c.age);
        const auto profile = test::runTask(service.fetchProfile());
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->has_value(), c.fresh);
        EXPECT_EQ(cached(ReferralService::ProfileKind), c.fresh);
    }
}

TEST_F(ReferralServiceTest, CacheFirstListsAreNotFetchedAgainWhileFresh)
{
    // Unlike the profile, which asks the server first, these two look in the cache first: four
    // calls here lead to two requests, one for each path.
    EXPECT_EQ(test::runTask(service.fetchLeaderboard())->size(), 1u);
    EXPECT_EQ(test::runTask(service.fetchPayoutHistory())->size(), 1u);
    EXPECT_EQ(test::runTask(service.fetchLeaderboard())->size(), 1u);
    EXPECT_EQ(test::runTask(service.fetchPayoutHistory())->size(), 1u);
    EXPECT_EQ(stack.http.count(LeaderboardPath), 1);
    EXPECT_EQ(stack.http.count(PayoutsPath), 1);

    // A cached list whose items cannot be read gives nothing, without asking the server, until it is stale.
    putCache(ReferralService::LeaderboardKind, json::array({{{"rank", "first"}}}), 60s);
    EXPECT_TRUE(test::runTask(service.fetchLeaderboard())->empty());
    EXPECT_EQ(stack.http.count(LeaderboardPath), 1);

    // Text that is not JSON counts as no entry: the server is asked and its reply replaces it.
    stack.services.secureStore.insert(key(ReferralService::LeaderboardKind), u"{not json"_s);
    EXPECT_EQ(test::runTask(service.fetchLeaderboard())->size(), 1u);
    EXPECT_EQ(stack.http.count(LeaderboardPath), 2);
    EXPECT_TRUE(stack.services.secureStore.value(key(ReferralService::LeaderboardKind)).startsWith(u"{\"data\""_s));
}

TEST_F(ReferralServiceTest, OnlyReadableListRepliesAreCached)
{
    // Three ways for a 200 to hold no usable list: refused, without data, and with a rank of 2.0,
    // which is a float where an integer is needed. The leaderboard gives an empty list for them,
    // whereas the invited users throw on an unreadable item.
    const json replies[] = {{{"success", false}}, {{"success", true}}, listReply({{{"rank", 2.0}}})};
    for (const json &reply : replies) {
        SCOPED_TRACE(reply.dump());
        answer(LeaderboardPath, 200, reply);
        EXPECT_TRUE(test::runTask(service.fetchLeaderboard())->empty());
        EXPECT_FALSE(cached(ReferralService::LeaderboardKind));
    }
    // The unreadable reply did not block the server: the next call asks again.
    answer(LeaderboardPath, 200, listReply({{{"rank", 2}}}));
    EXPECT_EQ(test::runTask(service.fetchLeaderboard())->size(), 1u);
    EXPECT_EQ(stack.http.count(LeaderboardPath), 4);
}

TEST_F(ReferralServiceTest, JoiningReportsItsOutcomeAndClearsEveryReferralEntry)
{
    // Each row pairs a reply with the result it becomes. Server words are passed on with an empty
    // key; the service's own words come with a key. Of the two 400 rows, the first message is
    // recognised and replaced, while the second, similar in meaning but worded differently, is
    // shown as it came.
    const struct {
        int status;
        json body;
        QString message;
        bool success;
        QString key; ///< where the words are ours: the screen shows the key's in the language
    } cases[] = {
        {200, {{"success", true}, {"data", {{"partnerId", 5}, {"referralCode", "NEW"}}}}, u"Successfully became an affiliate partner"_s, true, u"referral.msg.becamePartner"_s},
        {200, {{"success", true}, {"message", "Welcome!"}}, u"Welcome!"_s, true, {}},
        {200, {{"success", false}}, u"Failed to become partner"_s, false, u"referral.msg.partnerFailed"_s},
        {200, {{"success", false}, {"error", "Closed"}}, u"Closed"_s, false, {}},
        {400, {{"message", "User is already an affiliate partner"}}, u"You are already an affiliate partner"_s, false, u"referral.msg.alreadyPartner"_s},
        {400, {{"message", "Already a partner"}}, u"Already a partner"_s, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Three kinds of key are seeded: the user's own entry, one without a user id, and one that
        // has nothing to do with referrals. The first two must go in every row, refusals included,
        // and the third must stay.
        putCache(ReferralService::LeaderboardKind, json::array(), 60s);
        stack.services.secureStore.insert(u"affiliate_cache_my_profile"_s, u"old device-wide entry"_s);
        stack.services.secureStore.insert(u"jwt_other"_s, u"kept"_s);
        answer(u"/api/affiliate/become-partner"_s, c.status, c.body);
        const auto result = test::runTask(service.becomePartner());
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, (BecomePartnerResult{c.success, c.message, c.key}));
        EXPECT_FALSE(cached(ReferralService::LeaderboardKind));
        EXPECT_FALSE(stack.services.secureStore.contains(u"affiliate_cache_my_profile"_s));
        EXPECT_TRUE(stack.services.secureStore.contains(u"jwt_other"_s));
    }
    // Without a reply nothing is cleared, and the failure says why.
    putCache(ReferralService::LeaderboardKind, json::array(), 60s);
    failNetwork(u"/api/affiliate/become-partner"_s);
    const auto offline = test::runTask(service.becomePartner());
    EXPECT_FALSE(offline->success);
    EXPECT_FALSE(offline->message.isEmpty());
    EXPECT_TRUE(cached(ReferralService::LeaderboardKind));
}

TEST_F(ReferralServiceTest, PayoutRequestsAndSettingsSendTheirBodiesAndClearTheProfile)
{
    answer(u"/api/affiliate/payout/request"_s, 200, {{"success", true}});
    putCache(ReferralService::ProfileKind, profileReply()["data"], 60s);
    EXPECT_EQ(*test::runTask(service.requestPayout(25)), (PayoutRequestResult{true, u"Payout request submitted"_s, u"referral.msg.payoutSubmitted"_s}));
    EXPECT_EQ(stack.http.requests.last().body, QByteArray(R"({"amount":25.0})"));
    EXPECT_FALSE(cached(ReferralService::ProfileKind));

    answer(u"/api/affiliate/payout/request"_s, 400, {{"message", "Amount exceeds available balance"}});
    EXPECT_EQ(*test::runTask(service.requestPayout(99)),
              (PayoutRequestResult{false, u"Amount exceeds available balance"_s, {}}));
    // JSON has no form for NaN; nlohmann::json would write null. The request count is taken
    // beforehand to show that the amount is rejected before a request is made.
    const int sent = int(stack.http.requests.size());
    EXPECT_FALSE(test::runTask(service.requestPayout(std::nan("")))->success);
    EXPECT_EQ(stack.http.requests.size(), sent) << "a non-finite amount is never sent";

    putCache(ReferralService::ProfileKind, profileReply()["data"], 60s);
    answer(u"/api/affiliate/payout-settings"_s, 200, {{"success", false}});
    // Compared with false rather than tested with EXPECT_FALSE: the result is an optional, and one
    // holding false would itself count as true.
    EXPECT_EQ(test::runTask(service.updatePayoutSettings(u"paypal"_s, {{u"paypal_email"_s, u"a@b.c"_s}})), false);
    // The whole text is compared, so the order of the keys matters too: payoutMethod comes before
    // payoutDetails, which is not alphabetical.
    EXPECT_EQ(stack.http.requests.last().body,
              QByteArray(R"({"payoutMethod":"paypal","payoutDetails":{"paypal_email":"a@b.c"}})"));
    EXPECT_TRUE(cached(ReferralService::ProfileKind)) << "a refused update clears nothing";
    answer(u"/api/affiliate/payout-settings"_s, 200, {{"success", true}});
    EXPECT_EQ(test::runTask(service.updatePayoutSettings(u"bank_transfer"_s, {})), true);
    EXPECT_EQ(stack.http.requests.last().body, QByteArray(R"({"payoutMethod":"bank_transfer","payoutDetails":{}})"));
    EXPECT_FALSE(cached(ReferralService::ProfileKind));
}

TEST_F(ReferralServiceTest, DashboardLoadsTheProfileThenItsListsAndGuardsRefreshes)
{
    ReferralDashboard dashboard(service);
    EXPECT_TRUE(dashboard.state().isLoading);
    test::runTask(dashboard.loadDashboard());
    ASSERT_TRUE(dashboard.state().profile);
    EXPECT_FALSE(dashboard.state().isLoading);
    EXPECT_EQ(dashboard.state().referrals.size(), 1u);
    EXPECT_EQ(dashboard.state().leaderboard.size(), 1u);
    EXPECT_EQ(dashboard.state().payouts.size(), 1u);

    // A forced load within 15 minutes fetches the profile and the invited users again, not the cached lists.
    test::runTask(dashboard.refreshDashboard());
    EXPECT_EQ(stack.http.count(ProfilePath), 2);
    EXPECT_EQ(stack.http.count(InvitedPath), 2);
    EXPECT_EQ(stack.http.count(LeaderboardPath), 1);
    EXPECT_EQ(stack.http.count(PayoutsPath), 1);
    EXPECT_FALSE(dashboard.state().isRefreshing);

    // While a refresh runs, an unforced load is skipped and a forced one runs.
    answer(ProfilePath, 200, profileReply("LATE"));
    // The delay leaves the refresh waiting in the handler. A QCoro task starts running when it is
    // called, so isRefreshing can be seen as soon as the call returns.
    profileDelay = 30ms;
    auto refreshing = dashboard.refreshDashboard();
    EXPECT_TRUE(dashboard.state().isRefreshing);
    EXPECT_FALSE(dashboard.state().isLoading);
    // The request count tells the two loads apart: 2 before, plus the running refresh and the
    // forced load, makes 4. An unforced load that got through would make it 5.
    test::runTask(dashboard.loadDashboard());
    test::runTask(dashboard.loadDashboard(true));
    test::runTask(std::move(refreshing));
    EXPECT_EQ(stack.http.count(ProfilePath), 4);
    profileDelay = 0ms;

    // A failed load keeps what was shown and says why.
    answer(ProfilePath, 403, {{"message", "Forbidden"}});
    test::runTask(dashboard.loadDashboard());
    ASSERT_TRUE(dashboard.state().error);
    EXPECT_EQ(dashboard.state().profile->referralCode, u"LATE"_s);
    EXPECT_FALSE(dashboard.state().isLoading);

    // Not being a partner is an answer, not a failure: the profile goes, and the error of the load
    // before it goes too.
    answer(ProfilePath, 200, {{"success", true}, {"isPartner", false}});
    test::runTask(dashboard.loadDashboard());
    EXPECT_FALSE(dashboard.state().profile);
    EXPECT_FALSE(dashboard.state().error);
}

TEST_F(ReferralServiceTest, ALoadOutlivingItsDashboardChangesNothing)
{
    profileDelay = 30ms;
    auto dashboard = std::make_unique<ReferralDashboard>(service);
    // The delay holds the load in its profile request while the dashboard is destroyed; the
    // service belongs to the fixture and lives on. The task must still reach its end without using
    // the freed dashboard.
    auto loading = dashboard->loadDashboard();
    dashboard.reset();
    EXPECT_TRUE(test::runTask(std::move(loading)));
}

TEST_F(ReferralServiceTest, AReadWhoseStoreIsGoneWhenTheServerFailsLeavesTheCacheAlone)
{
    // Sign-out frees the key store (and its owner's clock) while a profile read waits for the server; the
    // failure that ends the read must not fall back to the freed store.
    putCache(ReferralService::ProfileKind, profileReply()["data"], 60s);
    failNetwork(ProfilePath);
    profileDelay = 30ms;
    auto store = std::make_unique<settings::SecureStorage>(stack.channels);
    auto clock = std::make_unique<test::FakeClock>();
    ReferralService signedIn(stack.api, ReferralCacheScope{store.get(), u"user-1"_s, clock.get()});
    auto reading = signedIn.fetchProfile();
    store.reset();
    clock.reset();
    // The seeded entry is 60 seconds old and would have given DEMO, so none shows that the
    // fallback was not tried.
    EXPECT_EQ(test::runTask(std::move(reading)), NoProfile);
    EXPECT_TRUE(cached(ReferralService::ProfileKind)) << "nothing was read or removed through the freed store";
}

} // namespace
