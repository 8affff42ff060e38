#pragma once

#include "database/rows/financetables.h"
#include "database/rows/typerow.h"
#include "farm/farmdatastates.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <vector>

namespace tolvane::locale { class Translations; }

// What the record-transaction form holds and the rules it follows before a transaction is sent.
namespace tolvane::finance {

enum class RecordType { Expense, Income, Transfer };

/// How a record type is stored and shown.
struct RecordTypeStyle {
    /// "E", "I" or "T".
    QString code;
    /// "Expense", "Income" or "Transfer".
    QString name;
    QString selectorKey;
    /// Red, green or blue.
    QColor colour;
    /// What stands before the amount: "- " for an expense, else "+ ".
    QString sign;
};
const RecordTypeStyle &recordTypeStyle(RecordType type);

inline QString recordTypeCode(RecordType type)
{
    return recordTypeStyle(type).code;
}
/// The type of a stored code; any code but "I" and "T" is an expense.
RecordType recordTypeOfCode(const QString &code);
inline QString recordTypeName(RecordType type)
{
    return recordTypeStyle(type).name;
}

/// The status options of a transaction, in the order they are offered. Their values do not depend on the
/// display language; only a status other than "Cleared" is sent.
struct StatusOption {
    QString value;
    QString labelKey;
};
const std::vector<StatusOption> &statusOptions();
inline const QString ClearedStatus = QStringLiteral("Cleared");

/// The largest amount a transaction may carry, as the server takes it.
inline constexpr double MaxTransactionAmount = 1e12;

/// The values of the record-transaction form.
struct TransactionForm {
    RecordType recordType = RecordType::Expense;
    QString amountText;
    std::optional<qint64> fromAccountId;
    QString fromAccountName;
    std::optional<qint64> toAccountId;
    QString toAccountName;
    std::optional<qint64> categoryId;
    QString categoryLabel;
    std::optional<db::TypeRow> paymentMethod;
    std::optional<qint64> paymentMethodId;
    QDateTime dateTime;
    QString labelName;
    std::optional<qint64> labelId;
    qint64 orderId = 0;
    QString status = ClearedStatus;
    /// The id of the transaction being edited; none for a new one.
    std::optional<qint64> transactionId;

    /// Takes `name` (empty: no label) and the id of the farm's "record_label" type of that name, if any.
    void chooseLabel(const QString &name, std::span<const db::TypeRow> types);
    /// The first default account, else the first account; cleared when there are none.
    void selectDefaultAccount(std::span<const db::Account> accounts);
};

/// The amount a text stands for, rounded to cents: none unless it is a finite decimal number above 0 (after
/// rounding) and no larger than the limit.
std::optional<double> parseTransactionAmount(const QString &text);

/// What the form shows of a stored amount: its absolute value as the shortest decimal text that reads back
/// the same, with one decimal place for a whole number ("250.0", "12.5").
QString amountTextOf(double amount);

/// The message of the first check the form fails, in the order the submit button checks them; empty when the
/// form may be sent.
QString transactionCheckFailure(const TransactionForm &form, const locale::Translations &t);

/// The local date and time as the server reads it: "2026-03-14T09:30:00.000".
QString isoLocalText(const QDateTime &dateTime);

/// The body of the create or update request. Absent values are left out; a destination only goes with a
/// transfer, and "transactionId" only with an edited transaction, whose missing label goes as a null "labelId"
/// (an update keeps what it leaves out). A label the farm's types do not hold yet goes as "labelName", which the
/// finance operations turn into a label id before sending. The amount is rounded to cents and negative for an
/// expense.
nlohmann::json transactionMap(const TransactionForm &form, std::optional<qint64> farmId);

/// "<main> > <category>" with the parent, else the category's own name, localized.
QString categoryPathLabel(const db::TypeRow &category, const std::optional<db::TypeRow> &parent,
                          const locale::Translations &t);

/// The accounts the form offers: the selected farm's active ones, in the order the farm data holds them.
std::vector<db::Account> bookableAccounts(const farm::FarmDataState &state);

/// The form of an edited transaction, filled from the row and (when loaded) the farm data: names of its
/// accounts, its category path, label and payment method. The status stays cleared; the date is the local
/// start of its day.
TransactionForm formOfTransaction(const db::Transaction &transaction, const farm::FarmDataState &state,
                                  const locale::Translations &t);

/// The form's label and path of category `typeId` chosen under main category `mainId` (none for a main
/// category); the label stays empty when the farm data does not know the type.
QString chosenCategoryLabel(qint64 typeId, std::optional<qint64> mainId, const farm::FarmDataState &state,
                            const locale::Translations &t);

} // namespace tolvane::finance
