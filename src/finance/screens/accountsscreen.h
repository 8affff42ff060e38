#pragma once

#include "database/rows/financetables.h"
#include "finance/screens/financescreenservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tolvane::finance {

/// One account of the list: a circle in the account's colour with a bank icon, the name, the currency and the
/// account type's name, and a chevron. A tap calls `onTap`.
class AccountListTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountListTile)
public:
    AccountListTile(const FinanceScreenServices &services, db::Account account, std::function<void()> onTap,
                    QWidget *parent = nullptr);

    const db::Account &account() const { return m_account; }
    QString subtitle() const;
    /// The colour the circle is drawn in.
    QColor circleColour() const;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    db::Account m_account;
    std::function<void()> m_onTap;
    QLabel *m_subtitle;
};

/// One account shown as a form: its name, currency, colour and flags. Nothing on it changes the account.
class AccountFormScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountFormScreen)
public:
    AccountFormScreen(FinanceServicesPtr services, db::Account account, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QColor colour() const;

private:
    FinanceServicesPtr m_services;
    db::Account m_account;
    QLineEdit *m_name;
};

/// The selected farm's finance accounts, rebuilt with every farm data state; "+" opens the create-account
/// screen, a tile opens its account.
class AccountsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountsScreen)
public:
    explicit AccountsScreen(FinanceServicesPtr services, QWidget *parent = nullptr);

    QList<AccountListTile *> tiles() const;
    bool showsEmptyState() const;
    QPushButton *addButton() const { return m_add; }
    QPushButton *emptyAddButton() const { return m_emptyAdd; }
    QPushButton *refreshButton() const { return m_refresh; }
    bool refreshing() const { return m_refreshing; }

    /// Asks the farm data store for a full reload and keeps the indicator turning for the refresh time.
    QCoro::Task<> refresh();

private:
    void rebuild();
    QCoro::Task<> openCreateAccount();
    QCoro::Task<> openAccount(db::Account account);

    FinanceServicesPtr m_services;
    QStackedWidget *m_body;
    QWidget *m_list;
    QVBoxLayout *m_rows;
    QPushButton *m_add;
    QPushButton *m_emptyAdd;
    QPushButton *m_refresh;
    bool m_refreshing = false;
};

} // namespace tolvane::finance
