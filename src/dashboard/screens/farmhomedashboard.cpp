/*
 * Stacks a header, the summary cards and an optional body in one column, and shows the connection
 * state through the header's title. One slot reads the state from the context, both at
 * construction and on each change signal, then recolours the title at once and fades its opacity
 * towards a target.
 */
#include "dashboard/screens/farmhomedashboard.h"

#include "dashboard/screens/cards/farmsummarycards.h"
#include "engine/widgets/look.h"
#include "ui/cards/dashboardheader.h"

#include <QtCore/QPropertyAnimation>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::dashboard {

// The initialisers read `m_context`, since `context` is already moved from, so `m_context` must
// stay declared before the widgets.
FarmHomeDashboard::FarmHomeDashboard(ui::DashboardContextPtr context, QWidget *body, QWidget *parent,
                                     FarmHomeTimings timings)
    : QWidget(parent), m_context(std::move(context)), m_timings(timings),
      // The product's name is the same in every language.
      m_header(new ui::DashboardHeader(m_context, u"TolVane"_s, this)),
      m_summary(new FarmSummaryCards(m_context, this)),
      m_titleOpacity(new QGraphicsOpacityEffect(m_header->title())),
      m_fade(new QPropertyAnimation(m_titleOpacity, "opacity", this))
{
    setObjectName(u"FarmHomeDashboard"_s);
    m_header->title()->setFont(look::font(22, QFont::Black));
    m_titleOpacity->setOpacity(DimOpacity);
    m_header->title()->setGraphicsEffect(m_titleOpacity);
    m_fade->setDuration(engine::toTimerMs(m_timings.titleFade));
    m_fade->setEasingCurve(QEasingCurve::InOutCubic);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_summary);
    if (body) {
        body->setParent(this);
        column->addWidget(body, 1);
    }
    if (m_context->connectionChanges)
        connect(m_context->connectionChanges, &engine::StateHolderBase::stateChanged, this,
                &FarmHomeDashboard::followConnection);
    // The signal reports later changes only, so the first state is read here.
    followConnection();
}

double FarmHomeDashboard::titleOpacity() const
{
    return m_titleOpacity->opacity();
}

void FarmHomeDashboard::followConnection()
{
    // A context without the callback counts as not answered.
    const bool answered = m_context->connectionAnswered && m_context->connectionAnswered();
    QColor colour = look::Primary;
    if (!answered)
        colour.setAlphaF(0.6);
    // HexArgb keeps the alpha, which a plain name() drops: 0.6 becomes 99 in "#99rrggbb". It
    // multiplies with the effect's opacity.
    m_header->title()->setStyleSheet(u"color:%1; background:transparent;"_s.arg(colour.name(QColor::HexArgb)));
    const double target = answered ? 1.0 : DimOpacity;
    // A repeated signal with the same answer leaves a running fade alone.
    if (target == m_target)
        return;
    m_target = target;
    m_fade->stop();
    // Starting from the present opacity avoids a jump when the state flips mid-fade.
    m_fade->setStartValue(m_titleOpacity->opacity());
    m_fade->setEndValue(target);
    m_fade->start();
}

} // namespace tolvane::dashboard
