#include "activities/screens/schedulingpages.h"

#include "activities/screens/schedulinglook.h"
#include "engine/widgets/look.h"
#include "locale/translations.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::activities {

SchedulingPage *makeSchedulingPage(ScheduleStep step, ActivitySchedulingWizard &wizard)
{
    switch (step) {
    case ScheduleStep::Staff: return makeStaffPage(wizard);
    case ScheduleStep::VisitorType: return makeVisitorTypePage(wizard);
    case ScheduleStep::VisitorName: return makeVisitorNamePage(wizard);
    case ScheduleStep::Schedule: return makeSchedulePage(wizard);
    case ScheduleStep::Review: return makeReviewPage(wizard);
    default: return nullptr;
    }
}

bool schedulingPagesAvailable(const QString &activityType)
{
    for (ScheduleStep step : stepsFor(activityType)) {
        switch (step) {
        case ScheduleStep::Staff:
        case ScheduleStep::VisitorType:
        case ScheduleStep::VisitorName:
        case ScheduleStep::Schedule:
        case ScheduleStep::Review:
            break;
        default:
            return false;
        }
    }
    return true;
}

SchedulingPage *makeUnavailablePage(ActivitySchedulingWizard &wizard)
{
    auto *page = new SchedulingPage(wizard);
    page->setObjectName(u"unavailablePage"_s);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 32, 16, 16);
    layout->addWidget(iconLabel(u"construction"_s, 48, engine::look::Grey), 0, Qt::AlignHCenter);
    QLabel *text = engine::look::textLabel(wizard.translations().translate(u"messages.stepNotAvailable"_s),
                                           engine::look::textFont(engine::look::TextStyle::Body), engine::look::Muted);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    return page;
}

} // namespace tolvane::activities
