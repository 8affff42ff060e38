#pragma once

// The events and states of ActivityOperationsController. Each keeps its own fields in their order and adds the
// request id its outcome echoes (0 when the sender did not set one; `run` always sets one).

#include "farm/operationoutcome.h"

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
struct ActivityUpdateMasterEvent {
    RequestId requestId = 0;
};
struct ActivityRecordCompletionEvent {
    RequestId requestId = 0;
};
struct ActivityFetchMastersEvent {
    RequestId requestId = 0;
};
struct ActivityFetchCompletionsEvent {
    RequestId requestId = 0;
};
struct ActivityDeleteMasterEvent {
    qint64 activityId = 0;
    qint64 farmId = 0;
    RequestId requestId = 0;
};
struct ActivityDeleteCompletionEvent {
    RequestId requestId = 0;
};
struct ActivityCreateSchedulesEvent {
    RequestId requestId = 0;
};

struct ActivityIdle {
    bool operator==(const ActivityIdle &) const = default;
};
struct ActivityLoading {
    RequestId requestId = 0;
    bool operator==(const ActivityLoading &) const = default;
};
struct ActivitySuccess {
    RequestId requestId = 0;
    bool operator==(const ActivitySuccess &) const = default;
};
struct ActivityFailure {
    QString message;
    RequestId requestId = 0;
    bool operator==(const ActivityFailure &) const = default;
};
struct ActivityAccessDenied {
    qint64 featureCode = 0;
    QString title;
    std::optional<QString> requiredRole;
    RequestId requestId = 0;
    bool operator==(const ActivityAccessDenied &) const = default;
};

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
