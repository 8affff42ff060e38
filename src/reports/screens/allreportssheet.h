#pragma once

#include "dashboard/data/recentdatareports.h"
#include "reports/screens/listviewparts.h"
#include "reports/screens/reportsteps.h"
#include "reports/reportlists.h"

#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <nlohmann/json.hpp>

#include <qcoro/qcorotask.h>

class QStackedLayout;
class QTimer;

namespace tolvane::dashboard { class CardDataWatch; }
namespace tolvane::reports {

class WindowedList;

/// The reports of the selected farm from the last 72 hours, newest first: what each says, who reported it and
/// when, and a way to delete it. A report whose deletion is under way is struck through with the hours left,
/// counted down while the list is open. The list is the dashboard store's; the view asks for it when it opens,
/// after a deletion and whenever the farm data changed, and shows whatever the store holds for the farm.
class AllReportsSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AllReportsSheet)
public:
    explicit AllReportsSheet(ReportScreenServices services, QWidget *parent = nullptr);
    ~AllReportsSheet() override;

    /// Asks the store for the list (feature 907 and a loaded farm, or nothing).
    void requestList();
    /// Whether the empty panel shows instead of the list.
    bool showsEmptyPanel() const;
    WindowedList *list() const { return m_list; }
    /// The reports listed now.
    int reportCount() const;

    /// The confirmation and deletion behind a row's delete button.
    QCoro::Task<> deleteReport(qint64 reportId, QString displayName);

private:
    void render();
    void onFarmDataChanged();
    QWidget *buildRow(int index);
    QString dataKey() const;

    ReportScreenServices m_services;
    dashboard::CardDataWatch *m_watch = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_empty = nullptr;
    WindowedList *m_list = nullptr;
    QTimer *m_countdown = nullptr;
    /// The list on show, shared with the store's state; a row is made JSON when it is shown.
    dashboard::RecentReports m_rows;
    ListDeletions m_deletions;
    std::optional<qint64> m_farmId;
    qint64 m_generation = 0;
};

/// Shows the recent reports under the header "All Reports" in a sheet over `context`.
QCoro::Task<> showAllReportsSheet(QWidget *context, ReportScreenServices services);

} // namespace tolvane::reports
