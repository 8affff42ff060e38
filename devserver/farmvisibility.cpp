/*
 * Decides what one farm member may be sent of the stored rows, from their membership role and
 * their own staff row. of() turns these into flags for finance, whole farm and full staff records
 * and, for a member limited to parts of the farm, has loadScope() fill sets of ids;
 * visiblePayload() then passes, trims or hides a row by them. Shown places may have their own row
 * read, while covered places are those a report or visit must name. The mark methods apply the
 * same table rule to change marks, using the stamp that recordAccessChange() writes. A view is a
 * snapshot, so a later change of access needs a new one.
 */
#include "devserver/farmvisibility.h"

#include "devserver/accountsstore.h"
#include "devserver/devserver.h"
#include "devserver/statedatabase.h"
#include "devserver/farmstore.h"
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
#include "devserver/proto/entitysync.pb.h"
#include "devserver/proto/farmvisit.pb.h"
#include "devserver/proto/farmwidgetinsight.pb.h"
#include "devserver/proto/feedproduceweightreport.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/itemmovement.pb.h"
#include "devserver/proto/medicationapplication.pb.h"
#include "devserver/proto/mortalityreport.pb.h"
#include "devserver/proto/path.pb.h"
#include "devserver/proto/producesale.pb.h"
#include "devserver/proto/section.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/proto/type.pb.h"

#include <algorithm>

using nlohmann::json;

namespace tolvane::devserver {

namespace visibility_detail {

// Decodes a stored payload into the record type the caller picks for the table. A payload that
// does not parse throws, so a damaged row stops the read instead of being sent or silently left
// out.
template<typename Record>
Record parsed(const std::string &tableKey, const QByteArray &payload)
{
    Record row;
    if (!row.ParseFromArray(payload.constData(), int(payload.size())))
        throw std::runtime_error("a stored " + tableKey + " row does not parse");
    return row;
}

QByteArray encoded(const google::protobuf::Message &row)
{
    const std::string bytes = row.SerializeAsString();
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// A template so that it takes a repeated id field directly. An empty list gives false, so a row
// that names no place of a kind does not match through that kind.
template<typename Ids>
bool anyIn(const Ids &ids, const std::set<qint64> &visible)
{
    return std::any_of(ids.begin(), ids.end(), [&](qint64 id) { return visible.count(id) > 0; });
}

bool isFinanceTable(const std::string &tableKey)
{
    return tableKey == "accounts" || tableKey == "transactions";
}

// Both the reader and the writer of stamps call this first, so either may run first on a new
// database. The primary key on farm and user is what the upsert in recordAccessChange() conflicts
// on.
void createAccessStamps(StateDatabase &db)
{
    db.exec("CREATE TABLE IF NOT EXISTS member_access_changes (farm_id INTEGER NOT NULL, user_id TEXT NOT NULL,"
            " changed_at INTEGER NOT NULL, PRIMARY KEY (farm_id, user_id))");
}

// The last recorded change of this user's access to this farm. No row gives nullopt, which
// effectiveSince() reads as "keep the client's mark" and toldMark() as "leave a hidden table out".
std::optional<qint64> accessStamp(DevServer &server, const QString &userId, qint64 farmId)
{
    createAccessStamps(server.database());
    const std::optional<SqlRow> row = server.database().queryOne(
        "SELECT changed_at FROM member_access_changes WHERE farm_id = ? AND user_id = ?", {farmId, userId});
    return row ? std::optional<qint64>(row->at(0).toInt()) : std::nullopt;
}

} // namespace visibility_detail

using namespace visibility_detail;

std::optional<FarmVisibility> FarmVisibility::of(DevServer &server, FarmStore &store, const QString &userId,
                                                  qint64 farmId, Detail detail)
{
    accounts::AccountsStore accounts(server.database());
    const std::optional<accounts::User> user = accounts.userByPublicId(userId);
    if (!user)
        return std::nullopt;
    // Stays empty when no membership of this farm is found or the one found is suspended; both end
    // in nullopt below, just like an unknown user.
    std::optional<ops::FarmRole> role;
    for (const accounts::FarmMembership &membership : accounts.farmsOf(user->id))
        if (membership.farmId == farmId && !membership.suspended) // suspended: no rows until reactivated
            role = ops::farmRoleOf(membership.role);
    if (!role)
        return std::nullopt;

    FarmVisibility view;
    view.m_userId = userId.toStdString();
    view.m_accessChangedAt = accessStamp(server, userId, farmId);
    // The owner is settled before the staff rows are read, so full access does not depend on
    // having a staff row. m_staffId stays 0 for them.
    if (*role == ops::FarmRole::Owner) {
        view.m_finance = view.m_wholeFarm = view.m_allStaff = true;
        return view;
    }
    std::optional<Staff> own;
    // There is no break, so if several staff rows carry this user id the last one read decides.
    for (Staff &staff : ops::readRows<Staff>(store, farmId, "staff"))
        if (staff.user_id() == view.m_userId)
            own = std::move(staff);
    // 0 stands for "no staff row"; loadScope() tests for it before looking for the id in an
    // activity's staff list.
    view.m_staffId = own ? own->staff_id() : 0;
    if (*role == ops::FarmRole::Manager) {
        // A manager runs the whole farm and its staff; money only with the owner's leave.
        view.m_wholeFarm = view.m_allStaff = true;
        // A manager without a staff row has nothing granting finance access, so they get the whole
        // farm without money.
        view.m_finance = own && own->has_finance_access();
        return view;
    }
    // Without a staff row this is false, and the member falls through to an empty scope. m_finance
    // keeps its default of false for this role.
    view.m_wholeFarm = own && own->is_whole_farm_assigned();
    // loadScope() reads types, paths, sections, coops, animals and activities. Detail::Tables
    // skips that, because seesTable() and the mark methods need just the finance flag and the
    // access stamp.
    if (!view.m_wholeFarm && detail == Detail::Rows)
        view.loadScope(store, farmId, own ? &*own : nullptr);
    return view;
}

// Fills the sets in dependency order: paths first, then sections and coops, which are judged by
// their paths, then animals, which need the covered paths, and last the activities, which ask
// placeVisible() and so need the covered places, flocks and animals in place.
void FarmVisibility::loadScope(FarmStore &store, qint64 farmId, const Staff *own)
{
    // Rows name their scope by a type id; this map turns it into the kind placeVisible() compares.
    // It is filled before the return for a missing staff row, so scopeKind() works for that member
    // too.
    for (const Type &type : ops::readRows<Type>(store, farmId, "types"))
        if (type.type_type() == "scope_type")
            m_scopeKinds[type.type_id()] = type.type_name();
    const std::vector<Path> paths = ops::readRows<Path>(store, farmId, "paths");
    // The pointers refer to elements of the paths vector above, which is const and outlives their
    // use here.
    std::map<qint64, const Path *> pathById;
    for (const Path &path : paths)
        pathById[path.path_id()] = &path;
    if (!own)
        return;
    const std::set<qint64> buildings(own->assigned_building_ids().begin(), own->assigned_building_ids().end());
    const std::set<qint64> sections(own->assigned_section_ids().begin(), own->assigned_section_ids().end());
    const std::set<qint64> coops(own->assigned_coop_ids().begin(), own->assigned_coop_ids().end());
    const std::set<qint64> flocks(own->assigned_flock_ids().begin(), own->assigned_flock_ids().end());
    const std::set<qint64> animals(own->assigned_animal_ids().begin(), own->assigned_animal_ids().end());

    // A place is covered when it or a place around it is assigned; the places around a covered one are shown
    // (not covered) so its name and position can be read.
    const auto covered = [&](const Path &path) {
        // One match at any level is enough. With section 7 assigned, a path of building 3, section
        // 7, coop 9 is covered through its section, although neither the building nor the coop is
        // assigned. The has_ tests keep an unset field, which reads as 0, from matching.
        return (path.has_coop_id() && coops.count(path.coop_id())) ||
               (path.has_section_id() && sections.count(path.section_id())) ||
               (path.has_building_id() && buildings.count(path.building_id()));
    };
    // Adds to the shown sets alone, leaving the covered ones to the callers. An id of 0 names no
    // place and is skipped.
    const auto showAround = [&](const Path &path) {
        m_paths.insert(path.path_id());
        if (path.has_building_id() && path.building_id() > 0)
            m_buildings.insert(path.building_id());
        if (path.has_section_id() && path.section_id() > 0)
            m_sections.insert(path.section_id());
        if (path.has_coop_id() && path.coop_id() > 0)
            m_coops.insert(path.coop_id());
    };
    for (const Path &path : paths)
        if (covered(path)) {
            m_coveredPaths.insert(path.path_id());
            showAround(path);
        }
    // Just the assigned buildings count as covered. A building that merely surrounds an assigned
    // section gets into m_buildings through showAround(), so its name can be read, but a report on
    // that building stays hidden.
    m_coveredBuildings = buildings;
    const auto placeOf = [&](qint64 pathId) -> const Path * {
        const auto it = pathById.find(pathId);
        return it == pathById.end() ? nullptr : it->second;
    };
    // A section is covered by its own assignment or by its path, as when its building is assigned.
    // The direct test comes first so that an assigned section whose path row is missing still
    // counts.
    for (const Section &section : ops::readRows<Section>(store, farmId, "sections")) {
        const Path *path = placeOf(section.path_id());
        if (sections.count(section.section_id()) || (path && covered(*path))) {
            m_coveredSections.insert(section.section_id());
            m_sections.insert(section.section_id());
            if (path)
                showAround(*path);
        }
    }
    // Same rule one level down. With section 7 assigned and coop 9 on a path in it, coop 9 becomes
    // covered here without being named in the staff row.
    for (const Coop &coop : ops::readRows<Coop>(store, farmId, "coops")) {
        const Path *path = placeOf(coop.path_id());
        if (coops.count(coop.coop_id()) || (path && covered(*path))) {
            m_coveredCoops.insert(coop.coop_id());
            m_coops.insert(coop.coop_id());
            if (path)
                showAround(*path);
        }
    }
    // Adds the assigned buildings directly, so that one without a path row is shown as well.
    for (const qint64 id : buildings)
        m_buildings.insert(id);
    // The own paths of the places shown (a building's path names the building alone).
    for (const Path &path : paths) {
        // The most specific id on the path decides. A path of building 3 and section 7 is kept
        // when section 7 is shown; that building 3 is shown is not enough, or the paths of its
        // other sections would go out too.
        const bool ownPath = path.has_coop_id() && path.coop_id() > 0 ? m_coops.count(path.coop_id()) > 0
                           : path.has_section_id() && path.section_id() > 0 ? m_sections.count(path.section_id()) > 0
                           : path.has_building_id() && m_buildings.count(path.building_id()) > 0;
        if (ownPath)
            m_paths.insert(path.path_id());
    }
    // An animal comes into the scope by its own assignment, by an assigned flock or by standing on
    // a covered path. The place of an animal assigned singly is shown but not covered, so its
    // neighbours stay hidden.
    for (const Animal &animal : ops::readRows<Animal>(store, farmId, "animals")) {
        if (animals.count(animal.animal_id()) || (animal.has_flock_id() && flocks.count(animal.flock_id()))
            || m_coveredPaths.count(animal.path_id())) {
            m_animals.insert(animal.animal_id());
            if (animal.has_flock_id() && animal.flock_id() > 0)
                m_flocks.insert(animal.flock_id()); // the flock of an animal in the scope, for its name
            if (const Path *path = placeOf(animal.path_id()))
                showAround(*path);
        }
    }
    // Assigned flocks are added as a whole, so one that has no animals yet is visible too.
    m_flocks.insert(flocks.begin(), flocks.end());
    for (const ActivityMaster &activity : ops::readRows<ActivityMaster>(store, farmId, "activities_master")) {
        const bool assignedToMe = std::find(activity.staff_ids().begin(), activity.staff_ids().end(), m_staffId)
                                  != activity.staff_ids().end();
        // Three independent ways in: assigned to the member, aimed at a place in the scope, or set
        // on a covered path. The test on m_staffId keeps a member without a staff row from
        // matching a 0 in the staff list.
        if ((m_staffId > 0 && assignedToMe) || placeVisible(scopeKind(activity.scope_type_id()), activity.scope_id())
            || (activity.has_path_id() && m_coveredPaths.count(activity.path_id())))
            m_activities.insert(activity.activity_id());
    }
}

// The empty string for an unknown id matches no kind in placeVisible(), so a row with such a scope
// is treated like one about the whole farm.
std::string FarmVisibility::scopeKind(qint64 typeId) const
{
    const auto it = m_scopeKinds.find(typeId);
    return it == m_scopeKinds.end() ? std::string() : it->second;
}

// Asks the covered sets for buildings, sections and coops, not the shown ones. With section 7
// assigned in building 3, a row about section 7 passes and one about building 3 does not.
bool FarmVisibility::placeVisible(const std::string &kind, qint64 id) const
{
    if (m_wholeFarm)
        return true;
    if (kind == "Building")
        return m_coveredBuildings.count(id) > 0;
    if (kind == "Section")
        return m_coveredSections.count(id) > 0;
    if (kind == "Coop")
        return m_coveredCoops.count(id) > 0;
    if (kind == "Flock")
        return m_flocks.count(id) > 0;
    if (kind == "Animal")
        return m_animals.count(id) > 0;
    return false; // the whole farm, or no place at all
}

// Rests on the finance flag alone, so it can be asked of a view made with Detail::Tables.
bool FarmVisibility::seesTable(const std::string &tableKey) const
{
    return m_finance || !isFinanceTable(tableKey);
}

// The order of the stages matters: hidden tables, then staff rows, then money fields, then the
// return for whole-farm members, and last the scope tests. Money comes before the whole-farm
// return so that a manager without finance access gets trimmed rows as well.
std::optional<QByteArray> FarmVisibility::visiblePayload(const std::string &tableKey, const QByteArray &payload) const
{
    if (seesEverything())
        return payload;
    if (!seesTable(tableKey))
        return std::nullopt;
    const auto keptIf = [&payload](bool visible) { return visible ? std::optional<QByteArray>(payload) : std::nullopt; };

    if (tableKey == "staff") {
        Staff staff = parsed<Staff>(tableKey, payload);
        if (m_allStaff || staff.user_id() == m_userId)
            return payload;
        // Of a colleague a worker's screens show the name and role.
        Staff shown;
        // Builds a new record from chosen fields instead of clearing the others, so a field added
        // to Staff later stays out until it is copied here.
        shown.set_staff_id(staff.staff_id());
        shown.set_user_id(staff.user_id());
        shown.set_name(staff.name());
        shown.set_role(staff.role());
        shown.set_is_active(staff.is_active());
        shown.set_farm_id(staff.farm_id());
        shown.set_created_at(staff.created_at());
        shown.set_updated_at(staff.updated_at());
        return encoded(shown);
    }
    // The sales and inventory branches return at once, so those rows are not narrowed by place; a
    // limited member gets them for the whole farm, without the money.
    if (!m_finance) {
        // Money figures need finance access, also where they stand in rows everybody sees.
        if (tableKey == "produce_sales") {
            ProduceSale sale = parsed<ProduceSale>(tableKey, payload);
            sale.clear_paid_amount();
            sale.clear_total_amount();
            sale.clear_transaction_ids();
            return encoded(sale);
        }
        if (tableKey == "inventory") {
            Inventory item = parsed<Inventory>(tableKey, payload);
            item.clear_unit_cost();
            return encoded(item);
        }
        if (tableKey == "farm_widget_insights") {
            const FarmWidgetInsight insight = parsed<FarmWidgetInsight>(tableKey, payload);
            // A prefix test: rfind() with start position 0 can match at the beginning of the key
            // alone. Other insights go on to the later stages.
            if (insight.widget_key().rfind("finance", 0) == 0)
                return std::nullopt;
        }
    }
    if (m_wholeFarm)
        return payload;

    // Place rows are tested against the shown sets, so the building around an assigned section
    // passes here, although a report on it would not.
    if (tableKey == "buildings")
        return keptIf(m_buildings.count(parsed<Building>(tableKey, payload).building_id()));
    if (tableKey == "sections")
        return keptIf(m_sections.count(parsed<Section>(tableKey, payload).section_id()));
    if (tableKey == "coops")
        return keptIf(m_coops.count(parsed<Coop>(tableKey, payload).coop_id()));
    if (tableKey == "paths")
        return keptIf(m_paths.count(parsed<Path>(tableKey, payload).path_id()));
    if (tableKey == "flocks")
        return keptIf(m_flocks.count(parsed<Flock>(tableKey, payload).flock_id()));
    if (tableKey == "animals")
        return keptIf(animalVisible(parsed<Animal>(tableKey, payload).animal_id()));
    if (tableKey == "activities_master")
        return keptIf(m_activities.count(parsed<ActivityMaster>(tableKey, payload).activity_id()));
    // A completion follows its parent activity, so the two reach the member together or not at
    // all.
    if (tableKey == "activity_completions")
        return keptIf(m_activities.count(parsed<ActivityCompletion>(tableKey, payload).parent_activity_id()));
    if (tableKey == "feed_and_produce_weight_reports") {
        const FeedProduceWeightReport report = parsed<FeedProduceWeightReport>(tableKey, payload);
        return keptIf(placeVisible(scopeKind(report.scope_type_id()), report.scope_id()));
    }
    if (tableKey == "animal_feed_and_produce_weight_direct")
        return keptIf(animalVisible(parsed<AnimalFeedProduceWeightDirect>(tableKey, payload).animal_id()));
    // A day row counts the whole farm: of it goes the part of the scope's animals, counted by them. What cannot be
    // told apart per animal (the counts by illness or cause, the notes, the treatment state, the farm's bitmask)
    // stays out; a day without any of the scope's animals goes not at all.
    if (tableKey == "daily_health_status") {
        DailyHealthStatus day = parsed<DailyHealthStatus>(tableKey, payload);
        // Trims the list inside the decoded copy; the stored payload stays as it was. With animals
        // 4, 9 and 12 ill and 4 and 12 in the scope, the list becomes 4, 12 and the count below is
        // set to 2.
        const qint64 kept = keepVisibleAnimals(*day.mutable_affected_animals_ids());
        if (kept == 0)
            return std::nullopt;
        // The stored count covers the whole farm and has to be replaced, or it would disagree with
        // the trimmed list and tell how many other animals were ill.
        day.set_ill_animal_count(kept);
        day.clear_affected_animals_bitmask();
        day.clear_illness_type_counts_json();
        day.clear_symptoms_notes_json();
        day.clear_treatment_status_json();
        return encoded(day);
    }
    if (tableKey == "mortality_reports") {
        MortalityReport day = parsed<MortalityReport>(tableKey, payload);
        const qint64 kept = keepVisibleAnimals(*day.mutable_affected_animals_ids());
        if (kept == 0)
            return std::nullopt;
        // Set from the trimmed list for the same reason as the illness count, so the total and the
        // ids in the row sent agree.
        day.set_total_mortality_count(kept);
        day.clear_affected_animals_bitmask();
        day.clear_mortality_cause_counts_json();
        day.clear_notes();
        return encoded(day);
    }
    if (tableKey == "daily_sanitation_status") {
        const DailySanitationStatus day = parsed<DailySanitationStatus>(tableKey, payload);
        // Buildings, sections and coops are matched against the covered sets: cleaning building 3
        // does not reach a member who has just section 7 in it.
        return keptIf(anyIn(day.cleaned_buildings_ids(), m_coveredBuildings)
                      || anyIn(day.cleaned_sections_ids(), m_coveredSections)
                      || anyIn(day.cleaned_coops_ids(), m_coveredCoops) || anyIn(day.cleaned_animals_ids(), m_animals));
    }
    if (tableKey == "medication_applications") {
        const MedicationApplication application = parsed<MedicationApplication>(tableKey, payload);
        return keptIf(anyIn(application.treated_animals_ids(), m_animals)
                      || anyIn(application.building_ids(), m_coveredBuildings)
                      || anyIn(application.section_ids(), m_coveredSections)
                      || anyIn(application.coop_ids(), m_coveredCoops));
    }
    if (tableKey == "item_movements") {
        const ItemMovement movement = parsed<ItemMovement>(tableKey, payload);
        // Either end is enough, so a movement from a store elsewhere into a place of the scope is
        // seen, and so is one out of it.
        return keptIf(placeVisible(scopeKind(movement.from_scope_type_id()), movement.from_scope_id())
                      || placeVisible(scopeKind(movement.to_scope_type_id()), movement.to_scope_id()));
    }
    if (tableKey == "farm_visits") {
        const FarmVisit visit = parsed<FarmVisit>(tableKey, payload);
        // A visit has one kind for its whole list of places, so it is looked up once; a visit with
        // an empty list matches nothing and is hidden.
        const std::string kind = scopeKind(visit.scope_type_id());
        return keptIf(std::any_of(visit.scope_ids().begin(), visit.scope_ids().end(),
                                  [&](qint64 id) { return placeVisible(kind, id); }));
    }
    if (tableKey == "data_reports") {
        const DataReport report = parsed<DataReport>(tableKey, payload);
        // With exceptions turned off, text that is not JSON gives a discarded value, which is no
        // object, so such a report is hidden instead of failing the sync.
        const json raw = json::parse(report.raw_data_json(), nullptr, false);
        if (!raw.is_object())
            return std::nullopt;
        const auto id = raw.find("scopeId");
        const auto kind = raw.find("scopeType");
        // The types are checked before get(), as a missing or wrongly typed field must not throw.
        // A scope that does not match is not final: the affected animals below may still let the
        // report through.
        if (id != raw.end() && id->is_number_integer() && kind != raw.end() && kind->is_string()
            && placeVisible(kind->get<std::string>(), id->get<qint64>()))
            return payload;
        const auto affected = raw.find("affectedAnimalIds");
        if (affected != raw.end() && affected->is_array())
            return keptIf(std::any_of(affected->begin(), affected->end(), [&](const json &animal) {
                return animal.is_number_integer() && m_animals.count(animal.get<qint64>());
            }));
        return std::nullopt; // a report of the whole farm
    }
    // The farm itself, its types and stock, its insights: the rows every screen of the farm needs.
    return payload;
}

// Collects the visible ids in their original order and swaps them into the caller's list. A result
// of 0 tells the caller to drop the row.
qint64 FarmVisibility::keepVisibleAnimals(google::protobuf::RepeatedField<int64_t> &ids) const
{
    google::protobuf::RepeatedField<int64_t> kept;
    for (const int64_t id : ids)
        if (animalVisible(id))
            kept.Add(id);
    ids.Swap(&kept);
    return ids.size();
}

std::optional<qint64> FarmVisibility::effectiveSince(std::optional<qint64> since) const
{
    // The comparison is strict. With access changed at 500, a mark of 480 becomes none and the
    // member is read everything they may see, while a mark of 500 or 510 is kept and gives just
    // later changes.
    if (since && m_accessChangedAt && *since < *m_accessChangedAt)
        return std::nullopt;
    return since;
}

// For example, with "transactions" hidden and its mark at 900, a member whose access changed at
// 500 is told 500, and one without a stamp is not told of the table.
std::optional<qint64> FarmVisibility::toldMark(const std::string &tableKey, qint64 mark) const
{
    // A hidden table's own mark would tell when its rows change; its mark at the access change is the one
    // that makes an app empty what it held of it.
    return seesTable(tableKey) ? std::optional<qint64>(mark) : m_accessChangedAt;
}

// Works on its own copy of the JSON, so entries can be moved out of the old array before it is
// replaced. Input without an "entity_syncs" array comes back unchanged.
json FarmVisibility::visibleMarks(json entitySyncs) const
{
    if (!entitySyncs.contains("entity_syncs") || !entitySyncs["entity_syncs"].is_array())
        return entitySyncs;
    json shown = json::array();
    for (json &mark : entitySyncs["entity_syncs"]) {
        const std::optional<qint64> told =
            toldMark(mark.value("entity_table", std::string()), mark.value("last_modified", qint64(0)));
        if (!told)
            continue;
        mark["last_modified"] = *told;
        shown.push_back(std::move(mark));
    }
    entitySyncs["entity_syncs"] = std::move(shown);
    return entitySyncs;
}

QByteArray FarmVisibility::visibleEncodedMarks(const QByteArray &marks) const
{
    // Finance access makes seesTable() true for every table, so no mark would change and decoding
    // can be skipped.
    if (m_finance)
        return marks;
    EntitySyncList list = parsed<EntitySyncList>("entity sync", marks);
    EntitySyncList shown;
    for (const EntitySync &mark : list.items())
        if (const std::optional<qint64> told = toldMark(mark.entity_table(), mark.last_modified())) {
            EntitySync &item = *shown.add_items();
            // Copies the whole entry first, so its other fields survive, and then replaces the
            // time.
            item = mark;
            item.set_last_modified(*told);
        }
    return encoded(shown);
}

// Meant to be taken before and after a change and compared. It holds serialized bytes, not
// readable text, so it is of use for equality alone.
std::string FarmVisibility::accessFingerprint(DevServer &server, FarmStore &store, const QString &userId,
                                              qint64 farmId)
{
    accounts::AccountsStore accounts(server.database());
    const std::optional<accounts::User> user = accounts.userByPublicId(userId);
    if (!user)
        return {};
    std::string fingerprint;
    // The "member:" prefix keeps the value from being empty even if the role text is, which leaves
    // the empty string to mean "no member".
    for (const accounts::FarmMembership &membership : accounts.farmsOf(user->id))
        if (membership.farmId == farmId)
            fingerprint = "member:" + membership.role.toStdString();
    if (fingerprint.empty())
        return {};
    for (Staff &staff : ops::readRows<Staff>(store, farmId, "staff"))
        if (staff.user_id() == userId.toStdString()) {
            // The timestamps are dropped because saving a staff row without changing its rights
            // would otherwise look like a change of access and cause a full resend.
            staff.clear_created_at();
            staff.clear_updated_at();
            fingerprint += "|" + staff.SerializeAsString();
        }
    return fingerprint;
}

qint64 FarmVisibility::recordAccessChange(DevServer &server, FarmStore &store, const QString &userId, qint64 farmId)
{
    // Every mark moves past the stamp, so the member's app finds every table stale and asks again from a mark
    // before it (and gets every row it may see now), while later changes still get newer marks.
    const qint64 stamp = store.advanceMarks(farmId);
    createAccessStamps(server.database());
    // One row is kept per member and farm, and a newer stamp replaces the older. That is enough,
    // since a client mark older than an earlier stamp is also older than this one.
    server.database().exec("INSERT INTO member_access_changes (farm_id, user_id, changed_at) VALUES (?, ?, ?)"
                           " ON CONFLICT (farm_id, user_id) DO UPDATE SET changed_at = excluded.changed_at",
                           {farmId, userId, stamp});
    // advanceMarks() announces nothing, so telling the member's sessions to sync again is left to
    // the caller.
    return stamp;
}

} // namespace tolvane::devserver
