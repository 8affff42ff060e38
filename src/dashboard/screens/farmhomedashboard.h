#pragma once

#include "engine/timings.h"
#include "ui/cards/dashboardcontext.h"

#include <QtWidgets/QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

namespace tolvane::ui { class DashboardHeader; }
namespace tolvane::dashboard {

class FarmSummaryCards;

struct FarmHomeTimings {
    /// Each change of the title's brightness takes this long.
    engine::Duration titleFade{500};
};

/// The Farm tab: the header with the product title, which is dim until the connection status first answers
/// and then brightens, the farm summary strip, and below them `body` (the farm overview).
class FarmHomeDashboard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FarmHomeDashboard)
public:
    static constexpr double DimOpacity = 0.4;

    FarmHomeDashboard(ui::DashboardContextPtr context, QWidget *body, QWidget *parent = nullptr,
                      FarmHomeTimings timings = {});

    ui::DashboardHeader *header() const { return m_header; }
    FarmSummaryCards *summary() const { return m_summary; }
    /// The title's opacity now (0.4 dim, 1.0 bright) and the one it moves to.
    double titleOpacity() const;
    double titleTarget() const { return m_target; }

private:
    void followConnection();

    ui::DashboardContextPtr m_context;
    FarmHomeTimings m_timings;
    ui::DashboardHeader *m_header;
    FarmSummaryCards *m_summary;
    QGraphicsOpacityEffect *m_titleOpacity;
    QPropertyAnimation *m_fade;
    double m_target = DimOpacity;
};

} // namespace tolvane::dashboard
