#pragma once

// The currency every finance figure of a farm is shown in, and the factor that turns each account's amounts
// into it. The factors are the accounts' own rate multipliers; there is no exchange-rate table.

#include "database/farmdatabase.h"
#include "database/rows/financetables.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace tolvane::dashboard {

struct CurrencyContext {
    QString defaultCurrency = QStringLiteral("USD");
    QString currencySymbol = QStringLiteral("$");
    /// Every active account's factor.
    QHash<qint64, double> accountRates{};
    /// Every account's factor, inactive ones too (their old transactions still count).
    QHash<qint64, double> allFactors{};
    bool hasMultipleCurrencies = false;

    /// The factor of `accountId`: its own; for an account the farm does not have, 1 on a farm of one currency
    /// and none on a farm of several (its amounts cannot be placed, so they are left out).
    std::optional<double> factorFor(qint64 accountId) const;
    /// {"defaultCurrency", "currencySymbol", "accountRates" (id text -> factor), "hasMultipleCurrencies"}.
    nlohmann::json toJson() const;
};

/// The context of `accounts` (any order, active or not): the default currency is that of the first active
/// account flagged default, else of the first active account, ties by ascending id; codes are compared trimmed
/// and upper-cased. An account in the default currency has the factor 1; another one its rate multiplier, or
/// 1 when that is missing, not finite or not above 0. Without an active account: USD, "$", no rates.
CurrencyContext currencyContextOf(const std::vector<db::Account> &accounts);

/// The context of a farm's stored accounts (one read); a failing read gives the default context.
CurrencyContext loadCurrencyContext(db::FarmDatabase &database, qint64 farmId);

/// "$" for USD, "€", "£", "¥", "₦", "₵", "KSh", "R"; any other code as given.
QString currencySymbolFor(const QString &code);

/// The balance figure of the finance dashboard from the farm's loaded (active) accounts:
/// {"balanceData": {"totalBalance", "defaultCurrency"}}, each account's balance rounded to cents, converted by
/// its own factor and rounded again; accounts excluded from statistics add nothing unless they are the only one.
nlohmann::json computeBalanceData(const std::vector<db::Account> &accounts);

} // namespace tolvane::dashboard
