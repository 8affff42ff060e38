#pragma once

#include "database/rows/financetables.h"
#include "finance/screens/financescreenservices.h"
#include "finance/screens/transactionsscreen.h"
#include "ui/cards/dashboardcard.h"

#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tolvane::finance {

/// The finance dashboard's six newest transactions in the rows of the transactions list, a way to the full list
/// and, at each row's end, a delete button that asks first. The card reads "recentTransactionsData" only; a
/// deletion reaches the farm data, after which the card base asks for the list again.
class RecentTransactionsCard final : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecentTransactionsCard)
public:
    static constexpr int MaxShown = 6;

    RecentTransactionsCard(ui::DashboardContextPtr context, FinanceServicesPtr services, QWidget *parent = nullptr);

    /// The rows shown now.
    const std::vector<db::Transaction> &shown() const { return m_shown; }
    bool showsLoading() const { return m_loading; }
    QPushButton *seeAllButton() const { return m_seeAll; }
    /// Asks, then deletes the listed transaction whose id is `idText`; completes when the flow ended.
    QCoro::Task<> confirmAndDelete(QString idText);

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    QString tr(const QString &key) const;

    FinanceServicesPtr m_services;
    QLabel *m_title;
    QPushButton *m_seeAll;
    QVBoxLayout *m_rows;
    std::vector<db::Transaction> m_shown;
    bool m_loading = true;
    /// A deletion is asked about or waits for its answer; a second tap meanwhile does nothing.
    bool m_deleting = false;
};

/// One painted transaction row with a control at its end (the card's delete button).
class TransactionRowWidget final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionRowWidget)
public:
    TransactionRowWidget(db::Transaction transaction, TransactionRowLook look, const locale::Translations &t,
                         QWidget *parent = nullptr);
    const db::Transaction &transaction() const { return m_transaction; }
    const TransactionRowLook &look() const { return m_look; }
    QSize sizeHint() const override;

Q_SIGNALS:
    /// The control at the row's end was pressed.
    void controlPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    db::Transaction m_transaction;
    TransactionRowLook m_look;
    const locale::Translations &m_t;
};

} // namespace tolvane::finance
