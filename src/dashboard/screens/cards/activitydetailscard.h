#pragma once

#include "ui/cards/dashboardcard.h"

#include <optional>

class QComboBox;
class QVBoxLayout;

namespace tolvane::dashboard {

struct DetailRow;

/// The activity dashboard's "activity_details" card: one of today's activities, picked in a drop-down, with
/// its place, type, the values of its type, status, priority, staff, expected and actual completion, notes
/// and a progress bar. The pick follows the same activity (id, scope type and scope) across new lists.
/// Feature 703.
class ActivityDetailsCard final : public ui::DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityDetailsCard)
public:
    explicit ActivityDetailsCard(ui::DashboardContextPtr context, QWidget *parent = nullptr);

    /// The activity shown; none while the list is empty.
    std::optional<qint64> selectedActivityId() const;
    void select(qint64 activityId);
    /// For tests: the rows shown, "label: value".
    QStringList shownRows() const { return m_rowTexts; }

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    const DueActivities *list() const;
    /// A detail row "label: value" under the selector.
    void addRow(const DetailRow &row);

    QComboBox *m_selector = nullptr;
    QVBoxLayout *m_details = nullptr;
    struct Pick {
        qint64 activityId;
        std::optional<qint64> scopeType;
        qint64 scopeId;
    };
    std::optional<Pick> m_pick;
    QStringList m_rowTexts;
};

} // namespace tolvane::dashboard
