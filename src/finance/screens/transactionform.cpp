/*
 * Converts between a stored transaction, the form the user edits and the JSON map that is sent.
 * formOfTransaction() fills a form from a stored row and looks up the names to show in the loaded
 * farm data; the label and account helpers change a form in place. Before sending,
 * transactionCheckFailure() names the first thing that is missing or wrong, and transactionMap()
 * then builds the map. The map builder does not check again, so the check has to pass first; both
 * read the amount through parseTransactionAmount() and so agree on its value.
 */
#include "finance/screens/transactionform.h"

#include "database/daynumbers.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "ui/pickers/transactioncategories.h"

#include <QtCore/QLocale>

#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::finance {

namespace {

QString typeName(const db::TypeRow &type, const locale::Translations &t)
{
    return locale::localizedTypeName(type.typeName, type.typeType, type.isSystem, t);
}

// Both the id and the category must match, so an id that belongs to a row of another category
// gives null. The pointer refers into `types` and is valid only as long as those rows are.
const db::TypeRow *typeWith(std::span<const db::TypeRow> types, std::optional<qint64> id, const QString &category)
{
    if (!id)
        return nullptr;
    for (const db::TypeRow &type : types)
        if (type.typeId == *id && type.typeType == category)
            return &type;
    return nullptr;
}

// Gives an empty text both for no id and for an id that is not among the accounts.
QString accountName(std::span<const db::Account> accounts, std::optional<qint64> id)
{
    if (!id)
        return {};
    for (const db::Account &account : accounts)
        if (account.accountId == *id)
            return account.accountName;
    return {};
}

} // namespace

// The table is indexed by the enum's value, so its rows must stay in the order of RecordType. The
// reference stays valid for the life of the program.
const RecordTypeStyle &recordTypeStyle(RecordType type)
{
    static const RecordTypeStyle styles[] = {
        {u"E"_s, u"Expense"_s, u"recordTransaction.transactionTypes.expense"_s, QColor(0xf4, 0x43, 0x36), u"- "_s},
        {u"I"_s, u"Income"_s, u"recordTransaction.transactionTypes.income"_s, QColor(0x4c, 0xaf, 0x50), u"+ "_s},
        {u"T"_s, u"Transfer"_s, u"recordTransaction.transactionTypes.transfer"_s, QColor(0x21, 0x96, 0xf3), u"+ "_s},
    };
    return styles[static_cast<int>(type)];
}

// Expense is the fallback: "I" and "T" are recognised, and "E", an empty text or an unknown code
// all give Expense.
RecordType recordTypeOfCode(const QString &code)
{
    for (const RecordType type : {RecordType::Income, RecordType::Transfer})
        if (recordTypeStyle(type).code == code)
            return type;
    return RecordType::Expense;
}

const std::vector<StatusOption> &statusOptions()
{
    static const std::vector<StatusOption> options{
        {u"Reconciled"_s, u"recordTransaction.status.reconciled"_s},
        {ClearedStatus, u"recordTransaction.status.cleared"_s},
        {u"Uncleared"_s, u"recordTransaction.status.uncleared"_s},
    };
    return options;
}

// The old id is cleared first, so a new name is never paired with the previous label's id. An
// empty or blank name takes the label off. Case and outer spaces don't matter for the match: "
// Feed " finds a label "feed", though labelName keeps the user's "Feed".
void TransactionForm::chooseLabel(const QString &name, std::span<const db::TypeRow> types)
{
    labelName = name.trimmed();
    labelId.reset();
    if (labelName.isEmpty())
        return;
    // The farm's label of that name; a label only this device knows goes without an id.
    for (const db::TypeRow &type : types) {
        if (type.typeType == u"record_label"_s && type.typeName.trimmed().compare(labelName, Qt::CaseInsensitive) == 0) {
            labelId = type.typeId;
            return;
        }
    }
}

// Takes the first account marked as default, or the first of the list when none is marked: of A, B
// (default) and C (default) it picks B. An empty list leaves the form without an account, and any
// earlier selection is lost.
void TransactionForm::selectDefaultAccount(std::span<const db::Account> accounts)
{
    fromAccountId.reset();
    fromAccountName.clear();
    if (accounts.empty())
        return;
    const db::Account *chosen = &accounts.front();
    for (const db::Account &account : accounts) {
        if (account.isDefault.value_or(false)) {
            chosen = &account;
            break;
        }
    }
    fromAccountId = chosen->accountId;
    fromAccountName = chosen->accountName;
}

// Reads with the C locale, so the decimal mark is a point whatever the device's language. None
// stands for empty, unreadable, non-finite, non-positive or too large.
std::optional<double> parseTransactionAmount(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // Rounded to cents before the range is tested, so the limits apply to the value that is used:
    // 12.346 becomes 12.35, 0.006 passes as 0.01, and 0.004 becomes 0 and is refused.
    const double rounded = std::round(value * 100.0) / 100.0;
    if (rounded <= 0 || rounded > MaxTransactionAmount)
        return std::nullopt;
    return rounded;
}

// Drops the sign, since the record type carries the direction: -250 reads "250.0" and 12.5 reads
// "12.5". The fixed format avoids an exponent for large amounts. A non-finite amount gives "0.0",
// which parseTransactionAmount() refuses, so the user has to enter one.
QString amountTextOf(double amount)
{
    const double magnitude = std::abs(amount);
    if (!std::isfinite(magnitude))
        return u"0.0"_s;
    QString text = QString::number(magnitude, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.'))
        text += u".0"_s;
    return text;
}

// Returns the message for the first failed test, or an empty text when the form can be sent. The
// order matters for the last test, which reads both account ids and relies on the earlier ones
// having found them set.
QString transactionCheckFailure(const TransactionForm &form, const locale::Translations &t)
{
    if (!parseTransactionAmount(form.amountText))
        return t.translate(u"recordTransaction.validation.enterValidAmount"_s);
    if (!form.fromAccountId)
        return t.translate(u"financeMessages.selectAccount"_s);
    if (!form.categoryId)
        return t.translate(u"recordTransaction.validation.selectCategory"_s);
    if (form.recordType == RecordType::Transfer) {
        if (!form.toAccountId)
            return t.translate(u"financeMessages.selectDestination"_s);
        if (*form.toAccountId == *form.fromAccountId)
            return t.translate(u"recordTransaction.validation.sameAccount"_s);
    }
    return {};
}

// The text is local time to the millisecond and carries no offset; five past seven in the morning
// ends in "T07:05:00.000".
QString isoLocalText(const QDateTime &dateTime)
{
    return dateTime.toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
}

// Optional values that are not set are mostly left out rather than sent as null.
json transactionMap(const TransactionForm &form, std::optional<qint64> farmId)
{
    json map = json::object();
    if (farmId)
        map["farmId"] = *farmId;
    if (form.fromAccountId)
        map["accountId"] = *form.fromAccountId;
    // A destination chosen while the form was a transfer means nothing for an income or expense: sending it
    // could move money to an account the user no longer sees.
    if (form.recordType == RecordType::Transfer && form.toAccountId)
        map["toAccountId"] = *form.toAccountId;
    map["recordType"] = recordTypeCode(form.recordType).toStdString();
    // An unreadable amount would turn into 0 here, which is why transactionCheckFailure() must
    // come first. Only an expense is negative: 250 is sent as -250 for an expense and as 250 for
    // an income or transfer.
    const double amount = parseTransactionAmount(form.amountText).value_or(0.0);
    map["amount"] = form.recordType == RecordType::Expense ? -amount : amount;
    if (form.categoryId)
        map["subcategory"] = *form.categoryId;
    // 0 stands for no order, as formOfTransaction() sets it.
    if (form.orderId >= 1)
        map["orderId"] = form.orderId;
    map["date"] = isoLocalText(form.dateTime).toStdString();
    // A known id wins over the name. A new transaction without a label gets neither key.
    if (form.labelId)
        map["labelId"] = *form.labelId;
    else if (!form.labelName.isEmpty())
        map["labelName"] = form.labelName.toStdString(); // made on this device: created on the server first
    else if (form.transactionId)
        map["labelId"] = nullptr; // an update keeps what it leaves out: a label taken off must be said
    if (form.paymentMethodId)
        map["paymentMethodId"] = *form.paymentMethodId;
    if (form.status != ClearedStatus && !form.status.isEmpty())
        map["status"] = form.status.toStdString();
    if (form.transactionId)
        map["transactionId"] = *form.transactionId;
    return map;
}

// Gives "Parent > Category", or the category's name alone when there is no parent.
QString categoryPathLabel(const db::TypeRow &category, const std::optional<db::TypeRow> &parent,
                          const locale::Translations &t)
{
    if (!parent)
        return typeName(category, t);
    return typeName(*parent, t) + u" > "_s + typeName(category, t);
}

// An account without an active flag counts as active. While no farm is selected, the active
// accounts of all farms are returned; without loaded farm data the list is empty.
std::vector<db::Account> bookableAccounts(const farm::FarmDataState &state)
{
    std::vector<db::Account> accounts;
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded)
        return accounts;
    for (const db::Account &account : *loaded->accounts)
        if (account.isActive.value_or(true) && (!loaded->selectedFarmId || account.farmId == *loaded->selectedFarmId))
            accounts.push_back(account);
    return accounts;
}

// The ids and the amount come from the row alone, so they are set even when the farm data is not
// loaded; just the names and labels then stay empty.
TransactionForm formOfTransaction(const db::Transaction &transaction, const farm::FarmDataState &state,
                                  const locale::Translations &t)
{
    TransactionForm form;
    form.transactionId = transaction.transactionId;
    form.labelId = transaction.labelId;
    form.paymentMethodId = transaction.paymentMethodId;
    form.recordType = recordTypeOfCode(transaction.recordType);
    form.amountText = amountTextOf(transaction.amount);
    form.fromAccountId = transaction.accountId;
    form.toAccountId = transaction.toAccountId;
    form.categoryId = transaction.subcategory;
    form.orderId = transaction.orderId.value_or(0);
    form.dateTime = db::dateFromDayNumber(transaction.date);
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded)
        return form;
    // Names come from every account the farm data holds, so a deactivated account of an old transaction still
    // reads as itself.
    form.fromAccountName = accountName(*loaded->accounts, form.fromAccountId);
    form.toAccountName = accountName(*loaded->accounts, form.toAccountId);
    const std::span<const db::TypeRow> types(*loaded->types);
    if (form.categoryId) {
        // A category not found among the types leaves the label empty but keeps its id in the
        // form.
        if (const std::optional<db::TypeRow> category = ui::findMatchingType(*form.categoryId, types)) {
            std::optional<db::TypeRow> parent = ui::typeCategoryFilter(*category, types);
            // A main category heads its own group: it has no parent to show before it.
            if (parent && parent->typeId == category->typeId)
                parent.reset();
            form.categoryLabel = categoryPathLabel(*category, parent, t);
        }
    }
    // If the label's row is missing, the name stays empty while labelId remains, and
    // transactionMap() still sends that id.
    if (const db::TypeRow *label = typeWith(types, form.labelId, u"record_label"_s))
        form.labelName = label->typeName;
    if (const db::TypeRow *method = typeWith(types, form.paymentMethodId, u"payment_method_type"_s))
        form.paymentMethod = *method;
    return form;
}

// Takes the pair of ids as the category picker reports it. A main category that is not given or
// not found leaves the category's name alone; an unknown category or unloaded farm data gives an
// empty text.
QString chosenCategoryLabel(qint64 typeId, std::optional<qint64> mainId, const farm::FarmDataState &state,
                            const locale::Translations &t)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(state);
    if (!loaded)
        return {};
    const std::span<const db::TypeRow> types(*loaded->types);
    const std::optional<db::TypeRow> category = ui::findMatchingType(typeId, types);
    if (!category)
        return {};
    const std::optional<db::TypeRow> parent = mainId ? ui::findMatchingType(*mainId, types) : std::nullopt;
    return categoryPathLabel(*category, parent, t);
}

} // namespace tolvane::finance
