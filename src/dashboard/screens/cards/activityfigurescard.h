#pragma once

#include "dashboard/screens/dashboardcard.h"

class QVBoxLayout;
class QGridLayout;

namespace tolvane::dashboard {

class TrendLine;

/// The Activity tab's figures until its own cards come: four completion gauges for today (produce collection,
/// feeding, sanitation, health checks), the staff ranked by the last 30 days, the 30-day completion trend and
/// what is due today, most pressing first. A worker sees only their own activities.
class ActivityFiguresCard final : public DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ActivityFiguresCard)
public:
    explicit ActivityFiguresCard(DashboardContextPtr context, QWidget *parent = nullptr);

    /// What is shown, for tests: the gauges' texts, the ranked names and the due activities' types in order.
    QStringList gaugeTexts() const;
    QStringList rankedStaff() const;
    QStringList dueActivities() const;
    std::vector<double> trendValues() const { return m_trend; }

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    template<typename T>
    const T *value(const QString &key) const;
    void clear(QVBoxLayout *layout);

    QGridLayout *m_gauges = nullptr;
    QVBoxLayout *m_staff = nullptr;
    QVBoxLayout *m_due = nullptr;
    TrendLine *m_trendLine = nullptr;
    QStringList m_gaugeTexts, m_ranked, m_dueTypes;
    std::vector<double> m_trend;
};

} // namespace tolvane::dashboard
