#pragma once

#include "ui/appdialogs.h"
#include "ui/selectors/selectableentity.h"

#include <QtCore/QDateTime>

#include <functional>

namespace tolvane::engine {
class Clock;
}

namespace tolvane::ui {

/// How the activity scheduling wizard opens after a quick pick, and with what.
struct ActivityWizardPreset {
    QString activityType;
    QString locationType;
    qint64 locationId = 0;
    QString locationName;
    QString staffPreset = QStringLiteral("self");
    QDateTime start;
    QDateTime end;
    double topOffset = 80;
    AppDialogOptions dialog;
};

/// How the data report wizard opens after a quick pick, and with what.
struct ReportWizardPreset {
    QString category;
    QString locationType;
    qint64 locationId = 0;
    QString locationName;
    QDateTime reportDate;
    double topOffset = 95;
    AppDialogOptions dialog;
};

/// The wizards a quick pick leads to, filled in by the screens that own them; an unset hook does nothing.
/// A hook shows its wizard over `context` and returns without waiting for it.
struct QuickPickHooks {
    std::function<void(QWidget *context, const ActivityWizardPreset &preset)> openActivityWizard;
    std::function<void(QWidget *context, const ReportWizardPreset &preset)> openReportWizard;
    /// "Now" of the presets; the system clock when unset.
    const engine::Clock *clock = nullptr;
};

/// After the selector closed with `entry`: the activity follow-up for the context "activity" (the report one
/// for a type ending in "Report"), the report follow-up for "report", nothing otherwise.
void runQuickPickFollowUp(QWidget *context, const EntitySelectorOptions &options, const SelectableEntity &entry,
                          const QuickPickHooks &hooks);

} // namespace tolvane::ui
