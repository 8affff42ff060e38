#pragma once

#include "referral/referralrecords.h"

#include <memory>
#include <QtCore/QMap>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tolvane::locale { class Translations; }

namespace tolvane::referral {

/// How the withdrawal dialog closed: with an amount that passed its checks, or to change the payout method.
struct WithdrawalChoice {
    std::optional<qint64> cents;
    bool changeMethod = false;
};

/// The withdrawal dialog: the available amount, the payout method, the amount field (digits with at most two
/// decimals, prefilled with the available amount) and its checks. It closes with a WithdrawalChoice.
class WithdrawalDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WithdrawalDialog)
public:
    WithdrawalDialog(std::shared_ptr<const locale::Translations> translations, qint64 availableCents,
                     const PayoutSettings &payout, QWidget *parent = nullptr);

    QLineEdit *amountField() const { return m_amount; }
    /// "Request Withdrawal": a refusal shows on red and the dialog stays; else it closes with the cents.
    void submit();

private:
    std::shared_ptr<const locale::Translations> m_t;
    qint64 m_available;
    QLineEdit *m_amount;
};

/// The payout method sheet: PayPal or a USDT wallet, with the field the method needs. `onSaved` saves and
/// answers whether it did; the sheet then closes.
class PayoutMethodDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PayoutMethodDialog)
public:
    using OnSaved = std::function<QCoro::Task<bool>(QString method, QMap<QString, QString> details)>;
    PayoutMethodDialog(std::shared_ptr<const locale::Translations> translations, std::optional<QString> currentMethod,
                       OnSaved onSaved, QWidget *parent = nullptr);

    const QString &method() const { return m_method; }
    void chooseMethod(const QString &method);
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *walletField() const { return m_wallet; }
    QPushButton *saveButton() const { return m_save; }
    bool isSaving() const { return m_saving; }
    QCoro::Task<> save();

private:
    void showError(const QString &text);
    void redraw();

    std::shared_ptr<const locale::Translations> m_t;
    QString m_method;
    OnSaved m_onSaved;
    bool m_saving = false;
    QList<QPushButton *> m_chips;
    QWidget *m_emailRow;
    QWidget *m_walletRow;
    QLineEdit *m_email;
    QLineEdit *m_wallet;
    QPushButton *m_save;
};

} // namespace tolvane::referral
