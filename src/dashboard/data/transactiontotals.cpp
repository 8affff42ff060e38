/*
 * Adds up a farm's live bookings per day or month, account, destination and record type, and folds
 * such totals into income and expense sums. transactionTotals reads the range once and groups the
 * rows in memory; IncomeAndExpenses::add takes one total at a time and applies its account's
 * currency factor. Days are counted from 1 January 2020, months as one running number.
 */
#include "dashboard/data/transactiontotals.h"

#include "dashboard/data/jobreads.h"

#include <QtCore/QHash>

#include <algorithm>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {
const QDate kFirstDay(2020, 1, 1);
}

QDate dateOfDay(qint64 dayNumber)
{
    return kFirstDay.addDays(dayNumber);
}

// The inverse of dateOfDay: 1 February 2020 gives 31, and dates before the first day give negative
// numbers.
qint64 dayOf(const QDate &date)
{
    return kFirstDay.daysTo(date);
}

qint64 monthPeriodOf(qint64 dayNumber)
{
    const QDate date = dateOfDay(dayNumber);
    // February 2020 is 2020 * 12 + 1 = 24241, and December and January differ by 1 like other
    // neighbours. firstDateOfMonthPeriod undoes it: 24241 / 12 = 2020, 24241 % 12 + 1 = 2.
    return qint64(date.year()) * 12 + date.month() - 1;
}

QDate firstDateOfMonthPeriod(qint64 period)
{
    return QDate(int(period / 12), int(period % 12) + 1, 1);
}

namespace {

struct GroupKey {
    qint64 period, account, to;
    int type;
    bool operator==(const GroupKey &) const = default;
};

struct GroupKeyHash {
    std::size_t operator()(const GroupKey &k) const noexcept
    {
        return std::hash<qint64>()(((k.period * 1000003 + k.account) * 1000003 + k.to) * 8 + k.type);
    }
};

// Indexed by the numbers of the CASE in transactionTotals, so the two must change together; 0 is a
// type other than the three.
const QString kTypes[] = {QString(), u"I"_s, u"E"_s, u"T"_s};

} // namespace

std::vector<TransactionTotal> transactionTotals(db::FarmDatabase &database, qint64 farmId, qint64 firstDay,
                                                qint64 lastDay, TotalsBy by)
{
    std::vector<TransactionTotal> out;
    if (firstDay > lastDay)
        return out;
    // The rows are summed here rather than by GROUP BY: SQLite would sort every booking of the range for it,
    // which costs more than reading them. Each amount is rounded to cents in SQL; the record type comes as a
    // small number, so no text is made per row.
    static const std::string sql =
        "SELECT date, account_id, to_account_id, CASE record_type WHEN 'I' THEN 1 WHEN 'E' THEN 2 WHEN 'T' THEN 3 "
        "ELSE 0 END, CAST(ROUND(amount * 100) AS INTEGER) FROM transactions WHERE farm_id = ? AND deleted_at IS NULL "
        "AND date BETWEEN ? AND ?";
    // Maps a group to its index in `out`, not to a pointer, since push_back may move the elements.
    std::unordered_map<GroupKey, std::size_t, GroupKeyHash> at;
    const std::vector<db::sql::Value> args{farmId, firstDay, lastDay};
    database.withConnection([&](db::sql::Connection &connection) {
        connection.prepare(sql)->queryEach(args, [&](std::span<const db::sql::Value> v) {
            const qint64 *day = v[0].integer();
            const qint64 *account = v[1].integer();
            if (!day || !account)
                return;
            const qint64 *to = v[2].integer();
            const qint64 *type = v[3].integer();
            const qint64 *cents = v[4].integer();
            const GroupKey key{by == TotalsBy::day ? *day : monthPeriodOf(*day), *account, to ? *to : -1,
                               type ? int(*type) : 0};
            const auto [it, added] = at.try_emplace(key, out.size());
            if (added) {
                out.push_back({.period = key.period,
                               .accountId = key.account,
                               .toAccountId = to ? std::optional<qint64>(*to) : std::nullopt,
                               .recordType = kTypes[std::clamp(key.type, 0, 3)]});
            }
            TransactionTotal &total = out[it->second];
            // A booking with a null amount adds nothing but is still counted.
            total.cents += cents ? *cents : 0;
            ++total.count;
        });
    });
    return out;
}

void IncomeAndExpenses::add(const TransactionTotal &total, const CurrencyContext &currency)
{
    const bool income = total.recordType == u"I"_s;
    if (!income && total.recordType != u"E"_s)
        return;
    const std::optional<double> factor = currency.factorFor(total.accountId);
    if (!factor)
        return; // an account this farm does not have, on a farm of several currencies
    const Cents cents = convertCents(total.cents, *factor);
    // `this->` is needed below because the local flag hides the member of the same name.
    if (income) {
        this->income += cents;
        incomeCount += total.count;
    } else {
        expenses += cents;
        expenseCount += total.count;
    }
}

} // namespace tolvane::dashboard
