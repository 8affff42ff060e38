#pragma once

// What a chart card reads from the session's card context: the assistant hooks of its insight strip, its
// insight texts, whether the role may see its figures, and its one-at-a-time range picker.

#include "dashboard/data/chartmath.h"
#include "ui/cards/chartcards.h"
#include "ui/cards/dashboardcontext.h"
#include "ui/pickers/datepicker.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tolvane::ui {

/// The range picker over `card`, one at a time: while `*picking` is set a second call gives none at once. None
/// too when the user cancels or the card is gone (then `*picking` is never touched again).
QCoro::Task<std::optional<DateRange>> pickCardRange(QWidget *card, const locale::Translations &translations,
                                                    bool *picking, const DatePickerOptions &options);

/// The insight strip's hooks over the session's assistant hooks.
ChartAssistantHooks chartAssistantHooks(const DashboardContextPtr &context);
/// Whether the role gate lets the card show the figures of `feature` (no gate: yes).
bool cardFeatureGranted(const DashboardContext &context, qint64 feature);
/// A chart card's insight texts: the farm's stored insight under `insightKey`, else the no-insight or no-access
/// texts of `stem` by the card's feature.
dashboard::InsightTexts cardInsightTexts(const DashboardContext &context, const QString &insightKey,
                                         const QString &stem, qint64 feature);

} // namespace tolvane::ui
