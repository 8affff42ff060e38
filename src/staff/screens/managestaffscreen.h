#pragma once

#include "farm/farmsummaries.h"
#include "staff/screens/staffscreenservices.h"
#include "staff/screens/staffwidgets.h"

#include <QtWidgets/QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tolvane::staff {

/// One member of the staff list: avatar, name, status badge, role and staff id; a tap opens the member.
class StaffCard final : public widgets::TapCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffCard)
public:
    StaffCard(const StaffScreenServices &services, const farm::StaffSummary &member, std::function<void()> onTap,
              QWidget *parent = nullptr);
    qint64 staffId() const { return m_staffId; }

private:
    qint64 m_staffId;
};

/// The selected farm's staff from the farm data: a search over name, user id and role, the totals of what the
/// search keeps (all, active, suspended), and one card per member. Follows every farm data state.
class ManageStaffScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ManageStaffScreen)
public:
    explicit ManageStaffScreen(StaffServicesPtr services, QWidget *parent = nullptr);

    /// The members the search keeps, in the farm data's order.
    static std::vector<farm::StaffSummary> filtered(const std::vector<farm::StaffSummary> &staff, const QString &query);

    QLineEdit *searchField() const { return m_search; }
    QList<StaffCard *> cards() const;
    /// The three totals as shown: all, active, suspended.
    QList<int> totals() const;
    bool showsEmptyState() const;
    bool showsProgress() const;

private:
    void rebuild();
    void openMember(const farm::StaffSummary &member);

    StaffServicesPtr m_services;
    QStackedWidget *m_body = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_content = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_totals[3]{};
    QWidget *m_listHost = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_empty = nullptr;
    QLabel *m_emptyText = nullptr;
};

} // namespace tolvane::staff
