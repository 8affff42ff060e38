#pragma once

#include "dashboard/screens/dashboardcard.h"

#include <QtCore/QDateTime>

class QGridLayout;
class QLabel;

namespace tolvane::dashboard {

/// The Farm tab's overview figures for the scope the overview card shows: a few of its metric keys (health,
/// risk, money, feed, water, weight, age), asked with the overview request and redrawn as each batch ends.
/// A move to another scope asks again at once.
class OverviewFiguresCard final : public DashboardCard {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverviewFiguresCard)
public:
    explicit OverviewFiguresCard(DashboardContextPtr context, QWidget *parent = nullptr);

    /// The scope the overview card moved to, with its date range.
    void showScope(const QString &type, qint64 id, const QDateTime &start, const QDateTime &end);

    /// The label and value texts shown, in order (tests and screenshots read them).
    QList<std::pair<QString, QString>> shownFigures() const;

protected:
    void requestData() override;
    void render() override;
    QStringList watchedKeys() const override;

private:
    QString valueText(const QString &key) const;

    QString m_type = QStringLiteral("Farm");
    qint64 m_id = 0;
    QDateTime m_start, m_end;
    QLabel *m_title = nullptr;
    QGridLayout *m_grid = nullptr;
    QList<std::pair<QString, QString>> m_shown;
};

} // namespace tolvane::dashboard
