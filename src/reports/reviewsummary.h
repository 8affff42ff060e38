#pragma once

#include "reports/reportwizardstate.h"

#include <QtCore/QList>
#include <QtCore/QPair>

namespace tolvane::locale { class Translations; }
namespace tolvane::reports {

/// The review page's summary: (title, value) pairs in order, each only when its value is set, the report
/// type and the location first. Reals are written with one decimal. Every choice a page made is named by its
/// display text: the visitor signed out, a transfer's handler and delivery code, the open transfer a status
/// update is for, and whether a sale is booked in the finance records where the farm's `facts` offer it.
QList<QPair<QString, QString>> reviewSummary(const DataReportWizardState &state, const locale::Translations &t,
                                             const WizardFarmFacts &facts = {});

} // namespace tolvane::reports
