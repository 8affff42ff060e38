#pragma once

// The events and states of DataReportOperationsController. Each keeps its own fields in their order and adds
// the request id its outcome echoes (0 when the sender did not set one; `run` always sets one).

#include "farm/operationoutcome.h"
#include "farm/operationstates.h"
#include "sync/offlinequeuelinks.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

namespace tolvane::reports {

using farm::RequestId;

/// Who sent a create event: a person waiting for it, or the offline queue sending a stored report again.
/// Only a person's network failure is worth offering for offline saving; a replay stays in its queue.
enum class ReportOrigin { User, Replay };

/// One create event per report kind; the kind is the type, so each has a handler of its own.
template<sync::ReportCreateEvent Kind>
struct CreateReport {
    static constexpr sync::ReportCreateEvent kind = Kind;
    /// The report map as the wizard built it (or as the offline queue stored it).
    nlohmann::json reportData = nlohmann::json::object();
    RequestId requestId = 0;
    ReportOrigin origin = ReportOrigin::User;
};

using CreateFeedProduceWeightReport = CreateReport<sync::ReportCreateEvent::CreateFeedProduceWeightReport>;
using CreateAnimalFeedProduceWeightDirect = CreateReport<sync::ReportCreateEvent::CreateAnimalFeedProduceWeightDirect>;
using CreateDailyHealthStatus = CreateReport<sync::ReportCreateEvent::CreateDailyHealthStatus>;
using CreateIllnessReport = CreateReport<sync::ReportCreateEvent::CreateIllnessReport>;
using CreateMedicationApplication = CreateReport<sync::ReportCreateEvent::CreateMedicationApplication>;
using CreateDailySanitationStatus = CreateReport<sync::ReportCreateEvent::CreateDailySanitationStatus>;
using CreateItemMovement = CreateReport<sync::ReportCreateEvent::CreateItemMovement>;
using CreateFarmVisit = CreateReport<sync::ReportCreateEvent::CreateFarmVisit>;
using CreateMortalityReport = CreateReport<sync::ReportCreateEvent::CreateMortalityReport>;
using CreateInventoryUpdate = CreateReport<sync::ReportCreateEvent::CreateInventoryUpdate>;
using CreateProduceSalesReport = CreateReport<sync::ReportCreateEvent::CreateProduceSalesReport>;

struct DataReportDeleteRequested {
    qint64 reportId = 0;
    qint64 farmId = 0;
    RequestId requestId = 0;
};
/// No request exists for these two; nothing in the program sends them.
using ReverseProduceSales = farm::opstates::Bare<struct ReverseProduceSalesTag>;
using FetchSpecializedReports = farm::opstates::Bare<struct FetchSpecializedReportsTag>;

struct DataReportStateNames {
    static constexpr const char16_t *idle = u"DataReportIdle", *loading = u"DataReportLoading",
                                    *success = u"DataReportSuccess", *failure = u"DataReportFailure",
                                    *denied = u"DataReportAccessDenied";
};
using DataReportIdle = farm::opstates::Idle<DataReportStateNames>;
using DataReportLoading = farm::opstates::Loading<DataReportStateNames>;
using DataReportSuccess = farm::opstates::Ended<DataReportStateNames, farm::opstates::Ending::Succeeded>;
using DataReportFailure = farm::opstates::Ended<DataReportStateNames, farm::opstates::Ending::Failed>;
using DataReportAccessDenied = farm::opstates::AccessDenied<DataReportStateNames>;
/// A create operation that got no answer: everything needed to keep the report and send it again later.
struct DataReportNetworkFailure {
    QString eventType;
    QString title;
    nlohmann::json reportData = nlohmann::json::object();
    qint64 farmId = 0;
    RequestId requestId = 0;
    ReportOrigin origin = ReportOrigin::User;
    bool operator==(const DataReportNetworkFailure &) const = default;
};

using DataReportState = std::variant<DataReportIdle, DataReportLoading, DataReportSuccess, DataReportFailure,
                                     DataReportAccessDenied, DataReportNetworkFailure>;

/// The request id a state echoes; 0 for the idle state.
RequestId requestIdOf(const DataReportState &state);
/// "DataReportSuccess(message: ...)", "DataReportLoading()", ... for logs and tests.
QString describe(const DataReportState &state);

} // namespace tolvane::reports
