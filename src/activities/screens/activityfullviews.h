#pragma once

// The two full lists of the Activity tab: every schedule of the farm (with its scope and staff filters and the
// way to delete one) and the activities due today with how far each was done. Both only ask the dashboard
// store for their list and show what it holds for exactly the inputs they asked with.

#include "activities/screens/schedulingservices.h"
#include "dashboard/data/activitylists.h"
#include "dashboard/data/dashboarddatastate.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QComboBox;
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

// ---- Presentation rules shared by the lists, the delete dialog and the cards ----

/// The icon name and colour of a schedule's activity type (feeding green, watering blue, ... other grey).
QString scheduleTypeIcon(const QString &activityType);
QColor scheduleTypeColour(const QString &activityType);
/// The priority badge's colour: critical or urgent red, high orange, medium blue, low green, anything else grey.
QColor priorityBadgeColour(const QString &priority);
/// The text of "priorityTypes.<priority in lower case>", the priority itself without one.
QString localizedPriorityName(const QString &priority, const locale::Translations &translations);
/// "5/3/2025" (no leading zeros); "--" for none.
QString formatDayMonthYear(const std::optional<QDate> &date);

/// What a schedule card shows under its scope and staff: two captions with their values. Quantities stored in
/// grams or millilitres are written in the farm's units.
struct ScheduleMeasures {
    QString primaryCaption, primaryText, secondaryCaption, secondaryText;
    bool operator==(const ScheduleMeasures &) const = default;
};
ScheduleMeasures scheduleMeasures(const dashboard::ActivitySchedule &schedule, const farm::FarmDataFields *farm);

/// The schedule's day of execution and of creation as calendar dates.
std::optional<QDate> scheduleExecutionDate(const dashboard::ActivitySchedule &schedule);
std::optional<QDate> scheduleCreatedDate(const dashboard::ActivitySchedule &schedule);

// ---- Deleting a schedule ----

/// "Delete Activity?": what is deleted and a red confirm button; true when the user confirmed.
bool confirmScheduleDeletion(QWidget *context, const dashboard::ActivitySchedule &schedule,
                             const locale::Translations &translations);
/// Deletes the schedule on the server and reports it in snack bars: "Deleting activity..." while it runs, then
/// its own outcome. After `services.timings.outcomeNotice` without one it says it is still waiting and keeps
/// waiting. Completes with true on success. Nothing is sent without a loaded farm.
QCoro::Task<bool> deleteSchedule(QWidget *context, SchedulingServicesPtr services, qint64 activityId);

// ---- The full views ----

class ScheduleListModel;
class DueListModel;

/// Every schedule of the selected farm, newest first, as cards in a list view (rows are painted only when
/// shown, so thousands scroll smoothly), filtered by scope and staff. Feature 707.
class ActiveSchedulesSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActiveSchedulesSheet)
public:
    explicit ActiveSchedulesSheet(ActivityViewServicesPtr services, QWidget *parent = nullptr);
    ~ActiveSchedulesSheet() override;

    /// The scope type drop-down's choice ("All", "Farm", ...); "All" drops a picked scope.
    void chooseScopeType(const QString &scopeType);
    /// The picked scope (from the scope button's selector).
    void chooseScope(const QString &scopeType, qint64 scopeId, const QString &label);
    void chooseStaff(std::optional<qint64> staffId);
    void requestSchedules();
    /// Asks to delete the schedule of row `row`: the confirmation, then the deletion and a new list.
    QCoro::Task<> deleteRow(int row);

    /// For tests: what the last request asked, the rows listed and the view.
    const std::optional<dashboard::RequestAllActiveActivitySchedulesData> &lastRequest() const { return m_request; }
    int rowCount() const;
    dashboard::ActivitySchedule scheduleAt(int row) const;
    QListView *listView() const { return m_list; }
    bool showsNoAccess() const;
    bool showsEmpty() const;

private:
    void rebuildFilters();
    void readList();

    ActivityViewServicesPtr m_services;
    std::optional<QString> m_scopeType;
    std::optional<qint64> m_scopeId;
    std::optional<QString> m_scopeLabel;
    QString m_scopeChoice = QStringLiteral("All");
    std::optional<qint64> m_staff;
    std::optional<dashboard::RequestAllActiveActivitySchedulesData> m_request;
    std::optional<dashboard::RequestInputs> m_asked;
    QWidget *m_filters = nullptr;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_noAccess = nullptr;
    QWidget *m_empty = nullptr;
    QListView *m_list = nullptr;
    ScheduleListModel *m_model = nullptr;
};

/// The activities due on the farm's today, most pressing and least done first, each with its completion bar;
/// filtered by scope. Feature 702.
class ScheduledActivitiesFullView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduledActivitiesFullView)
public:
    explicit ScheduledActivitiesFullView(ActivityViewServicesPtr services, QWidget *parent = nullptr);
    ~ScheduledActivitiesFullView() override;

    void chooseScopeType(const QString &scopeType);
    void chooseScope(const QString &scopeType, qint64 scopeId, const QString &label);
    void requestScheduledActivities();

    const std::optional<dashboard::RequestAllScheduledActivitiesData> &lastRequest() const { return m_request; }
    int rowCount() const;
    const dashboard::DueActivity *activityAt(int row) const;
    QListView *listView() const { return m_list; }
    bool showsNoAccess() const;
    bool showsEmpty() const;

private:
    void rebuildFilters();
    void readList();

    ActivityViewServicesPtr m_services;
    std::optional<QString> m_scopeType;
    std::optional<qint64> m_scopeId;
    std::optional<QString> m_scopeLabel;
    QString m_scopeChoice = QStringLiteral("All");
    std::optional<dashboard::RequestAllScheduledActivitiesData> m_request;
    std::optional<dashboard::RequestInputs> m_asked;
    QWidget *m_filters = nullptr;
    QStackedLayout *m_pages = nullptr;
    QWidget *m_noAccess = nullptr;
    QWidget *m_empty = nullptr;
    QListView *m_list = nullptr;
    DueListModel *m_model = nullptr;
};

/// The progress bar's colour: red up to 25 %, orange to 50, dark yellow to 75, then green (limited to 0..100).
QColor dueCompletionColour(double percentage);

/// Opens the lists in the shared dialog frame over `context` with their header, without waiting.
void showActiveSchedules(QWidget *context, ActivityViewServicesPtr services);
void showScheduledActivities(QWidget *context, ActivityViewServicesPtr services);

} // namespace tolvane::activities
