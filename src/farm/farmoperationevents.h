#pragma once

// The events and states of FarmOperationsController. Each keeps its own fields in their order and adds the
// request id its outcome echoes (0 when the sender did not set one; `run` always sets one).

#include "farm/operationoutcome.h"
#include "farm/operationstates.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>
#include <vector>

namespace tolvane::farm {

// The creation bodies keep the order they were built in, up to the wire.
struct CreateFarmEvent {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    RequestId requestId = 0;
};
struct DeleteFarm {
    qint64 farmId = 0;
    RequestId requestId = 0;
};
struct UpdateFarmSettingsEvent {
    qint64 farmId = 0;
    nlohmann::json settings = nlohmann::json::object();
    RequestId requestId = 0;
};
struct CreateOrUpdateTypeEvent {
    qint64 farmId = 0;
    nlohmann::json typeData = nlohmann::json::object();
    RequestId requestId = 0;
};
using DeleteAllFarmsEvent = opstates::Bare<struct DeleteAllFarmsEventTag>;
using FarmsRequested = opstates::Bare<struct FarmsRequestedTag>;
struct CreateFlockEvent {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    RequestId requestId = 0;
};
struct DeleteFlockEvent {
    qint64 flockId = 0;
    qint64 farmId = 0;
    RequestId requestId = 0;
};
struct AddAnimalsEvent {
    qint64 farmId = 0;
    qint64 flockId = 0;
    nlohmann::json payload = nlohmann::json::object();
    RequestId requestId = 0;
};
struct RemoveAnimalsEvent {
    qint64 farmId = 0;
    qint64 flockId = 0;
    std::vector<qint64> animalIds;
    RequestId requestId = 0;
};
struct UpdateStaffRequested {
    nlohmann::json staffChanges = nlohmann::json::object();
    RequestId requestId = 0;
};
struct DeleteStaffRequested {
    qint64 staffId = 0;
    qint64 farmId = 0;
    RequestId requestId = 0;
};
struct UpdateStructuresEvent {
    qint64 farmId = 0;
    nlohmann::json structureChanges = nlohmann::json::object();
    RequestId requestId = 0;
};

/// Operations this system does not offer: X(event, feature code or 0 for none, failure key under
/// "farmOutcomes."). Each runs its access check, then ends in OperationFailed with that failure text and
/// `operationUnavailableWords()`.
#define TOLVANE_ABSENT_FARM_OPERATIONS(X)                                           \
    X(UpdateFarmSettingsAndTypesEvent, 0, "updateSettingsAndTypesFailed")       \
    X(CreateBuildingEvent, 1303, "createBuildingFailed")                        \
    X(UpdateBuildingEvent, 1304, "updateBuildingFailed")                        \
    X(DeleteBuildingEvent, 1305, "deleteBuildingFailed")                        \
    X(CreateSectionEvent, 1306, "createSectionFailed")                          \
    X(UpdateSectionEvent, 1307, "updateSectionFailed")                          \
    X(DeleteSectionEvent, 1308, "deleteSectionFailed")                          \
    X(CreateCoopEvent, 1309, "createCoopFailed")                                \
    X(UpdateCoopEvent, 1310, "updateCoopFailed")                                \
    X(DeleteCoopEvent, 1311, "deleteCoopFailed")                                \
    X(UpdateFlockEvent, 1313, "updateFlockFailed")                              \
    X(DeleteFlockWithAnimalsEvent, 1332, "deleteFlockWithAnimalsFailed")        \
    X(CreateAnimalEvent, 1315, "createAnimalFailed")                            \
    X(UpdateAnimalEvent, 1316, "updateAnimalFailed")                            \
    X(DeleteAnimalEvent, 1316, "deleteAnimalFailed")                            \
    X(CreateStaffEvent, 1321, "createStaffFailed")                              \
    X(CreatePathEvent, 0, "createPathFailed")                                   \
    X(UpdatePathEvent, 0, "updatePathFailed")                                   \
    X(DeletePathEvent, 0, "deletePathFailed")

#define TOLVANE_ABSENT_FARM_EVENT(Event, code, prefix) using Event = opstates::Bare<struct Event##Tag>;
TOLVANE_ABSENT_FARM_OPERATIONS(TOLVANE_ABSENT_FARM_EVENT)
#undef TOLVANE_ABSENT_FARM_EVENT

/// The reason an operation this system does not offer gives after its failure prefix.
Wording operationUnavailableWords();

struct FarmOperationsStateNames {
    static constexpr const char16_t *idle = u"FarmOperationsIdle", *loading = u"OperationLoading",
                                    *success = u"OperationSucceeded", *failure = u"OperationFailed",
                                    *denied = u"OperationAccessDenied";
};
using FarmOperationsIdle = opstates::Idle<FarmOperationsStateNames>;
using OperationLoading = opstates::Loading<FarmOperationsStateNames>;
using OperationSucceeded = opstates::Ended<FarmOperationsStateNames, opstates::Ending::Succeeded>;
using OperationFailed = opstates::Ended<FarmOperationsStateNames, opstates::Ending::Failed>;
using OperationAccessDenied = opstates::AccessDenied<FarmOperationsStateNames>;

using FarmOperationsState =
    std::variant<FarmOperationsIdle, OperationLoading, OperationSucceeded, OperationFailed, OperationAccessDenied>;

/// The request id a state echoes; 0 for the idle state.
RequestId requestIdOf(const FarmOperationsState &state);
/// "OperationSucceeded(message: Farm deleted successfully)", "OperationLoading()", ... for logs and tests.
QString describe(const FarmOperationsState &state);

} // namespace tolvane::farm
