/*
 * Holds the logic behind the create-account form: choosing a currency, reading a typed rate,
 * refusing an incomplete form and building the request body. Both the strict and the lenient rate
 * reading go through one text parser, and the body is built from the rate text, not from the
 * number kept beside it. The lookups at the end work on loaded farm data or on a list the caller
 * passes.
 */
#include "finance/accountdraft.h"

#include "locale/typenames.h"

#include <QtCore/QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::finance {

namespace {

/// The largest rate the farm server accepts.
constexpr double MaxExchangeRate = 1e9;

/// The rate as typed: the point, or the language's decimal comma ("1,08" in German reads as 1.08). Where the
/// language writes a comma between thousands, "1,000" is no rate rather than a silent 1.0.
std::optional<double> typedRate(const QString &text)
{
    QString number = text.trimmed();
    if (number.contains(u',') && (number.contains(u'.') || QLocale().decimalPoint() != u","_s))
        return std::nullopt;
    number.replace(u',', u'.');
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

void AccountDraft::chooseCurrency(const db::TypeRow &currency)
{
    currencyType = currency;
    currencyCode = currency.typeName;
    // Without a known default currency the rate stays hidden, just as when both currencies match.
    showExchangeRate = defaultCurrency && *defaultCurrency != currencyCode;
    if (!showExchangeRate) {
        exchangeRate = 1.0;
        exchangeRateText = u"1.0"_s;
    }
}

void AccountDraft::setExchangeRateText(const QString &text)
{
    exchangeRateText = text;
    // No range check here: "-2" gives -2.0, which `parseExchangeRate` refuses.
    exchangeRate = typedRate(text).value_or(1.0);
}

std::optional<QString> defaultCurrencyOf(const farm::FarmDataState &state)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded || loaded->accounts->empty())
        return std::nullopt;
    for (const db::Account &account : *loaded->accounts) {
        if (account.isDefault.value_or(false))
            return account.currency;
    }
    // The check for an empty list above is what allows front().
    return loaded->accounts->front().currency;
}

std::optional<double> parseExchangeRate(const QString &text)
{
    const std::optional<double> value = typedRate(text);
    if (!value || !std::isfinite(*value) || *value <= 0 || *value > MaxExchangeRate)
        return std::nullopt;
    return value;
}

QString exchangeRateErrorKey(const QString &text)
{
    if (text.trimmed().isEmpty())
        return u"createAccount.validation.enterExchangeRate"_s;
    if (!parseExchangeRate(text))
        return u"createAccount.validation.enterValidPositiveNumber"_s;
    return {};
}

QString accountSaveRefusal(const farm::FarmDataState &state, const AccountDraft &draft, const locale::Translations &t)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded)
        return t.translate(u"createAccount.refusals.dataNotLoaded"_s);
    if (!loaded->selectedFarmId)
        return t.translate(u"createAccount.refusals.noFarmSelected"_s);
    if (!draft.accountType)
        return t.translate(u"createAccount.refusals.chooseAccountType"_s);
    if (!draft.currencyType)
        return t.translate(u"createAccount.refusals.chooseCurrency"_s);
    return {};
}

nlohmann::json accountMap(qint64 farmId, const AccountDraft &draft)
{
    // The text is parsed again under the strict rules, so a shown but unusable rate goes out as
    // 1.0.
    const double rate = draft.showExchangeRate ? parseExchangeRate(draft.exchangeRateText).value_or(1.0) : 1.0;
    // An empty json() is null, which keeps the key of an id that was not chosen.
    return nlohmann::json{
        {"farmId", farmId},
        {"accountName", draft.name.toStdString()},
        {"balance", draft.balance},
        {"currency", draft.currencyCode.toStdString()},
        {"currencyId", draft.currencyType ? nlohmann::json(draft.currencyType->typeId) : nlohmann::json()},
        {"accountTypeId", draft.accountType ? nlohmann::json(draft.accountType->typeId) : nlohmann::json()},
        {"rateMultiplier", rate},
        {"color", accountColourText(draft.colour).toStdString()},
        {"excludeFromStats", draft.excludeFromStats},
        {"isDefault", false},
    };
}

QString accountTypeName(const db::Account &account, const farm::FarmDataState &state, const locale::Translations &t)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (loaded && account.accountTypeId) {
        for (const db::TypeRow &type : *loaded->types) {
            // The id alone is not enough: a row of another kind does not name the account.
            if (type.typeId == *account.accountTypeId && type.typeType == u"account_type"_s)
                return locale::localizedTypeName(type, t);
        }
    }
    return t.translate(u"createAccount.refusals.unknownType"_s);
}

// The pointer leads into the caller's list and is valid only as long as that is.
const db::Account *accountById(std::span<const db::Account> accounts, std::optional<qint64> id)
{
    if (!id)
        return nullptr;
    for (const db::Account &account : accounts) {
        if (account.accountId == *id)
            return &account;
    }
    return nullptr;
}

} // namespace tolvane::finance
