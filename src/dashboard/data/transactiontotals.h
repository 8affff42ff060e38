#pragma once

// The farm's bookings summed per day (or month), account, destination account and record type: the one read
// every money figure of the dashboards starts from. Amounts are summed in cents in SQL; deleted rows never count.

#include "dashboard/data/currencycontext.h"
#include "dashboard/data/money.h"
#include "database/farmdatabase.h"

#include <QtCore/QDate>

#include <optional>
#include <vector>

namespace tolvane::dashboard {

enum class TotalsBy {
    day,   ///< `period` is the day number
    month, ///< `period` is year * 12 + month - 1 of the day's calendar date
};

/// One group of bookings, in the currency of its own account.
struct TransactionTotal {
    qint64 period = 0;
    qint64 accountId = 0;
    std::optional<qint64> toAccountId{};
    /// "I" income, "E" expense (stored negative), "T" transfer; empty for any other type.
    QString recordType{};
    Cents cents = 0;
    qint64 count = 0;
};

/// Every group of the farm's live bookings dated `firstDay` to `lastDay` (day numbers, both included), in one
/// statement whatever the range, in the order the groups are first met. A reversed range gives nothing.
std::vector<TransactionTotal> transactionTotals(db::FarmDatabase &database, qint64 farmId, qint64 firstDay,
                                                qint64 lastDay, TotalsBy by);

/// The month period of a day number (see TotalsBy::month) and the first day of a month period.
qint64 monthPeriodOf(qint64 dayNumber);
QDate firstDateOfMonthPeriod(qint64 period);

/// The calendar date of a day number and back (D1).
QDate dateOfDay(qint64 dayNumber);
qint64 dayOf(const QDate &date);

/// Income and expenses of a set of totals in the default currency: each group converted by its account's own
/// factor and rounded to cents; groups of an account the farm cannot place (see CurrencyContext::factorFor) and
/// transfers add nothing. Expenses keep the sign they are stored with.
struct IncomeAndExpenses {
    Cents income = 0;
    Cents expenses = 0;
    qint64 incomeCount = 0;
    qint64 expenseCount = 0;

    /// What the bookings did to the balances: income plus the (negative) expenses.
    Cents net() const { return income + expenses; }
    /// The expenses as the amount spent, the size a figure captioned "Expenses" shows: a refund booked as a
    /// positive expense lowers it.
    Cents spent() const { return -expenses; }
    void add(const TransactionTotal &total, const CurrencyContext &currency);
};

} // namespace tolvane::dashboard
