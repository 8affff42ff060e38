/*
 * Builds ready-made option sets for the entity selector. The location presets share one path:
 * scopeFilter takes everything from compactLocation and only adds swiping, so a change to the
 * compact rules reaches both. forActivities starts from the defaults instead, and forFullView
 * derives its result from an existing set.
 */
#include "ui/selectors/selectableentity.h"

using namespace Qt::StringLiterals;

namespace tolvane::ui {

EntitySelectorOptions EntitySelectorOptions::compactLocation(std::optional<QString> preselectedType, Picked onPicked,
                                                             std::optional<farm::StaffScope> staffScope)
{
    EntitySelectorOptions options;
    options.compact = true;
    options.closeOnSelect = true;
    options.scopeMode = ScopeMode::AssignedOnly;
    options.onPicked = std::move(onPicked);
    // An absent scope counts as the whole farm; only a scope that is present and partial narrows
    // the choice.
    if (staffScope && !staffScope->isWholeFarmAssigned) {
        options.allowedTypes = {u"AllAssigned"_s, u"Building"_s, u"Section"_s, u"Coop"_s, u"Flock"_s, u"Animal"_s};
        // The caller's preselectedType is ignored here: asking for "Coop" still starts at
        // "AllAssigned".
        options.preselectedType = u"AllAssigned"_s;
    } else {
        options.allowedTypes = {u"Farm"_s, u"Building"_s, u"Section"_s, u"Coop"_s, u"Flock"_s, u"Animal"_s};
        // Both no type and "Farm" start at "All", while "Coop" stays "Coop".
        const bool farmOrNone = !preselectedType || *preselectedType == u"Farm"_s;
        options.preselectedType = farmOrNone ? u"All"_s : *preselectedType;
    }
    // Moved last because the branch above still reads staffScope.
    options.staffScope = std::move(staffScope);
    return options;
}

EntitySelectorOptions EntitySelectorOptions::scopeFilter(std::optional<QString> currentType, Picked onPicked,
                                                         std::optional<farm::StaffScope> staffScope)
{
    EntitySelectorOptions options = compactLocation(std::move(currentType), std::move(onPicked), std::move(staffScope));
    options.swipeNavigation = true;
    return options;
}

EntitySelectorOptions EntitySelectorOptions::forActivities(const QString &activityType,
                                                           std::optional<farm::StaffScope> staffScope)
{
    EntitySelectorOptions options;
    options.allowedTypes = {u"Farm"_s, u"Building"_s, u"Section"_s, u"Coop"_s, u"Flock"_s, u"Animal"_s};
    options.preselectedType = u"All"_s;
    options.context = u"activity"_s;
    options.quickCreateType = activityType;
    options.quickCreate = true;
    options.scopeMode = ScopeMode::TabSwitchable;
    options.staffScope = std::move(staffScope);
    return options;
}

EntitySelectorOptions EntitySelectorOptions::forFullView() const
{
    // Works on a copy, so the chip's own options stay as they are and onPicked carries over.
    EntitySelectorOptions options = *this;
    options.compact = false;
    options.showStructureFilter = false;
    options.onStructureFilterPicked = nullptr;
    return options;
}

} // namespace tolvane::ui
