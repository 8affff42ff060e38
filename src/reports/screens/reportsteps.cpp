#include "reports/screens/reportsteps.h"

namespace tolvane::reports {

void ReportStepRegistry::add(const QString &stepId, ReportStepFactory factory)
{
    m_factories.insert(stepId, std::move(factory));
}

const ReportStepFactory *ReportStepRegistry::find(const QString &stepId) const
{
    const auto it = m_factories.constFind(stepId);
    return it == m_factories.constEnd() ? nullptr : &*it;
}

bool ReportStepRegistry::offers(WizardKind kind) const
{
    const QStringList pages = possibleSteps(kind);
    return std::all_of(pages.begin(), pages.end(), [this](const QString &page) { return has(page); });
}

std::shared_ptr<const ReportStepRegistry> builtInReportSteps()
{
    auto registry = std::make_shared<ReportStepRegistry>();
    registerTypeSteps(*registry);
    registerQuantitySteps(*registry);
    registerHealthSteps(*registry);
    registerProductSteps(*registry);
    registerReviewSteps(*registry);
    return registry;
}

} // namespace tolvane::reports
