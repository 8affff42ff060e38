#pragma once

#include "database/rows/financetables.h"
#include "finance/screens/financescreenservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <vector>

class QPushButton;
class QVBoxLayout;

namespace tolvane::finance {

/// The Finance tab's page until the finance dashboard exists: the balances of the farm's accounts, a button
/// that records a transaction, the latest transactions (a tap opens one to edit or delete) and the way to the
/// finance settings. It follows the farm data; the transactions are read again with every new farm data state.
class FinanceHomePage final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FinanceHomePage)
public:
    static constexpr int RecentCount = 20;

    /// `Embedded` leaves out the page's own top bar and scrolling, for a place inside a scrolling list (the
    /// finance dashboard's first item); the settings button then heads the accounts.
    enum Form { Page, Embedded };

    explicit FinanceHomePage(FinanceServicesPtr services, QWidget *parent = nullptr);
    FinanceHomePage(FinanceServicesPtr services, Form form, QWidget *parent = nullptr);

    QPushButton *recordButton() const { return m_record; }
    QPushButton *settingsButton() const { return m_settings; }
    /// The row of a listed transaction, or nullptr.
    QWidget *transactionRow(qint64 transactionId) const;
    /// The balance text of a listed account ("KES 1,250.00"), empty when it is not listed.
    QString balanceText(qint64 accountId) const;
    const std::vector<db::Transaction> &transactions() const { return m_transactions; }
    bool loading() const { return m_loading; }

    /// Reads the latest transactions of the selected farm again.
    QCoro::Task<> reload();

Q_SIGNALS:
    /// The transactions list was rebuilt.
    void shown();

private:
    void rebuildBalances();
    void rebuildTransactions();
    QWidget *transactionRowFor(const db::Transaction &transaction, QWidget *parent);
    QCoro::Task<> open(std::optional<db::Transaction> transaction);
    QString tr(const QString &key) const;

    FinanceServicesPtr m_services;
    QPushButton *m_record;
    QPushButton *m_settings;
    QWidget *m_content;
    QVBoxLayout *m_balances;
    QVBoxLayout *m_recent;
    std::vector<db::Transaction> m_transactions;
    bool m_loading = true;
    /// Reads are numbered; one that ends after a newer one started is dropped.
    quint64 m_reads = 0;
};

/// An amount as it is shown: its currency, then the number with two decimals ("KES 1,250.00"); the sign in
/// front for a negative amount.
QString moneyText(double amount, const QString &currency);

} // namespace tolvane::finance
