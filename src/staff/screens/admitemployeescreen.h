#pragma once

#include "staff/screens/staffscreenservices.h"
#include "ui/selectors/selectableentity.h"

#include <QtWidgets/QWidget>

#include <optional>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tolvane::staff {

/// The last step of an accepted request: a manager gets the whole farm and, by choice, finance access; any other
/// role the whole farm or chosen places, flocks and animals. Closes with true once admitted.
class AdmitEmployeeScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AdmitEmployeeScreen)
public:
    AdmitEmployeeScreen(StaffServicesPtr services, nlohmann::json request, QWidget *parent = nullptr);

    bool isManagerOffer() const;
    /// The translation key of why the server would refuse this admission whatever is chosen (an owner role; a
    /// manager offer admitted by someone other than the owner); none when it may go ahead.
    std::optional<QString> refusalKey() const;
    /// Whether Admit may be pressed now: never while the manager check runs or after it found a manager.
    bool canAdmit() const;
    bool checkingManager() const { return m_checking; }
    bool hasExistingManager() const { return m_hasManager; }
    QPushButton *admitButton() const { return m_admit; }
    QCheckBox *wholeFarmSwitch() const { return m_wholeFarmSwitch; }
    QCheckBox *financeSwitch() const { return m_financeSwitch; }
    void setChosenScopes(QList<ui::SelectableEntity> scopes);
    const QList<ui::SelectableEntity> &chosenScopes() const { return m_scopes; }

    /// The admission body as it would be sent now.
    nlohmann::ordered_json admissionBody() const;
    QCoro::Task<> selectScopes();
    QCoro::Task<> submitAdmission();

private:
    QCoro::Task<> checkExistingManager();
    void rebuild();

    StaffServicesPtr m_services;
    nlohmann::json m_request;
    QStackedWidget *m_body;
    QWidget *m_progress;
    QWidget *m_form;
    QVBoxLayout *m_rows;
    QPushButton *m_cancel;
    QPushButton *m_admit;
    QCheckBox *m_wholeFarmSwitch = nullptr;
    QCheckBox *m_financeSwitch = nullptr;
    bool m_checking = true;
    bool m_hasManager = false;
    std::optional<QString> m_managerName;
    bool m_wholeFarm = true;
    bool m_finance = false;
    bool m_submitting = false;
    QList<ui::SelectableEntity> m_scopes;
};

} // namespace tolvane::staff
