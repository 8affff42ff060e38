#pragma once

// The two full lists of the Activity tab: every schedule of the farm (with its scope and staff filters and the
// way to delete one) and the activities due today with how far each was done. Both only ask the dashboard
// store for their list and show what it holds for exactly the inputs they asked with.

#include "activities/screens/schedulingservices.h"
#include "dashboard/data/activitylists.h"
#include "dashboard/data/dashboarddatastate.h"

#include <QtCore/QSet>
#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QComboBox;
class QHBoxLayout;
class QListView;
class QPushButton;
class QStackedLayout;

namespace tolvane::dashboard { class DashboardDataStore; }
namespace tolvane::activities {

struct ActivityViewServices {
    SchedulingServicesPtr scheduling;
    dashboard::DashboardDataStore &dashboard;
};
using ActivityViewServicesPtr = std::shared_ptr<const ActivityViewServices>;

// ---- The full views ----

class ScheduleListModel;
class DueListModel;

/// What both lists share: the scope filter row (the scope type drop-down and, for a type other than "All",
/// the scope button), the no-access and empty panels and the list, rebuilt when the user's access changes and
/// read again whenever the dashboard store emits.
class ActivityListView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityListView)
public:
    ~ActivityListView() override;

    /// The scope type drop-down's choice ("All", "Farm", ...); "All" drops a picked scope. Asks again.
    void chooseScopeType(const QString &scopeType);
    /// The scope picked in the scope button's selector. Asks again.
    void chooseScope(const QString &scopeType, qint64 scopeId, const QString &label);

    QListView *listView() const { return m_list; }
    bool showsNoAccess() const;
    bool showsEmpty() const;

protected:
    ActivityListView(ActivityViewServicesPtr services, qint64 featureCode, QWidget *noAccess, QWidget *empty,
                     QWidget *parent);
    /// Called once by the subclass when its model and delegate are set: builds the filters, asks and reads.
    void start();
    /// The filters after the scope's (the schedules' staff drop-down).
    virtual void addFilters(QHBoxLayout *row) { Q_UNUSED(row); }
    /// Whether the scope button shows while the type choice is "All" too (today's activities), or only
    /// once a type is chosen (the schedules).
    virtual bool scopeButtonAlways() const { return false; }
    /// The key of the scope drop-down's hint; none when it has none.
    virtual QString scopeHintKey() const { return {}; }
    virtual void request() = 0;
    /// Reads the store's value; true when it lists anything.
    virtual bool read() = 0;
    void rebuildFilters();
    void readList();
    bool allowed() const;

    ActivityViewServicesPtr m_services;
    qint64 m_featureCode;
    std::optional<QString> m_scopeType;
    std::optional<qint64> m_scopeId;
    std::optional<QString> m_scopeLabel;
    QString m_scopeChoice = QStringLiteral("All");
    /// The inputs of the last request: only a value computed for exactly these is shown.
    std::optional<dashboard::RequestInputs> m_asked;
    /// The farm data generation of the last request.
    qint64 m_askedGeneration = -1;
    QListView *m_list = nullptr;

private:
    QWidget *m_filters = nullptr;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_noAccess = nullptr;
    QWidget *m_empty = nullptr;
};

/// Every schedule of the selected farm, newest first, as cards in a list view (rows are painted only when
/// shown, so thousands scroll smoothly), filtered by scope and staff. Feature 707.
class ActiveSchedulesSheet final : public ActivityListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActiveSchedulesSheet)
public:
    explicit ActiveSchedulesSheet(ActivityViewServicesPtr services, QWidget *parent = nullptr);
    ~ActiveSchedulesSheet() override;

    void chooseStaff(std::optional<qint64> staffId);
    /// The empty panel's "create a schedule" button.
    QPushButton *createButton() const;
    void requestSchedules() { request(); }
    /// Asks to delete the schedule of row `row`: the confirmation, then the deletion and a new list. A schedule
    /// whose deletion runs is not asked for again.
    QCoro::Task<> deleteRow(int row);

    /// For tests: what the last request asked and the rows listed.
    const std::optional<dashboard::RequestAllActiveActivitySchedulesData> &lastRequest() const { return m_request; }
    int rowCount() const;
    dashboard::ActivitySchedule scheduleAt(int row) const;

protected:
    void addFilters(QHBoxLayout *row) override;
    void request() override;
    bool read() override;

private:
    void addCreateButton();

    std::optional<qint64> m_staff;
    std::optional<dashboard::RequestAllActiveActivitySchedulesData> m_request;
    ScheduleListModel *m_model = nullptr;
    QSet<qint64> m_deleting;
};

/// The activities due on the farm's today, most pressing and least done first, each with its completion bar;
/// filtered by scope. Feature 702.
class ScheduledActivitiesFullView final : public ActivityListView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduledActivitiesFullView)
public:
    explicit ScheduledActivitiesFullView(ActivityViewServicesPtr services, QWidget *parent = nullptr);
    ~ScheduledActivitiesFullView() override;

    void requestScheduledActivities() { request(); }
    const std::optional<dashboard::RequestAllScheduledActivitiesData> &lastRequest() const { return m_request; }
    int rowCount() const;
    const dashboard::DueActivity *activityAt(int row) const;

protected:
    void request() override;
    bool read() override;
    bool scopeButtonAlways() const override { return true; }
    QString scopeHintKey() const override { return QStringLiteral("activity.scheduled.filter.scopeHint"); }

private:
    std::optional<dashboard::RequestAllScheduledActivitiesData> m_request;
    DueListModel *m_model = nullptr;
};

/// The progress bar's colour: red up to 25 %, orange to 50, dark yellow to 75, then green (limited to 0..100).
QColor dueCompletionColour(double percentage);

/// Opens the lists in the shared dialog frame over `context` with their header, without waiting.
void showActiveSchedules(QWidget *context, ActivityViewServicesPtr services);
void showScheduledActivities(QWidget *context, ActivityViewServicesPtr services);

} // namespace tolvane::activities
