#pragma once

#include "database/farmdatabase.h"

#include <QtCore/QVariantMap>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tolvane::reports {

/// The farm's produce sales that still await money (payment status neither "free" nor "fully_paid"), newest
/// sale date first, each as {"sale_id", "produce_type_id", "produce_type_name" (null when the type is not the
/// farm's), "quantity", "total_amount", "paid_amount", "balance" (in cents, rounded), "currency_code" (the farm's
/// currency, "USD" without one), "payment_status", "buyer_name", "buyer_contact", "sale_date"}. Without a
/// pending payment status type of the farm the list is empty.
std::vector<QVariantMap> pendingProduceSales(db::FarmDatabase &database, qint64 farmId);

/// The same, read in a background job on a database object of its own; empty without a farm and on any error.
QCoro::Task<std::vector<QVariantMap>> loadPendingSales(db::FarmDatabaseOptions options, std::optional<qint64> farmId);

} // namespace tolvane::reports
