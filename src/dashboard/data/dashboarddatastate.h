#pragma once

// What the dashboard data store holds: one entry per data key, each with the value of the request that
// computed it and the inputs, farm and data generation it was computed for.

#include "farm/immutable.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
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

/// A job's typed result (a struct of plain values), built once on the job's thread and never changed after.
/// Cards read it by its type; its JSON form, for readers that want JSON, is made on the first ask and kept with
/// it. A type T is given its JSON form by a `nlohmann::json toJson(const T &)` found next to T.
class TypedValue {
public:
    TypedValue() = default;

    template<typename T>
    static TypedValue of(T value)
    {
        TypedValue typed;
        typed.m_held = std::make_shared<const Held<T>>(std::move(value));
        return typed;
    }

    bool hasValue() const { return m_held != nullptr; }
    /// The value when it is a T; nullptr otherwise.
    template<typename T>
    const T *get() const
    {
        const auto *held = dynamic_cast<const Held<T> *>(m_held.get());
        return held ? &held->value : nullptr;
    }
    /// The same built value, not merely an equal one.
    bool isSameAs(const TypedValue &other) const { return m_held == other.m_held; }
    /// The JSON form; null for no value.
    const nlohmann::json &json() const;

private:
    struct Base {
        virtual ~Base() = default;
        virtual nlohmann::json makeJson() const = 0;
        mutable std::once_flag once;
        mutable nlohmann::json json;
    };
    template<typename T>
    struct Held final : Base {
        explicit Held(T v) : value(std::move(v)) {}
        nlohmann::json makeJson() const override { return toJson(value); }
        T value;
    };
    std::shared_ptr<const Base> m_held;
};

/// A paged value as the store keeps it: the pages' rows as they came, each page shared with the values held
/// before it, so adding a page costs that page alone however many rows are held (a list of 20,000 bookings
/// grows without being copied). Its JSON form, made only on a reader's ask, is the latest page's own members
/// with every held row under the rows field, or the list of rows itself.
struct PagedRows {
    struct Page {
        /// The page's rows (a JSON array).
        nlohmann::json rows = nlohmann::json::array();
        /// The page's row ids (their JSON text), for dropping a row a later page repeats.
        std::unordered_set<std::string> ids;
    };
    std::vector<std::shared_ptr<const Page>> pages;
    /// The latest page's members without its rows; null when the value is the list of rows itself.
    nlohmann::json members;
    /// The member that holds the rows; empty when the value is the list itself.
    std::string rowsField;
    qint64 rowCount = 0;

    /// Whether a row with this id (its JSON text) is held.
    bool holdsId(const std::string &id) const;
    /// Calls `fn(row)` for every held row from position `from` on, in order.
    template<typename Fn>
    void forEachFrom(qint64 from, Fn &&fn) const
    {
        qint64 position = 0;
        for (const std::shared_ptr<const Page> &page : pages) {
            const qint64 size = qint64(page->rows.size());
            if (position + size <= from) {
                position += size;
                continue;
            }
            for (qint64 i = std::max<qint64>(0, from - position); i < size; ++i)
                fn(page->rows[std::size_t(i)]);
            position += size;
        }
    }
};
nlohmann::json toJson(const PagedRows &value);

/// One data key's value and status. The value, its inputs, farm, generation and ticket belong together: they
/// describe the last stored result. The status belongs to the newest request for the key (`statusInputs`).
struct DataEntry {
    ComputationStatus status = ComputationStatus::notStarted;
    /// The inputs of the request the status describes.
    RequestInputs statusInputs{};
    quint64 statusTicket = 0;

    bool hasValue = false;
    farm::Immutable<nlohmann::json> value{};
    /// Set instead of `value` by a request whose job returns a typed result.
    TypedValue typed{};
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
/// A typed value is given in its JSON form.
const nlohmann::json *readComputedData(const DashboardDataState &state, const QString &key,
                                       const RequestInputs *asked = nullptr);

/// The typed value of `key` when it holds a T; nullptr otherwise or (given `asked`) for other inputs.
template<typename T>
const T *readTypedData(const DashboardDataState &state, const QString &key, const RequestInputs *asked = nullptr)
{
    const auto it = state.entries.constFind(key);
    if (it == state.entries.cend() || !it->hasValue || (asked && it->inputs != *asked))
        return nullptr;
    return it->typed.template get<T>();
}

/// When the value of `key` was stored; none without a value.
std::optional<QDateTime> loadedAt(const DashboardDataState &state, const QString &key);

} // namespace tolvane::dashboard
