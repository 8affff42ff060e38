#pragma once

// The report map: the one JSON object a wizard's report travels as, common keys plus the kind's own, with
// quantities in whole base units. Built from the wizard's fields alone, so every kind is checked without a
// screen.

#include "farm/farmsummaries.h"
#include "locale/translations.h"
#include "reports/reportwizardstate.h"
#include "sync/offlinequeuelinks.h"

#include <nlohmann/json.hpp>

#include <span>
#include <variant>

namespace tolvane::reports {

/// A report ready to be sent: the create event that carries it and its map.
struct ReportRequest {
    sync::ReportCreateEvent event;
    nlohmann::json reportData;
};

/// Why no report could be built: a translation key, or a text shown as it is.
struct ReportMapError {
    QString text;
    bool isKey = true;
    /// The parameters of a translation key.
    locale::TranslationParams params{};
    bool operator==(const ReportMapError &) const = default;
};

/// The staff id the report names as its reporter: that of the staff entry whose user id is the signed-in
/// user's; 0 without one (sent as 1, the farm's first staff entry, which the server expects).
qint64 reporterStaffId(std::span<const farm::StaffSummary> staff, const std::optional<QString> &userId);

/// The report map of the wizard's fields, for the farm `farmId` (none: "validation.noFarmSelected").
/// Kinds without a server operation fail with "Unsupported report type: " and the kind; a health report
/// without a health type with "validation.selectHealthType"; a chosen type that was never saved (id 0) with
/// "validation.customTypeNotSaved".
std::variant<ReportRequest, ReportMapError> buildReportMap(const DataReportWizardState &state,
                                                           std::optional<qint64> farmId, qint64 reporterStaffId);

/// Whether the server has an operation for the wizard's kind (the general kinds have none).
bool hasServerOperation(const DataReportWizardState &state);

} // namespace tolvane::reports
