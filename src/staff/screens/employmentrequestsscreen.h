#pragma once

#include "staff/screens/staffscreenservices.h"
#include "staff/screens/staffwidgets.h"

#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

#include <vector>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tolvane::staff {

/// One request of a list: the avatar in its status colour, name, role and salary, the status badge, "Admit Now"
/// for an accepted one, and a chevron. A tap anywhere calls `onTap`.
class RequestCard final : public widgets::TapCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RequestCard)
public:
    RequestCard(const StaffScreenServices &services, const nlohmann::json &request, std::function<void()> onTap,
                QWidget *parent = nullptr);

    QString statusText() const;

private:
    QString m_status;
};

/// The farm's inbox of employment requests: filter tabs (all, pending, accepted), one card per request, the
/// detail sheet with accept, reject and admit. Loads when it opens, at every tab tap, at the refresh button and
/// after each successful action; the load started last decides what is shown.
class EmploymentRequestsScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmploymentRequestsScreen)
public:
    explicit EmploymentRequestsScreen(StaffServicesPtr services, QWidget *parent = nullptr);

    QCoro::Task<> loadRequests();
    void setFilter(const QString &filter);
    QString filter() const { return m_filter; }
    const std::vector<nlohmann::json> &requests() const { return m_requests; }
    QList<RequestCard *> cards() const;
    /// "loading", "error", "empty" or "list".
    QString shownView() const;
    QString errorText() const { return m_error.value_or(QString()); }

    QCoro::Task<> openRequest(nlohmann::json request);
    QCoro::Task<> acceptRequest(nlohmann::json request);
    QCoro::Task<> rejectRequest(nlohmann::json request);
    QCoro::Task<> openAdmitFlow(nlohmann::json request);

private:
    void rebuild();
    /// Sends the farm's answer to a request and shows how it went; the list reloads either way.
    QCoro::Task<> answer(qint64 requestId, bool accept);
    /// Whether an action on this request waits for its answer (a second one is not offered meanwhile).
    bool isBusy(const nlohmann::json &request) const;

    StaffServicesPtr m_services;
    QStackedWidget *m_body;
    QWidget *m_loadingView;
    QWidget *m_errorView = nullptr;
    QWidget *m_emptyView = nullptr;
    QWidget *m_listView;
    QVBoxLayout *m_list;
    std::vector<QPushButton *> m_tabs;
    std::vector<nlohmann::json> m_requests;
    std::optional<QString> m_error;
    QString m_filter = QStringLiteral("all");
    bool m_loading = true;
    quint64 m_loadSeq = 0;
    QSet<qint64> m_busy;
};

} // namespace tolvane::staff
