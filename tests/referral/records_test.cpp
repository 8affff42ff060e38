// The referral records' readers: defaults, alternate keys, number and time coercion, which values make a reply
// unreadable, and the JSON form written back.
#include "referral/referralrecords.h"

#include "support/core/fakeclock.h"
#include "support/core/localzone.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::referral;
using nlohmann::json;

namespace {

// The clock is const and never moved, so a time that falls back to "now" can be compared for exact
// equality.
const test::FakeClock clock;

// Gives the value that a missing or unreadable required time falls back to: the clock's moment,
// marked as local rather than UTC.
ReferralTime nowLocal()
{
    return ReferralTime::fromDateTime(clock.now(), false);
}

TEST(ReferralRecords, EmptyProfileReadsAsDefaults)
{
    const PartnerProfile profile = readPartnerProfile(json::object(), clock);
    EXPECT_TRUE(profile.partnerId.isEmpty());
    EXPECT_TRUE(profile.referralCode.isEmpty());
    EXPECT_FALSE(profile.isActive);
    EXPECT_EQ(profile.tier, u"bronze"_s);
    EXPECT_EQ(profile.stats, ReferralStats{});
    EXPECT_EQ(profile.earnings, EarningsSummary{});
    // Defaults are not all zero or empty: the tier, the three rates and the payout threshold have
    // values of their own, which the screens would show for a profile without data.
    EXPECT_EQ(profile.rates, (CommissionRates{15, 5, 2}));
    EXPECT_EQ(profile.payout.minThreshold, 50);
    EXPECT_FALSE(profile.payout.method);
    EXPECT_FALSE(profile.commissions);
    EXPECT_TRUE(profile.badges.isEmpty());
    EXPECT_TRUE(profile.tierPerks.empty());
    EXPECT_TRUE(profile.recentReferrals.empty());
    // A creation time is required and so becomes the current moment; the last referral and the
    // last payout may never have happened and stay unset.
    EXPECT_EQ(profile.createdAt, nowLocal());
    EXPECT_FALSE(profile.lastReferralAt);
    EXPECT_FALSE(profile.lastPayoutAt);
}

// One row of the table: a profile as JSON text and the checks to run on the record read from it.
// Fields a row leaves out take their defaults.
struct ProfileCase {
    const char *name;
    const char *data;
    std::function<void(const PartnerProfile &)> check;
};

// Covers the lenient side of the reader, where an odd value is converted or replaced by its
// default. The test after this one holds the values that reject the whole record.
TEST(ReferralRecords, ProfileFieldsCoerceAsTheServerSendsThem)
{
    const ProfileCase cases[] = {
        {"isActive text true", R"({"isActive": "true"})", [](auto &p) { EXPECT_TRUE(p.isActive); }},
        {"isActive 1", R"({"isActive": 1})", [](auto &p) { EXPECT_FALSE(p.isActive); }},
        {"isActive yes", R"({"isActive": "yes"})", [](auto &p) { EXPECT_FALSE(p.isActive); }},
        {"numeric id", R"({"partnerId": 1234, "tier": 3.5, "referralCode": 42.0})",
         [](auto &p) {
             // Numbers are accepted for text fields and keep their JSON spelling: 1234 stays
             // without a fraction, while 42.0 keeps its ".0".
             EXPECT_EQ(p.partnerId, u"1234"_s);
             EXPECT_EQ(p.tier, u"3.5"_s);
             EXPECT_EQ(p.referralCode, u"42.0"_s);
         }},
        {"rates per key", R"({"rates": {"gen1": "20"}})",
         [](auto &p) { EXPECT_EQ(p.rates, (CommissionRates{20, 5, 2})); }},
        {"rate flag", R"({"rates": {"gen1": true}})", [](auto &p) { EXPECT_EQ(p.rates, (CommissionRates{15, 5, 2})); }},
        {"rates not an object", R"({"rates": [1, 2]})",
         [](auto &p) { EXPECT_EQ(p.rates, (CommissionRates{15, 5, 2})); }},
        {"non-finite texts give the default", R"({"earnings": {"total": "NaN", "cleared": "Infinity", "paid": "1e999"}})",
         [](auto &p) {
             // Number parsers may accept such texts, and 1e999 is beyond the range of a double.
             // None of them may reach a sum, so each amount falls back to 0.
             EXPECT_EQ(p.earnings.total, 0);
             EXPECT_EQ(p.earnings.cleared, 0);
             EXPECT_EQ(p.earnings.paid, 0);
         }},
        {"number texts", R"({"earnings": {"total": " 12.5 ", "pending": "-3e2", "cleared": "abc", "paid": 7}})",
         [](auto &p) {
             // Blanks around a number are ignored and exponents are understood, so " 12.5 " gives
             // 12.5 and "-3e2" gives -300. Text that is no number gives the default instead of an
             // error.
             EXPECT_EQ(p.earnings.total, 12.5);
             EXPECT_EQ(p.earnings.pending, -300);
             EXPECT_EQ(p.earnings.cleared, 0);
             EXPECT_EQ(p.earnings.paid, 7);
         }},
        {"badges", R"({"badges": ["gold", 5, null, 1e21, 1.5e-7, false]})",
         [](auto &p) { EXPECT_EQ(p.badges, (QStringList{u"gold"_s, u"5"_s, u"null"_s, u"1e+21"_s, u"1.5e-7"_s, u"false"_s})); }},
        {"badges not a list", R"({"badges": "gold"})", [](auto &p) { EXPECT_TRUE(p.badges.isEmpty()); }},
        {"recent referrals skip non-objects", R"({"recentReferrals": [{"userAlias": "A"}, 7, null]})",
         [](auto &p) {
             // The 7 and the null are left out without failing the profile, so one of three
             // entries remains, and its missing month count becomes 12.
             ASSERT_EQ(p.recentReferrals.size(), 1u);
             EXPECT_EQ(p.recentReferrals[0].userAlias, u"A"_s);
             EXPECT_EQ(p.recentReferrals[0].commissionMonthsRemaining, 12);
         }},
        {"snake case recent referral",
         R"({"recentReferrals": [{"user_alias": "B", "referred_at": "2025-03-05T10:00:00Z", "commission_months_remaining": 3,
             "has_converted": true}, {"userAlias": "C", "user_alias": "D"}]})",
         [](auto &p) {
             ASSERT_EQ(p.recentReferrals.size(), 2u);
             // The second spelling of each key is used when the first is absent. The other entry
             // has both, and there the camel case "C" wins over "D".
             EXPECT_EQ(p.recentReferrals[0].userAlias, u"B"_s);
             EXPECT_EQ(p.recentReferrals[0].referredAt.toIsoText(), u"2025-03-05T10:00:00.000Z"_s);
             EXPECT_TRUE(p.recentReferrals[0].hasConverted);
             EXPECT_EQ(p.recentReferrals[0].commissionMonthsRemaining, 3);
             EXPECT_EQ(p.recentReferrals[1].userAlias, u"C"_s);
         }},
        {"createdAt seconds object", R"({"createdAt": {"_seconds": 1700000000, "_nanoseconds": 5, "x": "y"}})",
         [](auto &p) {
             // A seconds object yields a local time, unlike a text ending in Z. The 5 nanoseconds
             // are less than one microsecond and leave no trace in the result.
             EXPECT_FALSE(p.createdAt.utc);
             // The LL suffix makes the product 64 bits wide; 1.7 million billion microseconds
             // would not fit a 32-bit int.
             EXPECT_EQ(p.createdAt.microsSinceEpoch, 1700000000LL * 1000000);
         }},
        {"createdAt not a date", R"({"createdAt": "soon"})", [](auto &p) { EXPECT_EQ(p.createdAt, nowLocal()); }},
        {"createdAt plain number", R"({"createdAt": 1700000000})", [](auto &p) { EXPECT_EQ(p.createdAt, nowLocal()); }},
        {"lastPayoutAt without seconds", R"({"lastPayoutAt": {"_nanoseconds": 1}})",
         [](auto &p) { EXPECT_FALSE(p.lastPayoutAt); }},
        {"commissions not an object", R"({"commissions": 3})", [](auto &p) { EXPECT_FALSE(p.commissions); }},
        {"clearing soon", R"({"commissions": {"clearingSoon": {"amount": 25.5, "earliestClearDate": "nope"}}})",
         [](auto &p) {
             ASSERT_TRUE(p.commissions && p.commissions->clearingSoon);
             EXPECT_EQ(p.commissions->clearingSoon->amount, 25.5);
             // A text that is no date leaves this optional time unset and the amount beside it
             // intact. A number in the same place makes the whole record unreadable, as the next
             // test shows.
             EXPECT_FALSE(p.commissions->clearingSoon->earliestClearDate);
             EXPECT_EQ(p.commissions->pending, CommissionBucket{});
         }},
        {"payout", R"({"payout": {"method": "paypal", "minThreshold": "10", "hasPayoutDetails": true, "maskedAddress": null}})",
         [](auto &p) {
             EXPECT_EQ(p.payout.method, u"paypal"_s);
             // The threshold may come as text, as other amounts may. The null address counts as
             // absent rather than as a wrong type.
             EXPECT_EQ(p.payout.minThreshold, 10);
             EXPECT_TRUE(p.payout.hasPayoutDetails);
             EXPECT_FALSE(p.payout.maskedAddress);
         }},
    };
    for (const ProfileCase &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(readPartnerProfile(json::parse(c.data), clock));
    }
}

TEST(ReferralRecords, WrongTypesMakeTheRecordUnreadable)
{
    // Each row has one value of a wrong type or out of range. Counts and seconds must be JSON
    // integers, so 3.0 and "3" both fail, although amounts accept such values. The flag autoPayout
    // refuses the text "true", which isActive accepts, so leniency belongs to the field and not to
    // the type.
    const char *profiles[] = {
        R"({"stats": {"totalReferrals": 3.0}})",
        R"({"stats": {"gen2Referrals": "3"}})",
        R"({"earnings": {"byGeneration": 5}})",
        R"({"commissions": {"pending": []}})",
        R"({"commissions": {"clearingSoon": "soon"}})",
        R"({"commissions": {"clearingSoon": {"earliestClearDate": 5}}})",
        R"({"payout": {"method": 3}})",
        R"({"payout": {"autoPayout": "true"}})",
        R"({"createdAt": {"_seconds": 3.0}})",
        R"({"createdAt": {"_seconds": "3"}})",
        R"({"lastReferralAt": {"_seconds": 8640000000001}})",
        R"({"recentReferrals": [{"userAlias": 7}]})",
        R"({"recentReferrals": [{"referred_at": 7}]})",
    };
    for (const char *data : profiles)
        EXPECT_THROW(readPartnerProfile(json::parse(data), clock), ReferralReadError) << data;
    EXPECT_THROW(readLeaderboardEntry(json::parse(R"({"totalReferrals": 3.0})"), clock), ReferralReadError);
    EXPECT_THROW(readLeaderboardEntry(json::parse(R"({"badge": 1})"), clock), ReferralReadError);
    EXPECT_THROW(readPayoutRecord(json::parse(R"({"status": 1})"), clock), ReferralReadError);
    // Optional texts and times are strict about their type when present: a number for a time or an
    // object for the notes is an error, not an absent value.
    EXPECT_THROW(readPayoutRecord(json::parse(R"({"processedAt": 5})"), clock), ReferralReadError);
    EXPECT_THROW(readPayoutRecord(json::parse(R"({"notes": {}})"), clock), ReferralReadError);
    EXPECT_THROW(readReferralEntry(json::parse(R"({"isPremium": 1})"), clock), ReferralReadError);
    EXPECT_THROW(readReferralEntry(json::parse(R"({"convertedAt": 1})"), clock), ReferralReadError);
    // A list read by itself is stricter than the recent referrals inside a profile: one entry that
    // is not an object fails the whole list instead of being skipped.
    EXPECT_THROW(readRecordList(json::parse(R"([{}, 3])"), &readPayoutRecord, clock), ReferralReadError);
    // An object in place of the list is an error too, so a malformed reply is not taken for an
    // empty list.
    EXPECT_THROW(readRecordList(json::parse(R"({})"), &readPayoutRecord, clock), ReferralReadError);
}

TEST(ReferralRecords, ListEntriesReadWithTheirDefaults)
{
    const LeaderboardEntry leader = readLeaderboardEntry(json::parse(R"({"totalEarnings": "abc", "badge": "x"})"), clock);
    // Equality with a fresh entry shows that both values were replaced: the unreadable amount, and
    // the badge text "x", which is not kept. A badge of the wrong type throws instead, as tested
    // above.
    EXPECT_EQ(leader, LeaderboardEntry{});
    EXPECT_EQ(readLeaderboardEntry(json::parse(R"({"totalEarnings": 12})"), clock).totalEarnings, 12.0);

    const PayoutRecord payout = readPayoutRecord(json::parse(R"({"requestedAt": "", "amount": "25"})"), clock);
    EXPECT_EQ(payout.status, u"pending"_s);
    // An empty time text is treated like a missing one and gives the current moment, and the
    // amount "25" is read as a number.
    EXPECT_EQ(payout.requestedAt, nowLocal());
    EXPECT_EQ(payout.amount, 25);

    const ReferralEntry entry = readReferralEntry(json::parse(R"({"conversionAmount": "x", "gen2ReferralCount": 3})"), clock);
    // An amount that is present but unreadable becomes 0, while an absent one stays unset, as the
    // last check of this test shows. The difference matters to code that tests whether a
    // conversion amount exists.
    EXPECT_EQ(entry.conversionAmount, 0.0);
    EXPECT_EQ(entry.gen2ReferralCount, 3);
    EXPECT_EQ(entry.commissionMonthsRemaining, 12);
    EXPECT_TRUE(entry.userAlias.isEmpty()) << "no alias is worded by the screen";
    EXPECT_FALSE(readReferralEntry(json::object(), clock).conversionAmount);
}

TEST(ReferralRecords, TimesKeepTheirZoneAndMicroseconds)
{
    // Sets a known local zone, five and a half hours ahead of UTC, so that the conversion of the
    // local time below has a fixed answer on any machine.
    test::LocalZone zone("Asia/Kolkata");
    // A text with an offset is turned into UTC: 23:30 at +01:00 becomes 22:30Z. The offset itself
    // is not kept, but all six decimals are.
    const auto utc = parseReferralTime(u"2025-03-05T23:30:00.123456+01:00"_s);
    ASSERT_TRUE(utc);
    EXPECT_TRUE(utc->utc);
    EXPECT_EQ(utc->toIsoText(), u"2025-03-05T22:30:00.123456Z"_s);
    // Without an offset the text is a local time and is written back without a Z. 08:15 in this
    // zone is 02:45 UTC.
    const auto local = parseReferralTime(u"2025-03-05 08:15"_s);
    ASSERT_TRUE(local);
    EXPECT_FALSE(local->utc);
    // Three decimals are written when there are no finer digits, and six when there are, as in the
    // UTC case above.
    EXPECT_EQ(local->toIsoText(), u"2025-03-05T08:15:00.000"_s);
    EXPECT_EQ(local->toDateTime().toUTC().time(), QTime(2, 45));
    EXPECT_EQ(parseReferralTime(u"2025-03-05"_s)->toIsoText(), u"2025-03-05T00:00:00.000"_s);
    // Impossible values are refused rather than carried over: 30 February does not become a day in
    // March, nor hour 25 the next day.
    for (const QString &bad : {u""_s, u"2025-02-30"_s, u"yesterday"_s, u"2025-03-05T25:00"_s})
        EXPECT_FALSE(parseReferralTime(bad)) << bad.toStdString();
}

TEST(ReferralRecords, JsonFormWritesFixedKeyOrderAndFloatingNumbers)
{
    const PartnerProfile profile = readPartnerProfile(
        json::parse(R"({"partnerId": "p1", "tier": "gold", "rates": {"gen1": 15},
                        "recentReferrals": [{"userAlias": "A", "referredAt": "2025-01-02T03:04:05Z"}],
                        "createdAt": "2025-01-01T00:00:00Z"})"),
        clock);
    // The ordered JSON type keeps keys in the order they were written. The plain type sorts them
    // by name, which would make the check of the order meaningless.
    const nlohmann::ordered_json form = toJson(profile);
    std::vector<std::string> keys;
    for (const auto &item : form.items())
        keys.push_back(item.key());
    // All seventeen keys are written although the input had only five, so a reader of this form
    // finds every field, with null for an absent group such as the commissions.
    EXPECT_EQ(keys, (std::vector<std::string>{"partnerId", "affiliateId", "referralCode", "isActive", "tier", "stats",
                                              "earnings", "currentMonth", "rates", "payout", "commissions", "badges",
                                              "tierPerks", "recentReferrals", "createdAt", "lastReferralAt",
                                              "lastPayoutAt"}));
    // Compared as text on purpose, because 15 and 15.0 are equal as JSON numbers. The input had
    // the integer 15 and has to come out with a fraction, as do the two default rates.
    EXPECT_EQ(form["rates"].dump(), R"({"gen1":15.0,"gen2":5.0,"gen3":2.0})");
    EXPECT_EQ(form["createdAt"], "2025-01-01T00:00:00.000Z");
    EXPECT_TRUE(form["commissions"].is_null());
    // Times inside nested records take the same form as those at the top level: UTC is kept and
    // the milliseconds are filled in.
    EXPECT_EQ(form["recentReferrals"][0]["referredAt"], "2025-01-02T03:04:05.000Z");
    // What is written reads back as the same record: the cache relies on it.
    EXPECT_EQ(readPartnerProfile(json::parse(form.dump()), clock), profile);
}

} // namespace
