#pragma once

#include "farm/operationcalls.h"

#include "database/rows/financetables.h"
#include "finance/screens/financescreenservices.h"
#include "finance/screens/transactionform.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tolvane::finance {

namespace widgets { class Tile; }

/// The form on which an expense, income or transfer of the selected farm is recorded, or an existing
/// transaction edited or deleted. It closes with true after a save or a sent delete, without a value when
/// the user leaves otherwise. It follows the farm data (accounts, types) and the access maps without touching
/// what the user entered.
class RecordTransactionScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordTransactionScreen)
public:
    explicit RecordTransactionScreen(FinanceServicesPtr services, std::optional<db::Transaction> transaction = std::nullopt,
                                     QWidget *parent = nullptr);
    /// A new transaction filled in from `original` and dated now: saving it records another transaction and
    /// leaves `original` as it is.
    static RecordTransactionScreen *copyOf(FinanceServicesPtr services, const db::Transaction &original,
                                           QWidget *parent = nullptr);
    ~RecordTransactionScreen() override;

    const TransactionForm &form() const { return m_form; }
    bool editing() const { return m_edited.has_value(); }
    bool submitting() const { return m_submitting; }
    /// The access panel stands in for the form.
    bool showsAccessPanel() const;

    QLineEdit *amountField() const { return m_amount; }
    QLabel *amountSign() const { return m_sign; }
    QLabel *currencyChip() const { return m_currency; }
    QPushButton *typeButton(RecordType type) const;
    QPushButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }
    /// Null without the right to delete, or for a new transaction.
    QPushButton *deleteButton() const;
    QWidget *deleteRestrictedNotice() const;
    widgets::Tile *fromAccountTile() const { return m_fromTile; }
    widgets::Tile *toAccountTile() const { return m_toTile; }
    widgets::Tile *categoryTile() const { return m_categoryTile; }
    widgets::Tile *paymentTile() const { return m_paymentTile; }
    widgets::Tile *dateTile() const { return m_dateTile; }
    widgets::Tile *labelTile() const { return m_labelTile; }
    widgets::Tile *orderTile() const { return m_orderTile; }
    widgets::Tile *statusTile() const { return m_statusTile; }
    widgets::Tile *contactTile() const { return m_contactTile; }
    QWidget *noAccountsNotice() const { return m_noAccounts; }
    QWidget *transferNeedsNotice() const { return m_transferNeeds; }
    QWidget *moreDetails() const { return m_more; }
    /// The colour of the header, selector, amount card and submit button.
    QColor typeColour() const;

    /// What the controls do with their choice.
    void setRecordType(RecordType type);
    void chooseFromAccount(const db::Account &account);
    void chooseToAccount(const db::Account &account);
    void chooseCategory(qint64 typeId, std::optional<qint64> mainCategoryId);
    void choosePaymentMethod(const db::TypeRow &method);
    void chooseDateTime(const QDateTime &dateTime);
    void chooseLabel(const std::optional<QString> &label);
    void chooseStatus(const QString &value);
    /// The submit button's action; completes when this submission has ended.
    QCoro::Task<> submit();
    /// The cancel button's action: closes at once while nothing was typed, else asks first.
    QCoro::Task<> cancel();
    /// The delete button's action: asks, then sends the deletion and closes with true without waiting.
    QCoro::Task<> confirmDelete();
    /// The date picker, then the time picker; the value changes only when both were confirmed.
    QCoro::Task<> pickDateTime();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    /// Opens on `form` as given (a copy of another transaction).
    RecordTransactionScreen(FinanceServicesPtr services, TransactionForm form, QWidget *parent);
    void build();
    void fitAmountField();
    QWidget *buildForm();
    QWidget *buildHeader(QWidget *parent);
    QWidget *buildGeneral(QWidget *parent);
    /// A notice that the farm lacks an account, in `colour`: the text "<keys>.message" over a button that
    /// opens the create-account screen.
    QWidget *createAccountNotice(const QColor &colour, const QString &keys, const QString &buttonKey, QWidget *parent);
    QWidget *buildMore(QWidget *parent);
    void refreshGate();
    void refresh();
    void refreshDeleteArea();
    void setSubmitting(bool submitting);
    void reselectDefaultAccountLater();
    QCoro::Task<> openAccountPicker(bool destination);
    QCoro::Task<> openCategories();
    QCoro::Task<> openPaymentMethods();
    QCoro::Task<> openLabels();
    QCoro::Task<> openOrders();
    QCoro::Task<> openStatus();
    QCoro::Task<> openCreateAccount(bool reportResult);
    /// The question of the keys under `keys` ("<keys>.title", "<keys>.message" and the two buttons).
    QCoro::Task<bool> ask(QString name, QString keys, QString cancelKey, QString confirmKey);
    QString tr(const QString &key) const;

    FinanceServicesPtr m_services;
    std::optional<db::Transaction> m_edited;
    TransactionForm m_form;
    bool m_submitting = false;
    farm::ClientRequestIds m_requestIds;
    bool m_accessAllowed = false;
    bool m_deleteAllowed = false;
    QStackedWidget *m_gate;
    QWidget *m_panel = nullptr;
    QWidget *m_formPage = nullptr;
    QWidget *m_header = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_types[3] = {nullptr, nullptr, nullptr};
    QLabel *m_sign = nullptr;
    QLabel *m_currency = nullptr;
    QLineEdit *m_amount = nullptr;
    widgets::Tile *m_fromTile = nullptr;
    QWidget *m_noAccounts = nullptr;
    QWidget *m_toSlot = nullptr;
    widgets::Tile *m_toTile = nullptr;
    QWidget *m_transferNeeds = nullptr;
    widgets::Tile *m_categoryTile = nullptr;
    widgets::Tile *m_paymentTile = nullptr;
    widgets::Tile *m_dateTile = nullptr;
    QWidget *m_more = nullptr;
    widgets::Tile *m_labelTile = nullptr;
    widgets::Tile *m_orderTile = nullptr;
    widgets::Tile *m_statusTile = nullptr;
    widgets::Tile *m_contactTile = nullptr;
    QWidget *m_deleteArea = nullptr;
    QPushButton *m_submit = nullptr;
};

/// Opens the record-transaction screen over `context` as a page: for `transaction` when given, else for a new
/// one. True after a save or a sent delete; none when the user left otherwise or `context` has no navigator.
QCoro::Task<std::optional<bool>> showRecordTransactionScreen(QWidget *context, FinanceServicesPtr services,
                                                             std::optional<db::Transaction> transaction = std::nullopt);
/// Opens the record-transaction screen for a new transaction filled in from `original` (see copyOf).
QCoro::Task<std::optional<bool>> showDuplicateTransactionScreen(QWidget *context, FinanceServicesPtr services,
                                                                db::Transaction original);

} // namespace tolvane::finance
