#pragma once

#include "flocks/screens/flockmanagementservices.h"
#include "flocks/trackedproduce.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;

namespace tolvane::flocks {

/// What the user did in the produce edit dialog.
struct ProduceEditResult {
    enum class Action { None, Save, SetPrimary };
    Action action = Action::None;
    /// For a save: the checked, trimmed fields and the price in hundredths.
    QString name;
    QString unit;
    qint64 cents = 0;
};

/// The edit dialog of one tracked produce: name (custom produce only), unit and price per unit, with the role and
/// kind as badges; delete for a custom produce (its confirmation says deletion is not offered yet), set as primary
/// for a secondary one.
class ProduceEditDialog final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ProduceEditDialog)
public:
    ProduceEditDialog(FlockManagementServicesPtr services, ProduceOption option, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *unitField() const { return m_unit; }
    QLineEdit *priceField() const { return m_price; }
    /// Checks the fields; closes with a save when they pass, else shows why under them.
    void save();

private:
    void finish(ProduceEditResult result);
    QCoro::Task<> confirmDelete();

    FlockManagementServicesPtr m_services;
    ProduceOption m_option;
    QLineEdit *m_name;
    QLineEdit *m_unit;
    QLineEdit *m_price;
    QLabel *m_nameError;
    QLabel *m_unitError;
    QLabel *m_priceError;
    QLabel *m_priceLabel;
};

/// Shows the edit dialog centred over `context`; completes with what the user chose (None when dismissed).
QCoro::Task<ProduceEditResult> showProduceEditDialog(QWidget *context, FlockManagementServicesPtr services,
                                                     ProduceOption option);

} // namespace tolvane::flocks
