#include "dashboard/data/transactiontotals.h"

#include "dashboard/data/jobreads.h"

#include <QtCore/QHash>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {
const QDate kFirstDay(2020, 1, 1);
}

QDate dateOfDay(qint64 dayNumber)
{
    return kFirstDay.addDays(dayNumber);
}

qint64 dayOf(const QDate &date)
{
    return kFirstDay.daysTo(date);
}

qint64 monthPeriodOf(qint64 dayNumber)
{
    const QDate date = dateOfDay(dayNumber);
    return qint64(date.year()) * 12 + date.month() - 1;
}

QDate firstDateOfMonthPeriod(qint64 period)
{
    return QDate(int(period / 12), int(period % 12) + 1, 1);
}

std::vector<TransactionTotal> transactionTotals(db::FarmDatabase &database, qint64 farmId, qint64 firstDay,
                                                qint64 lastDay, TotalsBy by)
{
    std::vector<TransactionTotal> out;
    if (firstDay > lastDay)
        return out;
    // Grouped by day in SQL (a few rows per day, whatever the bookings); months are gathered here, which keeps
    // calendar arithmetic out of the statement.
    const auto rows = database
                          .customSelect(u"SELECT date, account_id, to_account_id, record_type, "
                                        "SUM(CAST(ROUND(amount * 100) AS INTEGER)), COUNT(*) FROM transactions "
                                        "WHERE farm_id = ? AND deleted_at IS NULL AND date BETWEEN ? AND ? "
                                        "GROUP BY date, account_id, to_account_id, record_type"_s,
                                        {farmId, firstDay, lastDay})
                          .get();
    out.reserve(rows.size());
    for (const db::sql::Row &row : rows) {
        const std::optional<qint64> day = rowInteger(row, 0);
        const std::optional<qint64> account = rowInteger(row, 1);
        if (!day || !account)
            continue;
        out.push_back({.period = by == TotalsBy::day ? *day : monthPeriodOf(*day),
                       .accountId = *account,
                       .toAccountId = rowInteger(row, 2),
                       .recordType = rowText(row, 3).value_or(QString()),
                       .cents = rowInteger(row, 4).value_or(0),
                       .count = rowInteger(row, 5).value_or(0)});
    }
    if (by == TotalsBy::month) {
        // Days of one month fall together.
        QHash<QString, std::size_t> at;
        std::vector<TransactionTotal> merged;
        for (TransactionTotal &t : out) {
            const QString key = QString::number(t.period) + u'/' + QString::number(t.accountId) + u'/' +
                                (t.toAccountId ? QString::number(*t.toAccountId) : QString()) + u'/' + t.recordType;
            const auto it = at.constFind(key);
            if (it == at.cend()) {
                at.insert(key, merged.size());
                merged.push_back(std::move(t));
            } else {
                merged[*it].cents += t.cents;
                merged[*it].count += t.count;
            }
        }
        out = std::move(merged);
    }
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
    if (income) {
        this->income += cents;
        incomeCount += total.count;
    } else {
        expenses += cents;
        expenseCount += total.count;
    }
}

} // namespace tolvane::dashboard
