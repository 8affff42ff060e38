// The referral screens' text and money rules: tiers, relative dates, labels, cents and the withdrawal checks.
#include "referral/referraltexts.h"

#include "locale/translations.h"
#include "support/core/localzone.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane::referral;

namespace {

const tolvane::locale::Translations &en()
{
    static const auto table = tolvane::locale::Translations::load(u"en"_s);
    return *table;
}

TEST(ReferralTexts, TiersHaveTitlesAndMedals)
{
    // Titles raise the first letter and leave the rest, so GOLD stays GOLD, while medals are
    // matched without regard to case. A tier with no medal of its own, such as copper, gets the
    // general one.
    const struct {
        QString tier, title, medal;
    } cases[] = {
        {u"platinum"_s, u"Platinum"_s, u"💎"_s}, {u"Gold"_s, u"Gold"_s, u"🥇"_s},  {u"GOLD"_s, u"GOLD"_s, u"🥇"_s},
        {u"copper"_s, u"Copper"_s, u"🏅"_s},     {u"bronze"_s, u"Bronze"_s, u"🥉"_s}, {u"diamond"_s, u"Diamond"_s, u"👑"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(tierTitle(c.tier), c.title);
        EXPECT_EQ(tierMedal(c.tier), c.medal);
    }
}

TEST(ReferralTexts, RelativeDatesCountCalendarDays)
{
    // Local times are turned into calendar days, so the zone is fixed; otherwise the result could
    // depend on the machine running the test.
    tolvane::test::LocalZone zone("Europe/London");
    const QDate today(2026, 3, 14);
    const auto local = [](QDate date, QTime time) {
        return ReferralTime::fromDateTime(QDateTime(date, time), false);
    };
    EXPECT_EQ(formatRelativeDate(local(today, QTime(0, 1)), today, en()), u"Today"_s);
    EXPECT_EQ(formatRelativeDate(local(today.addDays(2), QTime(9, 0)), today, en()), u"Today"_s) << "ahead reads Today";
    // One minute before midnight is already yesterday: days on the calendar are counted, not spans
    // of 24 hours. Six days back still reads as a count; seven, here 7 March, switches to a date
    // with the day before the month and no leading zeros.
    EXPECT_EQ(formatRelativeDate(local(today.addDays(-1), QTime(23, 59)), today, en()), u"Yesterday"_s);
    EXPECT_EQ(formatRelativeDate(local(today.addDays(-6), QTime(1, 0)), today, en()), u"6 days ago"_s);
    EXPECT_EQ(formatRelativeDate(local(today.addDays(-7), QTime(12, 0)), today, en()), u"7/3/2026"_s);
    // A UTC time shows its UTC calendar date.
    const auto utc = parseReferralTime(u"2025-03-05T23:30:00Z"_s);
    EXPECT_EQ(formatRelativeDate(*utc, today, en()), u"5/3/2025"_s);
    EXPECT_EQ(daysUntil(local(today.addDays(3), QTime(5, 0)), today), 3);
    // A past date is held at 0 instead of going to -2, and a missing one also gives 0.
    EXPECT_EQ(daysUntil(local(today.addDays(-2), QTime(5, 0)), today), 0);
    EXPECT_EQ(daysUntil(std::nullopt, today), 0);
}

TEST(ReferralTexts, MoneyIsFormattedAndComparedInCents)
{
    EXPECT_EQ(formatMoney(toCents(25.5)), u"$25.50"_s);
    EXPECT_EQ(formatMoney(1), u"$0.01"_s);
    // Whole dollars round rather than cut off: 1234.56 becomes 1,235, and a half goes up, as 99.5
    // and the 12.5 percent below show.
    EXPECT_EQ(formatWholeDollars(1234.56), u"$1,235"_s);
    EXPECT_EQ(formatWholeDollars(99.5), u"$100"_s);
    EXPECT_EQ(formatWholeDollars(0), u"$0"_s);
    EXPECT_EQ(formatPercent(12.5), u"13%"_s);

    // Balances are in cents: 5000 is $50.00. Text that is not an amount gets the same refusal as
    // one below the minimum, including 12.555 with its third decimal. Both limits are inclusive:
    // 10 passes with exactly 1000 available, and 10.01 is 1001 cents, one too many.
    const struct {
        QString text;
        qint64 available;
        std::optional<QString> refusal;
    } cases[] = {
        {u""_s, 5000, u"Minimum withdrawal is $10.00"_s},
        {u"abc"_s, 5000, u"Minimum withdrawal is $10.00"_s},
        {u"NaN"_s, 5000, u"Minimum withdrawal is $10.00"_s},
        {u"9.99"_s, 5000, u"Minimum withdrawal is $10.00"_s},
        {u"10"_s, 1000, std::nullopt},
        {u"10.01"_s, 1000, u"Amount exceeds available balance"_s},
        // 12.499 available is shown as 12.50: its cents, not its float, decide.
        {u"12.50"_s, toCents(12.499), std::nullopt},
        {u"12.555"_s, 5000, u"Minimum withdrawal is $10.00"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withdrawalRefusal(c.text, c.available, en()), c.refusal) << c.text.toStdString();
    // Parsing gives cents or nothing: outer spaces are trimmed and a missing leading zero is
    // accepted, but a minus sign and an exponent are not.
    EXPECT_EQ(parseAmountText(u" 12.5 "_s), 1250);
    EXPECT_EQ(parseAmountText(u".5"_s), 50);
    EXPECT_FALSE(parseAmountText(u"-10"_s));
    EXPECT_FALSE(parseAmountText(u"1e3"_s));
}

TEST(ReferralTexts, PayoutLabelsAndDetails)
{
    // The label passes crypto_btc through as it is, whereas the display name knows it and turns an
    // unknown or missing method into Not Set.
    EXPECT_EQ(payoutMethodLabel(u"crypto_btc"_s, en()), u"crypto_btc"_s);
    EXPECT_EQ(payoutMethodDisplayName(u"crypto_btc"_s, en()), u"Bitcoin"_s);
    EXPECT_EQ(payoutMethodDisplayName(u"cheque"_s, en()), u"Not Set"_s);
    EXPECT_EQ(payoutMethodDisplayName(std::nullopt, en()), u"Not Set"_s);
    EXPECT_EQ(payoutStatusLook(u"cancelled"_s, en()).label, u"Cancelled"_s);
    EXPECT_EQ(payoutStatusLook(u"on_hold"_s, en()).label, u"on_hold"_s);
    EXPECT_EQ(payoutStatusLook(u"on_hold"_s, en()).colour, u"#9E9E9E"_s);
    EXPECT_EQ(payoutStatusLook(u"Pending"_s, en()).label, u"Pending"_s) << "matching is exact: the text itself";

    using Details = QMap<QString, QString>;
    // The result holds either a refusal text or the map of details, and std::get throws if the
    // other one is there, so these lines also check which was given.
    EXPECT_EQ(std::get<QString>(payoutDetailsFor(u"paypal"_s, u"  "_s, {}, en())), u"Please enter a valid email address"_s);
    EXPECT_EQ(std::get<Details>(payoutDetailsFor(u"paypal"_s, u" a@b "_s, {}, en())), (Details{{u"paypal_email"_s, u"a@b"_s}}));
    EXPECT_EQ(std::get<QString>(payoutDetailsFor(u"usdt_trc20"_s, {}, QString(19, u'x'), en())),
              u"Please enter a valid wallet address"_s);
    EXPECT_EQ(std::get<Details>(payoutDetailsFor(u"usdt_bep20"_s, {}, QString(20, u'x'), en())),
              (Details{{u"wallet_address"_s, QString(20, u'x')}}));
    EXPECT_TRUE(std::get<Details>(payoutDetailsFor(u"bank_transfer"_s, {}, {}, en())).isEmpty());

    EXPECT_EQ(referralShareText(u"https://tolvane.app"_s, u"AB12CD"_s, en()),
              u"Join TolVanic and get premium features! Use my referral code: AB12CD\n\nhttps://tolvane.app/ref/AB12CD"_s);
}

TEST(ReferralTexts, RulesSpeakTheChosenLanguage)
{
    // The refusals, statuses and the shared invitation read in the table's language; the code and link stay.
    const auto de = tolvane::locale::Translations::load(u"de"_s);
    // The amounts are those of the English test, 1001 cents against 1000, so the verdict is the
    // same and the table alone changes the words.
    EXPECT_EQ(withdrawalRefusal(u"10.01"_s, 1000, *de), u"Der Betrag übersteigt das verfügbare Guthaben"_s);
    EXPECT_EQ(payoutStatusLook(u"completed"_s, *de).label, u"Abgeschlossen"_s);
    EXPECT_EQ(payoutMethodDisplayName(std::nullopt, *de), u"Nicht festgelegt"_s);
    EXPECT_EQ(payoutMethodDisplayName(u"paypal"_s, *de), u"PayPal"_s);
    EXPECT_EQ(referralShareText(u"https://tolvane.app"_s, u"AB12CD"_s, *de),
              u"Komm zu TolVanic und hol dir Premium-Funktionen! Nutze meinen Empfehlungscode: AB12CD\n\nhttps://tolvane.app/ref/AB12CD"_s);
    EXPECT_EQ(std::get<QString>(payoutDetailsFor(u"paypal"_s, {}, {}, *de)), u"Bitte geben Sie eine gültige E-Mail-Adresse ein"_s);
}

} // namespace
