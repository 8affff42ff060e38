#pragma once

#include "staff/screens/staffscreenservices.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QVBoxLayout;
class QPushButton;

namespace tolvane::staff {

/// Where an owner or manager starts employing: search a user (the working way in), scan a code and the job
/// market (coming later), and the farm's pending applications with a way to the requests. Its route is named
/// "staff_management", so a sent offer returns here.
class AddStaffScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddStaffScreen)
public:
    static constexpr char16_t RouteName[] = u"staff_management";

    explicit AddStaffScreen(StaffServicesPtr services, QWidget *parent = nullptr);

    int pendingCount() const { return m_pendingCount; }
    bool loadingPending() const { return m_loadingPending; }
    QPushButton *viewApplicationsButton() const { return m_view; }

    /// Pushes the screen over the navigator of `context` under its route name.
    static void open(QWidget *context, StaffServicesPtr services);

    /// Whether the page offers the feature now (else it shows the access-denied panel).
    bool featureShown() const { return m_granted; }

private:
    /// Builds the page for the feature's answer now: the access-denied panel, or the ways in and the count.
    void build();
    void followAccess();
    QCoro::Task<> loadPendingApplications();
    void showPending();

    StaffServicesPtr m_services;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_page = nullptr;
    bool m_granted = false;
    bool m_loadStarted = false;
    int m_pendingCount = 0;
    bool m_loadingPending = true;
    QWidget *m_pendingCard = nullptr;
    QLabel *m_pendingLine = nullptr;
    QLabel *m_badge = nullptr;
    QWidget *m_spinner = nullptr;
    QPushButton *m_view = nullptr;
};

} // namespace tolvane::staff
