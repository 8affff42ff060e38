#pragma once

// One row of the dashboard's request table: everything the store's protocol needs to know about one kind of
// request. Each figure adds its row (a static RequestSpec) and an event that names it; see
// /work/notes/issue-66.md, "how to add a figure".

#include "dashboard/data/dashboarddatastate.h"
#include "database/farmdatabase.h"
#include "engine/timings.h"
#include "farm/farmdatastates.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>
#include <QtCore/QTimeZone>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

namespace tolvane::dashboard {

/// The store's durations (D5): the three throttle windows of the request table.
struct DashboardTimings {
    engine::Duration shortThrottle{500};
    engine::Duration mediumThrottle{1000};
    engine::Duration longThrottle{2000};
};

/// A request's throttle window: none, or one of the three of `DashboardTimings`.
enum class Throttle { none, short500ms, medium1s, long2s };

/// What a running job is given. It reads only through `database` (its own object, read-only, one snapshot)
/// and returns plain values.
struct JobContext {
    db::FarmDatabase &database;
    /// The request's inputs (the farm id among them).
    const RequestInputs &inputs;
    /// The store's clock when the job was started: every "now" of a job is this one.
    QDateTime now;
    /// The data keys this run fills (a request of several keys computes only those allowed and not fresh).
    QStringList keys;
    /// Set when the job's result can no longer be used (farm switch, close); long scans stop on it.
    const std::atomic_bool &cancelled;
};

/// A job: plain values in, one JSON value out. Throwing marks the data keys `error` (the old values stay);
/// a query that fails inside a job should rather give its empty result.
using JobFn = std::function<nlohmann::json(JobContext &context)>;
/// A job whose result stays typed (large lists, charts): kept as built, read by type, made JSON only on a
/// reader's ask. Throwing marks the data key `error` as for `JobFn`.
using TypedJobFn = std::function<TypedValue(JobContext &context)>;

/// One data key a request fills, with the feature code that gates that key alone (none: the request's own).
struct DataKeyRule {
    QString key;
    std::optional<qint64> feature{};
};

/// How a request's results are kept.
enum class Paging {
    none,   ///< the result replaces the value
    offset, ///< offset 0 replaces, offset = rows held appends (deduplicated by `pageIdField`), others are dropped
};

struct RequestSpec {
    /// The request key's prefix: the key is the prefix and every input ("data_reports_7_5").
    QString prefix;
    /// The feature code the user's role must allow; none for an ungated request.
    std::optional<qint64> feature{};
    Throttle throttle = Throttle::long2s;
    /// A source containing one of these (case-sensitive) skips the throttle, never the freshness check.
    QStringList bypassWords{};
    /// A value computed for the same farm and inputs at the current generation is not computed again.
    bool freshSkip = true;
    /// Requests before the farm data is loaded are dropped (the farm dashboard's request runs all the same).
    bool needsLoadedFarm = true;
    /// The local tables the job reads. Today any farm data change makes every value stale; the list is what a
    /// finer, per-table generation will go by.
    QStringList dependsOn{};
    /// The data keys of a request with these inputs; keys whose own feature is denied are left out.
    std::function<std::vector<DataKeyRule>(const RequestInputs &)> dataKeys;
    /// False: the job's result is the value of the (one) data key. True: the job returns one object with a
    /// member per data key, and each key takes its member (a key missing from it ends `error`).
    bool resultPerKey = false;
    Paging paging = Paging::none;
    /// Paged requests: the names of the offset and limit inputs, and the row field pages are deduplicated by.
    QString offsetInput = QStringLiteral("offset");
    QString limitInput = QStringLiteral("limit");
    QString pageIdField{};
    /// Paged requests whose value is an object: the member that holds the rows (pages append to it, the other
    /// members come from the latest page). Empty: the value is the list of rows itself.
    QString pageRowsField{};
    JobFn job{};
    /// Set instead of `job` for a request of one data key, not paged, whose result stays typed.
    TypedJobFn typedJob{};
};

/// One request as the store runs it: its row, its inputs and who asked.
struct DashboardRequest {
    const RequestSpec *spec = nullptr;
    RequestInputs inputs{};
    QString source{};
    /// Runs at once even inside its throttle window (the overview's move to another scope).
    bool skipThrottle = false;

    /// The request key: the row's prefix and every input.
    QString requestKey() const { return inputs.keyText(spec->prefix); }
};

/// What an event's `toRequest` may read besides the event: the farm data as the store sees it and the store's
/// clock, for inputs the card does not send (the farm day, the member's scope).
struct RequestContext {
    const farm::FarmDataState &farmData;
    QDateTime now;
    /// The signed-in worker's staff id on the selected farm (see workerStaffIdFor); none for other roles.
    std::optional<qint64> workerStaffId{};
    /// Whether the signed-in user sees the farm's money (farm::hasFinanceRight); true where nobody is signed in.
    bool financeRight = true;
};

/// A data-key rule list of one key, for the common case.
inline std::function<std::vector<DataKeyRule>(const RequestInputs &)> singleKey(QString key)
{
    return [key = std::move(key)](const RequestInputs &) { return std::vector<DataKeyRule>{{key}}; };
}

} // namespace tolvane::dashboard
