/*
 * Keeps the wizard's page factories by step id and tells which reports can be completed with them.
 * `builtInReportSteps` fills a registry from all the step groups and returns it as const, so it is
 * complete before anyone looks up a page. A kind counts as offered when every page it might need
 * is registered.
 */
#include "reports/screens/reportsteps.h"

namespace tolvane::reports {

void ReportStepRegistry::add(const QString &stepId, ReportStepFactory factory)
{
    // A second factory under the same id replaces the first.
    m_factories.insert(stepId, std::move(factory));
}

const ReportStepFactory *ReportStepRegistry::find(const QString &stepId) const
{
    const auto it = m_factories.constFind(stepId);
    // The pointer leads into the container, so it should not be kept across a later `add`.
    return it == m_factories.constEnd() ? nullptr : &*it;
}

bool ReportStepRegistry::offers(WizardKind kind) const
{
    // An inventory report is offered once one of its actions has all its pages: the action page offers only
    // those (`offersInventoryAction`), so no report can come to a page that is not there.
    if (kind == WizardKind::Inventory)
        return has(QString::fromUtf16(steps::InventoryAction))
               && std::any_of(std::begin(kInventoryActions), std::end(kInventoryActions),
                              [this](const char16_t *action) { return offersInventoryAction(QString::fromUtf16(action)); });
    const QStringList pages = possibleSteps(kind);
    return std::all_of(pages.begin(), pages.end(), [this](const QString &page) { return has(page); });
}

bool ReportStepRegistry::offersInventoryAction(const QString &action) const
{
    DataReportWizardState s;
    s.kind = WizardKind::Inventory;
    s.inventoryAction = action;
    // The page list can depend on the transfer action, so all three are tried; one missing page in
    // one of them is enough to withhold the action.
    for (const char16_t *transferAction : {u"update_location", u"mark_delivered", u"report_lost"}) {
        s.transferAction = QString::fromUtf16(transferAction);
        const QStringList pages = buildSteps(s);
        if (!std::all_of(pages.begin(), pages.end(), [this](const QString &page) { return has(page); }))
            return false;
    }
    return true;
}

std::shared_ptr<const ReportStepRegistry> builtInReportSteps()
{
    auto registry = std::make_shared<ReportStepRegistry>();
    registerTypeSteps(*registry);
    registerQuantitySteps(*registry);
    registerHealthSteps(*registry);
    registerProductSteps(*registry);
    registerReviewSteps(*registry);
    registerVisitorSteps(*registry);
    registerInventorySteps(*registry);
    registerTransferStatusSteps(*registry);
    registerTransferSteps(*registry);
    return registry;
}

} // namespace tolvane::reports
