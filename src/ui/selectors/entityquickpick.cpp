/*
 * Turns a quick pick into a preset for a wizard and passes it to the matching hook.
 * runQuickPickFollowUp chooses between report and activity from the options' context and type, and
 * reads the clock once for either. Both presets carry the entry's place and the dialog settings
 * from wizardDialog.
 */
#include "ui/selectors/entityquickpick.h"

#include "engine/clock.h"
#include "ui/selectors/entityentries.h"

using namespace Qt::StringLiterals;

namespace tolvane::ui {

namespace {

AppDialogOptions wizardDialog()
{
    AppDialogOptions options;
    options.cornerRadius = 16;
    options.dismissible = false;
    options.confirmDiscard = true;
    return options;
}

void reportFollowUp(QWidget *context, const QString &type, const SelectableEntity &entry, const QDateTime &now,
                    const QuickPickHooks &hooks)
{
    if (!hooks.openReportWizard)
        return;
    ReportWizardPreset preset;
    preset.category = reportCategory(type);
    preset.locationType = entry.type;
    preset.locationId = entry.id;
    preset.locationName = entry.name;
    preset.reportDate = now;
    preset.dialog = wizardDialog();
    hooks.openReportWizard(context, preset);
}

} // namespace

void runQuickPickFollowUp(QWidget *context, const EntitySelectorOptions &options, const SelectableEntity &entry,
                          const QuickPickHooks &hooks)
{
    if (!options.context || !options.quickCreateType)
        return;
    const QString &type = *options.quickCreateType;
    const QDateTime now = (hooks.clock ? *hooks.clock : engine::systemClock()).now().toLocalTime();
    // The suffix test is case-sensitive: in the context "activity", "FeedReport" goes to the
    // report wizard while "Feeding" goes on to the activity wizard.
    if (*options.context == u"report"_s || (*options.context == u"activity"_s && type.endsWith(u"Report"_s))) {
        reportFollowUp(context, type, entry, now, hooks);
        return;
    }
    if (*options.context != u"activity"_s || !hooks.openActivityWizard)
        return;
    ActivityWizardPreset preset;
    preset.activityType = type;
    preset.locationType = entry.type;
    preset.locationId = entry.id;
    preset.locationName = entry.name;
    preset.start = now;
    // An activity lasts one hour by default: a pick at 14:10 gives 14:10 to 15:10. Start and end
    // share one clock reading, so they cannot drift apart.
    preset.end = now.addSecs(3600);
    preset.dialog = wizardDialog();
    hooks.openActivityWizard(context, preset);
}

} // namespace tolvane::ui
