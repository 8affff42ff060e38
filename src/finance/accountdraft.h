#pragma once

#include "database/rows/financetables.h"
#include "database/rows/typerow.h"
#include "farm/farmdatastates.h"
#include "finance/accountcolours.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <span>

namespace tolvane::locale { class Translations; }

// What the create-account form holds and the rules it follows before anything is sent.
namespace tolvane::finance {

/// The values of the create-account form.
struct AccountDraft {
    QString name;
    std::optional<db::TypeRow> currencyType;
    /// The chosen currency's name; "USD" shows while none is chosen.
    QString currencyCode = QStringLiteral("USD");
    /// The currency of the farm's default account, read once when the form opens.
    std::optional<QString> defaultCurrency;
    double exchangeRate = 1.0;
    QString exchangeRateText = QStringLiteral("1.0");
    /// A default currency is known and the chosen currency differs from it.
    bool showExchangeRate = false;
    std::optional<db::TypeRow> accountType;
    double balance = 0.0;
    Argb colour = DefaultAccountColour;
    bool excludeFromStats = false;

    /// Takes `currency` and decides whether the rate applies; where it does not, the rate goes back to 1.0.
    void chooseCurrency(const db::TypeRow &currency);
    /// The typed rate text; the rate is its number, or 1.0 while it reads as none.
    void setExchangeRateText(const QString &text);
};

/// The currency of the first default account, else of the first account; none without loaded accounts.
std::optional<QString> defaultCurrencyOf(const farm::FarmDataState &state);

/// The translation key of what is wrong with a rate text, empty when it is a usable rate: a finite number
/// above 0 (and no larger than the server takes).
QString exchangeRateErrorKey(const QString &text);
/// A positive finite rate read from `text`, none otherwise.
std::optional<double> parseExchangeRate(const QString &text);

/// The reason a valid form is not sent, in the order the form checks them (data loaded, a farm, an account
/// type, a currency); empty when it may be sent.
QString accountSaveRefusal(const farm::FarmDataState &state, const AccountDraft &draft, const locale::Translations &t);

/// The body of the account creation: every key always present. A rate that does not apply is sent as 1.0.
nlohmann::json accountMap(qint64 farmId, const AccountDraft &draft);

/// The localized name of the account's "account_type" row in the loaded farm data; "Unknown Type" without a
/// type id, without loaded data or without such a row.
QString accountTypeName(const db::Account &account, const farm::FarmDataState &state, const locale::Translations &t);

/// The farm's account with `id` among `accounts`; nullptr when there is none.
const db::Account *accountById(std::span<const db::Account> accounts, std::optional<qint64> id);

} // namespace tolvane::finance
