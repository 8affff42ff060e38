#pragma once

#include "ui/cards/listcardframe.h"

namespace tolvane::dashboard {

struct ActivitySchedule;

/// The activity dashboard's "active_schedules" card: the five newest schedules with their type, place, measure,
/// staff, priority and due day, a summary of every schedule on the assistant strip, "View all" to the full list
/// and the way to delete a schedule (through the context's hook, which waits for that request's own outcome;
/// the card then asks for its list again). Feature 707.
class ActiveSchedulesCard final : public ui::ListCardFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActiveSchedulesCard)
public:
    explicit ActiveSchedulesCard(ui::DashboardContextPtr context, QWidget *parent = nullptr);

    /// Asks to delete the schedule of row `row` (from 0); a schedule whose deletion runs is not asked again.
    QCoro::Task<> deleteRow(int row);
    /// For tests: the schedules shown and the summary.
    QList<qint64> shownIds() const { return m_shown; }

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    QWidget *scheduleRow(const ActivitySchedule &schedule, int position, QWidget *parent);

    QList<qint64> m_shown;
    std::vector<ActivitySchedule> m_rows;
    QSet<qint64> m_deletingSchedules;
};

} // namespace tolvane::dashboard
