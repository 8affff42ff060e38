#pragma once

#include "database/rows/financetables.h"
#include "finance/screens/financescreenservices.h"

#include <QtCore/QTime>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;

// The small pieces the record-transaction screen picks with: accounts, the status and (one day) orders.
namespace tolvane::finance {

/// The accounts to pick from, one card each, the selected one raised and marked. A tap calls back with the
/// account and closes the sheet the picker lies in.
class AccountPickerSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountPickerSheet)
public:
    AccountPickerSheet(std::vector<db::Account> accounts, std::function<void(const db::Account &)> onSelected,
                       std::optional<qint64> selectedId, const locale::Translations *translations = nullptr,
                       QWidget *parent = nullptr);

    /// The card of the account with `accountId`, or nullptr.
    QWidget *card(qint64 accountId) const;
    /// The id of the card drawn as selected, none when no card is.
    std::optional<qint64> markedId() const { return m_markedId; }
    void choose(const db::Account &account);

private:
    std::function<void(const db::Account &)> m_onSelected;
    std::optional<qint64> m_markedId;
};

/// The three status options as plain tiles; a tap calls back with the option's value (the caller closes).
class TransactionStatusSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionStatusSheet)
public:
    TransactionStatusSheet(const FinanceScreenServices &services, std::function<void(const QString &)> onSelected,
                           QWidget *parent = nullptr);

    /// The tile of the option with `value`, or nullptr.
    QWidget *option(const QString &value) const;
};

/// The page behind the order tile. Orders do not exist yet: it explains them and lists none.
class OrdersPage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersPage)
public:
    explicit OrdersPage(FinanceServicesPtr services, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }

private:
    FinanceServicesPtr m_services;
    QLineEdit *m_search;
};

/// Opens an `AccountPickerSheet` over `context`; the picked account, or none when the sheet was dismissed.
QCoro::Task<std::optional<db::Account>> pickAccount(QWidget *context, std::vector<db::Account> accounts,
                                                    std::optional<qint64> selectedId,
                                                    const locale::Translations *translations);
/// Opens a `TransactionStatusSheet` over `context`; the picked value, or none.
QCoro::Task<std::optional<QString>> pickStatus(QWidget *context, FinanceServicesPtr services);

} // namespace tolvane::finance
