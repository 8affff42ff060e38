#pragma once

#include "finance/accountdraft.h"
#include "finance/screens/financescreenservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace tolvane::finance {

namespace widgets { class Tile; }

/// The form on which a finance account is opened: name, currency, the exchange rate to the farm's default
/// currency where it differs, account type, colour and whether it counts in the statistics. It closes with
/// true once the account was created; cancel and two taps beside the form close it without a result.
class CreateAccountScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateAccountScreen)
public:
    explicit CreateAccountScreen(FinanceServicesPtr services, QWidget *parent = nullptr);
    ~CreateAccountScreen() override;

    const AccountDraft &draft() const { return m_draft; }
    bool saving() const { return m_saving; }
    /// Null when the access panel stands in for the form.
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *exchangeRateField() const { return m_rate; }
    QWidget *exchangeRateSection() const { return m_rateSection; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QCheckBox *excludeBox() const { return m_exclude; }
    widgets::Tile *currencyTile() const { return m_currencyTile; }
    widgets::Tile *accountTypeTile() const { return m_typeTile; }
    widgets::Tile *colourTile() const { return m_colourTile; }
    int backdropTaps() const { return m_backdropTaps; }

    /// What the pickers do with their choice.
    void chooseCurrency(const db::TypeRow &currency);
    void chooseAccountType(const db::TypeRow &type);
    void chooseColour(Argb colour);
    /// The save button's action; completes when this save has ended.
    QCoro::Task<> save();
    /// A tap beside the form.
    void backdropTap();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildForm();
    QWidget *buildRateSection(QWidget *parent);
    void refreshRateSection();
    void refreshSelectors();
    bool validate();
    void setSaving(bool saving);
    /// The currency picker, or the account type picker.
    QCoro::Task<> openTypePicker(bool currency);
    QCoro::Task<> openColourPicker();
    QCoro::Task<> showRateHelp();
    QString tr(const QString &key) const;
    QString withCurrencies(const QString &key, const QString &fallbackDefault) const;

    FinanceServicesPtr m_services;
    AccountDraft m_draft;
    bool m_saving = false;
    int m_backdropTaps = 0;
    QTimer *m_tapReset;
    QWidget *m_form = nullptr;
    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    widgets::Tile *m_currencyTile = nullptr;
    QWidget *m_rateSection = nullptr;
    QLineEdit *m_rate = nullptr;
    QLabel *m_rateError = nullptr;
    QLabel *m_rateHelper = nullptr;
    QLabel *m_rateInfo = nullptr;
    widgets::Tile *m_typeTile = nullptr;
    widgets::Tile *m_colourTile = nullptr;
    QLabel *m_colourBadge = nullptr;
    QCheckBox *m_exclude = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
};

/// Shows the create-account screen sliding up over `context`; true when an account was created.
QCoro::Task<std::optional<bool>> openCreateAccountScreen(QWidget *context, FinanceServicesPtr services);

} // namespace tolvane::finance
