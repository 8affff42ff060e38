#pragma once

#include "dashboard/screens/dashboardcard.h"

class QVBoxLayout;

namespace tolvane::dashboard {

/// The analytics dashboard's "data_reports" card: the farm's five newest data reports of the last three days
/// (kind, place, main quantity; who and when; a pending deletion marked), asked through the card base.
class RecentReportsCard final : public DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecentReportsCard)
public:
    explicit RecentReportsCard(DashboardContextPtr context, QWidget *parent = nullptr);

    /// The rows shown (one per report), or the note when there are none.
    int rowCount() const;
    QString note() const { return m_note; }

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    QString dataKey() const;

    QVBoxLayout *m_rows = nullptr;
    QString m_note;
};

} // namespace tolvane::dashboard
