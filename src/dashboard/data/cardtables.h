#pragma once

// The card base's constant tables: which feature gates a card's request, which data fields a request yields,
// and which fields each collection of farm entities feeds. A farm data change that names collections asks
// again only of the cards whose fields those collections feed.

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

namespace tolvane::dashboard {

/// The feature code that gates a card whose main request is `requestName`; none for the names without a gate.
std::optional<qint64> requestFeatureCode(QStringView requestName);

/// The data fields `requestName` yields, in table order; empty for a name that is not in the table.
QStringList requestFields(QStringView requestName);

/// Every collection whose change can alter `field`, in table order.
QStringList tablesCarrying(QStringView field);

/// Whether a farm data change of `changedTables` can alter the figures of a card asking `requestName`: always
/// for an empty set and for one holding "full_refresh"; else when a changed collection feeds one of its fields.
bool isAffectedBy(QStringView requestName, const QSet<QString> &changedTables);

} // namespace tolvane::dashboard
