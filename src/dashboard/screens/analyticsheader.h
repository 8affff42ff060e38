#pragma once

#include "ui/cards/dashboardcontext.h"

#include <QtWidgets/QWidget>

class QToolButton;

namespace tolvane::dashboard {

/// The analytics dashboard's first item: four topic chips (feed, produce, health, efficacy), each opening its
/// topic's coming-soon screen.
class AnalyticsDashboardHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalyticsDashboardHeader)
public:
    explicit AnalyticsDashboardHeader(ui::DashboardContextPtr context, QWidget *parent = nullptr);

    /// The chip of topic `key`, or nullptr.
    QToolButton *chip(const QString &key) const;

private:
    ui::DashboardContextPtr m_context;
    QList<QToolButton *> m_chips;
};

} // namespace tolvane::dashboard
