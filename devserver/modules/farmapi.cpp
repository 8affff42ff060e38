// The farm API: creating and deleting farms, their settings and types, and the list of farms a user may open.
// Every write goes through the farm store, so the farm's other sessions hear of it.
#include "devserver/accountsstore.h"
#include "devserver/devserver.h"
#include "devserver/operationkit.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/path.pb.h"
#include "devserver/proto/section.pb.h"
#include "devserver/proto/staff.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/typecatalogue.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

using ops::Body;
using ops::FarmRole;
using ops::Refusal;
using MessageRows = std::vector<const google::protobuf::Message *>;

/// Farms created here get ids from this one up, apart from the demo farms and the ids tests pick.
constexpr qint64 FirstCreatedFarmId = 10001;
// Upper bounds for one creation body. MaxCoopsPerPlace is counted over all items that name the
// same place, MaxCoops over the whole farm.
constexpr int MaxBuildings = 200;
constexpr int MaxSections = 2000;
constexpr int MaxCoopsPerPlace = 1000;
constexpr int MaxCoops = 20000;
// In UTF-16 units, as QString counts them. The same bound serves the names of buildings, sections
// and coops and the labels of structural systems.
constexpr int MaxFarmNameLength = 100;
/// The client's type table takes names of up to 50 characters.
constexpr int MaxFarmTypeNameLength = 50;

// Borrows the records as base-class pointers, in list order. The list keeps ownership, so it must
// outlive the returned rows.
template<typename Record> MessageRows rowsOf(const std::vector<std::unique_ptr<Record>> &records)
{
    MessageRows rows;
    rows.reserve(records.size());
    for (const auto &record : records)
        rows.push_back(record.get());
    return rows;
}

// --- farm creation -------------------------------------------------------------------------------------------------

/// A place coops can be in: a building, a section (of a building or of the farm) or the farm itself. Empty names
/// stand for "none".
struct FarmPlace {
    // The building is part of a section's identity, so "A" in "Barn" and "A" directly on the farm
    // are two places.
    QString building;
    QString section;
    bool operator==(const FarmPlace &) const = default;
    // Orders by building, then section, with empty names first: the farm itself, the farm's own
    // sections, then each building followed by its sections. Coop ids follow this order, because
    // buildFarm walks the coops map.
    bool operator<(const FarmPlace &other) const
    {
        return std::tie(building, section) < std::tie(other.building, other.section);
    }
};

/// The creation body, checked.
struct FarmPlan {
    QString name;
    QString type;
    QString location;
    QString timezone;
    QStringList structuralSystems; ///< the ticked ones
    // The position in this list decides the building id: the first name becomes building 1. The
    // sections list works the same way.
    QStringList buildings;
    std::vector<FarmPlace> sections;
    /// Per place one entry per coop: the name the client gave, or empty where the server names it.
    std::map<FarmPlace, std::vector<QString>> coops;
};

// Reads one name out of an array item. Null, where allowed, gives an empty string meaning "none";
// an empty or blank text is refused even there, so an empty result can only come from null. The
// code after each Body::refuse relies on that call not returning.
QString nameItem(const json &value, const QString &what, bool nullable)
{
    if (nullable && value.is_null())
        return {};
    if (!value.is_string())
        Body::refuse(u"%1 must be %2"_s.arg(what, nullable ? u"a name or null"_s : u"a name"_s));
    // Trimming comes before the length check and before the callers compare names, so " Barn " and
    // "Barn" count as the same name.
    const QString name = QString::fromStdString(value.get<std::string>()).trimmed();
    if (name.isEmpty() || name.size() > MaxFarmNameLength)
        Body::refuse(u"%1 must be 1 to %2 characters"_s.arg(what).arg(MaxFarmNameLength));
    return name;
}

// Turns the body into a plan without touching the store. Buildings are read first, then sections,
// then coops, because each step looks its places up in the lists filled before it.
FarmPlan readFarmPlan(const Body &body)
{
    FarmPlan plan;
    plan.name = body.requiredText("farmName", 2, MaxFarmNameLength);
    plan.type = body.requiredText("farmType", 1, 50);
    plan.location = body.text("location", 200).value_or(QString());
    plan.timezone = body.text("timezone", 64).value_or(QString());
    // Covers both a missing timezone and one sent as empty text.
    if (plan.timezone.isEmpty())
        plan.timezone = u"UTC"_s;
    if (const json *systems = body.object("structuralSystem")) {
        if (systems->size() > 50)
            Body::refuse(u"\"structuralSystem\" may hold at most 50 options"_s);
        // An nlohmann object iterates in key order, so the systems are kept sorted by label and
        // not in the order the client sent them. Unticked options are checked like the ticked ones
        // and then dropped.
        for (const auto &[label, ticked] : systems->items()) {
            if (!ticked.is_boolean())
                Body::refuse(u"Each option of \"structuralSystem\" must be true or false"_s);
            const QString text = QString::fromStdString(label).trimmed();
            if (text.isEmpty() || text.size() > MaxFarmNameLength)
                Body::refuse(
                    u"The options of \"structuralSystem\" must be 1 to %1 characters"_s.arg(MaxFarmNameLength));
            if (ticked.get<bool>())
                plan.structuralSystems.append(text);
        }
    }

    if (const json *buildings = body.array("buildingsArray", MaxBuildings)) {
        for (const json &item : *buildings) {
            const QString name = nameItem(item, u"Each building of \"buildingsArray\""_s, false);
            // The comparison is case-sensitive: "Barn" and "barn" are two buildings.
            if (plan.buildings.contains(name))
                Body::refuse(u"The building \"%1\" is listed twice"_s.arg(name));
            plan.buildings.append(name);
        }
    }
    if (const json *sections = body.array("sectionsArray", MaxSections)) {
        for (const json &item : *sections) {
            if (!item.is_array() || item.size() != 2)
                Body::refuse(u"Each item of \"sectionsArray\" must be [section name, building name or null]"_s);
            // The body puts the section first and the building second, while FarmPlace has them
            // the other way round, hence the swapped indexes: ["A", "Barn"] becomes {building
            // "Barn", section "A"}, and ["A", null] a section directly on the farm.
            const FarmPlace place{nameItem(item[1], u"The building of a section"_s, true),
                                  nameItem(item[0], u"Each section name"_s, false)};
            if (!place.building.isEmpty() && !plan.buildings.contains(place.building))
                Body::refuse(u"The section \"%1\" is in \"%2\", which \"buildingsArray\" does not list"_s.arg(
                    place.section, place.building));
            // Compares building and section together, so a section name may come back in another
            // building.
            if (std::find(plan.sections.begin(), plan.sections.end(), place) != plan.sections.end())
                Body::refuse(u"The section \"%1\" is listed twice in one place"_s.arg(place.section));
            plan.sections.push_back(place);
        }
    }
    // The item limit allows one item for each possible place: 2000 sections, 200 buildings and the
    // farm itself make 2201. Several items may still name the same place, and their coops add up.
    if (const json *coops = body.array("coopsArray", MaxSections + MaxBuildings + 1)) {
        int total = 0;
        for (const json &item : *coops) {
            if (!item.is_array() || item.size() < 3 || item.size() > 4 || !item[0].is_number_integer())
                Body::refuse(u"Each item of \"coopsArray\" must be [coop count, section name or null, building "
                             "name or null] with the coops' names after them when the client named them"_s);
            const qint64 count = item[0].get<qint64>();
            const FarmPlace place{nameItem(item[2], u"The building of coops"_s, true),
                                  nameItem(item[1], u"The section of coops"_s, true)};
            if (!place.building.isEmpty() && !plan.buildings.contains(place.building))
                Body::refuse(u"Coops are placed in \"%1\", which \"buildingsArray\" does not list"_s.arg(place.building));
            // The section must be listed under exactly this building. If only ["A", "Barn"] was
            // listed, coops placed in "A" with a null building are refused.
            if (!place.section.isEmpty()
                && std::find(plan.sections.begin(), plan.sections.end(), place) == plan.sections.end())
                Body::refuse(u"Coops are placed in the section \"%1\", which \"sectionsArray\" does not list there"_s.arg(
                    place.section));
            // Looks up or creates the place's list, so a repeated place continues where its
            // earlier item stopped. With 600 coops already placed, a second item of 500 would make
            // 1100 and is refused, although each count alone would pass.
            std::vector<QString> &placed = plan.coops[place];
            if (count < 0 || qint64(placed.size()) + count > MaxCoopsPerPlace)
                Body::refuse(u"A place holds 0 to %1 coops"_s.arg(MaxCoopsPerPlace));
            if (item.size() == 4) {
                const json &names = item[3];
                // The count and the list of names must agree, as in [2, "A", "Barn", ["Red",
                // "Blue"]]. A count of 0 goes with an empty list.
                if (!names.is_array() || qint64(names.size()) != count)
                    Body::refuse(u"The names of coops must list one name for each coop of the count"_s);
                for (const json &name : names)
                    placed.push_back(nameItem(name, u"Each coop name"_s, false));
            } else {
                // Adds empty strings for the coops the server will name. They can't be confused
                // with a client's name, because nameItem refuses empty names.
                placed.resize(placed.size() + std::size_t(count));
            }
            total += int(count);
            if (total > MaxCoops)
                Body::refuse(u"A farm is created with at most %1 coops"_s.arg(MaxCoops));
        }
    }
    return plan;
}

/// "Each structural system as a varint length followed by the UTF-8 text", as the farm record carries them.
std::string framedText(const QString &text)
{
    // The length written in front counts UTF-8 bytes and not characters: "é" is framed as 02 C3
    // A9.
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    // Writes the length seven bits at a time, lowest first, with the high bit set on every byte
    // but the last. A length of 5 gives the single byte 05; 300 gives AC 02, since its low seven
    // bits are 2C and the rest is 2. A length of 0 still writes one byte, 00.
    for (quint64 length = quint64(utf8.size());; length >>= 7) {
        if (length < 0x80) {
            out.push_back(char(length));
            break;
        }
        out.push_back(char((length & 0x7F) | 0x80));
    }
    out.append(utf8.constData(), std::size_t(utf8.size()));
    return out;
}

/// The rows of a new farm, each table's ids from 1.
struct FarmRows {
    Farm farm;
    // Held through unique_ptr so that a record stays at its address while its list grows; the
    // references addRecord returns and the pointers from rowsOf depend on that.
    std::vector<std::unique_ptr<Type>> types;
    std::vector<std::unique_ptr<Path>> paths;
    std::vector<std::unique_ptr<Building>> buildings;
    std::vector<std::unique_ptr<Section>> sections;
    std::vector<std::unique_ptr<Coop>> coops;
    Staff owner;
};

// Appends an empty record and fills in what the tables share, but not its id. The new record is
// already counted when this returns, so callers can use the list's size as the id: 1 for the
// first, 2 for the next.
template<typename Record>
Record &addRecord(std::vector<std::unique_ptr<Record>> &list, qint64 farmId, qint64 at)
{
    auto &record = *list.emplace_back(std::make_unique<Record>());
    record.set_farm_id(farmId);
    record.set_created_at(at);
    record.set_updated_at(at);
    return record;
}

// Builds all rows in memory and writes nothing. The plan must come from readFarmPlan, whose checks
// guarantee that each place used here is known. Path ids run on through the levels: a farm with
// building "Barn", section "A" in it and two coops in "A" gets path 1 for the farm, 2 for "Barn",
// 3 for "A" and 4 and 5 for the coops.
FarmRows buildFarm(const FarmPlan &plan, qint64 farmId, const accounts::User &owner)
{
    // Taken once, so every row of the new farm carries the same creation and update time.
    const qint64 at = ops::rowStamp();
    FarmRows rows;
    Farm &farm = rows.farm;
    farm.set_farm_id(farmId);
    farm.set_farm_owner(owner.publicId.toStdString());
    farm.set_farm_name(plan.name.toStdString());
    farm.set_farm_type(plan.type.toStdString());
    for (const QString &system : plan.structuralSystems)
        farm.add_structural_system(framedText(system));
    farm.set_location(plan.location.toStdString());
    farm.set_timezone(plan.timezone.toStdString());
    farm.set_livestock_count(0);
    farm.set_organic_certification(false);
    farm.set_created_at(at);
    farm.set_updated_at(at);
    // Falls back to 0 when the catalogue has no such currency.
    farm.set_currency_id(baseTypeId("currency_type", "USD").value_or(0));
    setBaseUnits(farm);

    const std::vector<CatalogueType> &catalogue = baseTypeCatalogue();
    // The number handed over is the entry's position plus one, so the order of the catalogue
    // decides the type ids of a new farm.
    for (std::size_t i = 0; i < catalogue.size(); ++i)
        fillBaseType(addRecord(rows.types, farmId, at), catalogue[i], qint64(i) + 1);

    // Adds one path row and returns its id for the caller to store in its own record. A 0 means
    // "no such level" and leaves that field unset. Callers pass the enclosing levels too: a coop
    // in a building's section gives all three ids.
    const auto path = [&](qint64 building, qint64 section, qint64 coop) {
        Path &p = addRecord(rows.paths, farmId, at);
        p.set_path_id(qint64(rows.paths.size()));
        if (building)
            p.set_building_id(building);
        if (section)
            p.set_section_id(section);
        if (coop)
            p.set_coop_id(coop);
        return p.path_id();
    };
    // Has to be the first call, so that the farm level gets path 1. No record refers to it here,
    // so the returned id is dropped.
    path(0, 0, 0); // the farm level
    std::map<QString, qint64> buildingIds;
    for (const QString &name : plan.buildings) {
        Building &b = addRecord(rows.buildings, farmId, at);
        b.set_building_id(qint64(rows.buildings.size()));
        b.set_building_name(name.toStdString());
        b.set_path_id(path(b.building_id(), 0, 0));
        buildingIds[name] = b.building_id();
    }
    // Also holds the buildings and the farm itself, as coops may stand there without a section.
    std::map<FarmPlace, std::pair<qint64, qint64>> placeIds; // place -> (building id, section id)
    for (const QString &name : plan.buildings)
        placeIds[FarmPlace{name, {}}] = {buildingIds[name], 0};
    placeIds[FarmPlace{}] = {0, 0};
    for (const FarmPlace &place : plan.sections) {
        Section &s = addRecord(rows.sections, farmId, at);
        s.set_section_id(qint64(rows.sections.size()));
        s.set_section_name(place.section.toStdString());
        // A section directly on the farm has building 0, which leaves the building out of its
        // path.
        const qint64 building = place.building.isEmpty() ? 0 : buildingIds[place.building];
        s.set_path_id(path(building, s.section_id(), 0));
        placeIds[place] = {building, s.section_id()};
    }
    // Goes through the places in FarmPlace order, whatever order the client used. Coop ids run on
    // across the whole farm, while the number n starts again at 1 in each place.
    for (const auto &[place, names] : plan.coops) {
        // at() throws for an unknown place; the checks in readFarmPlan keep that from happening.
        const auto [building, section] = placeIds.at(place);
        for (std::size_t n = 1; n <= names.size(); ++n) {
            Coop &c = addRecord(rows.coops, farmId, at);
            c.set_coop_id(qint64(rows.coops.size()));
            // A coop the client did not name is named as the structure designer names it: after the section or
            // building it is in.
            const QString parent = !place.section.isEmpty() ? place.section : place.building;
            // Named coops use up a number as well. For the names "Red" and empty in section "A" of
            // "Barn", the coops become "Red" and "A Coop 2"; only the innermost place is used as
            // the prefix. Directly on the farm there is no prefix, which gives "Coop 1".
            const QString &given = names[n - 1];
            c.set_coop_name(given.isEmpty() ? (parent.isEmpty() ? QString() : parent + u' ').toStdString() + "Coop "
                                                  + std::to_string(n)
                                            : given.toStdString());
            c.set_path_id(path(building, section, c.coop_id()));
        }
    }

    // The creator becomes the farm's first staff member, shown by alias or, without one, by
    // username. This row belongs to the farm's own tables; the membership in the accounts store is
    // added separately by createFarm.
    Staff &staff = rows.owner;
    staff.set_staff_id(1);
    staff.set_user_id(owner.publicId.toStdString());
    staff.set_name((owner.alias.isEmpty() ? owner.username : owner.alias).toStdString());
    staff.set_role("FarmOwner");
    staff.set_contact(owner.email.toStdString());
    staff.set_is_whole_farm_assigned(true);
    staff.set_has_finance_access(true);
    staff.set_is_active(true);
    staff.set_farm_id(farmId);
    staff.set_created_at(at);
    staff.set_updated_at(at);
    return rows;
}

// Any signed-in user may create a farm and becomes its owner, so there is no role to check. The
// whole body is checked before an id is chosen or a row written.
Response createFarm(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    FarmStore &store = ops::farmStore(server);
    const FarmPlan plan = readFarmPlan(Body(request));

    accounts::AccountsStore accounts(server.database());
    // The lower bound takes in the farm ids found in memberships, so a new farm does not get an id
    // that some user is already a member of. With no membership above 10000 the bound is 10000,
    // one below the first id meant for created farms.
    const qint64 farmId = store.nextFarmId(std::max(FirstCreatedFarmId - 1, accounts.largestMemberFarmId()));
    const FarmRows rows = buildFarm(plan, farmId, caller.user);
    ops::Reply reply(server, store, farmId, caller.user.publicId);
    reply.write("farms", {&rows.farm})
        .write("types", rowsOf(rows.types))
        .write("paths", rowsOf(rows.paths))
        .write("buildings", rowsOf(rows.buildings))
        .write("sections", rowsOf(rows.sections))
        .write("coops", rowsOf(rows.coops))
        .write("staff", {&rows.owner});
    // accessibleFarms starts from memberships, so the farm shows up in its owner's list only after
    // this step. It comes last, when the rows it points to have been written.
    accounts.addFarmMember(caller.user.id, {farmId, plan.name, plan.type, u"FarmOwner"_s});
    return reply.response(u"Farm created successfully"_s, Status::Created);
}

// --- the other farm operations -------------------------------------------------------------------------------------

Response deleteFarm(DevServer &server, const Request &request)
{
    // Not const, because the identity is moved into requireRole below.
    accounts::Identity caller = ops::authenticate(server, request);
    const qint64 farmId = ops::pathId(request, u"farmId"_s);
    const ops::FarmAccess access =
        ops::requireRole(server, std::move(caller), farmId, {FarmRole::Owner}, u"delete this farm"_s);
    // Rows first: the store tells the farm's sessions while their users are still members.
    access.store.deleteFarm(farmId);
    accounts::AccountsStore(server.database()).removeFarm(farmId);
    // The farm is gone by now, so the reply is made without one and carries just the deleted id.
    ops::Reply reply = ops::Reply::ofNoFarm(server, access.store);
    reply.carryDeleted("farms", json::array({farmId}));
    return reply.response(u"Farm deleted successfully"_s);
}

// Returns a copy. Callers change that copy, and nothing is stored until they write it back.
Farm storedFarm(ops::FarmAccess &access)
{
    std::optional<Farm> farm = ops::readRow<Farm>(access.store, access.farmId, "farms", std::to_string(access.farmId));
    if (!farm)
        throw Refusal(Status::NotFound, u"Farm not found"_s);
    return *farm;
}

/// "secondaryProduceIds" as a list of ids, or the text "3,5" the client keeps them in; empty when cleared.
std::vector<qint64> secondaryProduce(const Body &body, const std::vector<Type> &types)
{
    // At most 18 digits, because every such number fits a qint64, whose largest value has 19
    // digits.
    static const QRegularExpression decimal(u"^[0-9]{1,18}$"_s);
    const auto refuse = [] { Body::refuse(u"\"secondaryProduceIds\" must list at most 100 produce type ids"_s); };
    if (body.isEmpty("secondaryProduceIds"))
        return {};
    // The caller has made sure the key is present; reading a missing key from a const json object
    // is undefined.
    const json &value = body.json()["secondaryProduceIds"];
    std::vector<qint64> ids;
    // Parts that are no number become 0, which the loop below refuses: "3, 5" gives 3 and 5, while
    // "3,,x" gives 3, 0, 0 and fails.
    if (value.is_string()) {
        for (const QString &part : QString::fromStdString(value.get<std::string>()).split(u','))
            ids.push_back(decimal.match(part.trimmed()).hasMatch() ? part.trimmed().toLongLong() : 0);
    } else if (value.is_array()) {
        for (const json &item : value)
            ids.push_back(item.is_number_integer() ? item.get<qint64>() : 0);
    }
    // Without the type check, a value such as true would leave the list empty and look like a
    // request to clear it.
    if ((!value.is_string() && !value.is_array()) || ids.size() > 100)
        refuse();
    for (const qint64 id : ids) {
        if (id <= 0)
            refuse();
        ops::requireType(id, u"secondaryProduceIds"_s, types, "produce_type");
    }
    return ids;
}

// Changes only what the body mentions. All changes go into a local copy that is written once at
// the end, so a refusal halfway leaves the stored farm as it was.
Response updateSettings(DevServer &server, const Request &request)
{
    accounts::Identity caller = ops::authenticate(server, request);
    const qint64 farmId = ops::pathId(request, u"farmId"_s);
    ops::FarmAccess access = ops::requireRole(server, std::move(caller), farmId, {FarmRole::Owner, FarmRole::Manager},
                                              u"change the farm settings"_s);
    const Body body(request);
    body.requireSameId("farmId", farmId, u"farm"_s);
    Farm farm = storedFarm(access);
    const std::vector<Type> types = ops::readRows<Type>(access.store, farmId, "types");

    using Setter = void (Farm::*)(std::int64_t);
    using Clearer = void (Farm::*)();
    // Each row ties a body key to the category its type must belong to and to the field's setter
    // and clearer, so a further reference of this kind needs only another row.
    const struct {
        const char *key;
        const char *category;
        Setter set;
        Clearer clear;
    } references[] = {
        {"weightUnit", "weight_unit", &Farm::set_weight_unit, &Farm::clear_weight_unit},
        {"volumeUnit", "volume_unit", &Farm::set_volume_unit, &Farm::clear_volume_unit},
        {"temperatureUnit", "temperature_unit", &Farm::set_temperature_unit, &Farm::clear_temperature_unit},
        {"areaUnit", "area_unit", &Farm::set_area_unit, &Farm::clear_area_unit},
        {"lengthUnit", "length_unit", &Farm::set_length_unit, &Farm::clear_length_unit},
        {"primaryProduceId", "produce_type", &Farm::set_primary_produce_id, &Farm::clear_primary_produce_id},
    };
    for (const auto &reference : references) {
        // No value means the field stays as it is, an id of 0 clears it, and another id is stored.
        if (const std::optional<qint64> id = ops::typeReference(body, reference.key, types, reference.category))
            *id ? (farm.*reference.set)(*id) : (farm.*reference.clear)();
    }
    // The name travels beside the id for servers that create the produce; this one needs the id only.
    body.text("primaryProduceName", MaxFarmNameLength);

    // The list is replaced as a whole and never merged: a farm with 3 and 5 that is sent "7" ends
    // up with 7 alone. A body without the key keeps the old list.
    if (body.has("secondaryProduceIds")) {
        farm.clear_secondary_produce_ids();
        for (const qint64 id : secondaryProduce(body, types))
            farm.add_secondary_produce_ids(id);
    }
    const struct {
        const char *key;
        void (Farm::*set)(double);
        void (Farm::*clear)();
    } prices[] = {
        {"produceMarketPrice", &Farm::set_produce_market_price, &Farm::clear_produce_market_price},
        {"feedMarketPrice", &Farm::set_feed_market_price, &Farm::clear_feed_market_price},
    };
    // The empty case is tested first because it clears the price; a number from 0 to 1e12 sets it,
    // and no value leaves it alone.
    for (const auto &price : prices) {
        if (body.isEmpty(price.key))
            (farm.*price.clear)();
        else if (const std::optional<double> value = body.number(price.key, 0, 1e12))
            (farm.*price.set)(*value);
    }
    // An emptied timezone is cleared here and does not fall back to UTC as it does at creation.
    if (body.isEmpty("timezone"))
        farm.clear_timezone();
    else if (const std::optional<QString> zone = body.text("timezone", 64))
        farm.set_timezone(zone->toStdString());
    farm.set_updated_at(ops::rowStamp());

    ops::Reply reply(access);
    reply.write("farms", {&farm});
    return reply.response(u"Farm settings updated successfully"_s);
}

// One route serves both cases: a missing or empty typeId creates a type, any other updates the
// stored one. Both then share the duplicate check, the details and the write.
Response createOrUpdateType(DevServer &server, const Request &request)
{
    // One lowercase letter and up to 49 more characters. Only the shape is checked, so a category
    // this farm has no type in yet is accepted: "feed_type" passes, "Feed type" does not.
    static const QRegularExpression categoryKey(u"^[a-z][a-z0-9_]{0,49}$"_s);
    accounts::Identity caller = ops::authenticate(server, request);
    const qint64 farmId = ops::pathId(request, u"farmId"_s);
    ops::FarmAccess access = ops::requireRole(server, std::move(caller), farmId, {FarmRole::Owner, FarmRole::Manager},
                                              u"change the farm's types"_s);
    const Body body(request);
    // Called only for its refusal when the farm does not exist; the row itself is not needed.
    storedFarm(access);
    const std::vector<Type> types = ops::readRows<Type>(access.store, farmId, "types");

    const bool creating = !body.has("typeId") || body.isEmpty("typeId");
    Type type;
    if (creating) {
        const QString category = body.requiredText("typeType", 1, 50);
        if (!categoryKey.match(category).hasMatch())
            Body::refuse(u"\"typeType\" must be a category key such as \"produce_type\""_s);
        type.set_type_type(category.toStdString());
        type.set_type_name(body.requiredText("typeName", 1, MaxFarmTypeNameLength).toStdString());
        type.set_is_system(false);
        type.set_farm_id(farmId);
        type.set_created_at(ops::rowStamp());
    } else {
        const qint64 id = body.requiredId("typeId");
        const auto it = std::find_if(types.begin(), types.end(), [id](const Type &t) { return t.type_id() == id; });
        if (it == types.end())
            throw Refusal(Status::NotFound, u"Type not found"_s);
        type = *it;
        // Clients may send the category along on an update, but it has to equal the stored one.
        if (const std::optional<QString> category = body.text("typeType", 50);
            category && category->toStdString() != type.type_type())
            Body::refuse(u"A type keeps its category"_s);
        if (body.has("typeName"))
            type.set_type_name(body.requiredText("typeName", 1, MaxFarmTypeNameLength).toStdString());
    }
    const QString name = QString::fromStdString(type.type_name());
    // Names are compared without regard to case within one category, so "Corn" and "corn" clash.
    // The type's own row is left out, which lets an update keep its name or change only its case.
    // A type being created still has id 0 here and so is compared with all stored ones, whose ids
    // start at 1.
    const bool taken = std::any_of(types.begin(), types.end(), [&](const Type &other) {
        return other.type_id() != type.type_id() && other.type_type() == type.type_type()
               && QString::fromStdString(other.type_name()).compare(name, Qt::CaseInsensitive) == 0;
    });
    if (taken)
        throw Refusal(Status::Conflict, u"This farm already has a type named \"%1\" in that category"_s.arg(name));
    if (body.isEmpty("detail"))
        type.clear_detail();
    else if (const std::optional<QString> detail = body.text("detail", 200))
        type.set_detail(detail->toStdString());
    if (body.isEmpty("secondaryDetail"))
        type.clear_secondary_detail();
    else if (const std::optional<double> value = body.number("secondaryDetail", 0, 1e12))
        type.set_secondary_detail(*value);
    type.set_updated_at(ops::rowStamp());
    // The id is asked for only after the checks above have passed, and the duplicate test relies
    // on it still being 0 until then.
    if (creating)
        type.set_type_id(access.store.nextId(farmId, "types"));

    ops::Reply reply(access);
    reply.write("types", {&type});
    return reply.response(creating ? u"Type created successfully"_s : u"Type updated successfully"_s);
}

// Memberships come from the accounts store and the rows from the farm store. A membership whose
// farm has no row is skipped, so one stale entry does not fail the whole list.
Response accessibleFarms(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    FarmStore &store = ops::farmStore(server);
    std::vector<Farm> farms;
    for (const accounts::FarmMembership &membership : accounts::AccountsStore(server.database()).farmsOf(caller.user.id)) {
        if (std::optional<Farm> farm =
                ops::readRow<Farm>(store, membership.farmId, "farms", std::to_string(membership.farmId)))
            farms.push_back(std::move(*farm));
    }
    // The pointers are taken in a second pass, once the vector of farms is complete, since growing
    // it could move the farms and leave earlier pointers dangling.
    MessageRows rows;
    for (const Farm &farm : farms)
        rows.push_back(&farm);
    // The list can span several farms, so the reply is not tied to any one of them.
    ops::Reply reply = ops::Reply::ofNoFarm(server, store);
    reply.carry("farms", rows);
    return reply.response(u"Accessible farms"_s);
}

} // namespace

namespace modules {

// The placeholder in the paths has to stay named farmId, because the handlers look it up by that
// name through ops::pathId.
void farmapi(DevServer &server)
{
    ops::addRoutes(server, {
                               {"POST", u"/farm/create"_s, &createFarm},
                               {"DELETE", u"/farm/delete/<farmId>"_s, &deleteFarm},
                               {"PUT", u"/farm/update/settings/<farmId>"_s, &updateSettings},
                               {"POST", u"/farm/create/farm/<farmId>/type"_s, &createOrUpdateType},
                               {"GET", u"/farm/get/accessible"_s, &accessibleFarms},
                           });
}

} // namespace modules

} // namespace tolvane::devserver
