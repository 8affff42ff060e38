#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <vector>

namespace tolvane::engine { class Clock; }

// The records the referral programme's server answers with, their strict readers and their JSON form. Readers
// are lenient about absent keys and strict about types: a value of the wrong type makes the record unreadable
// (ReferralReadError), which fails the whole reply or cached value being read.
namespace tolvane::referral {

/// A reply or cached value that cannot be read as the records it should hold.
class ReferralReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A point in time with microsecond precision that remembers whether it was given in UTC or in local time.
struct ReferralTime {
    qint64 microsSinceEpoch = 0;
    bool utc = false;

    static ReferralTime fromDateTime(const QDateTime &time, bool utc);
    /// The instant in the zone it was given in (UTC or local), to the millisecond.
    QDateTime toDateTime() const;
    /// ISO 8601 with "T", three fractional digits (six when there are microseconds) and "Z" for UTC.
    QString toIsoText() const;

    bool operator==(const ReferralTime &) const = default;
};

/// Parses an ISO 8601 date or date-time (a date alone, or a date and a time of day after "T" or a blank, with
/// optional fractional seconds and zone designator). Nullopt when the text is no such time.
std::optional<ReferralTime> parseReferralTime(const QString &text);

struct ReferralStats {
    qint64 totalReferrals = 0;
    qint64 premiumConversions = 0;
    qint64 gen1Referrals = 0;
    qint64 gen2Referrals = 0;
    qint64 gen3Referrals = 0;
    bool operator==(const ReferralStats &) const = default;
};

struct GenerationAmounts {
    double gen1 = 0;
    double gen2 = 0;
    double gen3 = 0;
    bool operator==(const GenerationAmounts &) const = default;
};

struct EarningsSummary {
    double total = 0;
    double pending = 0;
    double cleared = 0;
    double paid = 0;
    GenerationAmounts byGeneration;
    bool operator==(const EarningsSummary &) const = default;
};

struct MonthSummary {
    qint64 referrals = 0;
    qint64 conversions = 0;
    double earnings = 0;
    bool operator==(const MonthSummary &) const = default;
};

/// Commission percentages per generation.
struct CommissionRates {
    double gen1 = 15;
    double gen2 = 5;
    double gen3 = 2;
    bool operator==(const CommissionRates &) const = default;
};

struct PayoutSettings {
    std::optional<QString> method;
    double minThreshold = 50;
    bool autoPayout = false;
    bool hasPayoutDetails = false;
    std::optional<QString> maskedAddress;
    bool operator==(const PayoutSettings &) const = default;
};

struct CommissionBucket {
    qint64 count = 0;
    double total = 0;
    bool operator==(const CommissionBucket &) const = default;
};

struct ClearingSoon {
    double amount = 0;
    std::optional<ReferralTime> earliestClearDate;
    bool operator==(const ClearingSoon &) const = default;
};

struct CommissionSummary {
    CommissionBucket pending;
    CommissionBucket cleared;
    CommissionBucket paid;
    std::optional<ClearingSoon> clearingSoon;
    bool operator==(const CommissionSummary &) const = default;
};

struct RecentReferral {
    /// Empty where the server names no one; the screens word it.
    QString userAlias;
    ReferralTime referredAt;
    bool hasConverted = false;
    std::optional<ReferralTime> convertedAt;
    double commissionPaid = 0;
    qint64 commissionMonthsPaid = 0;
    qint64 commissionMonthsRemaining = 12;
    std::optional<ReferralTime> lastCommissionAt;
    bool operator==(const RecentReferral &) const = default;
};

/// The signed-in user's partner account.
struct PartnerProfile {
    QString partnerId;
    QString affiliateId;
    QString referralCode;
    bool isActive = false;
    QString tier = QStringLiteral("bronze");
    ReferralStats stats;
    EarningsSummary earnings;
    MonthSummary currentMonth;
    CommissionRates rates;
    PayoutSettings payout;
    std::optional<CommissionSummary> commissions;
    QStringList badges;
    /// A copy of the "tierPerks" object (empty object when absent).
    nlohmann::json tierPerks = nlohmann::json::object();
    std::vector<RecentReferral> recentReferrals;
    ReferralTime createdAt;
    std::optional<ReferralTime> lastReferralAt;
    std::optional<ReferralTime> lastPayoutAt;
    bool operator==(const PartnerProfile &) const = default;
};

/// One user whom the partner invited.
struct ReferralEntry {
    /// Empty where the server names no one; the screens word it.
    QString userAlias;
    ReferralTime referredAt;
    bool hasConverted = false;
    std::optional<ReferralTime> convertedAt;
    std::optional<double> conversionAmount;
    bool isPremium = false;
    double gen1Commission = 0;
    double gen2EarningsThrough = 0;
    qint64 gen2ReferralCount = 0;
    double gen3EarningsThrough = 0;
    qint64 gen3ReferralCount = 0;
    double totalEarningsThrough = 0;
    qint64 commissionMonthsPaid = 0;
    qint64 commissionMonthsRemaining = 12;
    std::optional<ReferralTime> lastCommissionAt;
    bool operator==(const ReferralEntry &) const = default;
};

struct LeaderboardEntry {
    qint64 rank = 0;
    /// Empty where the server names no one; the screens word it.
    QString userAlias;
    QString tier = QStringLiteral("bronze");
    qint64 totalReferrals = 0;
    qint64 premiumConversions = 0;
    double totalEarnings = 0;
    bool operator==(const LeaderboardEntry &) const = default;
};

struct PayoutRecord {
    double amount = 0;
    QString payoutMethod;
    QString status = QStringLiteral("pending");
    ReferralTime requestedAt;
    bool operator==(const PayoutRecord &) const = default;
};

/// `message` is the server's text, or, where the server gave none, the English table's words of `messageKey`
/// (for the logs), which a screen shows in the chosen language instead.
struct BecomePartnerResult {
    bool success = false;
    QString message;
    QString messageKey;
    bool operator==(const BecomePartnerResult &) const = default;
};

struct PayoutRequestResult {
    bool success = false;
    QString message;
    QString messageKey;
    bool operator==(const PayoutRequestResult &) const = default;
};

/// The number coercion of the records: a JSON number as a double, a text parsed as a floating literal; absent,
/// anything else, or a text that does not parse gives `fallback`. Non-finite results ("NaN", "Infinity",
/// "1e999") also give `fallback`: no amount the program compares or sends may be one.
double readNumber(const nlohmann::json *value, double fallback = 0);
/// The profile's own time coercion: an ISO text, or an object with an integer "_seconds" (local time); none
/// for anything else. Throws for a "_seconds" that is no integer or out of range.
std::optional<ReferralTime> readProfileTime(const nlohmann::json *value);
/// The text form of any JSON value ("42", "3.5", "42.0", "1e+21", "true", "null").
QString jsonTextForm(const nlohmann::json &value);

// Readers of one JSON object each; they throw ReferralReadError on the inputs the records refuse. `clock`
// gives "now" for times that default to the current time.
PartnerProfile readPartnerProfile(const nlohmann::json &object, const engine::Clock &clock);
RecentReferral readRecentReferral(const nlohmann::json &object, const engine::Clock &clock);
ReferralEntry readReferralEntry(const nlohmann::json &object, const engine::Clock &clock);
LeaderboardEntry readLeaderboardEntry(const nlohmann::json &object, const engine::Clock &clock);
PayoutRecord readPayoutRecord(const nlohmann::json &object, const engine::Clock &clock);

/// Reads each item of a "data" list with `reader`; every item must be an object.
template<typename Record>
std::vector<Record> readRecordList(const nlohmann::json &list,
                                   Record (*reader)(const nlohmann::json &, const engine::Clock &),
                                   const engine::Clock &clock)
{
    if (!list.is_array())
        throw ReferralReadError("the data is not a list");
    std::vector<Record> records;
    records.reserve(list.size());
    for (const nlohmann::json &item : list) {
        if (!item.is_object())
            throw ReferralReadError("a list item is not an object");
        records.push_back(reader(item, clock));
    }
    return records;
}

// The JSON forms, keys in their fixed order.
nlohmann::ordered_json toJson(const PartnerProfile &profile);
nlohmann::ordered_json toJson(const ReferralStats &stats);
nlohmann::ordered_json toJson(const EarningsSummary &earnings);
nlohmann::ordered_json toJson(const GenerationAmounts &amounts);
nlohmann::ordered_json toJson(const CommissionRates &rates);
nlohmann::ordered_json toJson(const MonthSummary &month);
nlohmann::ordered_json toJson(const PayoutSettings &payout);
nlohmann::ordered_json toJson(const CommissionSummary &commissions);
nlohmann::ordered_json toJson(const CommissionBucket &bucket);
nlohmann::ordered_json toJson(const ClearingSoon &soon);
nlohmann::ordered_json toJson(const RecentReferral &referral);
nlohmann::ordered_json toJson(const ReferralEntry &entry);

} // namespace tolvane::referral
