#pragma once

// What the dashboard data store holds: one entry per data key, each with the value of the request that
// computed it and the inputs, farm and data generation it was computed for.

#include "farm/immutable.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace tolvane::dashboard {

/// Where a data key's computation stands. The store sets queued, computing, completed and error.
enum class ComputationStatus { notStarted, queued, computing, completed, error, invalidated };

/// "ComputationStatus.completed" and so on.
QString computationStatusText(ComputationStatus status);

/// Every input of one request, in a fixed order: the farm id first, then each argument that changes the
/// result. Dates are whole milliseconds since 1970 UTC; an absent value is null.
class RequestInputs {
public:
    using Item = std::pair<QString, nlohmann::json>;

    RequestInputs() = default;
    RequestInputs(std::initializer_list<Item> items) : m_items(items) {}

    /// Appends one input; returns itself for chaining.
    RequestInputs &add(QString name, nlohmann::json value);
    /// The value of `name`; null when absent.
    const nlohmann::json &value(QStringView name) const;
    /// The integer value of `name`; none when absent or not an integer.
    std::optional<qint64> integer(QStringView name) const;
    /// The "farmId" input; none when absent.
    std::optional<qint64> farmId() const { return integer(u"farmId"); }
    /// The inputs less the named ones (a paged value is identified by its inputs without offset and limit).
    RequestInputs without(const QStringList &names) const;
    /// prefix, then "_" and each value in order: "data_reports_7_5". null prints "null", texts unquoted.
    QString keyText(const QString &prefix) const;
    /// One object of every input, the job's arguments.
    nlohmann::json toJson() const;

    const std::vector<Item> &items() const { return m_items; }
    bool operator==(const RequestInputs &) const = default;

private:
    std::vector<Item> m_items;
};

/// One data key's value and status. The value, its inputs, farm, generation and ticket belong together: they
/// describe the last stored result. The status belongs to the newest request for the key (`statusInputs`).
struct DataEntry {
    ComputationStatus status = ComputationStatus::notStarted;
    /// The inputs of the request the status describes.
    RequestInputs statusInputs{};
    quint64 statusTicket = 0;

    bool hasValue = false;
    farm::Immutable<nlohmann::json> value{};
    QDateTime loadedAt{};
    qint64 farmId = 0;
    RequestInputs inputs{};
    /// The farm data generation the value's job started at.
    qint64 generation = 0;
    /// The start order of the value's job; a job started earlier never replaces it.
    quint64 ticket = 0;
    /// Paged values: the last page came back short, nothing more to load.
    bool complete = false;
};

/// The store's state. Copying it copies the values' pointers only.
struct DashboardDataState {
    QHash<QString, DataEntry> entries{};
    std::optional<QString> overviewScopeType{};
    std::optional<qint64> overviewScopeId{};
    std::optional<QString> overviewSource{};
};

/// The status of `key` as a reader asking for `asked` sees it: the status of the newest request when it was
/// for these inputs, completed when the stored value is, notStarted otherwise (so a card never takes a value
/// computed for another page, filter or range as its own). Without `asked`: the newest request's status.
ComputationStatus computationStatusFor(const DashboardDataState &state, const QString &key,
                                       const RequestInputs *asked = nullptr);

/// The stored value of `key`; nullptr when there is none or (given `asked`) it was computed for other inputs.
const nlohmann::json *readComputedData(const DashboardDataState &state, const QString &key,
                                       const RequestInputs *asked = nullptr);

/// When the value of `key` was stored; none without a value.
std::optional<QDateTime> loadedAt(const DashboardDataState &state, const QString &key);

} // namespace tolvane::dashboard
