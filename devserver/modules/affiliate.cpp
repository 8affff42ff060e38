// The referral programme: partners, the commissions their referrals earn them over three generations (in cents,
// pending for 14 days, then cleared, then paid) and their payouts. A partner's code is their user name in upper
// case, the code the sign-up's check accepts; the users a partner referred are the accounts that signed up with
// it. The demo owner is a gold partner with seven referred users, commissions and a payout history, and five
// other partners fill the leaderboard.
#include "devserver/accountscrypto.h"
#include "devserver/accountsservice.h"
#include "devserver/accountsstore.h"
#include "devserver/devserver.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver::modules {

namespace {

using accounts::AccountsStore;
using accounts::User;
using accounts::maskedEmail;

// Times and spans here are whole seconds, so day counts are multiplied by this before they meet a
// timestamp.
constexpr qint64 Day = 24 * 3600;
// addCommission adds this to the creation time to get clears_at; a commission made on day 0 can be
// withdrawn from day 14.
constexpr qint64 HoldSeconds = 14 * Day;
// Checked in requestPayoutOnce and reported by my-profile as minThreshold (10.00). The refusal
// text there spells the amount out, so a change here needs that text changed too.
constexpr qint64 MinimumPayoutCents = 1000;
// Only feeds the "months remaining" figure in referralJson; addCommission does not stop at this
// number.
constexpr int CommissionMonths = 12;
// Compared with the stored setting in seedDemo. Raising it runs the seeding again, but partners
// that already exist are skipped, so new demo commissions reach only databases where those
// partners are absent.
constexpr int AffiliateDemoVersion = 1;
const QString AffiliateDemoVersionKey = u"affiliate_demo_version"_s;

// The names payoutSettings accepts and stores. A name starting with "usdt" also gets the wallet
// address check there, so the prefix of a new entry matters.
const QStringList &payoutMethods()
{
    static const QStringList methods{u"paypal"_s,        u"usdt_trc20"_s, u"usdt_erc20"_s, u"usdt_bep20"_s,
                                     u"bank_transfer"_s, u"crypto_btc"_s, u"crypto_eth"_s};
    return methods;
}

// Unix seconds, the unit of the time columns in the affiliate tables.
qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Formats in UTC with milliseconds, so 86400 gives "1970-01-02T00:00:00.000Z" whatever the time
// zone of the machine.
std::string affiliateIsoTime(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// For columns that stay NULL until something happens, such as processed_at: the client gets null
// instead of a date in 1970.
json isoOrNull(const SqlValue &seconds)
{
    return seconds.isNull() ? json(nullptr) : json(affiliateIsoTime(seconds.toInt()));
}

// Only for figures on their way into a response: 4250 becomes 42.5. Sums and comparisons stay in
// integer cents, where nothing is lost to rounding.
double money(qint64 cents)
{
    return double(cents) / 100.0;
}

/// {"success": false, "error": message, "message": message}: the client shows "error", its error layer reads
/// "message".
[[noreturn]] void refuse(Status status, const QString &message)
{
    // Throwing ends the handler at once, so the code after a refuse call may rely on the condition
    // it tested, for example by dereferencing an optional.
    throw ops::Refusal(Response::json(
        {{"success", false}, {"error", message.toStdString()}, {"message", message.toStdString()}}, status));
}

/// "Amina Wanjiru" -> "Amina W.": the programme never shows another user's full name.
QString maskedAlias(const QString &alias)
{
    const QStringList words = alias.split(u' ', Qt::SkipEmptyParts);
    // An alias that is empty or only spaces has no word to show, and words.first() on an empty
    // list is not allowed.
    if (words.isEmpty())
        return u"User"_s;
    // Middle words are dropped: with three words, the first and the initial of the third remain. A
    // single word is returned whole.
    return words.size() == 1 ? words.first() : words.first() + u' ' + words.last().left(1) + u'.';
}

// Keeps four characters at each end. The two ends would overlap in a text shorter than eight;
// payoutSettings calls this only after its pattern has required at least 20.
QString maskedWallet(const QString &wallet)
{
    return wallet.left(4) + u"..."_s + wallet.right(4);
}

// One figure per referral generation, reported by my-profile as it stands. No commission amount in
// this module is calculated from it.
struct Rates {
    double gen1;
    double gen2;
    double gen3;
};

Rates ratesOf(const QString &tier)
{
    static const std::map<QString, Rates> rates{{u"bronze"_s, {10, 5, 2}},
                                                {u"silver"_s, {12, 7, 4}},
                                                {u"gold"_s, {15, 9, 6}},
                                                {u"platinum"_s, {18, 13, 10}}};
    const auto it = rates.find(tier);
    // A tier that is not in the table gets the bronze rates rather than an error. The bronze entry
    // must therefore stay, since at() throws without it.
    return it == rates.end() ? rates.at(u"bronze"_s) : it->second;
}

// Gold and platinum share the support and bonus perks; the custom code is for platinum alone. An
// unknown tier gets none of them.
json perksOf(const QString &tier)
{
    const bool high = tier == u"gold"_s || tier == u"platinum"_s;
    return {{"prioritySupport", high}, {"customCode", tier == u"platinum"_s}, {"monthlyBonusPercent", high ? 2 : 0}};
}

/// The affiliate tables of the server's state.
class AffiliateStore {
public:
    // Keeps a reference only, so a store is cheap to create in each handler and must not outlive
    // the database.
    explicit AffiliateStore(StateDatabase &db) : m_db(db) {}

    void createSchema()
    {
        // IF NOT EXISTS lets this run on a database that already has the tables, but it also means
        // that a column added here does not appear in an existing table. The primary key on
        // user_id allows one partner row per user, and NOCASE stops two codes that differ only in
        // case.
        m_db.exec("CREATE TABLE IF NOT EXISTS affiliate_partners ("
                  " user_id INTEGER PRIMARY KEY, partner_id TEXT NOT NULL UNIQUE, affiliate_id TEXT NOT NULL UNIQUE,"
                  " code TEXT NOT NULL UNIQUE COLLATE NOCASE, tier TEXT NOT NULL, payout_method TEXT,"
                  " payout_details TEXT, masked_address TEXT, created_at INTEGER NOT NULL)");
        // via_user_id is the direct referral through whom the money came, also for generations 2
        // and 3. The CHECK on status is what lets sums() treat everything that is neither pending
        // nor cleared as paid.
        m_db.exec("CREATE TABLE IF NOT EXISTS affiliate_commissions ("
                  " id INTEGER PRIMARY KEY, partner_user_id INTEGER NOT NULL, via_user_id INTEGER,"
                  " generation INTEGER NOT NULL CHECK (generation BETWEEN 1 AND 3),"
                  " amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),"
                  " status TEXT NOT NULL CHECK (status IN ('pending', 'cleared', 'paid')),"
                  " created_at INTEGER NOT NULL, clears_at INTEGER NOT NULL)");
        // The status column has no CHECK: payoutsUnderWay looks for 'pending' and 'processing',
        // and any other word, even a misspelt one, would release the amount to the balance again.
        m_db.exec("CREATE TABLE IF NOT EXISTS affiliate_payouts ("
                  " id INTEGER PRIMARY KEY, payout_id TEXT NOT NULL UNIQUE, partner_user_id INTEGER NOT NULL,"
                  " amount_cents INTEGER NOT NULL CHECK (amount_cents > 0), method TEXT NOT NULL, address TEXT,"
                  " status TEXT NOT NULL, requested_at INTEGER NOT NULL, processed_at INTEGER, completed_at INTEGER,"
                  " transaction_id TEXT)");
    }

    /// Commissions whose hold has passed count as cleared from then on.
    void clearDue() { m_db.exec("UPDATE affiliate_commissions SET status = 'cleared' WHERE status = 'pending' AND clears_at <= ?", {now()}); }

    // Empty when the user has not joined. The row is a snapshot: a later setPayout does not show
    // in it.
    std::optional<SqlRow> partner(qint64 userId)
    {
        return m_db.queryOne("SELECT * FROM affiliate_partners WHERE user_id = ?", {userId});
    }

    // The payout columns are left out and stay NULL, which is how the rest of the module
    // recognises a partner without payout settings.
    void addPartner(const User &user, const QString &tier, qint64 createdAt)
    {
        // The affiliate id is the user id padded to six digits, so user 42 gets AFF-000042; larger
        // ids simply grow longer. The code is stored in upper case because the leaderboard
        // compares it directly with UPPER(referral_code).
        m_db.exec("INSERT INTO affiliate_partners (user_id, partner_id, affiliate_id, code, tier, created_at)"
                  " VALUES (?, ?, ?, ?, ?, ?)",
                  {user.id, QString(u"ptn_"_s + accounts::randomHex(8)), u"AFF-%1"_s.arg(user.id, 6, 10, QLatin1Char('0')),
                   user.username.toUpper(), tier, createdAt});
    }

    // Replaces all three columns together, so that a mask never stays behind from an earlier
    // method. The details are kept as JSON text; the responses here use only the mask.
    void setPayout(qint64 userId, const QString &method, const json &details, const std::optional<QString> &masked)
    {
        m_db.exec("UPDATE affiliate_partners SET payout_method = ?, payout_details = ?, masked_address = ?"
                  " WHERE user_id = ?",
                  {method, QString::fromStdString(details.dump()), SqlValue(masked), userId});
    }

    void addCommission(qint64 partner, std::optional<qint64> via, int generation, qint64 cents, qint64 createdAt)
    {
        // The status follows from the creation time, so backdated rows start out right: one
        // created 20 days ago cleared 6 days ago and is inserted as cleared, while one from 10
        // days ago is pending for another 4.
        const qint64 clearsAt = createdAt + HoldSeconds;
        m_db.exec("INSERT INTO affiliate_commissions (partner_user_id, via_user_id, generation, amount_cents, status,"
                  " created_at, clears_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                  {partner, SqlValue(via), generation, cents, clearsAt <= now() ? u"cleared"_s : u"pending"_s,
                   createdAt, clearsAt});
    }

    // Settles whole commissions up to and including the given creation time. Rows still pending
    // are left alone even if they are old enough, so clearDue or a backdated insert has to have
    // cleared them first.
    void markPaid(qint64 partner, qint64 upToCreatedAt)
    {
        m_db.exec("UPDATE affiliate_commissions SET status = 'paid' WHERE partner_user_id = ? AND created_at <= ?"
                  " AND status = 'cleared'",
                  {partner, upToCreatedAt});
    }

    // Books the payout without touching any commission. A 'pending' row lowers the balance through
    // payoutsUnderWay; for a 'completed' one the caller has to mark the matching commissions paid
    // itself, as seedDemo does. Returns the new public id.
    QString addPayout(qint64 partner, qint64 cents, const QString &method, const SqlValue &address,
                      const QString &status, qint64 requestedAt, std::optional<qint64> doneAt = std::nullopt)
    {
        const QString payoutId = QString(u"po_"_s + accounts::randomHex(8));
        // The dates are filled only for a completed payout with a doneAt, and processing is put
        // one day before completion: done 96 days ago means processed 97 days ago. The transaction
        // id depends on the status alone.
        const bool done = status == u"completed"_s;
        m_db.exec("INSERT INTO affiliate_payouts (payout_id, partner_user_id, amount_cents, method, address, status,"
                  " requested_at, processed_at, completed_at, transaction_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {payoutId, partner, cents, method, address, status, requestedAt,
                   done && doneAt ? SqlValue(*doneAt - Day) : SqlValue(),
                   done && doneAt ? SqlValue(*doneAt) : SqlValue(),
                   done ? SqlValue(QString(u"TXN-"_s + accounts::randomHex(5).toUpper())) : SqlValue()});
        return payoutId;
    }

    /// Cents by status, and by generation, of a partner's commissions.
    struct Sums {
        qint64 pending = 0, cleared = 0, paid = 0;
        qint64 pendingCount = 0, clearedCount = 0, paidCount = 0;
        // Indexed by the generation itself, 1 to 3; slot 0 stays unused.
        qint64 byGeneration[4] = {0, 0, 0, 0};
        // Everything ever earned, whatever its status. Payouts are not subtracted, because paid
        // commissions are still earnings.
        qint64 total() const { return pending + cleared + paid; }
    };
    // Reads the statuses as stored. Call clearDue first, or commissions whose hold ended since the
    // last call still count as pending.
    Sums sums(qint64 partner)
    {
        Sums sums;
        // Grouping by both columns gives at most nine rows, and each is added once to its status
        // and once to its generation, so both breakdowns add up to the same total.
        for (const SqlRow &row : m_db.query("SELECT status, generation, COUNT(*) AS n, SUM(amount_cents) AS cents"
                                            " FROM affiliate_commissions WHERE partner_user_id = ?"
                                            " GROUP BY status, generation",
                                            {partner})) {
            // The two choices below must keep the same order of tests, so that the cents and the
            // count of a row land under the same status.
            const QString status = row[u"status"_s].toText();
            const qint64 cents = row[u"cents"_s].toInt();
            const qint64 count = row[u"n"_s].toInt();
            (status == u"pending"_s ? sums.pending : status == u"cleared"_s ? sums.cleared : sums.paid) += cents;
            (status == u"pending"_s ? sums.pendingCount : status == u"cleared"_s ? sums.clearedCount : sums.paidCount) += count;
            // The table's CHECK already limits the generation; the clamp keeps the index inside
            // the array in any case.
            sums.byGeneration[std::clamp<qint64>(row[u"generation"_s].toInt(), 1, 3)] += cents;
        }
        return sums;
    }

    /// Cents of the payouts under way (requested, not yet completed or refused): no longer available.
    qint64 payoutsUnderWay(qint64 partner)
    {
        // An aggregate without GROUP BY returns exactly one row, so the result can be
        // dereferenced, and COALESCE turns the NULL sum of a partner without payouts into 0. Once
        // a payout leaves these two statuses it is no longer deducted, so its commissions must
        // become 'paid' at the same moment or the cents count as available twice.
        return m_db.queryOne("SELECT COALESCE(SUM(amount_cents), 0) AS c FROM affiliate_payouts"
                             " WHERE partner_user_id = ? AND status IN ('pending', 'processing')",
                             {partner})
            ->operator[](u"c"_s)
            .toInt();
    }

    // Commissions stay 'cleared' while a payout is under way, hence the subtraction: in the fresh
    // demo data 5750 cleared minus 1500 requested leaves 4250. Like sums(), it relies on clearDue
    // having run.
    qint64 available(qint64 partner) { return sums(partner).cleared - payoutsUnderWay(partner); }

    /// The accounts that signed up with `code`, newest first.
    std::vector<SqlRow> referredBy(const QString &code)
    {
        // Both sides are in upper case, so the case typed at sign-up does not matter. The id
        // settles equal times and keeps the order stable from one page to the next.
        return m_db.query("SELECT id, alias, username, created_at FROM account_users WHERE UPPER(referral_code) = ?"
                          " ORDER BY created_at DESC, id DESC",
                          {code.toUpper()});
    }

    std::vector<SqlRow> query(Sql sql, const std::vector<SqlValue> &params) { return m_db.query(sql, params); }
    std::optional<SqlRow> queryOne(Sql sql, const std::vector<SqlValue> &params) { return m_db.queryOne(sql, params); }
    int exec(Sql sql, const std::vector<SqlValue> &params) { return m_db.exec(sql, params); }

private:
    // Not owned.
    StateDatabase &m_db;
};

/// What a direct referral has earned the partner: per generation, months and dates.
struct ReferralEarnings {
    // Indexed by generation, with slot 0 unused. Slots 2 and 3 hold what came through this
    // referral from the users further down, not from the referral's own commissions.
    qint64 cents[4] = {0, 0, 0, 0};
    // The number of generation 1 commissions, each taken as one month. firstAt and lastAt are set
    // together with it, so months > 0 guarantees that both have a value.
    qint64 months = 0;
    std::optional<qint64> firstAt;
    std::optional<qint64> lastAt;
    // Head counts below this referral, taken from sign-ups and independent of whether those users
    // ever earned the partner anything.
    qint64 gen2Users = 0;
    qint64 gen3Users = 0;
};

// Works in two passes: one grouped query for the money, then the sign-ups below each user in
// direct for the head counts. The result has an entry for every user in direct, with zeros if
// nothing was earned, which is why callers may use at().
std::map<qint64, ReferralEarnings> earningsByReferral(AffiliateStore &store, qint64 partner,
                                                      const std::vector<SqlRow> &direct)
{
    std::map<qint64, ReferralEarnings> byUser;
    // All statuses count, pending and paid included. Rows without a via_user_id cannot be credited
    // to a referral and are left out, though sums() still includes them.
    for (const SqlRow &row : store.query("SELECT via_user_id AS via, generation AS g, COUNT(*) AS n,"
                                         " SUM(amount_cents) AS cents, MIN(created_at) AS first, MAX(created_at) AS last"
                                         " FROM affiliate_commissions WHERE partner_user_id = ? AND via_user_id IS NOT NULL"
                                         " GROUP BY via_user_id, generation",
                                         {partner})) {
        ReferralEarnings &earned = byUser[row[u"via"_s].toInt()];
        const qint64 generation = std::clamp<qint64>(row[u"g"_s].toInt(), 1, 3);
        earned.cents[generation] += row[u"cents"_s].toInt();
        // Only the referral's own commissions say when they converted and for how many months;
        // money from deeper generations must not move those dates.
        if (generation == 1) {
            earned.months = row[u"n"_s].toInt();
            earned.firstAt = row[u"first"_s].toInt();
            earned.lastAt = row[u"last"_s].toInt();
        }
    }
    for (const SqlRow &user : direct) {
        // operator[] creates the missing entry for a referral without commissions; at() in
        // myProfile and invitedUsers would throw without it.
        ReferralEarnings &earned = byUser[user[u"id"_s].toInt()];
        // A code is the user name in upper case, so this finds the sign-ups even if the referral
        // never became a partner. It costs one query per direct referral and one more per
        // second-generation user. In the demo, aminaw has two users below, one of whom referred
        // another: gen2Users 2, gen3Users 1.
        const std::vector<SqlRow> second = store.referredBy(user[u"username"_s].toText());
        earned.gen2Users = qint64(second.size());
        for (const SqlRow &next : second)
            earned.gen3Users += qint64(store.referredBy(next[u"username"_s].toText()).size());
    }
    return byUser;
}

// Shared by both lists of referrals: my-profile passes camelOnly as false and gets the short form,
// invited-users passes true and gets the full breakdown by generation.
json referralJson(const SqlRow &user, const ReferralEarnings &earned, bool camelOnly)
{
    // Converted means at least one generation 1 commission, so dereferencing firstAt below is
    // covered by this test. Four commissions give 4 months paid and 8 remaining; beyond twelve the
    // remainder stops at 0.
    const bool converted = earned.months > 0;
    json entry{{"userAlias", maskedAlias(user[u"alias"_s].toText()).toStdString()},
               {"referredAt", affiliateIsoTime(user[u"created_at"_s].toInt())},
               {"hasConverted", converted},
               {"convertedAt", converted ? json(affiliateIsoTime(*earned.firstAt)) : json(nullptr)},
               {"commissionMonthsPaid", earned.months},
               {"commissionMonthsRemaining", std::max<qint64>(0, CommissionMonths - earned.months)},
               {"lastCommissionAt", earned.lastAt ? json(affiliateIsoTime(*earned.lastAt)) : json(nullptr)}};
    if (camelOnly) {
        // A fixed amount shown for every converted referral; it is not read from a stored
        // purchase. isPremium likewise repeats the conversion and looks up no subscription.
        entry["conversionAmount"] = converted ? json(49.99) : json(nullptr);
        entry["isPremium"] = converted;
        // For aminaw in the fresh demo data: 34.00 directly, 12.00 through generation 2 and 3.90
        // through generation 3, so 49.90 in total.
        entry["gen1Commission"] = money(earned.cents[1]);
        entry["gen2EarningsThrough"] = money(earned.cents[2]);
        entry["gen2ReferralCount"] = earned.gen2Users;
        entry["gen3EarningsThrough"] = money(earned.cents[3]);
        entry["gen3ReferralCount"] = earned.gen3Users;
        entry["totalEarningsThrough"] = money(earned.cents[1] + earned.cents[2] + earned.cents[3]);
    } else {
        entry["commissionPaid"] = money(earned.cents[1]);
    }
    return entry;
}

/// The signed-in partner's row; 404 for a user who has not joined.
std::pair<accounts::Identity, SqlRow> requirePartner(DevServer &server, const Request &request, AffiliateStore &store)
{
    // Authentication comes first, so a request that fails it never reaches the partner lookup or
    // its 404.
    accounts::Identity caller = ops::authenticate(server, request);
    std::optional<SqlRow> partner = store.partner(caller.user.id);
    if (!partner)
        refuse(Status::NotFound, u"Not an affiliate partner"_s);
    return {std::move(caller), std::move(*partner)};
}

/// A query bound: an integer from `min` to `max`, `fallback` when absent; 400 otherwise.
qint64 queryBound(const Request &request, const QString &name, qint64 fallback, qint64 min, qint64 max)
{
    const QString text = request.queryValue(name);
    // An empty value, as in "?limit=", also takes the fallback.
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    // The whole text has to be a number, so "10x" and "2.5" are refused. Values out of range are
    // refused as well, not moved to the nearest bound.
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < min || value > max)
        refuse(Status::BadRequest, u"\"%1\" must be a whole number from %2 to %3"_s.arg(name).arg(min).arg(max));
    return value;
}

// Gathers the whole dashboard in one answer. A user who has not joined gets a success with
// isPartner false, not the 404 of requirePartner, so the client can use this call to find out.
Response myProfile(DevServer &server, const Request &request)
{
    AffiliateStore store(server.database());
    const accounts::Identity caller = ops::authenticate(server, request);
    const std::optional<SqlRow> partner = store.partner(caller.user.id);
    if (!partner)
        return Response::json({{"success", true}, {"isPartner", false}});
    // Has to run before sums(): no timer moves commissions from pending to cleared, so they move
    // when a balance is about to be read.
    store.clearDue();
    const qint64 userId = caller.user.id;
    const QString tier = (*partner)[u"tier"_s].toText();
    const QString code = (*partner)[u"code"_s].toText();
    const AffiliateStore::Sums sums = store.sums(userId);
    // The same result as store.available(), worked out from the sums already at hand to save
    // running that query again.
    const qint64 available = sums.cleared - store.payoutsUnderWay(userId);

    // Newest first, and the code below depends on it: the first five become recentReferrals and
    // front() supplies lastReferralAt.
    const std::vector<SqlRow> direct = store.referredBy(code);
    const std::map<qint64, ReferralEarnings> earned = earningsByReferral(store, userId, direct);
    qint64 conversions = 0, gen2 = 0, gen3 = 0;
    json recent = json::array();
    for (const SqlRow &user : direct) {
        const ReferralEarnings &e = earned.at(user[u"id"_s].toInt());
        conversions += e.months > 0 ? 1 : 0;
        gen2 += e.gen2Users;
        gen3 += e.gen3Users;
        if (recent.size() < 5)
            recent.push_back(referralJson(user, e, false));
    }
    // Midnight on the first of the month in the server's local time zone, unlike the UTC times in
    // the response.
    const QDateTime monthStart(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1), QTime(0, 0));
    const qint64 since = monthStart.toSecsSinceEpoch();
    qint64 monthReferrals = 0;
    for (const SqlRow &user : direct)
        monthReferrals += user[u"created_at"_s].toInt() >= since ? 1 : 0;
    // Earnings cover all three generations, while converted counts distinct direct referrals with
    // a generation 1 commission this month, including those who first converted earlier.
    const std::optional<SqlRow> month = store.queryOne(
        "SELECT COALESCE(SUM(amount_cents), 0) AS cents, COUNT(DISTINCT CASE WHEN generation = 1 THEN via_user_id END)"
        " AS converted FROM affiliate_commissions WHERE partner_user_id = ? AND created_at >= ?",
        {userId, since});
    // MIN and MAX without GROUP BY return a row even when nothing matches, with NULL inside. So
    // soon and lastPayout can be dereferenced, but their value needs the check that follows.
    const std::optional<SqlRow> soon = store.queryOne(
        "SELECT MIN(clears_at) AS earliest FROM affiliate_commissions WHERE partner_user_id = ? AND status = 'pending'",
        {userId});
    const std::optional<SqlRow> lastPayout =
        store.queryOne("SELECT MAX(requested_at) AS at FROM affiliate_payouts WHERE partner_user_id = ?", {userId});

    const Rates rates = ratesOf(tier);
    json badges = json::array();
    if (!direct.empty())
        badges.push_back("first_referral");
    if (direct.size() >= 5)
        badges.push_back("five_referrals");
    if (conversions > 0)
        badges.push_back("first_conversion");
    // The method alone decides this, because some methods have no masked address.
    const bool hasDetails = !(*partner)[u"payout_method"_s].isNull();
    json clearingSoon = nullptr;
    // The amount is everything on hold, but the date is only that of the first part to clear. In
    // the fresh demo data that is 18.40 in total, with the earliest 6.50 clearing two days later.
    if (sums.pending > 0)
        clearingSoon = {{"amount", money(sums.pending)}, {"earliestClearDate", isoOrNull((*soon)[u"earliest"_s])}};
    // Two figures are named cleared: under earnings it is the balance left after payouts under
    // way, under commissions it is the full cleared sum. In the fresh demo data they are 42.50 and
    // 57.50.
    json data{
        {"partnerId", (*partner)[u"partner_id"_s].toText().toStdString()},
        {"affiliateId", (*partner)[u"affiliate_id"_s].toText().toStdString()},
        {"referralCode", code.toStdString()},
        {"isActive", true},
        {"tier", tier.toStdString()},
        {"stats",
         {{"totalReferrals", qint64(direct.size())},
          {"premiumConversions", conversions},
          {"gen1Referrals", qint64(direct.size())},
          {"gen2Referrals", gen2},
          {"gen3Referrals", gen3}}},
        {"earnings",
         {{"total", money(sums.total())},
          {"pending", money(sums.pending)},
          {"cleared", money(available)},
          {"paid", money(sums.paid)},
          {"byGeneration",
           {{"gen1", money(sums.byGeneration[1])},
            {"gen2", money(sums.byGeneration[2])},
            {"gen3", money(sums.byGeneration[3])}}}}},
        {"currentMonth",
         {{"referrals", monthReferrals},
          {"conversions", (*month)[u"converted"_s].toInt()},
          {"earnings", money((*month)[u"cents"_s].toInt())}}},
        {"rates", {{"gen1", rates.gen1}, {"gen2", rates.gen2}, {"gen3", rates.gen3}}},
        {"payout",
         {{"method", hasDetails ? json((*partner)[u"payout_method"_s].toText().toStdString()) : json(nullptr)},
          {"minThreshold", money(MinimumPayoutCents)},
          {"autoPayout", false},
          {"hasPayoutDetails", hasDetails},
          {"maskedAddress", (*partner)[u"masked_address"_s].isNull()
                                ? json(nullptr)
                                : json((*partner)[u"masked_address"_s].toText().toStdString())}}},
        {"commissions",
         {{"pending", {{"count", sums.pendingCount}, {"total", money(sums.pending)}}},
          {"cleared", {{"count", sums.clearedCount}, {"total", money(sums.cleared)}}},
          {"paid", {{"count", sums.paidCount}, {"total", money(sums.paid)}}},
          {"clearingSoon", clearingSoon}}},
        {"badges", badges},
        {"tierPerks", perksOf(tier)},
        {"recentReferrals", recent},
        // The programme's store writes its own times as seconds objects.
        {"createdAt", {{"_seconds", (*partner)[u"created_at"_s].toInt()}, {"_nanoseconds", 0}}},
        {"lastReferralAt", direct.empty() ? json(nullptr)
                                          : json{{"_seconds", direct.front()[u"created_at"_s].toInt()}, {"_nanoseconds", 0}}},
        {"lastPayoutAt", (*lastPayout)[u"at"_s].isNull()
                             ? json(nullptr)
                             : json{{"_seconds", (*lastPayout)[u"at"_s].toInt()}, {"_nanoseconds", 0}}},
    };
    return Response::json({{"success", true}, {"data", data}});
}

// Open to every signed-in user, partner or not; names go out only through maskedAlias.
Response leaderboard(DevServer &server, const Request &request)
{
    // Called for its refusal alone; the ranking does not depend on who asks.
    ops::authenticate(server, request);
    const QString period = request.queryValue(u"period"_s);
    // The ranking is always over all time, so another period is refused rather than answered with
    // the wrong figures.
    if (!period.isEmpty() && period != u"all_time"_s)
        refuse(Status::BadRequest, u"\"period\" must be all_time"_s);
    const qint64 limit = queryBound(request, u"limit"_s, 50, 1, 100);
    AffiliateStore store(server.database());
    // Subqueries rather than joins, because joining commissions and referred accounts together
    // would multiply the rows and inflate the sums. All statuses count, so clearDue is not needed
    // here. Equal earnings are ordered by referrals, then by the lower user id, which keeps the
    // ranking stable.
    const std::vector<SqlRow> rows = store.query(
        "SELECT p.user_id AS id, p.code AS code, p.tier AS tier, u.alias AS alias,"
        " COALESCE((SELECT SUM(amount_cents) FROM affiliate_commissions c WHERE c.partner_user_id = p.user_id), 0)"
        " AS cents,"
        " (SELECT COUNT(*) FROM account_users r WHERE UPPER(r.referral_code) = p.code) AS referrals,"
        " (SELECT COUNT(DISTINCT via_user_id) FROM affiliate_commissions c WHERE c.partner_user_id = p.user_id"
        "  AND c.generation = 1) AS conversions"
        " FROM affiliate_partners p JOIN account_users u ON u.id = p.user_id"
        " ORDER BY cents DESC, referrals DESC, p.user_id LIMIT ?",
        {limit});
    json data = json::array();
    qint64 rank = 0;
    for (const SqlRow &row : rows) {
        // Ranks run on without gaps or sharing: two partners with equal earnings get consecutive
        // numbers.
        data.push_back({{"rank", ++rank},
                        {"userAlias", maskedAlias(row[u"alias"_s].toText()).toStdString()},
                        {"tier", row[u"tier"_s].toText().toStdString()},
                        {"totalReferrals", row[u"referrals"_s].toInt()},
                        {"premiumConversions", row[u"conversions"_s].toInt()},
                        {"totalEarnings", money(row[u"cents"_s].toInt())}});
    }
    return Response::json({{"success", true}, {"data", data}});
}

// Computes the earnings of all direct referrals and then cuts out the requested page, so a small
// limit shortens the answer but does not save queries.
Response invitedUsers(DevServer &server, const Request &request)
{
    AffiliateStore store(server.database());
    const auto [caller, partner] = requirePartner(server, request, store);
    const qint64 limit = queryBound(request, u"limit"_s, 50, 1, 100);
    const qint64 offset = queryBound(request, u"offset"_s, 0, 0, 1'000'000);
    const std::vector<SqlRow> direct = store.referredBy(partner[u"code"_s].toText());
    const std::map<qint64, ReferralEarnings> earned = earningsByReferral(store, caller.user.id, direct);
    json data = json::array();
    // With seven referrals, offset 5 and limit 50 give indexes 5 and 6. An offset past the end
    // gives an empty list, and the bounds above keep offset + limit far from overflowing.
    for (qint64 i = offset; i < qint64(direct.size()) && i < offset + limit; ++i)
        data.push_back(referralJson(direct[std::size_t(i)], earned.at(direct[std::size_t(i)][u"id"_s].toInt()), true));
    return Response::json({{"success", true}, {"data", data}});
}

Response payoutHistory(DevServer &server, const Request &request)
{
    AffiliateStore store(server.database());
    const auto [caller, partner] = requirePartner(server, request, store);
    const qint64 limit = queryBound(request, u"limit"_s, 20, 1, 100);
    const qint64 offset = queryBound(request, u"offset"_s, 0, 0, 1'000'000);
    json data = json::array();
    // Paged by the database; the id settles requests made in the same second, so that no row is
    // repeated or skipped between pages.
    for (const SqlRow &row : store.query("SELECT * FROM affiliate_payouts WHERE partner_user_id = ?"
                                         " ORDER BY requested_at DESC, id DESC LIMIT ? OFFSET ?",
                                         {caller.user.id, limit, offset})) {
        // The method and address are those stored with the payout when it was requested, so later
        // changes to the settings do not rewrite the history.
        data.push_back({{"payoutId", row[u"payout_id"_s].toText().toStdString()},
                        {"amount", money(row[u"amount_cents"_s].toInt())},
                        {"payoutMethod", row[u"method"_s].toText().toStdString()},
                        {"payoutAddress", row[u"address"_s].toText().toStdString()},
                        {"status", row[u"status"_s].toText().toStdString()},
                        {"requestedAt", affiliateIsoTime(row[u"requested_at"_s].toInt())},
                        {"processedAt", isoOrNull(row[u"processed_at"_s])},
                        {"completedAt", isoOrNull(row[u"completed_at"_s])},
                        {"transactionId", row[u"transaction_id"_s].isNull()
                                              ? json(nullptr)
                                              : json(row[u"transaction_id"_s].toText().toStdString())},
                        {"notes", nullptr}});
    }
    return Response::json({{"success", true}, {"data", data}});
}

// Everyone who joins starts at bronze, without payout settings; payoutSettings has to be called
// before the first withdrawal.
Response becomePartner(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const ops::Body body(request);
    AffiliateStore store(server.database());
    // Gives a clear answer before the INSERT, which would otherwise run into the primary key on
    // user_id.
    if (store.partner(caller.user.id))
        refuse(Status::BadRequest, u"User is already an affiliate partner"_s);
    store.addPartner(caller.user, u"bronze"_s, now());
    // Read back because addPartner generates the ids itself and returns nothing.
    const SqlRow partner = *store.partner(caller.user.id);
    qCInfo(lcDevServer) << "affiliate partner joined:" << caller.user.id;
    return Response::json({{"success", true},
                           {"message", "Welcome to the affiliate program"},
                           {"data",
                            {{"partnerId", partner[u"partner_id"_s].toText().toStdString()},
                             {"affiliateId", partner[u"affiliate_id"_s].toText().toStdString()},
                             {"referralCode", partner[u"code"_s].toText().toStdString()}}}});
}

// All checks come before the single setPayout call, so a refused request leaves the previous
// settings as they were.
Response payoutSettings(DevServer &server, const Request &request)
{
    AffiliateStore store(server.database());
    const auto [caller, partner] = requirePartner(server, request, store);
    const ops::Body body(request);
    const QString method = body.requiredText("payoutMethod", 1, 32);
    if (!payoutMethods().contains(method))
        refuse(Status::BadRequest, u"Unknown payout method: %1"_s.arg(method));
    const json *details = body.object("payoutDetails");
    if (!details)
        refuse(Status::BadRequest, u"\"payoutDetails\" is required"_s);
    // Built up entry by entry, so that only checked texts reach the database. Keys the method does
    // not need are kept too.
    json stored = json::object();
    for (const auto &[key, value] : details->items()) {
        if (!value.is_string() || value.get<std::string>().size() > 256)
            refuse(Status::BadRequest, u"Payout details must be texts of at most 256 characters"_s);
        stored[key] = value;
    }
    // A missing key gives an empty text, which both patterns below reject, so absent and malformed
    // details get the same refusal. get<std::string>() cannot fail here because the loop above let
    // only strings through.
    const auto detail = [&stored](const char *key) {
        return stored.contains(key) ? QString::fromStdString(stored[key].get<std::string>()).trimmed() : QString();
    };
    // Stays empty for bank_transfer, crypto_btc and crypto_eth, whose details are not checked
    // further; setPayout then removes the mask of an earlier method.
    std::optional<QString> masked;
    if (method == u"paypal"_s) {
        // Asks for a single @ with something other than spaces on both sides. A domain without a
        // dot passes.
        static const QRegularExpression email(u"^[^@\\s]+@[^@\\s]+$"_s);
        const QString address = detail("paypal_email");
        if (!email.match(address).hasMatch())
            refuse(Status::BadRequest, u"Please enter a valid email address"_s);
        masked = maskedEmail(address);
    } else if (method.startsWith(u"usdt"_s)) {
        // One loose pattern for all three usdt methods: 20 to 128 letters and digits, with no
        // check specific to a network.
        static const QRegularExpression wallet(u"^[A-Za-z0-9]{20,128}$"_s);
        const QString address = detail("wallet_address");
        if (!wallet.match(address).hasMatch())
            refuse(Status::BadRequest, u"Please enter a valid wallet address"_s);
        masked = maskedWallet(address);
    }
    store.setPayout(caller.user.id, method, stored, masked);
    return Response::json({{"success", true}, {"message", "Payout settings updated"}});
}

// Declared ahead because requestPayout calls it before its definition.
Response requestPayoutOnce(AffiliateStore &store, const accounts::Identity &caller, const SqlRow &partner,
                           const Request &request);

/// A withdrawal sent again under its client request id (its reply was lost) is booked once: the repeat gets the
/// first answer, not a second payout.
Response requestPayout(DevServer &server, const Request &request)
{
    AffiliateStore store(server.database());
    // Stays outside answerOnce, so a repeated request must also come from a signed-in partner
    // before it gets the stored answer.
    const auto [caller, partner] = requirePartner(server, request, store);
    // The captures give caller and partner names of their own, because C++17 does not let a lambda
    // capture structured bindings directly.
    return ops::answerOnce(server, 0, caller, request, [&store, &request, &caller = caller, &partner = partner] {
        return requestPayoutOnce(store, caller, partner, request);
    });
}

// Does the actual booking. The checks run from the form of the amount to the payout settings, the
// minimum and the balance, and the payout is written only after the last one.
Response requestPayoutOnce(AffiliateStore &store, const accounts::Identity &caller, const SqlRow &partner,
                           const Request &request)
{
    const ops::Body body(request);
    const auto amount = body.json().find("amount");
    // A number sent as text, such as "10", is refused. The finite check protects the arithmetic
    // below.
    if (amount == body.json().end() || !amount->is_number() || !std::isfinite(amount->get<double>()))
        refuse(Status::BadRequest, u"\"amount\" must be a number"_s);
    const double value = amount->get<double>();
    const double scaled = value * 100.0;
    // Decimal fractions are not exact in a double: 19.99 * 100 falls just short of 1999, so a tiny
    // deviation is accepted and llround settles it. 10.005 lies half a cent off and is refused.
    // The upper limit keeps llround within the range of qint64.
    if (std::fabs(scaled) > 1e13 || std::fabs(scaled - std::round(scaled)) > 1e-6)
        refuse(Status::BadRequest, u"\"amount\" must be in whole cents"_s);
    const qint64 cents = std::llround(scaled);
    if (partner[u"payout_method"_s].isNull())
        refuse(Status::BadRequest, u"Please set up your payout method first"_s);
    if (cents < MinimumPayoutCents)
        refuse(Status::BadRequest, u"Minimum withdrawal is $10.00"_s);
    // Lets commissions whose hold has just ended count towards the balance tested next.
    store.clearDue();
    if (cents > store.available(caller.user.id))
        refuse(Status::BadRequest, u"Amount exceeds available balance"_s);
    // The new pending row lowers the balance at once: after a request for 20.00 out of 42.50, the
    // next one may ask for at most 22.50. The commissions themselves keep their status.
    const QString payoutId = store.addPayout(caller.user.id, cents, partner[u"payout_method"_s].toText(),
                                             partner[u"masked_address"_s], u"pending"_s, now());
    return Response::json({{"success", true},
                           {"message", "Payout request submitted"},
                           {"data", {{"payoutId", payoutId.toStdString()}, {"amount", money(cents)}, {"status", "pending"}}}});
}

// --- demo -------------------------------------------------------------------------------------------------------

struct DemoUser {
    const char *username;
    const char *alias;
    const char *referredBy; ///< user name whose code they signed up with
    int daysAgo;
};

/// One commission of the demo partner: through which direct referral, of which generation, and when.
struct DemoCommission {
    const char *via;
    int generation;
    qint64 cents;
    int daysAgo;
};

// Returns the existing account if the address is already taken, unchanged, so seeding can run
// again without creating duplicates.
User demoAccount(AccountsStore &accounts, StateDatabase &db, const DemoUser &demo)
{
    const QString email = QString::fromLatin1(demo.username) + u"@referrals.tolvane.local"_s;
    std::optional<User> user = accounts.userByEmail(email);
    if (!user) {
        // No password opens these accounts: they exist to be referred.
        user = accounts.createUser(email, QString::fromLatin1(demo.username), QString::fromUtf8(demo.alias),
                                   u"FarmOwner"_s, u"!"_s, QString(), u"KE"_s,
                                   QString::fromLatin1(demo.referredBy).toUpper());
        // Moves the sign-up into the past so that the lists and the monthly counts have some
        // history. Only a newly made account is touched.
        db.exec("UPDATE account_users SET created_at = ? WHERE id = ?", {now() - demo.daysAgo * Day, user->id});
    }
    return *user;
}

// Has two parts: the one-time data behind the version setting, and a top-up that runs on every
// call. The order within the first part matters, since commissions need the accounts and partners
// made before them.
void seedDemo(DevServer &server)
{
    StateDatabase &db = server.database();
    AccountsStore accounts(db);
    AffiliateStore store(db);
    const std::optional<User> owner = accounts.userByEmail(QString::fromUtf16(accounts::AccountsService::DemoEmail));
    // Without the demo owner nothing is seeded and no version is stored, so a later start can
    // still do it.
    if (!owner)
        return;
    if (accounts.setting(AffiliateDemoVersionKey) != QString::number(AffiliateDemoVersion)) {
        // The third entry is the user name whose code was used. Seven name the owner directly,
        // three sit one level below and one two levels below, which fills all three generations.
        const DemoUser users[] = {
            {"aminaw", "Amina Wanjiru", "demo", 150},   {"briano", "Brian Otieno", "demo", 120},
            {"caroln", "Carol Njeri", "demo", 62},      {"davidk", "David Kiprono", "demo", 41},
            {"esthera", "Esther Achieng", "demo", 25},  {"felixm", "Felix Mwangi", "demo", 9},
            {"gracem", "Grace Muthoni", "demo", 3},     {"hassano", "Hassan Omondi", "aminaw", 100},
            {"irenec", "Irene Chebet", "aminaw", 30},   {"josephm", "Joseph Mutua", "briano", 70},
            {"kevinm", "Kevin Maina", "hassano", 50},
        };
        // Finds the account for the via names below; a commission naming a user missing from the
        // list makes at() throw.
        std::map<QString, User> made;
        for (const DemoUser &demo : users)
            made.emplace(QString::fromLatin1(demo.username), demoAccount(accounts, db, demo));
        // An owner who is already a partner keeps their data, otherwise a second seeding would
        // book all the commissions twice.
        if (!store.partner(owner->id)) {
            store.addPartner(*owner, u"gold"_s, now() - 160 * Day);
            store.setPayout(owner->id, u"paypal"_s, {{"paypal_email", owner->email.toStdString()}},
                            maskedEmail(owner->email));
            // Paid 25.00, available 42.50 after a pending payout of 15.00, 18.40 on hold.
            const DemoCommission commissions[] = {
                {"aminaw", 1, 850, 140},  {"aminaw", 1, 850, 110}, {"briano", 1, 800, 112},  // paid below
                {"aminaw", 1, 850, 80},   {"aminaw", 1, 850, 50},  {"briano", 1, 800, 82},
                {"briano", 1, 800, 52},   {"caroln", 1, 650, 45},  {"aminaw", 2, 300, 90},
                {"aminaw", 2, 300, 60},   {"aminaw", 2, 300, 30},  {"briano", 2, 300, 55},
                {"briano", 2, 300, 25},   {"aminaw", 3, 150, 40},  {"aminaw", 3, 150, 20},
                {"caroln", 1, 650, 12},   {"briano", 1, 800, 10},  {"aminaw", 2, 300, 5},
                {"aminaw", 3, 90, 2},
            };
            // addCommission sets the status from the age: the four younger than 14 days stay
            // pending (6.50 + 8.00 + 3.00 + 0.90 = 18.40), the others start as cleared.
            for (const DemoCommission &c : commissions)
                store.addCommission(owner->id, made.at(QString::fromLatin1(c.via)).id, c.generation, c.cents,
                                    now() - c.daysAgo * Day);
            // Must follow the inserts. The cut-off takes in the three commissions that are 140,
            // 112 and 110 days old: 8.50 + 8.00 + 8.50 = 25.00, the amount of the completed payout
            // booked next.
            store.markPaid(owner->id, now() - 110 * Day);
            store.addPayout(owner->id, 2500, u"paypal"_s, maskedEmail(owner->email), u"completed"_s, now() - 100 * Day,
                            now() - 96 * Day);
            // Still under way, so it reduces the cleared 57.50 to the available 42.50.
            store.addPayout(owner->id, 1500, u"paypal"_s, maskedEmail(owner->email), u"pending"_s, now() - 4 * Day);
        }
        // Five other partners for the leaderboard, each with referred accounts and cleared commissions.
        const struct {
            const char *username;
            const char *alias;
            const char *tier;
            int referrals;
            int converted;
            qint64 centsEach;
        } others[] = {
            {"wanjikuf", "Wanjiku Farms", "platinum", 6, 4, 4200}, {"ochiengp", "Ochieng Poultry", "gold", 5, 3, 3100},
            {"nyamburad", "Nyambura Dairy", "silver", 4, 2, 2400}, {"kiptoog", "Kiptoo Greens", "silver", 3, 1, 1900},
            {"halimaa", "Halima Agro", "bronze", 2, 1, 700},
        };
        for (const auto &other : others) {
            // The empty referrer means that these partners signed up without a code.
            const User partner = demoAccount(accounts, db, {other.username, other.alias, "", 200});
            // Skips the referred accounts and commissions as well, so a second run does not add to
            // the earnings of an existing partner.
            if (store.partner(partner.id))
                continue;
            store.addPartner(partner, QString::fromLatin1(other.tier), now() - 190 * Day);
            for (int i = 0; i < other.referrals; ++i) {
                // The first six letters plus a number: "wanjikuf" gives "wanjikr1", "wanjikr2" and
                // so on. Two partners with the same first six letters would end up sharing
                // accounts.
                const std::string name = std::string(other.username).substr(0, 6) + "r" + std::to_string(i + 1);
                const std::string alias = std::string("Farmer ") + char('A' + i) + " " + other.alias;
                // name and alias must live until this call returns, because DemoUser holds plain
                // pointers into them.
                const User referred = demoAccount(accounts, db, {name.c_str(), alias.c_str(), other.username, 30 + 20 * i});
                // The first few referrals convert, one commission each. The youngest is 20 days
                // old, past the hold, so all are cleared. Sign-ups at 30, 50, 70 days come before
                // the commissions at 20, 30, 40 days.
                if (i < other.converted)
                    store.addCommission(partner.id, referred.id, 1, other.centsEach, now() - (20 + 10 * i) * Day);
            }
        }
        // Stored last, so that seeding which stops with an exception is tried again at the next
        // start.
        accounts.setSetting(AffiliateDemoVersionKey, QString::number(AffiliateDemoVersion));
        qCInfo(lcDevServer) << "affiliate demo seeded, version" << AffiliateDemoVersion;
    }
    // Keep the demo partner's hold filled up to today: another month of commissions once the last is 30 days old.
    if (store.partner(owner->id)) {
        // Only generation 1 counts as the sign of a new month; commissions from deeper generations
        // do not delay the top-up.
        const std::optional<SqlRow> last = store.queryOne(
            "SELECT MAX(created_at) AS at FROM affiliate_commissions WHERE partner_user_id = ? AND generation = 1",
            {owner->id});
        // The maximum is NULL for a partner without such commissions, and then nothing is added.
        // The fresh data has one that is 10 days old, so the first top-up comes about three weeks
        // later.
        if (!(*last)[u"at"_s].isNull() && (*last)[u"at"_s].toInt() < now() - 30 * Day) {
            // Adds one batch per start, however many months have passed: three commissions of
            // 8.00, dated yesterday and so on hold for 13 more days. Their date also stops the
            // next start from adding another batch.
            for (const char *via : {"aminaw", "briano", "caroln"})
                if (const auto user = accounts.userByEmail(QString::fromLatin1(via) + u"@referrals.tolvane.local"_s))
                    store.addCommission(owner->id, user->id, 1, 800, now() - Day);
        }
    }
}

} // namespace

// The module's entry point: registers the database setup and the routes.
void affiliate(DevServer &server)
{
    server.setUpDatabase([&server](StateDatabase &db) {
        // The tables have to exist before seedDemo reads and writes them.
        AffiliateStore(db).createSchema();
        seedDemo(server);
    });
    // The table states no access rule; each handler authenticates for itself, directly or through
    // requirePartner, and a new one has to do the same.
    ops::addRoutes(server, {
                               {"GET", u"/api/affiliate/my-profile"_s, &myProfile},
                               {"GET", u"/api/affiliate/leaderboard"_s, &leaderboard},
                               {"GET", u"/api/affiliate/invited-users"_s, &invitedUsers},
                               {"GET", u"/api/affiliate/payout/history"_s, &payoutHistory},
                               {"POST", u"/api/affiliate/become-partner"_s, &becomePartner},
                               {"PUT", u"/api/affiliate/payout-settings"_s, &payoutSettings},
                               {"POST", u"/api/affiliate/payout/request"_s, &requestPayout},
                           });
}

} // namespace tolvane::devserver::modules
