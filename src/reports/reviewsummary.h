#pragma once

#include "reports/reportwizardstate.h"

#include <QtCore/QList>
#include <QtCore/QPair>

namespace tolvane::locale { class Translations; }
namespace tolvane::reports {

/// The review page's summary: (title, value) pairs in order, each only when its value is set, the report
/// type and the location first. Reals are written with one decimal.
QList<QPair<QString, QString>> reviewSummary(const DataReportWizardState &state, const locale::Translations &t);

} // namespace tolvane::reports
