#pragma once

// The events and states of ActivityOperationsController. Each keeps its own fields in their order and adds the
// request id its outcome echoes (0 when the sender did not set one; `run` always sets one).

#include "farm/operationoutcome.h"
#include "farm/operationstates.h"

#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <variant>

namespace tolvane::activities {

using farm::RequestId;

/// A new activity master: the create-activity request map of the scheduling wizard, sent as it stands.
struct ActivityCreateMastersEvent {
    nlohmann::json requestData = nlohmann::json::object();
    RequestId requestId = 0;
};
using ActivityUpdateMasterEvent = farm::opstates::Bare<struct ActivityUpdateMasterEventTag>;
using ActivityRecordCompletionEvent = farm::opstates::Bare<struct ActivityRecordCompletionEventTag>;
using ActivityFetchMastersEvent = farm::opstates::Bare<struct ActivityFetchMastersEventTag>;
using ActivityFetchCompletionsEvent = farm::opstates::Bare<struct ActivityFetchCompletionsEventTag>;
struct ActivityDeleteMasterEvent {
    qint64 activityId = 0;
    qint64 farmId = 0;
    RequestId requestId = 0;
};
using ActivityDeleteCompletionEvent = farm::opstates::Bare<struct ActivityDeleteCompletionEventTag>;
using ActivityCreateSchedulesEvent = farm::opstates::Bare<struct ActivityCreateSchedulesEventTag>;

struct ActivityStateNames {
    static constexpr const char16_t *idle = u"ActivityIdle", *loading = u"ActivityLoading",
                                    *success = u"ActivitySuccess", *failure = u"ActivityFailure",
                                    *denied = u"ActivityAccessDenied";
};
using ActivityIdle = farm::opstates::Idle<ActivityStateNames>;
using ActivityLoading = farm::opstates::Loading<ActivityStateNames>;
using ActivitySuccess = farm::opstates::Done<ActivityStateNames>;
using ActivityFailure = farm::opstates::Ended<ActivityStateNames, farm::opstates::Ending::Failed>;
using ActivityAccessDenied = farm::opstates::AccessDenied<ActivityStateNames>;

using ActivityState = std::variant<ActivityIdle, ActivityLoading, ActivitySuccess, ActivityFailure, ActivityAccessDenied>;

/// The request id a state echoes; 0 for the idle state.
RequestId requestIdOf(const ActivityState &state);
/// "ActivityFailure(message: ...)", "ActivityLoading()", ... for logs and tests.
QString describe(const ActivityState &state);

/// The feature that creating an activity of `activityType` needs: 401 "Feeding" to 407 "Transfer", compared
/// exactly; 408 for any other type and for none.
qint64 activityCreationFeatureId(const std::optional<QString> &activityType);
/// The title the access check of that creation names ("Feeding Activity Creation", ..., "Activity Creation").
QString activityCreationTitle(const std::optional<QString> &activityType);

} // namespace tolvane::activities
