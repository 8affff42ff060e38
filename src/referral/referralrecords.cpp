/*
 * Converts between parsed JSON and the referral records, in both directions. Reading goes through
 * small helpers that treat a null member as absent; counts, flags and most texts are strict and
 * throw ReferralReadError on a wrong type, while amounts fall back to a default. Times are held as
 * microseconds since 1970 with a flag telling whether they are shown in UTC or local time, and a
 * missing time that a record needs is filled from the clock passed in. Writing uses ordered JSON,
 * so members come out in the order given here, with null for an empty optional.
 */
#include "referral/referralrecords.h"

#include "engine/clock.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using nlohmann::json;
using nlohmann::ordered_json;

namespace tolvane::referral {

namespace {

constexpr qint64 MicrosPerMilli = 1000;
constexpr qint64 MicrosPerSecond = 1000 * 1000;
/// The widest instant a time may name: 8.64e15 ms either side of 1970.
constexpr qint64 MaxEpochSeconds = 8'640'000'000'000;

// Division that rounds down, where the built-in one rounds toward zero. For -1500 / 1000 the
// quotient is -1 with remainder -500; the signs differ, so the result becomes -2. Times before
// 1970 need this to keep their fractions positive. The divisor must not be zero.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    qint64 quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0)))
        --quotient;
    return quotient;
}

// Does not return, so a caller needs no else branch after it. The message reads like "count" is
// not an integer, with the key in quotes.
[[noreturn]] void unreadable(const char *key, const char *expected)
{
    throw ReferralReadError(std::string("\"") + key + "\" is not " + expected);
}

/// The member, or nullptr when it is absent or null (null counts as absent).
const json *field(const json &object, const char *key)
{
    // On a value that is not an object, find gives end(), so every member of it counts as absent
    // instead of raising an error.
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    // Points into the object passed in, so it is valid only while that object lives unchanged.
    return &*it;
}

/// The camelCase member, else the snake_case one.
const json *either(const json &object, const char *camel, const char *snake)
{
    // A camelCase member that is null also gives way to the snake_case one, since field reports it
    // as absent.
    const json *value = field(object, camel);
    return value ? value : field(object, snake);
}

// The value must hold a string, otherwise get throws the JSON library's own exception. Callers
// check the type first.
QString textOf(const json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// An empty string is a present text and stays one; only absent or null gives nullopt.
std::optional<QString> optionalText(const json *value, const char *key)
{
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        unreadable(key, "a text");
    return textOf(*value);
}

// The fallback stands in for an absent or null member only. An empty string is kept, and a wrong
// type throws.
QString text(const json *value, const char *key, const QString &fallback)
{
    return optionalText(value, key).value_or(fallback);
}

// Accepts whole numbers only: 3.0 is stored as a floating number and is refused, not rounded.
qint64 integer(const json *value, const char *key, qint64 fallback)
{
    if (!value)
        return fallback;
    // The parser stores non-negative whole numbers as unsigned, so they are tested first and
    // checked against the signed range: 9223372036854775807 passes, one more throws instead of
    // wrapping to a negative value.
    if (value->is_number_unsigned()) {
        if (value->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            unreadable(key, "a 64-bit integer");
        return qint64(value->get<quint64>());
    }
    if (!value->is_number_integer())
        unreadable(key, "an integer");
    return value->get<qint64>();
}

// Takes real booleans only; the text "true" or the number 1 throws. Absent means false.
bool flag(const json *value, const char *key)
{
    if (!value)
        return false;
    if (!value->is_boolean())
        unreadable(key, "a boolean");
    return value->get<bool>();
}

// Strict about the type but lenient about the content: a number throws, while a text that is no
// readable date gives nullopt, the same as an absent member.
std::optional<ReferralTime> timeText(const json *value, const char *key)
{
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        unreadable(key, "a text");
    return parseReferralTime(textOf(*value));
}

// The clock's instant to the millisecond, marked as local time.
ReferralTime now(const engine::Clock &clock)
{
    return ReferralTime::fromDateTime(clock.now(), false);
}

// Chooses which member names readInvitation looks for.
enum class Spellings { Camel, CamelOrSnake };

/// What every record of an invited user holds, a profile's recent referral (which also takes the snake_case
/// spellings) and an entry of the referral list alike.
template<typename Record>
void readInvitation(Record &record, const json &object, Spellings spellings, const engine::Clock &clock)
{
    // Error messages name the camelCase key even when the value came from the snake_case member.
    const auto member = [&](const char *camel, const char *snake) {
        return spellings == Spellings::CamelOrSnake ? either(object, camel, snake) : field(object, camel);
    };
    record.userAlias = text(member("userAlias", "user_alias"), "userAlias", QString());
    // A date text that cannot be read also becomes the current time, not only a missing one. The
    // conversion time below stays empty in both cases.
    record.referredAt = timeText(member("referredAt", "referred_at"), "referredAt").value_or(now(clock));
    record.hasConverted = flag(member("hasConverted", "has_converted"), "hasConverted");
    record.convertedAt = timeText(member("convertedAt", "converted_at"), "convertedAt");
    record.commissionMonthsPaid =
        integer(member("commissionMonthsPaid", "commission_months_paid"), "commissionMonthsPaid", 0);
    // The months remaining are not worked out from the months paid: without the member the value
    // is 12, whatever was paid.
    record.commissionMonthsRemaining = integer(member("commissionMonthsRemaining", "commission_months_remaining"),
                                               "commissionMonthsRemaining", 12);
    record.lastCommissionAt = timeText(member("lastCommissionAt", "last_commission_at"), "lastCommissionAt");
}

/// A nested record's object: nullptr when absent; unreadable when present and not an object.
const json *strictObject(const json *value, const char *key)
{
    // Passes nullptr through, so it can be wrapped directly around field and its result handed to
    // a reader that accepts nullptr.
    if (value && !value->is_object())
        unreadable(key, "an object");
    return value;
}

/// A nested record's object where any other value counts as absent.
const json *lenientObject(const json *value)
{
    return value && value->is_object() ? value : nullptr;
}

// Without an object the amounts keep the defaults of their type. Each amount is read leniently, so
// an unreadable one does not end the read.
GenerationAmounts readGenerations(const json *object)
{
    GenerationAmounts amounts;
    if (!object)
        return amounts;
    amounts.gen1 = readNumber(field(*object, "gen1"));
    amounts.gen2 = readNumber(field(*object, "gen2"));
    amounts.gen3 = readNumber(field(*object, "gen3"));
    return amounts;
}

// The two members differ in strictness: "12" as the total is read as 12, while "12" as the count
// throws.
CommissionBucket readBucket(const json *object)
{
    CommissionBucket bucket;
    if (!object)
        return bucket;
    bucket.count = integer(field(*object, "count"), "count", 0);
    bucket.total = readNumber(field(*object, "total"));
    return bucket;
}

// A bucket that is present but not an object throws, whereas readPartnerProfile takes a
// "commissions" value of another type as absent.
CommissionSummary readCommissions(const json &object)
{
    CommissionSummary summary;
    summary.pending = readBucket(strictObject(field(object, "pending"), "pending"));
    summary.cleared = readBucket(strictObject(field(object, "cleared"), "cleared"));
    summary.paid = readBucket(strictObject(field(object, "paid"), "paid"));
    // An empty object still sets clearingSoon, with a default amount and no date; only an absent
    // or null member leaves it unset.
    if (const json *soon = strictObject(field(object, "clearingSoon"), "clearingSoon")) {
        ClearingSoon clearing;
        clearing.amount = readNumber(field(*soon, "amount"));
        clearing.earliestClearDate = timeText(field(*soon, "earliestClearDate"), "earliestClearDate");
        summary.clearingSoon = clearing;
    }
    return summary;
}

/// Shortest decimal digits of `value` that read back to it, in `format`.
std::string shortestDigits(double value, std::chars_format format)
{
    // Room for the longest fixed form of a double, which stays below 330 characters.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format);
    // to_chars writes no terminating zero, so the length comes from the end pointer it returns.
    return std::string(buffer, result.ptr);
}

// Gives a double as text that still shows it is a floating value: 5 becomes "5.0" and 0.1 stays
// "0.1". Zero is written in the fixed form, although it lies below the 1e-6 limit for exponents.
QString doubleTextForm(double value)
{
    // Handled first because to_chars would spell these values "nan" and "inf".
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value < 0 ? u"-Infinity"_s : u"Infinity"_s;
    const double magnitude = std::fabs(value);
    if (magnitude != 0 && (magnitude >= 1e21 || magnitude < 1e-6)) {
        // "1e+21", "1.5e-7": the exponent without leading zeros.
        std::string digits = shortestDigits(value, std::chars_format::scientific);
        // The two characters from here are the letter and the sign. to_chars writes at least two
        // exponent digits, so 1.5e-7 arrives as "1.5e-07", the exponent part is "07" and becomes
        // "7". The size() - 1 bound keeps one digit even if all of them were zeros.
        const auto e = digits.find('e');
        std::string exponent = digits.substr(e + 2);
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        return QString::fromStdString(digits.substr(0, e + 2) + exponent);
    }
    std::string digits = shortestDigits(value, std::chars_format::fixed);
    // A whole number comes without a point: 1e20 gives 1 and twenty zeros, then ".0".
    if (digits.find('.') == std::string::npos)
        digits += ".0";
    return QString::fromStdString(digits);
}

// An empty time is written as null, so its key stays in the object. field reads that null back as
// absent.
ordered_json timeJson(const std::optional<ReferralTime> &time)
{
    return time ? ordered_json(time->toIsoText().toStdString()) : ordered_json(nullptr);
}

ordered_json textJson(const std::optional<QString> &text)
{
    return text ? ordered_json(text->toStdString()) : ordered_json(nullptr);
}

/// An invited user's record as JSON: what every such record holds, with the record's own members (in their
/// order) after its conversion time.
template<typename Record>
ordered_json invitationJson(const Record &record, const ordered_json &own)
{
    ordered_json object{{"userAlias", record.userAlias.toStdString()},
                        {"referredAt", timeJson(record.referredAt)},
                        {"hasConverted", record.hasConverted},
                        {"convertedAt", timeJson(record.convertedAt)}};
    // Ordered JSON appends new keys at the end, so a recent referral's commissionPaid lands
    // between convertedAt and commissionMonthsPaid. A key already set above would be overwritten
    // in place.
    for (const auto &[key, value] : own.items())
        object[key] = value;
    object["commissionMonthsPaid"] = record.commissionMonthsPaid;
    object["commissionMonthsRemaining"] = record.commissionMonthsRemaining;
    object["lastCommissionAt"] = timeJson(record.lastCommissionAt);
    return object;
}

} // namespace

// The flag does not shift the instant; it only decides whether the time is later shown in UTC or
// in local time.
ReferralTime ReferralTime::fromDateTime(const QDateTime &time, bool utc)
{
    return ReferralTime{time.toMSecsSinceEpoch() * MicrosPerMilli, utc};
}

QDateTime ReferralTime::toDateTime() const
{
    // Drops the microseconds below a millisecond by rounding down, so -1 microsecond becomes -1 ms
    // and stays before 1970.
    const qint64 msecs = floorDiv(microsSinceEpoch, MicrosPerMilli);
    return QDateTime::fromMSecsSinceEpoch(msecs, utc ? Qt::UTC : Qt::LocalTime);
}

QString ReferralTime::toIsoText() const
{
    const QDateTime time = toDateTime();
    // The part of the second in microseconds, from 0 to 999999 even before 1970: -1500 lies in
    // second -1, so the fraction is -1500 + 1000000 = 998500. toDateTime rounds down too, so the
    // seconds in the text belong to the same second.
    const qint64 fraction = microsSinceEpoch - floorDiv(microsSinceEpoch, MicrosPerSecond) * MicrosPerSecond;
    QString text = time.toString(u"yyyy-MM-ddTHH:mm:ss"_s);
    // Whole milliseconds take three digits and anything finer takes six: 120000 gives ".120",
    // 120500 gives ".120500" and 0 gives ".000".
    if (fraction % MicrosPerMilli == 0)
        text += u".%1"_s.arg(fraction / MicrosPerMilli, 3, 10, QLatin1Char('0'));
    else
        text += u".%1"_s.arg(fraction, 6, 10, QLatin1Char('0'));
    // A local time carries no zone mark, and parseReferralTime reads such a text as local again.
    if (utc)
        text += u'Z';
    return text;
}

// Reads a date, optionally followed by a time and a zone, and gives nullopt for anything else; it
// does not throw on a bad text.
std::optional<ReferralTime> parseReferralTime(const QString &text)
{
    // The day and the time are joined by T or a space. Seconds may be missing, a fraction needs
    // seconds, and a zone needs at least hours and minutes. The zone is Z or an offset such as
    // +05, +0530 or +05:30.
    static const QRegularExpression form(
        u"^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d+))?)?"
        "\\s*(Z|z|[+-]\\d{2}(?::?\\d{2})?)?)?$"_s);
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // Groups that did not match are empty and convert to 0, so a date alone means midnight.
    const int hour = match.captured(4).toInt();
    const int minute = match.captured(5).toInt();
    const int second = match.captured(6).toInt();
    // The pattern checks only the number of digits. This refuses days such as 2023-02-30, as well
    // as hour 24 and second 60.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // Brings the fraction to six digits: "5" becomes 500000, and "1234567" is cut to 123456
    // without rounding.
    const QString fraction = match.captured(7).left(6).leftJustified(6, u'0');
    const qint64 micros = match.captured(7).isEmpty() ? 0 : fraction.toLongLong();
    const QString zone = match.captured(8);
    const QTime time(hour, minute, second);
    // Without a zone the digits are taken as the local time of the machine.
    if (zone.isEmpty()) {
        const QDateTime local(date, time);
        return ReferralTime{local.toMSecsSinceEpoch() * MicrosPerMilli + micros, false};
    }
    qint64 offsetSeconds = 0;
    if (zone.compare(u"Z"_s, Qt::CaseInsensitive) != 0) {
        // For "+05:30" the digits are "0530", giving 5 * 3600 + 30 * 60 = 19800 seconds. For "+05"
        // the minutes part is empty and counts as 0.
        const QString digits = QString(zone.mid(1)).remove(u':');
        offsetSeconds = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
        if (zone.startsWith(u'-'))
            offsetSeconds = -offsetSeconds;
    }
    // The digits are first read as if they were UTC, then the offset is taken off: 12:00+05:30
    // becomes 06:30 UTC. The offset itself is not kept, so the time is written back with Z.
    const QDateTime utcTime(date, time, Qt::UTC);
    return ReferralTime{(utcTime.toMSecsSinceEpoch() - offsetSeconds * 1000) * MicrosPerMilli + micros, true};
}

// The lenient counterpart of integer: it takes numbers and numeric texts, and anything else gives
// the fallback instead of an exception.
double readNumber(const json *value, double fallback)
{
    if (!value || value->is_null())
        return fallback;
    double number = fallback;
    // Unsigned is tested before integer, because is_number_integer is also true for unsigned
    // values and a large one would not fit the signed type.
    if (value->is_number_float())
        number = value->get<double>();
    else if (value->is_number_unsigned())
        number = double(value->get<quint64>());
    else if (value->is_number_integer())
        number = double(value->get<qint64>());
    else if (value->is_string()) {
        // Allows "12", "12.", ".5", "+7" and "1e3". Texts such as "1,000", "0x10", "nan" or an
        // empty one give the fallback. Surrounding spaces are trimmed before the match.
        static const QRegularExpression literal(
            u"^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"_s);
        const QString trimmed = textOf(*value).trimmed();
        if (!literal.match(trimmed).hasMatch())
            return fallback;
        bool ok = false;
        number = trimmed.toDouble(&ok);
        if (!ok && !std::isinf(number))
            return fallback;
    }
    // Keeps infinity out of the records: a text like "1e999" fits the pattern but overflows, and
    // so ends as the fallback.
    return std::isfinite(number) ? number : fallback;
}

// Profile times come either as a date text or as an object with a "_seconds" count. Other types
// give nullopt here, where timeText would throw.
std::optional<ReferralTime> readProfileTime(const json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return parseReferralTime(textOf(*value));
    if (!value->is_object())
        return std::nullopt;
    const json *seconds = field(*value, "_seconds");
    if (!seconds)
        return std::nullopt;
    // Still strict inside the object: a count that is no whole number throws.
    const qint64 count = integer(seconds, "_seconds", 0);
    // Checked before the multiplication. At the limit the product is 8.64e18, which still fits a
    // signed 64-bit value, whose maximum is about 9.22e18.
    if (count > MaxEpochSeconds || count < -MaxEpochSeconds)
        throw ReferralReadError("\"_seconds\" is out of range");
    return ReferralTime{count * MicrosPerSecond, false};
}

// Gives any JSON value as text, so a member may arrive as a number or a boolean: 42 becomes "42"
// and 42.0 becomes "42.0". A string comes without quotes, while arrays and objects become compact
// JSON, with quotes around the strings inside.
QString jsonTextForm(const json &value)
{
    if (value.is_string())
        return textOf(value);
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number_float())
        return doubleTextForm(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? u"true"_s : u"false"_s;
    if (value.is_null())
        return u"null"_s;
    return QString::fromStdString(value.dump());
}

// Tolerates a section of the wrong type but not a wrong count within one: "stats" given as a text
// is skipped and keeps its defaults, while a "totalReferrals" given as a text throws and no
// profile is returned.
PartnerProfile readPartnerProfile(const json &object, const engine::Clock &clock)
{
    if (!object.is_object())
        throw ReferralReadError("the profile is not an object");
    PartnerProfile profile;
    // Unlike the text helper this accepts any type, so an id sent as the number 42 is kept as
    // "42".
    const auto textForm = [&object](const char *key, const QString &fallback) {
        const json *value = field(object, key);
        return value ? jsonTextForm(*value) : fallback;
    };
    profile.partnerId = textForm("partnerId", QString());
    profile.affiliateId = textForm("affiliateId", QString());
    profile.referralCode = textForm("referralCode", QString());
    // Only the boolean true or the exact text "true" makes the partner active; 1 or "True" gives
    // false. An absent member leaves the default of the record.
    if (const json *active = field(object, "isActive"))
        profile.isActive = (active->is_boolean() && active->get<bool>()) || (active->is_string() && *active == "true");
    profile.tier = textForm("tier", u"bronze"_s);

    if (const json *stats = lenientObject(field(object, "stats"))) {
        profile.stats.totalReferrals = integer(field(*stats, "totalReferrals"), "totalReferrals", 0);
        profile.stats.premiumConversions = integer(field(*stats, "premiumConversions"), "premiumConversions", 0);
        profile.stats.gen1Referrals = integer(field(*stats, "gen1Referrals"), "gen1Referrals", 0);
        profile.stats.gen2Referrals = integer(field(*stats, "gen2Referrals"), "gen2Referrals", 0);
        profile.stats.gen3Referrals = integer(field(*stats, "gen3Referrals"), "gen3Referrals", 0);
    }
    if (const json *earnings = lenientObject(field(object, "earnings"))) {
        profile.earnings.total = readNumber(field(*earnings, "total"));
        profile.earnings.pending = readNumber(field(*earnings, "pending"));
        profile.earnings.cleared = readNumber(field(*earnings, "cleared"));
        profile.earnings.paid = readNumber(field(*earnings, "paid"));
        // Strict within a lenient section: a "byGeneration" that is present but no object throws.
        profile.earnings.byGeneration = readGenerations(strictObject(field(*earnings, "byGeneration"), "byGeneration"));
    }
    if (const json *month = lenientObject(field(object, "currentMonth"))) {
        profile.currentMonth.referrals = integer(field(*month, "referrals"), "referrals", 0);
        profile.currentMonth.conversions = integer(field(*month, "conversions"), "conversions", 0);
        profile.currentMonth.earnings = readNumber(field(*month, "earnings"));
    }
    // The fallbacks 15, 5 and 2 fill in a rate that is missing or unreadable inside the object.
    // Without the object the rates keep the defaults of their type.
    if (const json *rates = lenientObject(field(object, "rates"))) {
        profile.rates.gen1 = readNumber(field(*rates, "gen1"), 15);
        profile.rates.gen2 = readNumber(field(*rates, "gen2"), 5);
        profile.rates.gen3 = readNumber(field(*rates, "gen3"), 2);
    }
    if (const json *payout = lenientObject(field(object, "payout"))) {
        profile.payout.method = optionalText(field(*payout, "method"), "method");
        profile.payout.minThreshold = readNumber(field(*payout, "minThreshold"), 50);
        profile.payout.autoPayout = flag(field(*payout, "autoPayout"), "autoPayout");
        profile.payout.hasPayoutDetails = flag(field(*payout, "hasPayoutDetails"), "hasPayoutDetails");
        profile.payout.maskedAddress = optionalText(field(*payout, "maskedAddress"), "maskedAddress");
    }
    // Stays unset without a usable object, and toJson then writes null.
    if (const json *commissions = lenientObject(field(object, "commissions")))
        profile.commissions = readCommissions(*commissions);
    // Anything but an array is ignored. Elements are taken in any type, so a null badge becomes
    // the text "null".
    if (const json *badges = field(object, "badges"); badges && badges->is_array())
        for (const json &badge : *badges)
            profile.badges.append(jsonTextForm(badge));
    // Kept as raw JSON without looking at its members.
    if (const json *perks = lenientObject(field(object, "tierPerks")))
        profile.tierPerks = *perks;
    // Elements that are no objects are skipped, but a wrongly typed member inside an object still
    // ends the whole read with an exception.
    if (const json *recent = field(object, "recentReferrals"); recent && recent->is_array())
        for (const json &item : *recent)
            if (item.is_object())
                profile.recentReferrals.push_back(readRecentReferral(item, clock));
    // Only the creation time falls back to the clock; the two times after it stay empty when
    // missing or unreadable.
    profile.createdAt = readProfileTime(field(object, "createdAt")).value_or(now(clock));
    profile.lastReferralAt = readProfileTime(field(object, "lastReferralAt"));
    profile.lastPayoutAt = readProfileTime(field(object, "lastPayoutAt"));
    return profile;
}

RecentReferral readRecentReferral(const json &object, const engine::Clock &clock)
{
    RecentReferral referral;
    readInvitation(referral, object, Spellings::CamelOrSnake, clock);
    // The snake_case member is used only when the camelCase one is absent or null. If the
    // camelCase value is there but unreadable, the result is the fallback, not the other member.
    referral.commissionPaid = readNumber(either(object, "commissionPaid", "commission_paid"));
    return referral;
}

ReferralEntry readReferralEntry(const json &object, const engine::Clock &clock)
{
    ReferralEntry entry;
    readInvitation(entry, object, Spellings::Camel, clock);
    // An absent amount stays unset, which differs from a present one that cannot be read: that one
    // is set to the fallback of readNumber.
    if (const json *amount = field(object, "conversionAmount"))
        entry.conversionAmount = readNumber(amount);
    entry.isPremium = flag(field(object, "isPremium"), "isPremium");
    entry.gen1Commission = readNumber(field(object, "gen1Commission"));
    entry.gen2EarningsThrough = readNumber(field(object, "gen2EarningsThrough"));
    entry.gen2ReferralCount = integer(field(object, "gen2ReferralCount"), "gen2ReferralCount", 0);
    entry.gen3EarningsThrough = readNumber(field(object, "gen3EarningsThrough"));
    entry.gen3ReferralCount = integer(field(object, "gen3ReferralCount"), "gen3ReferralCount", 0);
    entry.totalEarningsThrough = readNumber(field(object, "totalEarningsThrough"));
    return entry;
}

// The clock is left unnamed because no member here needs the current time as a fallback.
LeaderboardEntry readLeaderboardEntry(const json &object, const engine::Clock &)
{
    LeaderboardEntry entry;
    entry.rank = integer(field(object, "rank"), "rank", 0);
    entry.userAlias = text(field(object, "userAlias"), "userAlias", QString());
    entry.tier = text(field(object, "tier"), "tier", u"bronze"_s);
    entry.totalReferrals = integer(field(object, "totalReferrals"), "totalReferrals", 0);
    entry.premiumConversions = integer(field(object, "premiumConversions"), "premiumConversions", 0);
    entry.totalEarnings = readNumber(field(object, "totalEarnings"));
    // Called for its type check alone: a badge that is present and not a text throws, and the text
    // is dropped.
    optionalText(field(object, "badge"), "badge");
    return entry;
}

PayoutRecord readPayoutRecord(const json &object, const engine::Clock &clock)
{
    PayoutRecord record;
    record.amount = readNumber(field(object, "amount"));
    record.payoutMethod = text(field(object, "payoutMethod"), "payoutMethod", QString());
    record.status = text(field(object, "status"), "status", u"pending"_s);
    // The one time of a payout that is kept; a missing or unreadable one becomes the current time.
    record.requestedAt = timeText(field(object, "requestedAt"), "requestedAt").value_or(now(clock));
    // Checked for their types, not kept.
    optionalText(field(object, "payoutId"), "payoutId");
    optionalText(field(object, "payoutAddress"), "payoutAddress");
    // A processing time fails only when it is no text; a text that is no date passes.
    timeText(field(object, "processedAt"), "processedAt");
    timeText(field(object, "completedAt"), "completedAt");
    optionalText(field(object, "transactionId"), "transactionId");
    optionalText(field(object, "transactionHash"), "transactionHash");
    optionalText(field(object, "notes"), "notes");
    return record;
}

// The toJson functions use the camelCase names the readers above look for, so written records can
// be read again. The order of the pairs is the order in the output.
ordered_json toJson(const ReferralStats &stats)
{
    return {{"totalReferrals", stats.totalReferrals}, {"premiumConversions", stats.premiumConversions},
            {"gen1Referrals", stats.gen1Referrals},   {"gen2Referrals", stats.gen2Referrals},
            {"gen3Referrals", stats.gen3Referrals}};
}

ordered_json toJson(const GenerationAmounts &amounts)
{
    return {{"gen1", amounts.gen1}, {"gen2", amounts.gen2}, {"gen3", amounts.gen3}};
}

ordered_json toJson(const CommissionRates &rates)
{
    return {{"gen1", rates.gen1}, {"gen2", rates.gen2}, {"gen3", rates.gen3}};
}

ordered_json toJson(const EarningsSummary &earnings)
{
    return {{"total", earnings.total},
            {"pending", earnings.pending},
            {"cleared", earnings.cleared},
            {"paid", earnings.paid},
            {"byGeneration", toJson(earnings.byGeneration)}};
}

ordered_json toJson(const MonthSummary &month)
{
    return {{"referrals", month.referrals}, {"conversions", month.conversions}, {"earnings", month.earnings}};
}

// The two optional texts are written as null when empty, while the other members have a value in
// any case.
ordered_json toJson(const PayoutSettings &payout)
{
    return {{"method", textJson(payout.method)},
            {"minThreshold", payout.minThreshold},
            {"autoPayout", payout.autoPayout},
            {"hasPayoutDetails", payout.hasPayoutDetails},
            {"maskedAddress", textJson(payout.maskedAddress)}};
}

ordered_json toJson(const CommissionBucket &bucket)
{
    return {{"count", bucket.count}, {"total", bucket.total}};
}

ordered_json toJson(const ClearingSoon &soon)
{
    return {{"amount", soon.amount}, {"earliestClearDate", timeJson(soon.earliestClearDate)}};
}

// Without a clearing amount the key is written as null, which readCommissions takes as absent, so
// the member comes back unset.
ordered_json toJson(const CommissionSummary &commissions)
{
    return {{"pending", toJson(commissions.pending)},
            {"cleared", toJson(commissions.cleared)},
            {"paid", toJson(commissions.paid)},
            {"clearingSoon", commissions.clearingSoon ? toJson(*commissions.clearingSoon) : ordered_json(nullptr)}};
}

// Written with camelCase names even when the values were read from snake_case members.
ordered_json toJson(const RecentReferral &referral)
{
    return invitationJson(referral, {{"commissionPaid", referral.commissionPaid}});
}

ordered_json toJson(const ReferralEntry &entry)
{
    // Keeps a missing conversion amount apart from an amount of 0 by writing null, as
    // readReferralEntry does when it leaves the member unset.
    return invitationJson(
        entry, {{"conversionAmount", entry.conversionAmount ? ordered_json(*entry.conversionAmount) : ordered_json(nullptr)},
                {"isPremium", entry.isPremium},
                {"gen1Commission", entry.gen1Commission},
                {"gen2EarningsThrough", entry.gen2EarningsThrough},
                {"gen2ReferralCount", entry.gen2ReferralCount},
                {"gen3EarningsThrough", entry.gen3EarningsThrough},
                {"gen3ReferralCount", entry.gen3ReferralCount},
                {"totalEarningsThrough", entry.totalEarningsThrough}});
}

ordered_json toJson(const PartnerProfile &profile)
{
    // Started as an array on purpose: a default JSON value is null, so a profile without badges
    // would otherwise give null instead of an empty list. The same holds for the recent referrals
    // below.
    ordered_json badges = ordered_json::array();
    for (const QString &badge : profile.badges)
        badges.push_back(badge.toStdString());
    ordered_json recent = ordered_json::array();
    for (const RecentReferral &referral : profile.recentReferrals)
        recent.push_back(toJson(referral));
    // Every key is written, also for empty values. The tier perks are turned into text and parsed
    // again to become ordered JSON like the rest of the object.
    return {{"partnerId", profile.partnerId.toStdString()},
            {"affiliateId", profile.affiliateId.toStdString()},
            {"referralCode", profile.referralCode.toStdString()},
            {"isActive", profile.isActive},
            {"tier", profile.tier.toStdString()},
            {"stats", toJson(profile.stats)},
            {"earnings", toJson(profile.earnings)},
            {"currentMonth", toJson(profile.currentMonth)},
            {"rates", toJson(profile.rates)},
            {"payout", toJson(profile.payout)},
            {"commissions", profile.commissions ? toJson(*profile.commissions) : ordered_json(nullptr)},
            {"badges", badges},
            {"tierPerks", ordered_json::parse(profile.tierPerks.dump())},
            {"recentReferrals", recent},
            {"createdAt", timeJson(profile.createdAt)},
            {"lastReferralAt", timeJson(profile.lastReferralAt)},
            {"lastPayoutAt", timeJson(profile.lastPayoutAt)}};
}

} // namespace tolvane::referral
