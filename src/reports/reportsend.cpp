/*
 * Sends a finished report by turning the event value it holds at run time into the matching
 * CreateReport type, which is fixed at compile time. sendReport picks the case, sendAs fills in
 * the event and waits for the controller to run it, and the outcome passes back through both
 * coroutines. The controller is held by reference across the wait, so it must outlive the returned
 * task.
 */
#include "reports/reportsend.h"

#include "reports/datareportoperationscontroller.h"

namespace tolvane::reports {

namespace {

// The kind is a template argument because CreateReport<Kind> is a type of its own for each event.
// The JSON is taken by value, so the coroutine owns it from the start.
template<sync::ReportCreateEvent Kind>
QCoro::Task<farm::OperationOutcome> sendAs(DataReportOperationsController &operations, nlohmann::json reportData,
                                           farm::RequestId id)
{
    CreateReport<Kind> event;
    event.reportData = std::move(reportData);
    event.requestId = id;
    event.origin = ReportOrigin::User;
    farm::OperationOutcome outcome = co_await operations.run(std::move(event));
    co_return outcome;
}

} // namespace

QCoro::Task<farm::OperationOutcome> sendReport(DataReportOperationsController &operations, ReportRequest request,
                                               farm::RequestId id)
{
    using E = sync::ReportCreateEvent;
    nlohmann::json data = std::move(request.reportData);
    // A failed outcome with its own wording is prepared first, so an event value that matches no
    // case still ends in an answer for this request id. A matching case replaces it.
    farm::OperationOutcome outcome{id, farm::OutcomeKind::Failed, {}, {}, {}, false, false};
    farm::setWording(outcome, farm::wordsOf(QStringLiteral("reportOutcomes.unknownEvent")));
    // Without a default branch a compiler that checks enumerations can point out an event added
    // without a case.
    switch (request.event) {
    case E::CreateFeedProduceWeightReport:
        outcome = co_await sendAs<E::CreateFeedProduceWeightReport>(operations, std::move(data), id);
        break;
    case E::CreateAnimalFeedProduceWeightDirect:
        outcome = co_await sendAs<E::CreateAnimalFeedProduceWeightDirect>(operations, std::move(data), id);
        break;
    case E::CreateDailyHealthStatus:
        outcome = co_await sendAs<E::CreateDailyHealthStatus>(operations, std::move(data), id);
        break;
    case E::CreateIllnessReport:
        outcome = co_await sendAs<E::CreateIllnessReport>(operations, std::move(data), id);
        break;
    case E::CreateMedicationApplication:
        outcome = co_await sendAs<E::CreateMedicationApplication>(operations, std::move(data), id);
        break;
    case E::CreateMortalityReport:
        outcome = co_await sendAs<E::CreateMortalityReport>(operations, std::move(data), id);
        break;
    case E::CreateDailySanitationStatus:
        outcome = co_await sendAs<E::CreateDailySanitationStatus>(operations, std::move(data), id);
        break;
    case E::CreateItemMovement:
        outcome = co_await sendAs<E::CreateItemMovement>(operations, std::move(data), id);
        break;
    case E::CreateInventoryUpdate:
        outcome = co_await sendAs<E::CreateInventoryUpdate>(operations, std::move(data), id);
        break;
    case E::CreateFarmVisit:
        outcome = co_await sendAs<E::CreateFarmVisit>(operations, std::move(data), id);
        break;
    case E::CreateProduceSalesReport:
        outcome = co_await sendAs<E::CreateProduceSalesReport>(operations, std::move(data), id);
        break;
    }
    co_return outcome;
}

} // namespace tolvane::reports
