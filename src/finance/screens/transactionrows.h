#pragma once

// What a listed transaction shows: its record type's look, amount chip, account, payment method, category and
// day, shared by the transactions list and the recent-transactions card. Lookups go through a `RowLookups` built
// once per farm data state, never a search of the farm's rows per listed transaction.

#include "database/rows/financetables.h"
#include "database/rows/typerow.h"
#include "farm/farmdatastates.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <nlohmann/json.hpp>

#include <optional>
#include <span>

namespace tolvane::locale { class Translations; }

namespace tolvane::finance {

/// The badge of a record type code ("I", "E", "T"; any other is unknown), compared exactly.
struct RecordTypeBadge {
    QString icon;
    QColor colour;
    QString labelKey;
};
const RecordTypeBadge &recordTypeStyle(const QString &code);
QString recordTypeLabel(const QString &code, const locale::Translations &t);
/// The title of a row without a known category: a transfer is named as the transfer it is ("Transfer"), any
/// other row "Unknown".
QString uncategorisedTitle(const QString &recordType, const locale::Translations &t);

/// The symbol the rows show for a currency code; a code without one is shown itself.
QString transactionCurrencySymbol(const QString &code);
/// "+$12.50" / "-KSh3.00": the sign ("+" from zero up), the account's symbol, two decimals, no grouping.
QString amountChipText(double amount, const QString &currency);
/// The chip's short form where the whole amount has no room: the sign, the symbol and the compact number
/// ("+$12.35M"), so no digit is ever cut off.
QString compactAmountChipText(double amount, const QString &currency);
/// Whether the chip reads as a gain (its "+", green): the amount rounded to cents as the chip writes it is zero or
/// more. Decided by the figure, never by the chip's first character, which right to left is an isolate.
bool amountChipIsGain(double amount);

/// "Today", "Yesterday", "In 2 days"... for a stored day number, counted in whole days from that day's start
/// to `now`; "--" for a day that cannot be shown.
QString relativeDayLabel(qint64 dayNumber, const QDateTime &now, const locale::Translations &t);

/// A transaction as the page data lists it (the screen's edit and duplicate take it as a row).
db::Transaction transactionOfPageRow(const nlohmann::json &row, qint64 farmId);

/// The farm data's accounts, payment methods and categories by id, read once per farm data state.
class RowLookups {
public:
    RowLookups() = default;
    explicit RowLookups(const farm::FarmDataState &state);

    /// The transaction's own account, or one named "Unknown Account" in the language, in "USD", with the
    /// transaction's ids.
    db::Account accountOfTransaction(const db::Transaction &transaction, const locale::Translations &t) const;
    /// The payment method with its symbol ("💳 Card"); cash without one, and for an id the farm's payment methods
    /// lack cash too, or "💳 Unknown" when `unknownAsCash` is off.
    QString paymentMethodLabel(std::optional<qint64> paymentMethodId, const locale::Translations &t,
                               bool unknownAsCash = true) const;
    /// The category's name; without one or for an id the farm's types lack, `uncategorisedTitle` of the row's
    /// `recordType`.
    QString categoryLabel(std::optional<qint64> subcategory, const locale::Translations &t,
                          const QString &recordType = {}) const;

private:
    QHash<qint64, db::Account> m_accounts;
    QHash<qint64, db::TypeRow> m_paymentMethods;
    QHash<qint64, db::TypeRow> m_types;
};

} // namespace tolvane::finance
