#pragma once

#include <QtCore/QString>

namespace tolvane::locale { class Translations; }
namespace tolvane::access {

/// The table key of the title an operation's access check refuses under ("privy.features.farmCreation"), by
/// the operation's feature code; empty for a code the table does not name. Operation codes only: a screen's
/// own gate may reuse a number for another title ("Feeding Scheduling" is 401 too) and words its own.
QString operationTitleKey(qint64 featureCode);

/// The title the no-access dialog shows for a refused operation: the table's words for its code in the chosen
/// language, else `fallback` (the controller's English title) where the code or its text is not in the tables.
QString operationTitle(qint64 featureCode, const QString &fallback, const locale::Translations &t);

} // namespace tolvane::access
