#pragma once

#include "farm/farmsummaries.h"
#include "farm/operationoutcome.h"
#include "staff/staffmember.h"
#include "staff/screens/staffscreenservices.h"
#include "ui/selectors/selectableentity.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

class QStackedWidget;
class QVBoxLayout;

namespace tolvane::staff {

/// One staff member of the selected farm: the header, status, assigned scope and (for managers) finance access,
/// and for a viewer who may manage the member the actions: role, finance access, scope, suspension,
/// reactivation and termination. Each action waits for its own outcome; the body shows progress meanwhile.
class StaffMemberScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffMemberScreen)
public:
    StaffMemberScreen(StaffServicesPtr services, farm::StaffSummary member, QWidget *parent = nullptr);

    const StaffRecord &record() const { return m_record; }
    const QList<ui::SelectableEntity> &scopeEntries() const { return m_scopeEntries; }
    bool isLoading() const { return m_loading; }
    /// The titles of the management actions offered, in order.
    QStringList actionTitles() const;
    /// Runs the action with this title key ("staff.details.suspendStaff", ...).
    void runAction(const QString &titleKey);

    /// Reads the member's row again and rebuilds the scope entries.
    void loadStaffRecord();
    /// Asks the farm data for a reload, waits, then reads the member again.
    QCoro::Task<> refresh();

    QCoro::Task<> openChangeRoleDialog();
    QCoro::Task<> setFinanceAccess(bool granted);
    QCoro::Task<> confirmSuspend();
    QCoro::Task<> setActive(bool active);
    QCoro::Task<> confirmTerminate();
    QCoro::Task<> openAssignScopeDialog();
    QCoro::Task<> openUnassignScopeDialog();

private:
    void rebuild();
    void buildScopeEntries();
    QWidget *headerCard();
    QWidget *statusCard();
    QWidget *scopeCard();
    QWidget *financeCard();
    QWidget *managementActions();
    std::optional<qint64> currentFarmId() const;
    bool viewerIsOwner() const;
    /// Sends a change and shows its own outcome; reloads the member after a success.
    QCoro::Task<> sendChange(nlohmann::json change);
    QCoro::Task<> showOutcome(farm::OperationOutcome outcome, bool terminated);
    void warn(const QString &key);

    StaffServicesPtr m_services;
    StaffRecord m_record;
    QList<ui::SelectableEntity> m_scopeEntries;
    bool m_loading = false;
    QStackedWidget *m_body;
    QWidget *m_progress;
    QWidget *m_list;
    QVBoxLayout *m_rows;
};

} // namespace tolvane::staff
