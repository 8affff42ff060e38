// The data-report API: feed, produce and weight reports, health and sanitation statuses, illness and mortality
// reports, medication applications, inventory updates, item movements and farm visits, and deleting a report.
// Each report is kept as a data_reports row holding the map as it came, beside the rows of its kind; tables with
// one row per day merge the day's reports. Every write goes through the farm store, so the farm's other sessions
// hear of it.
#include "devserver/devserver.h"
#include "devserver/operationkit.h"
#include "devserver/proto/activitycompletion.pb.h"
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/animalfeedproduceweightdirect.pb.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/dailyhealthstatus.pb.h"
#include "devserver/proto/dailysanitationstatus.pb.h"
#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/feedproduceweightreport.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/itemmovement.pb.h"
#include "devserver/proto/medicationapplication.pb.h"
#include "devserver/proto/account.pb.h"
#include "devserver/proto/mortalityreport.pb.h"
#include "devserver/proto/producesale.pb.h"
#include "devserver/proto/transaction.pb.h"
#include "devserver/proto/section.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/accountsstore.h"
#include "devserver/farmstore.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

using ops::Body;
using ops::Refusal;

constexpr int MaxText = 500;
constexpr std::size_t MaxAnimals = 10000;
constexpr double MaxReportQuantity = 9e15;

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

Report openReport(DevServer &server, const Request &request)
{
    accounts::Identity caller = ops::authenticate(server, request);
    Body body(request);
    const qint64 farmId = body.requiredId("farmId");
    ops::FarmAccess access = ops::requireMember(server, std::move(caller), farmId);
    Report report{std::move(access), std::move(body)};
    report.scope.emplace(report.access);
    report.types = ops::readRows<Type>(report.store(), farmId, "types");
    const qint64 today = QDate(2020, 1, 1).daysTo(QDate::currentDate());
    report.day = report.body.integer("reportDate").value_or(today);
    if (report.day < 0 || report.day > 100 * 366)
        Body::refuse(u"\"reportDate\" is out of range"_s);
    report.time = std::clamp<qint64>(report.body.integer("reportTime").value_or(0), 0, 86399);
    // The reporter is whoever signed the request: a body's "reportedBy" could name any colleague. Every member
    // has a staff row (the farm's creation and each employment make one); a member without one is recorded as
    // the body says, as before, since sales and day rows need a reporter.
    const std::optional<qint64> own =
        ops::callerStaffId(report.access, ops::readRows<Staff>(report.store(), farmId, "staff"));
    report.reportedBy = own.value_or(report.body.integer("reportedBy").value_or(1));
    report.requireScope();
    return report;
}

/// The member of a report's affected rows that lists what it changed in rows it did not create.
constexpr const char *UndoKey = "changed";

/// Adds the report's data_reports row and answers with everything written. `extra` joins the stored map (the
/// ids the server gave, which a later reversal looks the report up by).
Response finish(Report &report, ops::Reply &reply, const QString &message, const json &extra = json::object())
{
    json raw = report.body.json();
    for (const auto &[key, value] : extra.items())
        raw[key] = value;
    DataReport row;
    row.set_report_id(report.nextId("data_reports"));
    row.set_report_type_id(0);
    row.set_reported_by_staff_id(report.reportedBy);
    row.set_raw_data_json(raw.dump());
    json affected = report.created;
    if (!report.undo.empty())
        affected[UndoKey] = report.undo;
    row.set_affected_rows_json(affected.dump());
    row.set_report_date(report.day);
    row.set_report_time(report.time);
    row.set_farm_id(report.farmId());
    row.set_created_at(ops::rowStamp());
    row.set_updated_at(ops::rowStamp());
    reply.write("data_reports", {&row});
    return reply.response(message);
}

/// Adds `id` unless the list has it; whether it was added.
bool addUnique(google::protobuf::RepeatedField<int64_t> &ids, qint64 id)
{
    if (std::find(ids.begin(), ids.end(), id) != ids.end())
        return false;
    ids.Add(id);
    return true;
}

/// A JSON object text with `amount` added under `key`.
std::string addedTo(const std::string &text, const std::string &key, qint64 amount)
{
    json counts = json::parse(text.empty() ? "{}" : text, nullptr, false);
    if (!counts.is_object())
        counts = json::object();
    counts[key] = counts.value(key, qint64(0)) + amount;
    return counts.dump();
}

// Animal status: bit 0 alive, bits 1-2 health (1 healthy, 2 ill).
void markIll(Animal &animal)
{
    animal.set_status((animal.status() & ~qint64(6)) | (qint64(2) << 1));
    animal.set_updated_at(ops::rowStamp());
}
void markDead(Animal &animal)
{
    animal.set_status(animal.status() & ~qint64(1));
    animal.set_updated_at(ops::rowStamp());
}

std::vector<const google::protobuf::Message *> pointers(const std::vector<Animal> &animals)
{
    std::vector<const google::protobuf::Message *> rows;
    for (const Animal &a : animals)
        rows.push_back(&a);
    return rows;
}

json idsOf(const std::vector<Animal> &animals)
{
    json ids = json::array();
    for (const Animal &a : animals)
        ids.push_back(a.animal_id());
    return ids;
}

/// The feed, water and produce of a feed and produce report, on a flock-level or an animal row alike.
template<typename Row>
void setQuantities(Row &row, const Report &report, std::optional<qint64> feedType, std::optional<qint64> productType)
{
    if (feedType) {
        auto *feed = row.add_feed_quantities();
        feed->set_key(*feedType);
        feed->set_amount(report.quantity("feedQuantity"));
    }
    row.set_water_volume(qint64(report.quantity("waterVolume")));
    if (productType) {
        auto *produce = row.add_produce_quantities();
        produce->set_key(*productType);
        produce->set_amount(report.quantity("produceQuantity"));
    }
}

// --- the routes --------------------------------------------------------------------------------------------------

Response feedProduce(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const std::optional<qint64> feedType = report.typeId("feedTypeId");
    const std::optional<qint64> productType = report.typeId("productTypeId");
    if (report.scopeType() == u"Animal"_s) {
        // A report on one animal is that animal's row of the day: a second one that day replaces it.
        if (!ops::readRow<Animal>(report.store(), report.farmId(), "animals", std::to_string(report.scopeId())))
            Body::refuse(u"Animal %1 is no animal of this farm"_s.arg(report.scopeId()));
        AnimalFeedProduceWeightDirect row;
        row.set_animal_id(report.scopeId());
        row.set_report_date(report.day);
        setQuantities(row, report, feedType, productType);
        row.set_weight(report.quantity("avgWeight"));
        row.set_farm_id(report.farmId());
        row.set_created_at(ops::rowStamp());
        row.set_updated_at(ops::rowStamp());
        reply.write("animal_feed_and_produce_weight_direct", {&row});
        return finish(report, reply, u"Direct report created"_s);
    }
    FeedProduceWeightReport row;
    const qint64 id = report.nextId("feed_and_produce_weight_reports");
    row.set_report_id(id);
    row.set_report_date(report.day);
    row.set_scope_type_id(report.scopeTypeId());
    row.set_scope_id(report.scopeId());
    setQuantities(row, report, feedType, productType);
    row.set_avg_weight(qint64(report.quantity("avgWeight")));
    row.set_report_time(report.time);
    row.set_reported_by(report.reportedBy);
    row.set_farm_id(report.farmId());
    row.set_created_at(ops::rowStamp());
    row.set_updated_at(ops::rowStamp());
    reply.write("feed_and_produce_weight_reports", {&row});
    report.createdRow("feed_and_produce_weight_reports", id);
    return finish(report, reply, u"Feed/produce report created"_s);
}

/// A cleaning report ("sanitationTypeId") or, without one, a daily health status; both merge into the day.
Response sanitation(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    if (!report.body.has("sanitationTypeId")) {
        const std::vector<Animal> animals = report.animals("affectedAnimalIds");
        DailyHealthStatus day = ops::readRow<DailyHealthStatus>(report.store(), report.farmId(), "daily_health_status",
                                                                 std::to_string(report.day))
                                    .value_or(DailyHealthStatus{});
        day.set_report_date(report.day);
        json added = json::array();
        for (const Animal &a : animals)
            if (addUnique(*day.mutable_affected_animals_ids(), a.animal_id()))
                added.push_back(a.animal_id());
        day.set_farm_id(report.farmId());
        day.set_updated_at(ops::rowStamp());
        if (!day.has_created_at())
            day.set_created_at(ops::rowStamp());
        reply.write("daily_health_status", {&day});
        report.changedDay("daily_health_status", report.day, 0, std::nullopt, std::move(added));
        return finish(report, reply, u"Health status created"_s);
    }
    report.typeId("sanitationTypeId");
    const qint64 scopeTypeId = report.scopeTypeId();
    DailySanitationStatus day =
        ops::readRow<DailySanitationStatus>(report.store(), report.farmId(), "daily_sanitation_status",
                                            std::to_string(report.day) + "|" + std::to_string(scopeTypeId))
            .value_or(DailySanitationStatus{});
    day.set_sanitation_date(report.day);
    day.set_scope_type_id(scopeTypeId);
    const QString scope = report.scopeType();
    const qint64 scopeId = report.scopeId();
    if (scopeId > 0) {
        if (scope == u"Building"_s)
            addUnique(*day.mutable_cleaned_buildings_ids(), scopeId);
        else if (scope == u"Section"_s)
            addUnique(*day.mutable_cleaned_sections_ids(), scopeId);
        else if (scope == u"Coop"_s)
            addUnique(*day.mutable_cleaned_coops_ids(), scopeId);
        else if (scope == u"Animal"_s)
            addUnique(*day.mutable_cleaned_animals_ids(), scopeId);
    }
    day.set_cleaned_by(report.reportedBy);
    day.set_farm_id(report.farmId());
    day.set_updated_at(ops::rowStamp());
    if (!day.has_created_at())
        day.set_created_at(ops::rowStamp());
    reply.write("daily_sanitation_status", {&day});
    return finish(report, reply, u"Sanitation status created"_s);
}

Response illness(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const std::optional<qint64> illnessType = report.typeId("illnessTypeId");
    std::vector<Animal> animals = report.animals("affectedAnimalIds");
    const qint64 count = std::max<qint64>(report.body.integer("illnessCount").value_or(0), qint64(animals.size()));
    if (count < 0 || count > qint64(MaxAnimals) * 100)
        Body::refuse(u"\"illnessCount\" is out of range"_s);
    DailyHealthStatus day = ops::readRow<DailyHealthStatus>(report.store(), report.farmId(), "daily_health_status",
                                                             std::to_string(report.day))
                                .value_or(DailyHealthStatus{});
    day.set_report_date(report.day);
    day.set_ill_animal_count(day.ill_animal_count() + count);
    json added = json::array();
    for (const Animal &a : animals)
        if (addUnique(*day.mutable_affected_animals_ids(), a.animal_id()))
            added.push_back(a.animal_id());
    if (illnessType)
        day.set_illness_type_counts_json(addedTo(day.illness_type_counts_json(), std::to_string(*illnessType), count));
    std::optional<std::string> note;
    if (const std::optional<QString> symptoms = report.body.text("symptoms", MaxText); symptoms && !symptoms->isEmpty()) {
        json notes = json::parse(day.symptoms_notes_json().empty() ? "[]" : day.symptoms_notes_json(), nullptr, false);
        if (!notes.is_array())
            notes = json::array();
        note = symptoms->toStdString();
        notes.push_back(*note);
        day.set_symptoms_notes_json(notes.dump());
    }
    report.changedDay("daily_health_status", report.day, count, illnessType, std::move(added), note);
    day.set_farm_id(report.farmId());
    day.set_updated_at(ops::rowStamp());
    if (!day.has_created_at())
        day.set_created_at(ops::rowStamp());
    reply.write("daily_health_status", {&day});
    for (Animal &a : animals) {
        report.changedAnimal(a);
        markIll(a);
    }
    if (!animals.empty())
        reply.write("animals", pointers(animals));
    reply.set("affectedAnimalIds", idsOf(animals));
    return finish(report, reply, u"Illness report created"_s);
}

Response medication(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const std::optional<qint64> medicine = report.typeId("medicationId");
    MedicationApplication row;
    const qint64 id = report.nextId("medication_applications");
    row.set_application_id(id);
    row.set_application_date(report.day);
    row.set_medication_id(medicine.value_or(0));
    row.set_dosage(qint64(report.quantity("dosage")));
    const QString scope = report.scopeType();
    const qint64 scopeId = report.scopeId();
    if (scopeId > 0) {
        if (scope == u"Building"_s)
            row.add_building_ids(scopeId);
        else if (scope == u"Section"_s)
            row.add_section_ids(scopeId);
        else if (scope == u"Coop"_s)
            row.add_coop_ids(scopeId);
        else if (scope == u"Animal"_s)
            row.add_treated_animals_ids(scopeId);
    }
    row.set_administered_by(report.reportedBy);
    row.set_farm_id(report.farmId());
    row.set_created_at(ops::rowStamp());
    row.set_updated_at(ops::rowStamp());
    reply.write("medication_applications", {&row});
    report.createdRow("medication_applications", id);
    return finish(report, reply, u"Medication application created"_s);
}

Response mortality(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const std::optional<qint64> cause = report.typeId("mortalityCauseId");
    std::vector<Animal> animals = report.animals("affectedAnimalIds");
    const qint64 count = std::max<qint64>(report.body.integer("mortalityCount").value_or(0), qint64(animals.size()));
    if (count < 0 || count > qint64(MaxAnimals) * 100)
        Body::refuse(u"\"mortalityCount\" is out of range"_s);
    MortalityReport day = ops::readRow<MortalityReport>(report.store(), report.farmId(), "mortality_reports",
                                                         std::to_string(report.day))
                              .value_or(MortalityReport{});
    day.set_mortality_date(report.day);
    day.set_total_mortality_count(day.total_mortality_count() + count);
    if (cause)
        day.set_mortality_cause_counts_json(addedTo(day.mortality_cause_counts_json(), std::to_string(*cause), count));
    json added = json::array();
    for (const Animal &a : animals)
        if (addUnique(*day.mutable_affected_animals_ids(), a.animal_id()))
            added.push_back(a.animal_id());
    report.changedDay("mortality_reports", report.day, count, cause, std::move(added));
    day.set_reported_by(report.reportedBy);
    day.set_farm_id(report.farmId());
    day.set_updated_at(ops::rowStamp());
    if (!day.has_created_at())
        day.set_created_at(ops::rowStamp());
    reply.write("mortality_reports", {&day});

    // The dead leave their flocks' counts; a flock reported on as a whole loses the count itself.
    std::map<qint64, qint64> lost;
    for (Animal &a : animals) {
        if (a.status() & 1)
            ++lost[a.flock_id()];
        report.changedAnimal(a);
        markDead(a);
    }
    if (animals.empty() && report.scopeType() == u"Flock"_s)
        lost[report.scopeId()] += count;
    std::vector<Flock> flocks;
    for (const auto &[flockId, dead] : lost) {
        std::optional<Flock> flock = ops::readRow<Flock>(report.store(), report.farmId(), "flocks", std::to_string(flockId));
        if (!flock)
            continue;
        const qint64 before = flock->current_animal_count();
        flock->set_current_animal_count(std::max<qint64>(0, before - dead));
        report.changedFlockCount(flockId, flock->current_animal_count() - before);
        flock->set_updated_at(ops::rowStamp());
        flocks.push_back(std::move(*flock));
    }
    if (!animals.empty())
        reply.write("animals", pointers(animals));
    if (!flocks.empty()) {
        std::vector<const google::protobuf::Message *> rows;
        for (const Flock &f : flocks)
            rows.push_back(&f);
        reply.write("flocks", rows);
    }
    reply.set("affectedAnimalIds", idsOf(animals));
    return finish(report, reply, u"Mortality report created"_s);
}

ItemMovement movementOf(Report &report, qint64 itemTypeId, double quantity, const QString &notes)
{
    ItemMovement movement;
    const qint64 id = report.nextId("item_movements");
    movement.set_movement_id(id);
    movement.set_movement_date(report.day);
    movement.set_item_type_id(itemTypeId);
    movement.set_quantity(quantity);
    movement.set_from_scope_type_id(0);
    movement.set_to_scope_type_id(0);
    movement.set_external_destination_name(report.body.text("toLocation", MaxText).value_or(QString()).toStdString());
    movement.set_status_id(0);
    movement.set_moved_by(report.reportedBy);
    movement.set_created_by(report.reportedBy);
    movement.set_notes(notes.toStdString());
    movement.set_farm_id(report.farmId());
    movement.set_created_at(ops::rowStamp());
    movement.set_updated_at(ops::rowStamp());
    report.createdRow("item_movements", id);
    return movement;
}

Response itemMovement(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const qint64 itemType = report.typeId("itemTypeId").value_or(0);
    const ItemMovement movement = movementOf(report, itemType, report.quantity("quantity"),
                                             report.body.text("notes", MaxText).value_or(QString()));
    reply.write("item_movements", {&movement});
    return finish(report, reply, u"Item movement created"_s);
}

/// The farm's "movement_status" type of `name`; 0 when the farm has none.
qint64 movementStatus(const Report &report, const char *name)
{
    for (const Type &t : report.types)
        if (t.type_type() == "movement_status" && t.type_name() == name)
            return t.type_id();
    return 0;
}

/// A place as "Kind:id" ("Coop:4"): its scope type id and id; none for any other text.
std::optional<std::pair<qint64, qint64>> placeOf(const Report &report, const QString &text)
{
    const QStringList parts = text.split(u':');
    bool whole = false;
    const qint64 id = parts.value(1).toLongLong(&whole);
    if (parts.size() != 2 || !whole)
        return std::nullopt;
    for (const Type &t : report.types)
        if (t.type_type() == "scope_type" && QString::fromStdString(t.type_name()) == parts.front())
            return std::pair(t.type_id(), id);
    return std::nullopt;
}

/// The display name of a place of the farm by its scope type id and id; "Kind:id" when it has none.
std::string placeName(const Report &report, qint64 scopeTypeId, qint64 scopeId)
{
    std::string kind;
    for (const Type &t : report.types)
        if (t.type_id() == scopeTypeId && t.type_type() == "scope_type")
            kind = t.type_name();
    const std::string key = std::to_string(scopeId);
    std::optional<std::string> name;
    if (kind == "Building")
        if (auto row = ops::readRow<Building>(report.store(), report.farmId(), "buildings", key))
            name = row->building_name();
    if (kind == "Section")
        if (auto row = ops::readRow<Section>(report.store(), report.farmId(), "sections", key))
            name = row->section_name();
    if (kind == "Coop")
        if (auto row = ops::readRow<Coop>(report.store(), report.farmId(), "coops", key))
            name = row->coop_name();
    if (kind == "Flock")
        if (auto row = ops::readRow<Flock>(report.store(), report.farmId(), "flocks", key))
            name = row->flock_name();
    return name && !name->empty() ? *name : kind + ":" + key;
}

/// A transfer of an item typed in rather than taken from stock is marked so in its notes (the movement has no
/// field of its own for it): no stock leaves for it, and none arrives with it.
const std::string CustomItemMark = "Custom item: ";

bool isCustomItemMovement(const ItemMovement &movement)
{
    return movement.notes().rfind(CustomItemMark, 0) == 0;
}

/// The stock a status update touches: on delivery to a place of the farm the quantity arrives there (the
/// item's row at that place, made when missing); otherwise the item's first row as it stands.
std::optional<Inventory> stockAfterUpdate(Report &report, const ItemMovement &movement, bool delivered)
{
    if (isCustomItemMovement(movement))
        return std::nullopt;
    std::vector<Inventory> rows = ops::readRows<Inventory>(report.store(), report.farmId(), "inventory");
    std::erase_if(rows, [&](const Inventory &r) { return r.item_type_id() != movement.item_type_id(); });
    if (!delivered || movement.to_scope_type_id() == 0)
        return rows.empty() ? std::nullopt : std::optional<Inventory>(rows.front());
    const std::string place = placeName(report, movement.to_scope_type_id(), movement.to_scope_id());
    const std::string item = rows.empty() ? std::string("Item") : rows.front().item_name();
    auto at = std::find_if(rows.begin(), rows.end(), [&](const Inventory &r) { return r.location() == place; });
    Inventory arrived;
    if (at != rows.end()) {
        arrived = *at;
    } else {
        const qint64 id = report.nextId("inventory");
        arrived.set_inventory_id(id);
        arrived.set_item_type_id(movement.item_type_id());
        arrived.set_item_name(item);
        arrived.set_quantity(0);
        arrived.set_location(place);
        arrived.set_farm_id(report.farmId());
        arrived.set_created_at(ops::rowStamp());
    }
    arrived.set_quantity(arrived.quantity() + std::llround(movement.quantity()));
    report.changedStock(arrived, std::llround(movement.quantity()));
    arrived.set_updated_at(ops::rowStamp());
    return arrived;
}

/// A status update of an open transfer: a new place on the way, a delivery (checked against the transfer's
/// code here: every device holds the code, so only the server's check is one) or a loss.
Response updateTransferStatus(Report &report)
{
    ops::Reply reply(report.access);
    const qint64 movementId = report.body.requiredId("movementId");
    std::optional<ItemMovement> movement = ops::readRow<ItemMovement>(report.store(), report.farmId(), "item_movements",
                                                                      std::to_string(movementId));
    const qint64 pending = movementStatus(report, "pending");
    const qint64 inTransit = movementStatus(report, "in_transit");
    if (!movement || movement->status_id() == 0
        || (movement->status_id() != pending && movement->status_id() != inTransit))
        Body::refuse(u"Transfer %1 is no open transfer of this farm"_s.arg(movementId));
    report.requireRowInScope("item_movements", movementId, u"Transfer %1"_s.arg(movementId));
    const ItemMovement before = *movement;
    const QString action = report.body.text("transferAction", 50).value_or(QString());
    if (action == u"mark_delivered"_s) {
        const qint64 code = movement->delivery_verification_code();
        if (code != 0 && report.body.integer("deliveryCode") != std::optional<qint64>(code))
            Body::refuse(u"The delivery code does not match"_s);
        movement->set_status_id(movementStatus(report, "delivered"));
    } else if (action == u"report_lost"_s) {
        movement->set_status_id(movementStatus(report, "lost"));
    } else if (action == u"update_location"_s) {
        // The movement's wire form has no current place: the new place stays in the report's own record (its
        // data_reports row), which every device gets; the movement itself is only set on its way.
        if (report.body.requiredText("newLocation", 1, MaxText).trimmed().isEmpty())
            Body::refuse(u"\"newLocation\" is empty"_s);
        movement->set_status_id(inTransit ? inTransit : movement->status_id());
    } else {
        Body::refuse(u"\"transferAction\" is none of update_location, mark_delivered and report_lost"_s);
    }
    report.undo.push_back({{"table", "item_movements"}, {"id", movementId}, {"status", before.status_id()}});
    movement->set_updated_at(ops::rowStamp());
    reply.write("item_movements", {&*movement});
    if (const std::optional<Inventory> stock = stockAfterUpdate(report, *movement, action == u"mark_delivered"_s))
        reply.write("inventory", {&*stock});
    return finish(report, reply, u"Transfer updated"_s);
}

/// A transfer takes the quantity off the source stock and opens a movement with its route, its handler and,
/// when the receiver is to confirm, its delivery code.
ItemMovement transferOf(Report &report, qint64 itemType, qint64 quantity)
{
    ItemMovement movement = movementOf(report, itemType, double(quantity), u"transfer"_s);
    const QString from = report.body.text("fromLocation", MaxText).value_or(QString());
    // A limited worker moves items out of their places or into them: one end of the route lies in their scope.
    std::vector<std::pair<QString, qint64>> ends;
    if (const auto place = placeOf(report, from)) {
        report.requirePlace(from.section(u':', 0, 0), place->second, false);
        ends.emplace_back(from.section(u':', 0, 0), place->second);
        movement.set_from_scope_type_id(place->first);
        movement.set_from_scope_id(place->second);
    }
    const QString to = report.body.text("toLocation", MaxText).value_or(QString());
    movement.set_external_destination_name("");
    if (to.startsWith(u"external|"_s)) {
        const QStringList parts = to.split(u'|');
        if (parts.value(1).trimmed().isEmpty() || parts.value(2).trimmed().isEmpty())
            Body::refuse(u"An external destination needs an address and a receiver"_s);
        movement.set_external_destination_name(parts.value(1).toStdString());
        movement.set_external_receiver_name(parts.value(2).toStdString());
        movement.set_external_receiver_contact(parts.value(3).toStdString());
    } else if (const auto place = placeOf(report, to)) {
        report.requirePlace(to.section(u':', 0, 0), place->second, false);
        ends.emplace_back(to.section(u':', 0, 0), place->second);
        if (from == to)
            Body::refuse(u"A transfer cannot go to the place it comes from"_s);
        movement.set_to_scope_type_id(place->first);
        movement.set_to_scope_id(place->second);
    } else {
        Body::refuse(u"\"toLocation\" names no place"_s);
    }
    report.scope->requireAnyPlace(ends);
    const bool confirm = report.body.boolean("requireDeliveryConfirmation").value_or(false);
    const qint64 code = confirm ? report.body.integer("generatedDeliveryCode").value_or(0) : 0;
    if (confirm && (code < 1000 || code > 9999))
        Body::refuse(u"\"generatedDeliveryCode\" is no four-digit code"_s);
    movement.set_delivery_verification_code(code);
    const bool delivered = report.body.text("initialStatus", 50) == std::optional<QString>(u"delivered"_s);
    movement.set_status_id(movementStatus(report, delivered ? "delivered" : "in_transit"));
    QStringList handler;
    for (const char *key : {"handlerKind", "handlerName", "handlerContact"})
        if (const std::optional<QString> text = report.body.text(key, 100); text && !text->isEmpty())
            handler.append(*text);
    if (!handler.isEmpty())
        movement.set_notes(QString(u"Handler: "_s + handler.join(u", "_s)).toStdString());
    return movement;
}

/// A transfer of an item not in stock: no stock row to take from, so only the movement is opened. The item's
/// type, typed as text, is matched with the farm's item categories and types by name ("feed" finds Feed).
Response customTransfer(Report &report, ops::Reply &reply, const std::string &name, const QString &typeName,
                        qint64 quantity)
{
    std::set<std::string> itemCategories{"item_type"};
    for (const Type &t : report.types)
        if (t.type_type() == "item_type" && !t.detail().empty())
            itemCategories.insert(t.detail());
    qint64 itemType = 0;
    for (const Type &t : report.types) {
        if (!itemCategories.contains(t.type_type())
            || QString::fromStdString(t.type_name()).compare(typeName, Qt::CaseInsensitive) != 0)
            continue;
        if (t.type_type() == "item_type" || itemType == 0)
            itemType = t.type_id();
    }
    ItemMovement movement = transferOf(report, itemType, quantity);
    std::string notes = CustomItemMark + name + " (" + typeName.toStdString() + ")";
    if (!movement.notes().empty())
        notes += "; " + movement.notes();
    movement.set_notes(notes);
    reply.write("item_movements", {&movement});
    return finish(report, reply, u"Transfer started"_s);
}

/// Stock is kept per item and place: adding to a place that has none of the item starts a row of its own. A
/// removal or transfer names the row it takes from ("inventoryId"), or else the item's first row of that name
/// and type. Quantities are whole base units (grams, millilitres, counts).
Response inventory(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    const QString action = report.body.text("action", 50).value_or(u"add"_s);
    if (action == u"update_transfer_status"_s)
        return updateTransferStatus(report);
    ops::Reply reply(report.access);
    const qint64 itemType = report.typeId("itemTypeId").value_or(0);
    const std::string name = report.body.requiredText("itemName", 1, 100).toStdString();
    const qint64 quantity = std::llround(report.quantity("quantity"));
    const std::string place = report.body.text("toLocation", MaxText).value_or(QString()).trimmed().toStdString();
    const std::optional<qint64> inventoryId = report.body.integer("inventoryId");
    const QString customType = report.body.text("customItemType", 100).value_or(QString()).trimmed();
    if (action == u"transfer"_s && !inventoryId && !customType.isEmpty()) {
        if (quantity <= 0)
            Body::refuse(u"\"quantity\" must be above 0"_s);
        return customTransfer(report, reply, name, customType, quantity);
    }
    std::optional<Inventory> item;
    for (Inventory &stored : ops::readRows<Inventory>(report.store(), report.farmId(), "inventory")) {
        const bool same = stored.item_name() == name && stored.item_type_id() == itemType;
        const bool chosen = inventoryId ? stored.inventory_id() == *inventoryId
                                        : same && (action != u"add"_s || stored.location() == place);
        if (chosen && !item)
            item = std::move(stored);
    }
    if (inventoryId && !item)
        Body::refuse(u"Stock item %1 is no stock of this farm"_s.arg(*inventoryId));
    if (action != u"add"_s && action != u"remove"_s && action != u"transfer"_s)
        Body::refuse(u"\"action\" is none of add, remove, transfer and update_transfer_status"_s);
    if (quantity <= 0)
        Body::refuse(u"\"quantity\" must be above 0"_s);
    if (action == u"add"_s) {
        if (!item) {
            item.emplace();
            const qint64 id = report.nextId("inventory");
            item->set_inventory_id(id);
            item->set_item_type_id(itemType);
            item->set_item_name(name);
            item->set_quantity(0);
            item->set_location(place);
            item->set_farm_id(report.farmId());
            item->set_created_at(ops::rowStamp());
        }
        item->set_quantity(item->quantity() + quantity);
        report.changedStock(*item, quantity);
    } else {
        if (!item)
            Body::refuse(u"No stock of \"%1\" on this farm"_s.arg(QString::fromStdString(name)));
        if (quantity > item->quantity())
            Body::refuse(u"Only %1 of \"%2\" in stock"_s.arg(item->quantity()).arg(QString::fromStdString(name)));
        item->set_quantity(item->quantity() - quantity);
        report.changedStock(*item, -quantity);
    }
    item->set_updated_at(ops::rowStamp());
    const ItemMovement movement = action == u"transfer"_s ? transferOf(report, itemType, quantity)
                                                          : movementOf(report, itemType, double(quantity), action);
    std::vector<const google::protobuf::Message *> stock{&*item};
    // A transfer recorded as already delivered to a place of the farm is there at once.
    std::optional<Inventory> arrived;
    if (action == u"transfer"_s && movement.to_scope_type_id() != 0 && movement.status_id() != 0
        && movement.status_id() == movementStatus(report, "delivered"))
        arrived = stockAfterUpdate(report, movement, true);
    if (arrived && arrived->inventory_id() == item->inventory_id())
        item->set_quantity(item->quantity() + quantity); // the row it left is the row it reached
    else if (arrived)
        stock.push_back(&*arrived);
    reply.write("inventory", stock);
    reply.write("item_movements", {&movement});
    return finish(report, reply, action == u"transfer"_s ? u"Transfer started"_s : u"Inventory updated"_s);
}

/// The moment (seconds since 1970) of the report's own day and time of day, read in this server's time zone,
/// which is the zone of the devices it serves; now for a report that names neither.
qint64 reportMoment(const Report &report)
{
    if (!report.body.has("reportDate") && !report.body.has("reportTime"))
        return QDateTime::currentSecsSinceEpoch();
    const QDate date = QDate(2020, 1, 1).addDays(report.day);
    return QDateTime(date, QTime(0, 0).addSecs(int(report.time))).toSecsSinceEpoch();
}

/// A visit's arrival and departure are moments (seconds since 1970): those the report names, so that a visit
/// sent later from the queue keeps the time it was recorded at.
Response visit(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const QString mode = report.body.text("visitorMode", 50).value_or(QString());
    const qint64 now = reportMoment(report);
    if (mode == u"signout_admitted"_s) {
        const qint64 visitId = report.body.requiredId("visitId");
        std::optional<FarmVisit> visit =
            ops::readRow<FarmVisit>(report.store(), report.farmId(), "farm_visits", std::to_string(visitId));
        if (!visit)
            Body::refuse(u"Visit %1 is no visit of this farm"_s.arg(visitId));
        report.requireRowInScope("farm_visits", visitId, u"Visit %1"_s.arg(visitId));
        if (visit->departure_time() != 0)
            Body::refuse(u"The visitor of visit %1 has already left"_s.arg(visitId));
        visit->set_departure_time(now);
        visit->set_updated_at(ops::rowStamp());
        report.undo.push_back({{"table", "farm_visits"}, {"id", visitId}, {"departure", 0}});
        reply.write("farm_visits", {&*visit});
        return finish(report, reply, u"Visitor signed out"_s);
    }
    // Admitting a scheduled visitor completes that visit's schedule.
    std::optional<ActivityCompletion> completion;
    if (mode == u"admit_scheduled"_s) {
        const qint64 activityId = report.body.requiredId("activityId");
        const std::optional<ActivityMaster> master = ops::readRow<ActivityMaster>(
            report.store(), report.farmId(), "activities_master", std::to_string(activityId));
        const bool isVisit = master && std::any_of(report.types.begin(), report.types.end(), [&](const Type &t) {
            return t.type_id() == master->activity_type_id() && t.type_type() == "activity_type"
                   && t.type_name() == "Visitation";
        });
        if (!isVisit)
            Body::refuse(u"Activity %1 is no scheduled visit of this farm"_s.arg(activityId));
        report.requireRowInScope("activities_master", activityId, u"Activity %1"_s.arg(activityId));
        completion.emplace();
        const qint64 completionId = report.nextId("activity_completions");
        completion->set_completion_id(completionId);
        completion->set_parent_activity_id(activityId);
        completion->set_completion_date(report.day);
        completion->set_completion_time(report.time);
        completion->set_reported_by(report.reportedBy);
        completion->set_completion_percentage(100);
        completion->set_farm_id(report.farmId());
        completion->set_created_at(ops::rowStamp());
        completion->set_updated_at(ops::rowStamp());
        report.createdRow("activity_completions", completionId);
    }
    FarmVisit visit;
    const qint64 id = report.nextId("farm_visits");
    visit.set_visit_id(id);
    visit.set_visit_date(report.day);
    visit.set_visitor_type_id(report.typeId("visitorTypeId").value_or(0));
    visit.set_visitor_name(report.body.requiredText("visitorName", 1, 100).toStdString());
    visit.set_visitor_contact(report.body.text("visitorContact", 100).value_or(QString()).toStdString());
    visit.set_purpose(report.body.text("visitPurpose", MaxText).value_or(QString()).toStdString());
    visit.set_scope_type_id(report.scopeTypeId());
    if (report.scopeId() > 0)
        visit.add_scope_ids(report.scopeId());
    visit.set_arrival_time(now);
    visit.set_departure_time(0);
    visit.set_authorized_by(report.reportedBy);
    visit.set_farm_id(report.farmId());
    visit.set_created_at(ops::rowStamp());
    visit.set_updated_at(ops::rowStamp());
    reply.write("farm_visits", {&visit});
    report.createdRow("farm_visits", id);
    if (completion)
        reply.write("activity_completions", {&*completion});
    return finish(report, reply, mode == u"admit_scheduled"_s ? u"Scheduled visitor admitted"_s : u"Farm visit created"_s);
}

/// The farm's "payment_status" type of `name`; Refusal 400 when the farm has none.
qint64 paymentStatusId(const Report &report, const QString &name)
{
    for (const Type &t : report.types)
        if (t.type_type() == "payment_status" && QString::fromStdString(t.type_name()) == name)
            return t.type_id();
    Body::refuse(u"\"paymentStatus\" names no payment status of this farm"_s);
}

QString paymentStatusName(const Report &report, qint64 id)
{
    for (const Type &t : report.types)
        if (t.type_id() == id)
            return QString::fromStdString(t.type_name());
    return QString();
}

/// The produce's stock row (the inventory row whose item type is the produce type), if any.
std::optional<Inventory> stockOf(const Report &report, qint64 produceTypeId)
{
    for (Inventory &row : ops::readRows<Inventory>(report.store(), report.farmId(), "inventory"))
        if (row.item_type_id() == produceTypeId)
            return row;
    return std::nullopt;
}

/// Books `amount` as income on the farm's default account (the first active one without a default) and gives
/// the transaction's id; nothing when the farm keeps no account.
/// The farm's category for the sale of `produceTypeId`: its produce's own ("Egg Sales" for "Eggs"), else
/// "Produce Sales", else the general "Sales"; none when the farm keeps none of them.
std::optional<qint64> salesCategoryOf(const Report &report, qint64 produceTypeId)
{
    QString produce;
    for (const Type &t : report.types)
        if (t.type_id() == produceTypeId && t.type_type() == "produce_type")
            produce = QString::fromStdString(t.type_name()).trimmed().toLower();
    QStringList wanted;
    if (!produce.isEmpty()) {
        wanted << produce + u" sales"_s;
        if (produce.endsWith(u's'))
            wanted << produce.chopped(1) + u" sales"_s;
    }
    wanted << u"produce sales"_s << u"sales"_s;
    for (const QString &name : std::as_const(wanted))
        for (const Type &t : report.types)
            if (t.type_type() == "transaction_category" && QString::fromStdString(t.type_name()).trimmed().toLower() == name)
                return t.type_id();
    return std::nullopt;
}

std::optional<qint64> bookIncome(Report &report, ops::Reply &reply, double amount, const std::string &description,
                                 std::optional<qint64> category = std::nullopt)
{
    std::vector<Account> accounts = ops::readRows<Account>(report.store(), report.farmId(), "accounts");
    Account *target = nullptr;
    for (Account &a : accounts)
        if (a.is_active() && (a.is_default() || !target))
            target = &a;
    if (!target)
        return std::nullopt;
    Transaction t;
    const qint64 id = report.nextId("transactions");
    t.set_transaction_id(id);
    t.set_account_id(target->account_id());
    t.set_record_type("I");
    t.set_amount(ops::cents(amount));
    t.set_date(report.day);
    t.set_description(description);
    if (category)
        t.set_subcategory(*category);
    t.set_status("Cleared");
    t.set_created_by(report.reportedBy);
    t.set_farm_id(report.farmId());
    t.set_created_at(ops::rowStamp());
    t.set_updated_at(ops::rowStamp());
    target->set_balance(ops::cents(target->balance() + ops::cents(amount)));
    report.changedBalance(target->account_id(), ops::cents(amount));
    target->set_updated_at(ops::rowStamp());
    reply.write("transactions", {&t});
    reply.write("accounts", {target});
    report.createdRow("transactions", id);
    return id;
}

/// A sale from stock, a remittance on an earlier sale, or a collection into stock.
Response produceSales(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const QString kind = report.body.text("produceReportType", 50).value_or(QString());
    const bool booking = report.body.boolean("createFinanceTransaction").value_or(false);
    constexpr double MaxMoney = 1e12;
    if (kind == u"remit_payment"_s) {
        const qint64 saleId = report.body.requiredId("selectedPendingSaleId");
        std::optional<ProduceSale> sale =
            ops::readRow<ProduceSale>(report.store(), report.farmId(), "produce_sales", std::to_string(saleId));
        if (!sale)
            Body::refuse(u"Sale %1 is no sale of this farm"_s.arg(saleId));
        const double paid = ops::cents(report.body.number("paidAmount", 0, MaxMoney).value_or(0));
        const double balance = ops::cents(sale->total_amount() - sale->paid_amount());
        if (paid <= 0)
            Body::refuse(u"\"paidAmount\" must be above 0"_s);
        if (paid > balance)
            Body::refuse(u"Only %1 is still owed on sale %2"_s.arg(balance, 0, 'f', 2).arg(saleId));
        report.changedSale(*sale);
        sale->set_paid_amount(ops::cents(sale->paid_amount() + paid));
        const bool settled = sale->paid_amount() >= ops::cents(sale->total_amount());
        sale->set_payment_status_id(paymentStatusId(report, settled ? u"fully_paid"_s : u"partially_paid"_s));
        sale->set_updated_at(ops::rowStamp());
        reply.write("produce_sales", {&*sale});
        if (booking)
            bookIncome(report, reply, paid, "Remittance on produce sale " + std::to_string(saleId),
                       salesCategoryOf(report, sale->produce_type_id()));
        reply.set("flowType", "remit_payment");
        return finish(report, reply, u"Remittance recorded"_s, json{{"saleId", saleId}});
    }

    const std::optional<qint64> produce = report.typeId("productTypeId");
    if (!produce)
        Body::refuse(u"\"productTypeId\" is required"_s);
    const double quantity = report.quantity("produceQuantity");
    std::optional<Inventory> stock = stockOf(report, *produce);
    if (kind != u"sales"_s) {
        // A collection adds to the produce's stock.
        if (!stock) {
            stock.emplace();
            const qint64 id = report.nextId("inventory");
            stock->set_inventory_id(id);
            stock->set_item_type_id(*produce);
            for (const Type &t : report.types)
                if (t.type_id() == *produce)
                    stock->set_item_name(t.type_name());
            stock->set_location("Store");
            stock->set_quantity(0);
            stock->set_farm_id(report.farmId());
            stock->set_created_at(ops::rowStamp());
        }
        stock->set_quantity(stock->quantity() + qint64(quantity));
        report.changedStock(*stock, qint64(quantity));
        stock->set_updated_at(ops::rowStamp());
        reply.write("inventory", {&*stock});
        reply.set("flowType", "collection");
        return finish(report, reply, u"Collection recorded"_s);
    }

    if (quantity <= 0)
        Body::refuse(u"\"produceQuantity\" must be above 0"_s);
    if (!stock || double(stock->quantity()) < quantity)
        Body::refuse(u"Only %1 in stock"_s.arg(stock ? stock->quantity() : 0));
    const QString status = report.body.requiredText("paymentStatus", 1, 50);
    const double total = ops::cents(report.body.number("totalAmount", 0, MaxMoney).value_or(0));
    double paid = ops::cents(report.body.number("paidAmount", 0, MaxMoney).value_or(0));
    if (status == u"fully_paid"_s)
        paid = total;
    if (status == u"unpaid"_s || status == u"free"_s)
        paid = 0;
    if (paid > total)
        Body::refuse(u"The amount paid is more than the total"_s);
    ProduceSale sale;
    const qint64 saleId = report.nextId("produce_sales");
    sale.set_sale_id(saleId);
    sale.set_sale_date(report.day);
    sale.set_sale_time(ops::packedLocalTime(report.day, report.time)); // the client stores a packed local time
    sale.set_produce_type_id(*produce);
    sale.set_sale_quantity(quantity);
    sale.set_seller_staff_id(report.reportedBy);
    sale.set_payment_status_id(paymentStatusId(report, status));
    sale.set_paid_amount(paid);
    sale.set_total_amount(total);
    sale.set_buyer_name(report.body.text("buyerName", 100).value_or(QString()).toStdString());
    sale.set_buyer_contact(report.body.text("buyerContact", 100).value_or(QString()).toStdString());
    sale.set_farm_id(report.farmId());
    sale.set_created_at(ops::rowStamp());
    sale.set_updated_at(ops::rowStamp());
    stock->set_quantity(stock->quantity() - qint64(std::llround(quantity)));
    report.changedStock(*stock, -qint64(std::llround(quantity)));
    stock->set_updated_at(ops::rowStamp());
    // The booking comes first, so that the sale names its transaction (its currency is that account's).
    if (booking && paid > 0) {
        if (const std::optional<qint64> booked = bookIncome(report, reply, paid, "Produce sale " + std::to_string(saleId),
                                                            salesCategoryOf(report, *produce)))
            sale.add_transaction_ids(*booked);
    }
    reply.write("produce_sales", {&sale});
    reply.write("inventory", {&*stock});
    report.createdRow("produce_sales", saleId);
    reply.set("flowType", "sales");
    return finish(report, reply, u"Produce sale recorded"_s,
                  json{{"reportType", "ProduceSale"}, {"saleId", saleId}});
}

/// The rows a deletion changes, each read once from the store and changed in place, so that two changes of one
/// row (a transfer delivered to the row it left) add up.
class Reversal
{
public:
    Reversal(FarmStore &store, qint64 farmId) : m_store(store), m_farmId(farmId) {}

    template<typename Record>
    Record *row(const std::string &table, qint64 id)
    {
        const auto key = std::pair(table, std::to_string(id));
        if (const auto it = m_rows.find(key); it != m_rows.end())
            return static_cast<Record *>(it->second.get());
        std::optional<Record> stored = ops::readRow<Record>(m_store, m_farmId, table, key.second);
        if (!stored)
            return nullptr; // deleted since: nothing left to take back
        auto owned = std::make_unique<Record>(std::move(*stored));
        Record *out = owned.get();
        m_rows.emplace(key, std::move(owned));
        m_order.push_back(key);
        return out;
    }
    /// The changed rows by table, in the order they were first touched.
    std::map<std::string, std::vector<const google::protobuf::Message *>> rows() const
    {
        std::map<std::string, std::vector<const google::protobuf::Message *>> out;
        for (const auto &key : m_order)
            out[key.first].push_back(m_rows.at(key).get());
        return out;
    }

private:
    FarmStore &m_store;
    qint64 m_farmId;
    std::map<std::pair<std::string, std::string>, std::unique_ptr<google::protobuf::Message>> m_rows;
    std::vector<std::pair<std::string, std::string>> m_order;
};

/// `text` (a JSON object of counts) with `amount` taken off `key`; a key left at 0 or below goes.
std::string takenFrom(const std::string &text, const std::string &key, qint64 amount)
{
    json counts = json::parse(text.empty() ? "{}" : text, nullptr, false);
    if (!counts.is_object())
        return text;
    const qint64 left = counts.value(key, qint64(0)) - amount;
    if (left > 0)
        counts[key] = left;
    else
        counts.erase(key);
    return counts.dump();
}

void removeIds(google::protobuf::RepeatedField<int64_t> &ids, const json &gone)
{
    if (!gone.is_array())
        return;
    for (const json &id : gone)
        if (id.is_number_integer())
            if (auto it = std::find(ids.begin(), ids.end(), id.get<qint64>()); it != ids.end())
                ids.erase(it);
}

/// Takes back one change a report made to a row it did not create.
void takeBack(Reversal &reversal, const json &change)
{
    const std::string table = change.value("table", std::string());
    const qint64 id = change.value("id", qint64(0));
    if (table == "inventory") {
        if (Inventory *row = reversal.row<Inventory>(table, id))
            row->set_quantity(std::max<qint64>(0, row->quantity() - change.value("quantity", qint64(0))));
    } else if (table == "accounts") {
        if (Account *row = reversal.row<Account>(table, id))
            row->set_balance(ops::cents(row->balance() - change.value("balance", 0.0)));
    } else if (table == "animals") {
        if (Animal *row = reversal.row<Animal>(table, id))
            row->set_status(change.value("status", row->status()));
    } else if (table == "flocks") {
        if (Flock *row = reversal.row<Flock>(table, id))
            row->set_current_animal_count(std::max<qint64>(0, row->current_animal_count() - change.value("count", qint64(0))));
    } else if (table == "daily_health_status") {
        if (DailyHealthStatus *row = reversal.row<DailyHealthStatus>(table, id)) {
            const qint64 count = change.value("count", qint64(0));
            row->set_ill_animal_count(std::max<qint64>(0, row->ill_animal_count() - count));
            if (change.contains("type"))
                row->set_illness_type_counts_json(
                    takenFrom(row->illness_type_counts_json(), std::to_string(change.value("type", qint64(0))), count));
            removeIds(*row->mutable_affected_animals_ids(), change.value("animals", json::array()));
            if (change.contains("note")) {
                json notes = json::parse(row->symptoms_notes_json().empty() ? "[]" : row->symptoms_notes_json(),
                                         nullptr, false);
                if (notes.is_array()) {
                    const json note = change["note"];
                    for (auto it = notes.end(); it != notes.begin();)
                        if (*--it == note) {
                            notes.erase(it);
                            break;
                        }
                    row->set_symptoms_notes_json(notes.dump());
                }
            }
        }
    } else if (table == "mortality_reports") {
        if (MortalityReport *row = reversal.row<MortalityReport>(table, id)) {
            const qint64 count = change.value("count", qint64(0));
            row->set_total_mortality_count(std::max<qint64>(0, row->total_mortality_count() - count));
            if (change.contains("type"))
                row->set_mortality_cause_counts_json(
                    takenFrom(row->mortality_cause_counts_json(), std::to_string(change.value("type", qint64(0))), count));
            removeIds(*row->mutable_affected_animals_ids(), change.value("animals", json::array()));
        }
    } else if (table == "produce_sales") {
        if (ProduceSale *row = reversal.row<ProduceSale>(table, id)) {
            row->set_paid_amount(change.value("paid", row->paid_amount()));
            row->set_payment_status_id(change.value("status", row->payment_status_id()));
        }
    } else if (table == "item_movements") {
        if (ItemMovement *row = reversal.row<ItemMovement>(table, id))
            row->set_status_id(change.value("status", row->status_id()));
    } else if (table == "farm_visits") {
        if (FarmVisit *row = reversal.row<FarmVisit>(table, id))
            row->set_departure_time(change.value("departure", qint64(0)));
    }
}

/// The report's own income leaves the account's balance with the transaction that booked it, so the balance
/// stays the sum of the account's remaining transactions (also for reports stored before their changes were
/// recorded).
void takeBackIncome(Reversal &reversal, FarmStore &store, qint64 farmId, const json &transactionIds, const json &changes)
{
    const bool recorded = std::any_of(changes.begin(), changes.end(),
                                      [](const json &c) { return c.value("table", std::string()) == "accounts"; });
    if (recorded || !transactionIds.is_array())
        return;
    for (const json &id : transactionIds) {
        if (!id.is_number_integer())
            continue;
        const std::optional<Transaction> t = ops::readRow<Transaction>(store, farmId, "transactions", std::to_string(id.get<qint64>()));
        if (!t)
            continue;
        if (Account *account = reversal.row<Account>("accounts", t->account_id()))
            account->set_balance(
                ops::cents(account->balance() + (t->record_type() == "I" ? -t->amount() : t->amount())));
    }
}

constexpr qint64 SaleReversalWindowSeconds = 72 * 3600;

/// Adds the transactions of every sale in `affected` ("produce_sales") to its "transactions", once each.
void addSaleTransactions(FarmStore &store, qint64 farmId, json &affected)
{
    const json sales = affected.value("produce_sales", json::array());
    if (!sales.is_array())
        return;
    json transactions = affected.value("transactions", json::array());
    if (!transactions.is_array())
        transactions = json::array();
    for (const json &id : sales) {
        if (!id.is_number_integer())
            continue;
        const std::optional<ProduceSale> sale =
            ops::readRow<ProduceSale>(store, farmId, "produce_sales", std::to_string(id.get<qint64>()));
        if (!sale)
            continue;
        for (const qint64 transaction : sale->transaction_ids())
            if (std::find(transactions.begin(), transactions.end(), json(transaction)) == transactions.end())
                transactions.push_back(transaction);
    }
    if (!transactions.empty())
        affected["transactions"] = transactions;
}

/// Removes the report and the rows it created, and takes back what it changed in rows it shares with other
/// reports (stock, balances, day totals, animals, flock counts), all in one transaction. Deleting reports is
/// for owners and managers: they alone may reverse a sale, and a worker's reports stay as recorded.
Response removeReport(ops::FarmAccess &access, qint64 reportId)
{
    const qint64 farmId = access.farmId;
    const std::optional<DataReport> report =
        ops::readRow<DataReport>(access.store, farmId, "data_reports", std::to_string(reportId));
    if (!report)
        throw Refusal(Status::NotFound, u"Report not found: it was deleted, or its sale reversed, already"_s);
    const json raw = json::parse(report->raw_data_json().empty() ? "{}" : report->raw_data_json(), nullptr, false);
    const bool saleReport = raw.is_object() && raw.value("reportType", json()) == "ProduceSale";
    // A sale stays reversible for three days after it was recorded; later its money and stock have moved on.
    if (saleReport && report->created_at() + SaleReversalWindowSeconds <= ops::rowStamp())
        throw Refusal(Status::Conflict, u"This sale was recorded more than 72 hours ago and can no longer be reversed"_s);
    json affected = json::parse(report->affected_rows_json().empty() ? "{}" : report->affected_rows_json(),
                                nullptr, false);
    if (!affected.is_object())
        affected = json::object();
    // The bookings of the sales the report made go with them, also where the report did not list them.
    if (saleReport)
        addSaleTransactions(access.store, farmId, affected);
    const json changes = affected.contains(UndoKey) && affected[UndoKey].is_array() ? affected[UndoKey] : json::array();
    affected.erase(UndoKey);

    Reversal reversal(access.store, farmId);
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (it->is_object())
            takeBack(reversal, *it);
    takeBackIncome(reversal, access.store, farmId, affected.value("transactions", json()), changes);

    std::map<std::string, ops::Reply::Change> byTable;
    for (auto &[table, rows] : reversal.rows()) {
        byTable[table].tableKey = table;
        byTable[table].rows = rows;
    }
    for (const auto &[table, ids] : affected.items()) {
        if (!ids.is_array() || ids.empty())
            continue;
        ops::Reply::Change &change = byTable[table];
        change.tableKey = table;
        for (const json &id : ids) {
            if (!id.is_number_integer())
                continue;
            change.removedKeys.push_back(std::to_string(id.get<qint64>()));
            change.removedIds.push_back(id);
        }
    }
    ops::Reply::Change &own = byTable["data_reports"];
    own.tableKey = "data_reports";
    own.removedKeys.push_back(std::to_string(reportId));
    own.removedIds.push_back(reportId);
    std::vector<ops::Reply::Change> all;
    for (auto &[table, change] : byTable)
        all.push_back(std::move(change));
    ops::Reply reply(access);
    reply.commit(all);
    return reply.response(u"Report deleted"_s);
}

/// A deletion resent under its client request id after its reply was lost is answered as the first time (its
/// report is gone, so it would be "not found"): the deletion and a sale's reversal are one success.
Response deleteReport(DevServer &server, const Request &request)
{
    accounts::Identity caller = ops::authenticate(server, request);
    const qint64 farmId = ops::pathId(request, u"farmId"_s);
    const qint64 reportId = ops::pathId(request, u"reportId"_s);
    ops::FarmAccess access = ops::requireRole(server, std::move(caller), farmId,
                                              {ops::FarmRole::Owner, ops::FarmRole::Manager}, u"delete reports"_s);
    return ops::answerOnce(server, access, request, [&] { return removeReport(access, reportId); });
}

/// A report's route, applied once per client request id: a report sent again after its reply was lost, or
/// replayed from the queue after the server stored it, is answered as the first time and stored once.
Response once(DevServer &server, const Request &request, Response (*handler)(DevServer &, const Request &))
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const Body body(request);
    const ops::FarmAccess access = ops::requireMember(server, caller, body.requiredId("farmId"));
    return ops::answerOnce(server, access, request, [&] { return handler(server, request); });
}

// --- demo stock and sales -----------------------------------------------------------------------------------------

const QString DemoSalesKey = u"reports_demo_sales"_s;

/// What the demo farms sell from: prices on their produce (cents in the secondary detail), stock of produce, feed
/// and a vaccine, two sales still owed and one paid, all within the last three days. Added once per data folder.
void seedDemoSales(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return;
    accounts::AccountsStore settings(server.database());
    if (settings.setting(DemoSalesKey) == u"1"_s)
        return;
    constexpr qint64 Farm = 9001;
    std::vector<Type> types = ops::readRows<Type>(*store, Farm, "types");
    if (types.empty())
        return;
    const auto find = [&types](const char *category, const char *name) -> Type * {
        for (Type &t : types)
            if (t.type_type() == category && t.type_name() == name)
                return &t;
        return nullptr;
    };
    const std::pair<const char *, double> prices[] = {{"Eggs", 25}, {"Milk", 80}, {"Meat", 450}};
    std::vector<const google::protobuf::Message *> priced;
    for (const auto &[name, price] : prices) {
        if (Type *t = find("produce_type", name)) {
            t->set_secondary_detail(price);
            t->set_updated_at(ops::rowStamp());
            priced.push_back(t);
        }
    }
    store->putRows(Farm, "types", priced);

    struct Stock {
        const char *category;
        const char *name;
        const char *itemName;
        qint64 quantity;
        const char *location;
    };
    const Stock stocks[] = {{"produce_type", "Eggs", "Eggs", 240, "Egg store"},
                            {"produce_type", "Milk", "Milk", 60, "Cold room"},
                            {"feed_type", "Layer Mash", "Layer Mash", 150000, "Feed store"}, // grams
                            {"item_type", "Vaccine", "Newcastle vaccine", 20, "Vet cabinet"}};
    std::vector<Inventory> stockRows;
    for (const Stock &s : stocks) {
        const Type *t = find(s.category, s.name);
        if (!t)
            continue;
        Inventory &row = stockRows.emplace_back();
        row.set_inventory_id(store->nextId(Farm, "inventory"));
        row.set_item_type_id(t->type_id());
        row.set_item_name(s.itemName);
        row.set_quantity(s.quantity);
        row.set_location(s.location);
        row.set_farm_id(Farm);
        row.set_created_at(ops::rowStamp());
        row.set_updated_at(ops::rowStamp());
    }
    std::vector<const google::protobuf::Message *> stockPointers;
    for (const Inventory &row : stockRows)
        stockPointers.push_back(&row);
    store->putRows(Farm, "inventory", stockPointers);

    const Type *eggs = find("produce_type", "Eggs");
    const Type *milk = find("produce_type", "Milk");
    struct Sale {
        const Type *produce;
        double quantity, total, paid;
        const char *status;
        const char *buyer;
        const char *contact;
        int daysAgo;
    };
    const Sale sales[] = {{eggs, 60, 15.0, 5.0, "partially_paid", "Mama Njeri's shop", "+254 712 000 111", 1},
                          {milk, 20, 16.0, 0.0, "unpaid", "Nakuru Dairy Co-op", "+254 733 000 222", 2},
                          {eggs, 30, 7.5, 7.5, "fully_paid", "Hotel Kivu", "+254 722 000 333", 0}};
    const qint64 today = QDate(2020, 1, 1).daysTo(QDate::currentDate());
    for (const Sale &s : sales) {
        const Type *status = find("payment_status", s.status);
        if (!s.produce || !status)
            continue;
        ProduceSale sale;
        const qint64 saleId = store->nextId(Farm, "produce_sales");
        sale.set_sale_id(saleId);
        sale.set_sale_date(today - s.daysAgo);
        sale.set_sale_time(ops::packedLocalTime(today - s.daysAgo, 9 * 3600 + s.daysAgo * 1800));
        sale.set_produce_type_id(s.produce->type_id());
        sale.set_sale_quantity(s.quantity);
        sale.set_seller_staff_id(1);
        sale.set_payment_status_id(status->type_id());
        sale.set_paid_amount(s.paid);
        sale.set_total_amount(s.total);
        sale.set_buyer_name(s.buyer);
        sale.set_buyer_contact(s.contact);
        sale.set_farm_id(Farm);
        sale.set_created_at(ops::rowStamp() - s.daysAgo * 86400);
        sale.set_updated_at(ops::rowStamp() - s.daysAgo * 86400);
        store->putRows(Farm, "produce_sales", {&sale});
        DataReport report;
        report.set_report_id(store->nextId(Farm, "data_reports"));
        report.set_report_type_id(0);
        report.set_reported_by_staff_id(1);
        report.set_raw_data_json(json{{"farmId", Farm}, {"reportType", "ProduceSale"}, {"saleId", saleId},
                                      {"productTypeId", s.produce->type_id()}, {"produceReportType", "sales"},
                                      {"paymentStatus", s.status}, {"totalAmount", s.total}, {"paidAmount", s.paid}}
                                     .dump());
        report.set_affected_rows_json(json{{"produce_sales", {saleId}}}.dump());
        report.set_report_date(today - s.daysAgo);
        report.set_report_time(9 * 3600 + s.daysAgo * 1800);
        report.set_farm_id(Farm);
        report.set_created_at(sale.created_at());
        report.set_updated_at(sale.created_at());
        store->putRows(Farm, "data_reports", {&report});
    }
    settings.setSetting(DemoSalesKey, u"1"_s);
}

} // namespace

namespace modules {

void reports(DevServer &server)
{
    const struct {
        const char *method;
        QString pattern;
        Response (*handler)(DevServer &, const Request &);
    } routes[] = {
        {"POST", u"/farm/create/report/feed-produce"_s, &feedProduce},
        {"POST", u"/farm/create/report/sanitation"_s, &sanitation},
        {"POST", u"/farm/create/report/illness"_s, &illness},
        {"POST", u"/farm/create/report/medication"_s, &medication},
        {"POST", u"/farm/create/report/mortality"_s, &mortality},
        {"POST", u"/farm/create/report/inventory"_s, &inventory},
        {"POST", u"/farm/create/report/produce-sales"_s, &produceSales},
        {"POST", u"/farm/create/visit"_s, &visit},
        {"POST", u"/farm/create/movement/item"_s, &itemMovement},
        {"DELETE", u"/farm/create/report/<farmId>/<reportId>"_s, &deleteReport},
    };
    for (const auto &route : routes) {
        const bool creates = std::string_view(route.method) == "POST";
        ops::addRoute(server, QString::fromLatin1(route.method), route.pattern,
                      [&server, handler = route.handler, creates](const Request &request) {
                          return creates ? once(server, request, handler) : handler(server, request);
                      });
    }
    server.setUpDatabase([&server](StateDatabase &) { seedDemoSales(server); });
}

} // namespace modules

} // namespace tolvane::devserver
