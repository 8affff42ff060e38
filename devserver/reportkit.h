// What every data-report route of the local farm server shares: the checked report being stored (its sender, body,
// places in scope and the rows it created or changed, for its deletion), its opening and its closing data_reports
// row, and the registration that answers a resent report once by its client request id.
#pragma once

#include "devserver/devserver.h"
#include "devserver/operationkit.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/producesale.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/farmstore.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace tolvane::devserver::reportkit {

using ops::Body;
using ops::Refusal;
using nlohmann::json;
using namespace Qt::StringLiterals;

inline constexpr int MaxText = 500;
inline constexpr std::size_t MaxAnimals = 10000;
inline constexpr double MaxReportQuantity = 9e15;

/// Row stamps count seconds since 2020-01-01 00:00 UTC, as the client's tables do.
/// One report being stored: who sent it, its checked body, and the rows it created (for its deletion).
struct Report {
    ops::FarmAccess access;
    Body body;
    std::vector<Type> types;
    qint64 day = 0;
    qint64 time = 0;
    qint64 reportedBy = 0;
    json created = json::object();
    /// What the report changed in rows it did not create, so that its deletion takes back exactly that.
    json undo = json::array();
    /// The places and rows a member limited to parts of the farm may name.
    std::optional<ops::ScopeCheck> scope;

    qint64 farmId() const { return access.farmId; }
    FarmStore &store() const { return access.store; }
    qint64 nextId(const char *table) const { return access.store.nextId(access.farmId, table); }
    void createdRow(const char *table, qint64 id) { created[table].push_back(id); }
    /// `delta` was added to the stock row (negative: taken from it).
    void changedStock(const Inventory &row, qint64 delta)
    {
        undo.push_back({{"table", "inventory"}, {"id", row.inventory_id()}, {"quantity", delta}});
    }
    void changedBalance(qint64 accountId, double delta)
    {
        undo.push_back({{"table", "accounts"}, {"id", accountId}, {"balance", delta}});
    }
    void changedAnimal(const Animal &before)
    {
        undo.push_back({{"table", "animals"}, {"id", before.animal_id()}, {"status", before.status()}});
    }
    void changedFlockCount(qint64 flockId, qint64 delta)
    {
        undo.push_back({{"table", "flocks"}, {"id", flockId}, {"count", delta}});
    }
    /// The report's share of a day row it merged into: the count it added (under `typeKey` of the row's count
    /// map too, when set), the animals it added to the row's list and the note it appended.
    void changedDay(const char *table, qint64 day, qint64 count, std::optional<qint64> typeKey, json addedAnimals,
                    std::optional<std::string> note = std::nullopt)
    {
        json entry{{"table", table}, {"id", day}, {"count", count}, {"animals", std::move(addedAnimals)}};
        if (typeKey)
            entry["type"] = *typeKey;
        if (note)
            entry["note"] = *note;
        undo.push_back(std::move(entry));
    }
    void changedSale(const ProduceSale &before)
    {
        undo.push_back({{"table", "produce_sales"},
                        {"id", before.sale_id()},
                        {"paid", before.paid_amount()},
                        {"status", before.payment_status_id()}});
    }

    /// A type id of the body: none when absent or 0; Refusal 400 unless it names a type of this farm.
    std::optional<qint64> typeId(const char *key) const
    {
        const qint64 id = body.integer(key).value_or(0);
        if (id == 0)
            return std::nullopt;
        const bool known = std::any_of(types.begin(), types.end(), [id](const Type &t) { return t.type_id() == id; });
        if (!known)
            Body::refuse(u"\"%1\" names no type of this farm"_s.arg(QString::fromUtf8(key)));
        return id;
    }
    /// The id of the scope type named by "scopeType" ("Coop"), 0 when none is.
    qint64 scopeTypeId() const
    {
        const QString name = body.text("scopeType", 50).value_or(QString());
        for (const Type &t : types)
            if (t.type_type() == "scope_type" && QString::fromStdString(t.type_name()) == name)
                return t.type_id();
        return 0;
    }
    QString scopeType() const { return body.text("scopeType", 50).value_or(QString()); }
    qint64 scopeId() const { return body.integer("scopeId").value_or(0); }
    /// Refusal 400 when the report names a building, section, coop, flock or animal the farm does not have.
    /// With `inScope` also Refusal 403 when the place lies outside a limited reporter's scope.
    void requirePlace(const QString &kind, qint64 id, bool inScope = true) const
    {
        static const std::map<QString, std::string> tables{{u"Building"_s, "buildings"}, {u"Section"_s, "sections"},
                                                           {u"Coop"_s, "coops"},         {u"Flock"_s, "flocks"},
                                                           {u"Animal"_s, "animals"}};
        const auto table = tables.find(kind);
        if (table == tables.end())
            return;
        if (id <= 0 || !store().rowPayload(farmId(), table->second, std::to_string(id)))
            Body::refuse(u"%1 %2 is not part of this farm"_s.arg(kind).arg(id));
        if (inScope)
            scope->requirePlace(kind, id);
    }
    /// Refusal 403 unless the stored row (which the caller found) reaches the reporter: a limited worker acts only
    /// on the visits, schedules and transfers of their scope.
    void requireRowInScope(const std::string &table, qint64 id, const QString &what) const
    {
        if (const std::optional<QByteArray> payload = store().rowPayload(farmId(), table, std::to_string(id)))
            scope->requireRow(table, *payload, what);
    }
    void requireScope() const
    {
        if (body.has("scopeId") && !body.isEmpty("scopeId"))
            requirePlace(scopeType(), scopeId());
    }
    /// The animals of "affectedAnimalIds" as stored; Refusal 400 for an id that is no animal of this farm.
    std::vector<Animal> animals(const char *key) const
    {
        std::vector<Animal> found;
        const json *ids = body.array(key, MaxAnimals);
        if (!ids)
            return found;
        std::set<qint64> seen;
        for (const json &id : *ids) {
            if (!id.is_number_integer())
                Body::refuse(u"\"%1\" holds an id that is no whole number"_s.arg(QString::fromUtf8(key)));
            if (!seen.insert(id.get<qint64>()).second)
                continue;
            std::optional<Animal> animal = ops::readRow<Animal>(store(), farmId(), "animals", std::to_string(id.get<qint64>()));
            if (!animal)
                Body::refuse(u"Animal %1 is no animal of this farm"_s.arg(id.get<qint64>()));
            scope->requirePlace(u"Animal"_s, animal->animal_id());
            found.push_back(std::move(*animal));
        }
        return found;
    }
    double quantity(const char *key) const { return body.number(key, 0, MaxReportQuantity).value_or(0); }
};

/// The caller's report of the farm the body names: Refusal 401/403/400 as the body, the sender or a place fails.
Report openReport(DevServer &server, const Request &request);

/// The member of a report's affected rows that lists what it changed in rows it did not create.
inline constexpr const char *UndoKey = "changed";

/// Adds the report's data_reports row and answers with everything written. `extra` joins the stored map (the
/// ids the server gave, which a later reversal looks the report up by).
Response finish(Report &report, ops::Reply &reply, const QString &message, const json &extra = json::object());

struct Route {
    const char *method;
    QString pattern;
    Response (*handler)(DevServer &, const Request &);
};

/// Adds the routes; each POST is applied once per client request id: a report sent again after its reply was
/// lost, or replayed from the queue after the server stored it, is answered as the first time and stored once.
void addRoutes(DevServer &server, std::span<const Route> routes);

} // namespace tolvane::devserver::reportkit
