#pragma once

// The farm's produce sales, newest first, a page at a time: each sale with its produce's name, the currency of
// the account it was paid into, its payment state, its seller and the data report that recorded it.

#include "dashboard/data/requestspec.h"
#include "database/farmdatabase.h"
#include "farm/farmsummaries.h"

#include <QtCore/QDateTime>

#include <nlohmann/json.hpp>

#include <optional>

namespace tolvane::dashboard {

struct ProduceSalesQuery {
    qint64 farmId = 0;
    /// Clamped to 1..1000.
    qint64 limit = 5;
    /// Clamped to 0 and above.
    qint64 offset = 0;
    std::optional<qint64> produceTypeId{};
    /// The first and last sale day (day numbers, both included); the range applies only when both are given.
    std::optional<qint64> firstDay{};
    std::optional<qint64> lastDay{};
    /// The job's "now": the hours left to a sale's report count from it.
    QDateTime now{};
    /// A limited member's scope: only the sales reported in their places are listed. None: the whole farm.
    std::optional<farm::StaffScope> scope{};
    /// Whether amounts are shown (the member's finance right): without it a sale carries no amount, currency
    /// or transaction ids.
    bool finance = true;
};

/// The page of sale entries (keys in producesales.cpp), in a fixed number of statements whatever the page's
/// size (a limited member's page reads the places of the farm's sales first). Amounts are rounded to cents and carry the currency of the sale's first transaction's account ("USD"
/// when it has none). Only lookups of this farm are used. Query errors reach the caller.
nlohmann::json listProduceSales(db::FarmDatabase &database, const ProduceSalesQuery &query);

/// A live sale of the farm with the place its report names (a sale may have several reports: one entry each).
struct ReportedSale {
    qint64 saleId = 0;
    qint64 saleDate = 0;
    double quantity = 0;
    /// As the report names them ("Coop", 101); empty and 0 when it names none.
    QString scopeType;
    qint64 scopeId = 0;
};
/// The farm's live sales that have a live report, with the report's place: what decides whether a limited
/// member sees a sale (farm::ScopeAccess::coversScope). The produce type and the day range (both ends
/// counted) narrow it when given. A report that is no valid JSON names no place.
std::vector<ReportedSale> readReportedSales(db::FarmDatabase &database, qint64 farmId,
                                            std::optional<qint64> produceTypeId = std::nullopt,
                                            std::optional<qint64> firstDay = std::nullopt,
                                            std::optional<qint64> lastDay = std::nullopt);

/// The read of the reports of a page's sales (farm id, then the sale ids as a JSON list); its plan must look the
/// sale ids up in local_data_reports_by_sale.
QString produceSaleReportsSql();

/// The produce-sales card (limit 5) and full view (pages of 20, optional produce type and day range). The card
/// keeps its value under "produce_sales_<farm>", the full view its pages under "produce_sales_full_view_<farm>",
/// so neither replaces the other's; every page and filter of one keeps it there: readers ask with their inputs,
/// which hold the member's scope and finance right (the farm's one rule) as well.
struct RequestProduceSalesData {
    qint64 farmId = 0;
    qint64 limit = 5;
    qint64 offset = 0;
    std::optional<qint64> produceTypeId{};
    std::optional<QDateTime> startDate{};
    std::optional<QDateTime> endDate{};
    QString source{};
    /// The full view's pages (their own data key).
    bool fullView = false;
};
/// Its row: feature 908, 500 ms throttle lifted by "data_refresh", fresh skip, pages appended by "sale_id".
const RequestSpec &produceSalesSpec();
DashboardRequest toRequest(const RequestProduceSalesData &event, const RequestContext &context);

} // namespace tolvane::dashboard
