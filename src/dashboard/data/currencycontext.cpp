/*
 * Works out from a farm's accounts which currency its totals are shown in and which factor
 * converts each account into it. The accounts are sorted so that the first one sets the default
 * currency, and every other account's factor is then taken relative to that. The resulting context
 * serves lookups by account id, is written out as JSON, and feeds the total balance.
 */
#include "dashboard/data/currencycontext.h"

#include "dashboard/data/logging.h"
#include "dashboard/data/money.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {

// Codes are compared only in this form, so " usd" and "USD" count as one currency.
QString codeOf(const QString &currency)
{
    return currency.trimmed().toUpper();
}

double factorOf(const db::Account &account, const QString &defaultCode)
{
    // An account in the default currency counts one to one whatever rate it stores. For the
    // others, a missing, not-finite, zero or negative rate also becomes 1.
    if (codeOf(account.currency) == defaultCode)
        return 1.0;
    const std::optional<double> rate = account.rateMultiplier;
    return rate && std::isfinite(*rate) && *rate > 0 ? *rate : 1.0;
}

/// The accounts in the order that picks the default: active first, default-flagged first, then by id.
std::vector<const db::Account *> ordered(const std::vector<db::Account> &accounts)
{
    // The pointers refer into the caller's vector, which must outlive them and stay unchanged.
    std::vector<const db::Account *> out;
    for (const db::Account &a : accounts)
        out.push_back(&a);
    std::stable_sort(out.begin(), out.end(), [](const db::Account *a, const db::Account *b) {
        // An unset active flag counts as active and an unset default flag as not default. Activity
        // weighs more: an active plain account 9 comes before an inactive default account 1.
        const bool activeA = a->isActive.value_or(true), activeB = b->isActive.value_or(true);
        if (activeA != activeB)
            return activeA;
        const bool defaultA = a->isDefault.value_or(false), defaultB = b->isDefault.value_or(false);
        if (defaultA != defaultB)
            return defaultA;
        return a->accountId < b->accountId;
    });
    return out;
}

} // namespace

std::optional<double> CurrencyContext::factorFor(qint64 accountId) const
{
    if (const auto it = allFactors.constFind(accountId); it != allFactors.cend())
        return *it;
    // An unknown account can be assumed to use the default currency only while there is a single
    // one; otherwise the caller has to decide.
    if (hasMultipleCurrencies)
        return std::nullopt;
    return 1.0;
}

nlohmann::json CurrencyContext::toJson() const
{
    // JSON object keys are text, so the ids are written as strings. Only the active accounts'
    // rates go out; allFactors stays internal.
    nlohmann::json rates = nlohmann::json::object();
    for (auto it = accountRates.cbegin(); it != accountRates.cend(); ++it)
        rates[std::to_string(it.key())] = it.value();
    return {{"defaultCurrency", defaultCurrency.toStdString()},
            {"currencySymbol", currencySymbol.toStdString()},
            {"accountRates", rates},
            {"hasMultipleCurrencies", hasMultipleCurrencies}};
}

CurrencyContext currencyContextOf(const std::vector<db::Account> &accounts)
{
    CurrencyContext context;
    const std::vector<const db::Account *> sorted = ordered(accounts);
    // Active accounts sort first, so an inactive front means that none is active, and the context
    // keeps its initial values.
    if (sorted.empty() || !sorted.front()->isActive.value_or(true))
        return context;
    const QString defaultCode = codeOf(sorted.front()->currency);
    context.defaultCurrency = defaultCode;
    context.currencySymbol = currencySymbolFor(defaultCode);
    for (const db::Account *account : sorted) {
        const double factor = factorOf(*account, defaultCode);
        // Inactive accounts get a factor for lookups too, but they neither reach accountRates nor
        // make the farm count as multi-currency. An active USD and an inactive EUR account leave
        // that flag untouched.
        context.allFactors.insert(account->accountId, factor);
        if (!account->isActive.value_or(true))
            continue;
        context.accountRates.insert(account->accountId, factor);
        if (codeOf(account->currency) != defaultCode)
            context.hasMultipleCurrencies = true;
    }
    return context;
}

CurrencyContext loadCurrencyContext(db::FarmDatabase &database, qint64 farmId)
{
    try {
        return currencyContextOf(
            database.select(database.accounts()).where(database.accounts().farmId().eq(farmId)).get());
    } catch (const std::exception &e) {
        // A failed read is logged and yields the same context as a farm without accounts, so
        // callers cannot tell the two apart.
        qCWarning(lcDashboard) << "the accounts could not be read:" << e.what();
        return {};
    }
}

QString currencySymbolFor(const QString &code)
{
    static const QHash<QString, QString> symbols{{u"USD"_s, u"$"_s}, {u"EUR"_s, u"€"_s}, {u"GBP"_s, u"£"_s},
                                                 {u"JPY"_s, u"¥"_s}, {u"NGN"_s, u"₦"_s}, {u"GHS"_s, u"₵"_s},
                                                 {u"KES"_s, u"KSh"_s}, {u"ZAR"_s, u"R"_s}};
    // An unlisted code comes back exactly as it was passed, without trimming or upper-casing.
    return symbols.value(code.trimmed().toUpper(), code);
}

nlohmann::json computeBalanceData(const std::vector<db::Account> &accounts)
{
    const auto result = [](Cents total, const QString &currency) {
        return nlohmann::json{{"balanceData",
                               {{"totalBalance", fromCents(total)}, {"defaultCurrency", currency.toStdString()}}}};
    };
    if (accounts.empty())
        return result(0, u"USD"_s);
    // A lone account is reported in its own currency, with no rate applied.
    if (accounts.size() == 1)
        return result(toCents(accounts.front().balance.value_or(0.0)), codeOf(accounts.front().currency));
    const CurrencyContext context = currencyContextOf(accounts);
    Cents total = 0;
    for (const db::Account &account : accounts) {
        if (account.excludeFromStats)
            continue;
        // Inactive accounts are summed as well, which is why their factors are kept. The fallback
        // to 1 matters when no account is active, since the context then holds no factors.
        total += convertCents(toCents(account.balance.value_or(0.0)), context.factorFor(account.accountId).value_or(1.0));
    }
    return result(total, context.defaultCurrency);
}

} // namespace tolvane::dashboard
