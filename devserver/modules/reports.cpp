// The data-report API: feed, produce and weight reports, health and sanitation statuses, illness and mortality
// reports, medication applications, and deleting a report (inventory
// and movements, visits and sales have modules of their own).
// Each report is kept as a data_reports row holding the map as it came, beside the rows of its kind; tables with
// one row per day merge the day's reports. Every write goes through the farm store, so the farm's other sessions
// hear of it.
#include "devserver/reportkit.h"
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
#include "devserver/accountsstore.h"
#include "devserver/farmstore.h"

#include <algorithm>
#include <map>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

using namespace reportkit;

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
    // Parsing runs without exceptions: broken text gives a discarded value, which is no object, so
    // the counts start again from an empty one.
    json counts = json::parse(text.empty() ? "{}" : text, nullptr, false);
    if (!counts.is_object())
        counts = json::object();
    // Example: {"3":2} with 4 added under "3" becomes {"3":6}; a key not there yet starts from 0.
    counts[key] = counts.value(key, qint64(0)) + amount;
    return counts.dump();
}

// Animal status: bit 0 alive, bits 1-2 health (1 healthy, 2 ill).
void markIll(Animal &animal)
{
    // Clears bits 1-2 with ~6, then sets them to 2, which is 4 in place. Status 3 (alive, healthy)
    // becomes 5 (alive, ill); the other bits stay as they were.
    animal.set_status((animal.status() & ~qint64(6)) | (qint64(2) << 1));
    animal.set_updated_at(ops::rowStamp());
}
void markDead(Animal &animal)
{
    // Clears bit 0 alone, so the health at the time of death stays readable: 5 (alive, ill)
    // becomes 4.
    animal.set_status(animal.status() & ~qint64(1));
    animal.set_updated_at(ops::rowStamp());
}

// The pointers lead into `animals` itself, so that vector must neither grow nor go away while they
// are in use.
std::vector<const google::protobuf::Message *> pointers(const std::vector<Animal> &animals)
{
    std::vector<const google::protobuf::Message *> rows;
    for (const Animal &a : animals)
        rows.push_back(&a);
    return rows;
}

json idsOf(const std::vector<Animal> &animals)
{
    // Starts as an array so that no animals gives [] and not null.
    json ids = json::array();
    for (const Animal &a : animals)
        ids.push_back(a.animal_id());
    return ids;
}

/// The feed, water and produce of a feed and produce report, on a flock-level or an animal row alike.
template<typename Row>
void setQuantities(Row &row, const Report &report, std::optional<qint64> feedType, std::optional<qint64> productType)
{
    // Without a feed type no entry is added and "feedQuantity" is not read; the same goes for
    // produce below. The water volume needs no type and is set either way.
    if (feedType) {
        auto *feed = row.add_feed_quantities();
        feed->set_key(*feedType);
        feed->set_amount(report.quantity("feedQuantity"));
    }
    // The cast cuts the fraction off: 2.7 is stored as 2.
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
    // The creating routes share this course: openReport first, then the rows are filled and handed
    // to reply.write, and finish gives the answer. The rows are local objects passed by address,
    // so they must live until finish has returned.
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const std::optional<qint64> feedType = report.typeId("feedTypeId");
    const std::optional<qint64> productType = report.typeId("productTypeId");
    if (report.scopeType() == u"Animal"_s) {
        // A report on one animal is that animal's row of the day: a second one that day replaces it.
        if (!ops::readRow<Animal>(report.store(), report.farmId(), "animals", std::to_string(report.scopeId())))
            Body::refuse(u"Animal %1 is no animal of this farm"_s.arg(report.scopeId()));
        // Filled from nothing, not read from the store first, so quantities of an earlier report
        // that day are not added up.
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
    // This row takes a whole number, cut towards zero, while the row of a single animal above
    // takes the weight as given.
    row.set_avg_weight(qint64(report.quantity("avgWeight")));
    row.set_report_time(report.time);
    row.set_reported_by(report.reportedBy);
    row.set_farm_id(report.farmId());
    row.set_created_at(ops::rowStamp());
    row.set_updated_at(ops::rowStamp());
    reply.write("feed_and_produce_weight_reports", {&row});
    // Names the row as this report's own, under the id it was stored with. Rows shared by a day's
    // reports go through changedDay instead, since a deletion must subtract from them and not
    // remove them.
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
        // The day number is the row's whole key. The first report of a day finds nothing and
        // starts from an empty row.
        DailyHealthStatus day = ops::readRow<DailyHealthStatus>(report.store(), report.farmId(), "daily_health_status",
                                                                 std::to_string(report.day))
                                    .value_or(DailyHealthStatus{});
        day.set_report_date(report.day);
        json added = json::array();
        // `added` gathers just the ids this report put on the list. If two reports of a day name
        // animal 7, the second does not record it, so deleting the second leaves 7 listed for the
        // first.
        for (const Animal &a : animals)
            if (addUnique(*day.mutable_affected_animals_ids(), a.animal_id()))
                added.push_back(a.animal_id());
        day.set_farm_id(report.farmId());
        day.set_updated_at(ops::rowStamp());
        // The creation time is set by the first report of the day and kept by the later ones,
        // while the update time moves with each.
        if (!day.has_created_at())
            day.set_created_at(ops::rowStamp());
        reply.write("daily_health_status", {&day});
        // The count is 0 and there is no type, because this route adds animals to the list without
        // touching the ill count.
        report.changedDay("daily_health_status", report.day, 0, std::nullopt, std::move(added));
        return finish(report, reply, u"Health status created"_s);
    }
    report.typeId("sanitationTypeId");
    const qint64 scopeTypeId = report.scopeTypeId();
    // Here the key is the day and the scope type joined by a bar, such as "20000|3", so cleaned
    // buildings and cleaned coops of one day are kept in separate rows.
    DailySanitationStatus day =
        ops::readRow<DailySanitationStatus>(report.store(), report.farmId(), "daily_sanitation_status",
                                            std::to_string(report.day) + "|" + std::to_string(scopeTypeId))
            .value_or(DailySanitationStatus{});
    day.set_sanitation_date(report.day);
    day.set_scope_type_id(scopeTypeId);
    const QString scope = report.scopeType();
    const qint64 scopeId = report.scopeId();
    // A scope id of 0 or less names no single place. In that case, or with a scope not listed
    // here, the row still records that cleaning was done that day and by whom.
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
    // One field for the whole row: the latest report of the day replaces the name left by an
    // earlier one.
    day.set_cleaned_by(report.reportedBy);
    day.set_farm_id(report.farmId());
    day.set_updated_at(ops::rowStamp());
    if (!day.has_created_at())
        day.set_created_at(ops::rowStamp());
    reply.write("daily_sanitation_status", {&day});
    return finish(report, reply, u"Sanitation status created"_s);
}

// Merges the report into the day's health row and marks the named animals ill. What it changes is
// recorded along the way, so that takeBack can undo this report without disturbing the day's
// others.
Response illness(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const std::optional<qint64> illnessType = report.typeId("illnessTypeId");
    std::vector<Animal> animals = report.animals("affectedAnimalIds");
    // The larger of the stated count and the number of named animals wins: 5 stated with two named
    // gives 5, none stated with two named gives 2. A negative figure gives way to the number of
    // animals, which is at least 0.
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
    // Without a type the day's total still rises; only the breakdown by type leaves these cases
    // out.
    if (illnessType)
        day.set_illness_type_counts_json(addedTo(day.illness_type_counts_json(), std::to_string(*illnessType), count));
    std::optional<std::string> note;
    // Missing or empty symptoms add no note, and `note` stays unset, so there is none to take back
    // later.
    if (const std::optional<QString> symptoms = report.body.text("symptoms", MaxText); symptoms && !symptoms->isEmpty()) {
        // The notes are a JSON list of texts, one for each report that gave symptoms. Text that
        // does not parse to a list is replaced by a new one.
        json notes = json::parse(day.symptoms_notes_json().empty() ? "[]" : day.symptoms_notes_json(), nullptr, false);
        if (!notes.is_array())
            notes = json::array();
        note = symptoms->toStdString();
        notes.push_back(*note);
        day.set_symptoms_notes_json(notes.dump());
    }
    // The count, type, ids and note must be exactly what was merged above, as a deletion subtracts
    // these values and not the report's raw figures. `added` is moved from and must not be used
    // afterwards.
    report.changedDay("daily_health_status", report.day, count, illnessType, std::move(added), note);
    day.set_farm_id(report.farmId());
    day.set_updated_at(ops::rowStamp());
    if (!day.has_created_at())
        day.set_created_at(ops::rowStamp());
    reply.write("daily_health_status", {&day});
    // The order matters: changedAnimal has to see the animal before markIll overwrites its status,
    // because takeBack puts the recorded status back.
    for (Animal &a : animals) {
        report.changedAnimal(a);
        markIll(a);
    }
    if (!animals.empty())
        reply.write("animals", pointers(animals));
    // Lists all the animals named in the report, including those the day's row already had.
    reply.set("affectedAnimalIds", idsOf(animals));
    return finish(report, reply, u"Illness report created"_s);
}

// Each application gets a row of its own and nothing is merged, so it is recorded with createdRow
// and a deletion can remove it whole.
Response medication(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const std::optional<qint64> medicine = report.typeId("medicationId");
    MedicationApplication row;
    const qint64 id = report.nextId("medication_applications");
    row.set_application_id(id);
    row.set_application_date(report.day);
    // A report without a medicine is accepted and stored with 0.
    row.set_medication_id(medicine.value_or(0));
    row.set_dosage(qint64(report.quantity("dosage")));
    const QString scope = report.scopeType();
    const qint64 scopeId = report.scopeId();
    // At most one list gets the one id. Any other scope, or an id of 0 or less, leaves the lists
    // empty. The row is new, so no check for duplicates is needed.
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

// Changes three kinds of rows: the day's mortality totals, the animals named, and the head counts
// of their flocks. Each change is recorded so that deleting the report can reverse it.
Response mortality(DevServer &server, const Request &request)
{
    Report report = openReport(server, request);
    ops::Reply reply(report.access);
    const std::optional<qint64> cause = report.typeId("mortalityCauseId");
    std::vector<Animal> animals = report.animals("affectedAnimalIds");
    // Reckoned as for an illness: the larger of the stated count and the number of animals named.
    const qint64 count = std::max<qint64>(report.body.integer("mortalityCount").value_or(0), qint64(animals.size()));
    if (count < 0 || count > qint64(MaxAnimals) * 100)
        Body::refuse(u"\"mortalityCount\" is out of range"_s);
    MortalityReport day = ops::readRow<MortalityReport>(report.store(), report.farmId(), "mortality_reports",
                                                         std::to_string(report.day))
                              .value_or(MortalityReport{});
    day.set_mortality_date(report.day);
    day.set_total_mortality_count(day.total_mortality_count() + count);
    // Example: {"4":1} with a count of 2 for cause 4 becomes {"4":3}.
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
        // Has to come before markDead, which clears this bit. An animal already dead is not taken
        // off its flock's count again.
        if (a.status() & 1)
            ++lost[a.flock_id()];
        report.changedAnimal(a);
        markDead(a);
    }
    // Applies just when no animals are named; otherwise the named ones would be subtracted twice.
    if (animals.empty() && report.scopeType() == u"Flock"_s)
        lost[report.scopeId()] += count;
    std::vector<Flock> flocks;
    // The losses are summed by flock first, so each flock is read and written once however many of
    // its animals died.
    for (const auto &[flockId, dead] : lost) {
        std::optional<Flock> flock = ops::readRow<Flock>(report.store(), report.farmId(), "flocks", std::to_string(flockId));
        // An animal's flock may no longer exist; its death is still recorded, with no count to
        // lower.
        if (!flock)
            continue;
        const qint64 before = flock->current_animal_count();
        // The count stops at 0, and the difference recorded is the real one. With 3 animals and 5
        // dead it goes to 0 and -3 is recorded, so a deletion gives back 3 and not 5.
        flock->set_current_animal_count(std::max<qint64>(0, before - dead));
        report.changedFlockCount(flockId, flock->current_animal_count() - before);
        flock->set_updated_at(ops::rowStamp());
        flocks.push_back(std::move(*flock));
    }
    if (!animals.empty())
        reply.write("animals", pointers(animals));
    if (!flocks.empty()) {
        // Pointers are taken once `flocks` is complete, since a vector that grows may move its
        // elements.
        std::vector<const google::protobuf::Message *> rows;
        for (const Flock &f : flocks)
            rows.push_back(&f);
        reply.write("flocks", rows);
    }
    reply.set("affectedAnimalIds", idsOf(animals));
    return finish(report, reply, u"Mortality report created"_s);
}

/// The rows a deletion changes, each read once from the store and changed in place, so that two changes of one
/// row (a transfer delivered to the row it left) add up.
class Reversal
{
public:
    // Keeps a reference to the store, which must outlive this object. Nothing here writes to it:
    // the rows are copies until removeReport commits them.
    Reversal(FarmStore &store, qint64 farmId) : m_store(store), m_farmId(farmId) {}

    // Use one Record type for a given table: a row already held is cast without a check. The
    // pointer stays valid while further rows are loaded, because each row is a separate allocation
    // owned by m_rows.
    template<typename Record>
    Record *row(const std::string &table, qint64 id)
    {
        const auto key = std::pair(table, std::to_string(id));
        // A second change to a row gets the copy with the first change in it; reading the store
        // again would lose that one.
        if (const auto it = m_rows.find(key); it != m_rows.end())
            return static_cast<Record *>(it->second.get());
        std::optional<Record> stored = ops::readRow<Record>(m_store, m_farmId, table, key.second);
        if (!stored)
            return nullptr; // deleted since: nothing left to take back
        auto owned = std::make_unique<Record>(std::move(*stored));
        Record *out = owned.get();
        // The map sorts by key, so the order of first touch has to be kept separately in m_order.
        m_rows.emplace(key, std::move(owned));
        m_order.push_back(key);
        return out;
    }
    /// The changed rows by table, in the order they were first touched.
    std::map<std::string, std::vector<const google::protobuf::Message *>> rows() const
    {
        // The order of first touch holds within a table; the tables themselves come sorted by
        // name. The pointers lead into m_rows, so this object must live until they have been used.
        std::map<std::string, std::vector<const google::protobuf::Message *>> out;
        for (const auto &key : m_order)
            out[key.first].push_back(m_rows.at(key).get());
        return out;
    }

private:
    FarmStore &m_store;
    qint64 m_farmId;
    // Rows of different record types share the map through their common base, keyed by table and
    // by id as text.
    std::map<std::pair<std::string, std::string>, std::unique_ptr<google::protobuf::Message>> m_rows;
    std::vector<std::pair<std::string, std::string>> m_order;
};

/// `text` (a JSON object of counts) with `amount` taken off `key`; a key left at 0 or below goes.
std::string takenFrom(const std::string &text, const std::string &key, qint64 amount)
{
    json counts = json::parse(text.empty() ? "{}" : text, nullptr, false);
    // Unreadable text is left as it is, unlike in addedTo, which starts over: there is nothing in
    // it to subtract from.
    if (!counts.is_object())
        return text;
    // Example: {"3":6} less 4 becomes {"3":2}, and less 6 becomes {}. A key that is not there
    // counts as 0 and stays absent.
    const qint64 left = counts.value(key, qint64(0)) - amount;
    if (left > 0)
        counts[key] = left;
    else
        counts.erase(key);
    return counts.dump();
}

void removeIds(google::protobuf::RepeatedField<int64_t> &ids, const json &gone)
{
    // Ids no longer on the list are passed over. One erase for each id is enough, since addUnique
    // keeps an id from being listed twice.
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
    // Two kinds of change are undone differently. Amounts are subtracted from today's value, so
    // what other reports did since remains; states such as a status are set back to the recorded
    // one. A table not named below is ignored, as is a row that no longer exists.
    const std::string table = change.value("table", std::string());
    const qint64 id = change.value("id", qint64(0));
    // The recorded quantity is signed: +10 is taken off and -10 is given back. Stock used up
    // meanwhile stops at 0, so 4 less 10 gives 0.
    if (table == "inventory") {
        if (Inventory *row = reversal.row<Inventory>(table, id))
            row->set_quantity(std::max<qint64>(0, row->quantity() - change.value("quantity", qint64(0))));
    } else if (table == "accounts") {
        // Unlike stock, a balance is not held at 0 and may become negative.
        if (Account *row = reversal.row<Account>(table, id))
            row->set_balance(ops::cents(row->balance() - change.value("balance", 0.0)));
    } else if (table == "animals") {
        // If the change holds no status, the default is the present one and the row keeps it.
        if (Animal *row = reversal.row<Animal>(table, id))
            row->set_status(change.value("status", row->status()));
    } else if (table == "flocks") {
        // A loss was recorded as a negative count, so subtracting adds the animals back: 97 with a
        // count of -3 becomes 100.
        if (Flock *row = reversal.row<Flock>(table, id))
            row->set_current_animal_count(std::max<qint64>(0, row->current_animal_count() - change.value("count", qint64(0))));
    } else if (table == "daily_health_status") {
        if (DailyHealthStatus *row = reversal.row<DailyHealthStatus>(table, id)) {
            // Used for the total and the breakdown alike, so the two fall together. A change
            // without a type touches the total alone.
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
                    // Searches from the end and removes a single match, so the same words noted by
                    // another report that day keep an entry. The loop must stop after the erase,
                    // which makes the iterator invalid.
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
        // The sale itself stays; its payment returns to what it was before this report.
        if (ProduceSale *row = reversal.row<ProduceSale>(table, id)) {
            row->set_paid_amount(change.value("paid", row->paid_amount()));
            row->set_payment_status_id(change.value("status", row->payment_status_id()));
        }
    } else if (table == "item_movements") {
        if (ItemMovement *row = reversal.row<ItemMovement>(table, id))
            row->set_status_id(change.value("status", row->status_id()));
    } else if (table == "farm_visits") {
        // Without a recorded departure the time goes back to 0, not to the present value as with
        // the statuses above.
        if (FarmVisit *row = reversal.row<FarmVisit>(table, id))
            row->set_departure_time(change.value("departure", qint64(0)));
    }
}

/// The report's own income leaves the account's balance with the transaction that booked it, so the balance
/// stays the sum of the account's remaining transactions (also for reports stored before their changes were
/// recorded).
void takeBackIncome(Reversal &reversal, FarmStore &store, qint64 farmId, const json &transactionIds, const json &changes)
{
    // When the report recorded its account changes, takeBack has already reversed them, and going
    // on would take the income off twice.
    const bool recorded = std::any_of(changes.begin(), changes.end(),
                                      [](const json &c) { return c.value("table", std::string()) == "accounts"; });
    if (recorded || !transactionIds.is_array())
        return;
    for (const json &id : transactionIds) {
        if (!id.is_number_integer())
            continue;
        // Read from the store while the transaction is still there, as it is deleted only at the
        // commit.
        const std::optional<Transaction> t = ops::readRow<Transaction>(store, farmId, "transactions", std::to_string(id.get<qint64>()));
        if (!t)
            continue;
        // A transaction of type "I" had raised the balance and any other had lowered it. From 500,
        // undoing an "I" of 120 gives 380, and undoing another kind gives 620. Several
        // transactions of one account add up, because the reversal hands out the same row each
        // time.
        if (Account *account = reversal.row<Account>("accounts", t->account_id()))
            account->set_balance(
                ops::cents(account->balance() + (t->record_type() == "I" ? -t->amount() : t->amount())));
    }
}

// That is 259200 seconds. The test in removeReport refuses a sale at exactly this age.
constexpr qint64 SaleReversalWindowSeconds = 72 * 3600;

/// Adds the transactions of every sale in `affected` ("produce_sales") to its "transactions", once each.
void addSaleTransactions(FarmStore &store, qint64 farmId, json &affected)
{
    // `affected` maps a table's name to a list of row ids. Without sales in it nothing is added.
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
        // The ids listed already are compared as JSON values, so a transaction that the report
        // named itself is not removed twice.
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
    // Works on copies until the commit at the end, so a refusal on the way leaves the store as it
    // was.
    const qint64 farmId = access.farmId;
    const std::optional<DataReport> report =
        ops::readRow<DataReport>(access.store, farmId, "data_reports", std::to_string(reportId));
    if (!report)
        throw Refusal(Status::NotFound, u"Report not found: it was deleted, or its sale reversed, already"_s);
    const json raw = json::parse(report->raw_data_json().empty() ? "{}" : report->raw_data_json(), nullptr, false);
    // The default is a null value and the comparison is between JSON values, so a report type that
    // is missing or not text simply makes this no sale. Unreadable raw data counts as no sale too.
    const bool saleReport = raw.is_object() && raw.value("reportType", json()) == "ProduceSale";
    // A sale stays reversible for three days after it was recorded; later its money and stock have moved on.
    if (saleReport && report->created_at() + SaleReversalWindowSeconds <= ops::rowStamp())
        throw Refusal(Status::Conflict, u"This sale was recorded more than 72 hours ago and can no longer be reversed"_s);
    // Holds the ids of the created rows by table and, under UndoKey, the list of changes made to
    // shared rows.
    json affected = json::parse(report->affected_rows_json().empty() ? "{}" : report->affected_rows_json(),
                                nullptr, false);
    if (!affected.is_object())
        affected = json::object();
    // The bookings of the sales the report made go with them, also where the report did not list them.
    if (saleReport)
        addSaleTransactions(access.store, farmId, affected);
    // The changes are copied out before the key is erased. Left in, the loop over `affected` below
    // would take UndoKey for a table name.
    const json changes = affected.contains(UndoKey) && affected[UndoKey].is_array() ? affected[UndoKey] : json::array();
    affected.erase(UndoKey);

    Reversal reversal(access.store, farmId);
    // The latest change is undone first. Where a report changed the state of one row twice, the
    // earliest recorded state is then the one that remains.
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        if (it->is_object())
            takeBack(reversal, *it);
    // Must follow the loop above and use the same reversal, so that an account is changed on top
    // of what was undone there.
    takeBackIncome(reversal, access.store, farmId, affected.value("transactions", json()), changes);

    std::map<std::string, ops::Reply::Change> byTable;
    // Changed and removed rows of a table go into one Change, which is why both are gathered by
    // table name before anything is committed.
    for (auto &[table, rows] : reversal.rows()) {
        byTable[table].tableKey = table;
        byTable[table].rows = rows;
    }
    for (const auto &[table, ids] : affected.items()) {
        // Skipped before byTable is touched, so a table without ids gets no empty Change.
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
    // The report's own row goes in the same commit as its effects, so a report cannot vanish while
    // its amounts stay, or be undone a second time.
    ops::Reply::Change &own = byTable["data_reports"];
    own.tableKey = "data_reports";
    own.removedKeys.push_back(std::to_string(reportId));
    own.removedIds.push_back(reportId);
    std::vector<ops::Reply::Change> all;
    for (auto &[table, change] : byTable)
        all.push_back(std::move(change));
    ops::Reply reply(access);
    // The changed rows still belong to `reversal`, which must be alive here.
    reply.commit(all);
    return reply.response(u"Report deleted"_s);
}

/// A deletion resent under its client request id after its reply was lost is answered as the first time (its
/// report is gone, so it would be "not found"): the deletion and a sale's reversal are one success.
Response deleteReport(DevServer &server, const Request &request)
{
    // The caller is identified first, then the path is read, then the role is checked. `caller` is
    // moved into the role check and must not be used after it.
    accounts::Identity caller = ops::authenticate(server, request);
    const qint64 farmId = ops::pathId(request, u"farmId"_s);
    const qint64 reportId = ops::pathId(request, u"reportId"_s);
    ops::FarmAccess access = ops::requireRole(server, std::move(caller), farmId,
                                              {ops::FarmRole::Owner, ops::FarmRole::Manager}, u"delete reports"_s);
    // The role check stands before this call, so a resent deletion has to pass it as well.
    return ops::answerOnce(server, access, request, [&] { return removeReport(access, reportId); });
}

} // namespace

namespace modules {

void reports(DevServer &server)
{
    // The names in the last pattern must match those deleteReport asks pathId for. Deletion shares
    // the creating routes' prefix and is told apart by its method and its two ids.
    const reportkit::Route routes[] = {
        {"POST", u"/farm/create/report/feed-produce"_s, &feedProduce},
        {"POST", u"/farm/create/report/sanitation"_s, &sanitation},
        {"POST", u"/farm/create/report/illness"_s, &illness},
        {"POST", u"/farm/create/report/medication"_s, &medication},
        {"POST", u"/farm/create/report/mortality"_s, &mortality},
        {"DELETE", u"/farm/create/report/<farmId>/<reportId>"_s, &deleteReport},
    };
    reportkit::addRoutes(server, routes);
}

} // namespace modules

} // namespace tolvane::devserver
