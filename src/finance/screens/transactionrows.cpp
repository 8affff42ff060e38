/*
 * Turns stored transactions into the texts, symbols and colours that a list row shows, and page
 * rows in JSON into transactions. RowLookups copies the farm's accounts and types into hashes
 * once, and its label methods answer from these, with fallbacks for ids they do not hold. The
 * amount functions round to cents before they look at the sign, so that text and colour agree.
 * Everything here works from its arguments and keeps no changing state, apart from constant tables
 * built on first use.
 */
#include "finance/screens/transactionrows.h"

#include "locale/numberforms.h"

#include "finance/screens/financedashboardheader.h"

#include "database/daynumbers.h"
#include "locale/translations.h"
#include "locale/typenames.h"

#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::finance {

namespace {

const QString PaymentMethodCategory = u"payment_method_type"_s;
const QString TransactionCategory = u"transaction_category"_s;

std::optional<qint64> integerAt(const json &row, const char *name)
{
    const auto it = row.find(name);
    if (it == row.end() || !it->is_number())
        return std::nullopt;
    return it->is_number_integer() ? it->get<qint64>() : qint64(std::llround(it->get<double>()));
}

// Gives none for a missing member or one that is not text; an empty text stays an empty text.
std::optional<QString> textAt(const json &row, const char *name)
{
    const auto it = row.find(name);
    if (it == row.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

/// The symbol in front of a payment method's name, by what its stored name says.
QString paymentPrefix(const QString &storedName)
{
    // The stored name is tested, not the localized one, so the symbol stays the same in all
    // display languages.
    const QString name = storedName.toLower();
    const auto has = [&name](std::initializer_list<QStringView> words) {
        for (QStringView word : words)
            if (name.contains(word))
                return true;
        return false;
    };
    // The order of the tests decides when several words match: "Mobile Transfer" contains
    // "transfer", so it gets the bank symbol before "mobile" is looked at.
    if (has({u"cash"}))
        return u"💵 "_s;
    if (has({u"card", u"credit", u"debit"}))
        return u"💳 "_s;
    if (has({u"transfer", u"bank"}))
        return u"🏦 "_s;
    if (has({u"mobile", u"phone"}))
        return u"📱 "_s;
    if (has({u"check", u"cheque"}))
        return u"📝 "_s;
    return u"💳 "_s;
}

} // namespace

// The badges are static, so the returned reference stays valid and painting a row builds no new
// ones. The comparison is exact: "i" gets the unknown badge.
const RecordTypeBadge &recordTypeStyle(const QString &code)
{
    static const RecordTypeBadge income{u"arrow_upward"_s, QColor(0x4c, 0xaf, 0x50), u"recordTypes.income"_s};
    static const RecordTypeBadge expense{u"arrow_downward"_s, QColor(0xf4, 0x43, 0x36), u"recordTypes.expense"_s};
    static const RecordTypeBadge transfer{u"swap_horiz"_s, QColor(0x21, 0x96, 0xf3), u"recordTypes.transfer"_s};
    static const RecordTypeBadge unknown{u"help_outline"_s, QColor(0x9e, 0x9e, 0x9e), u"common.unknown"_s};
    if (code == u"I")
        return income;
    if (code == u"E")
        return expense;
    if (code == u"T")
        return transfer;
    return unknown;
}

QString recordTypeLabel(const QString &code, const locale::Translations &t)
{
    return t.translate(recordTypeStyle(code).labelKey);
}

QString uncategorisedTitle(const QString &recordType, const locale::Translations &t)
{
    return recordType == u"T" ? recordTypeLabel(recordType, t) : t.translate(u"common.unknown"_s);
}

QString transactionCurrencySymbol(const QString &code)
{
    static const QHash<QString, QString> symbols{
        {u"USD"_s, u"$"_s},   {u"EUR"_s, u"€"_s},   {u"GBP"_s, u"£"_s},   {u"NGN"_s, u"₦"_s}, {u"GHS"_s, u"₵"_s},
        {u"KES"_s, u"KSh"_s}, {u"UGX"_s, u"USh"_s}, {u"TZS"_s, u"TSh"_s}, {u"ZAR"_s, u"R"_s},
    };
    // The code doubles as the default value, so "CHF" is shown as "CHF", and an empty code gives
    // an empty symbol.
    return symbols.value(code, code);
}

QString amountChipText(double amount, const QString &currency)
{
    // Rounded to cents first, so -0.004 reads "+…0.00" like the zero it is shown as.
    const double cents = std::round(amount * 100.0) / 100.0;
    return locale::signedAmountText(cents, transactionCurrencySymbol(currency));
}

QString compactAmountChipText(double amount, const QString &currency)
{
    const double cents = std::round(amount * 100.0) / 100.0;
    // The "+" stands inside the figure, where a loss has its "-".
    const QString text = compactMoneyText(cents, transactionCurrencySymbol(currency));
    // Zero and gains get the plus sign here. A loss already carries its minus, and an amount that
    // is not finite is returned without a sign being added.
    return cents < 0 || !std::isfinite(cents) ? text : locale::figure(u"+"_s + locale::plainFigure(text));
}

bool amountChipIsGain(double amount)
{
    // Uses the same rounding as the chip texts: -0.004 rounds to zero and is a gain, -0.006 rounds
    // to -0.01 and is a loss. NaN compares false and so counts as a loss.
    return std::round(amount * 100.0) / 100.0 >= 0.0;
}

QString relativeDayLabel(qint64 dayNumber, const QDateTime &now, const locale::Translations &t)
{
    const QDateTime day = db::dateFromDayNumber(dayNumber);
    if (!day.isValid() || !now.isValid())
        return u"--"_s;
    // With a day that began 30 hours before now, 108000 / 86400 gives 1, which reads "Yesterday".
    const qint64 days = day.secsTo(now) / 86400; // whole days, truncated toward zero
    switch (days) {
    case 0:
        return t.translate(u"timeRelative.today"_s);
    case 1:
        return t.translate(u"timeRelative.yesterday"_s);
    case -1:
        return t.translate(u"timeRelative.tomorrow"_s);
    default:
        break;
    }
    // The switch has already dealt with -1, 0 and 1, so what is not above 1 here is -2 or less.
    // The sign is dropped for the text: -3 fills the placeholder with 3.
    const QString text = t.translate(days > 1 ? u"timeRelative.daysAgo"_s : u"timeRelative.inDays"_s);
    return QString(text).replace(u"{0}"_s, QString::number(std::abs(days)));
}

// Missing or mistyped members do not fail the row: required numbers become 0 and the record type
// empty, while optional members stay none. The farm id comes from the caller, not from the row.
db::Transaction transactionOfPageRow(const json &row, qint64 farmId)
{
    db::Transaction t;
    t.transactionId = integerAt(row, "transactionId").value_or(0);
    t.accountId = integerAt(row, "accountId").value_or(0);
    t.toAccountId = integerAt(row, "toAccountId");
    t.recordType = textAt(row, "recordType").value_or(QString());
    const auto amount = row.find("amount");
    t.amount = amount != row.end() && amount->is_number() ? amount->get<double>() : 0.0;
    t.subcategory = integerAt(row, "subcategory");
    t.date = integerAt(row, "date").value_or(0);
    t.description = textAt(row, "description");
    t.labelId = integerAt(row, "labelId");
    t.paymentMethodId = integerAt(row, "paymentMethodId");
    t.orderId = integerAt(row, "orderId");
    t.farmId = farmId;
    return t;
}

// Copies the rows it needs, so the lookups do not depend on the state object living on. A state
// that is not loaded leaves the hashes empty, and the label methods then give their fallbacks.
RowLookups::RowLookups(const farm::FarmDataState &state)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded)
        return;
    // The first account of an id wins; later duplicates are ignored.
    for (const db::Account &account : *loaded->accounts)
        if (!m_accounts.contains(account.accountId))
            m_accounts.insert(account.accountId, account);
    // A payment method goes into both hashes: its own one and the general one by type id.
    for (const db::TypeRow &type : *loaded->types) {
        if (type.typeType == PaymentMethodCategory && !m_paymentMethods.contains(type.typeId))
            m_paymentMethods.insert(type.typeId, type);
        // As ui::findMatchingType chooses: the first transaction category of the id, else the first type of it.
        const auto held = m_types.constFind(type.typeId);
        if (held == m_types.cend() || (held->typeType != TransactionCategory && type.typeType == TransactionCategory))
            m_types.insert(type.typeId, type);
    }
}

// Returns a copy, so callers can use an unknown account just like a real one.
db::Account RowLookups::accountOfTransaction(const db::Transaction &transaction, const locale::Translations &t) const
{
    if (const auto it = m_accounts.constFind(transaction.accountId); it != m_accounts.cend())
        return *it;
    db::Account placeholder;
    placeholder.accountId = transaction.accountId;
    placeholder.accountName = t.translate(u"financeAccounts.unknownAccount"_s);
    placeholder.currency = u"USD"_s;
    placeholder.balance = 0.0;
    placeholder.excludeFromStats = false;
    placeholder.farmId = transaction.farmId;
    return placeholder;
}

QString RowLookups::paymentMethodLabel(std::optional<qint64> paymentMethodId, const locale::Translations &t,
                                       bool unknownAsCash) const
{
    // No id and an unknown id both end at cend(), so one test below covers them; the id itself
    // then tells the two apart.
    const auto it = paymentMethodId ? m_paymentMethods.constFind(*paymentMethodId) : m_paymentMethods.cend();
    if (it != m_paymentMethods.cend())
        return paymentPrefix(it->typeName) + locale::localizedTypeName(*it, t);
    if (paymentMethodId && !unknownAsCash)
        return u"💳 "_s + t.translate(u"common.unknown"_s);
    return u"💵 "_s + t.translate(u"paymentMethodTypes.cash"_s);
}

QString RowLookups::categoryLabel(std::optional<qint64> subcategory, const locale::Translations &t,
                                  const QString &recordType) const
{
    // The record type matters only on the fallback path, where it separates a transfer from a row
    // without a category.
    const auto it = subcategory ? m_types.constFind(*subcategory) : m_types.cend();
    return it == m_types.cend() ? uncategorisedTitle(recordType, t) : locale::localizedTypeName(*it, t);
}

} // namespace tolvane::finance
