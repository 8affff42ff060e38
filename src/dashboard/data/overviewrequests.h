#pragma once

// The overview card's figures for one scope (the farm, a building, section, coop, flock or animal): its info
// keys at once from the loaded farm data, its metric keys in up to five batch jobs that share the dashboard
// pool. Moving to another scope clears the previous scope's keys and voids its running jobs, so a late result
// of the old scope never lands on the new one.

#include "dashboard/data/requestspec.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>

#include <optional>
#include <vector>

namespace tolvane::dashboard {

class DashboardDataStore;

/// The request of the overview card.
struct RequestOverviewData {
    /// "Farm", "Building", "Section", "Coop", "Flock", "Animal", or "AllAssigned" (a member's assigned places).
    QString scope = QStringLiteral("Farm");
    /// The scope's id (the farm's id for "Farm"; -1 with "AllAssigned").
    qint64 scopeId = 0;
    /// The card's date range (its figures cover the farm days of both ends, both included).
    QDateTime rangeStart{};
    QDateTime rangeEnd{};
    /// "overview_card_widget" from the card; a source containing "data_refresh" skips the throttle.
    QString source{};
};

/// The metric keys of a scope type (exact letter case), in their order; empty for any other type.
const QStringList &overviewMetricKeys(const QString &scopeType);

/// The batch names in their order: "feed_weight_batch", "health_status_batch", "production_batch",
/// "activity_batch", "info_batch".
const QStringList &overviewBatchNames();
/// The batch a metric key belongs to (the first whose key set holds it); empty for none.
QString overviewBatchOf(const QString &key);
/// The feature code that gates a metric key; none for a key without one.
std::optional<qint64> overviewMetricFeature(const QString &key);
/// Whether a metric key is a money figure (it also needs the right to manage the farm).
bool isOverviewFinanceKey(const QString &key);
/// A key made of money: a finance key or a score computed from the farm's money (sustainability). A member
/// without the finance right gets none of them.
bool isOverviewMoneyKey(const QString &key);

/// The row of one batch; null for a batch that has no job in this build.
const RequestSpec *overviewBatchSpec(const QString &batch);

/// The inputs of the batches of one request: farm, scope, range and today as farm days, the member's scope and
/// whether the member may see money figures.
RequestInputs overviewBatchInputs(qint64 farmId, const QString &scope, qint64 scopeId, qint64 startDay, qint64 endDay,
                                  qint64 today, const std::optional<farm::StaffScope> &worker, bool manage);

/// Registers the overview request on `store` (the request table's registration calls it).
void registerOverviewRequests(DashboardDataStore &store);

} // namespace tolvane::dashboard
