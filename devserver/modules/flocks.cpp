// Flock creation on the local farm server: the checks a real server makes before it stores a flock, the custom
// types a request brings, one animal row per head, and the farm's primary produce. Also the flock demo rows:
// a custom flock type with its animal type and some stock of the catalogue's feed and produce.
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/inventory.pb.h"
#include "devserver/proto/path.pb.h"
#include "devserver/proto/type.pb.h"
#include "devserver/typecatalogue.h"

#include <QtCore/QDateTime>

#include <set>

using namespace Qt::StringLiterals;

namespace tolvane::devserver {

namespace {

using ops::Body;
using ops::FarmRole;
using ops::Refusal;
using FlockRows = std::vector<const google::protobuf::Message *>;

// Counted in QString units (UTF-16), so a character outside the basic plane, such as an emoji,
// uses two of the 100.
constexpr int MaxFlockNameLength = 100;
constexpr int MaxFlockTypeNameLength = 50;
/// One row per animal: a request adds at most this many, as the client caps it.
constexpr qint64 MaxAnimalsPerFlockRequest = 100000;
// Limits the entries of "flockDetails", apart from the head count: 1000 placements of 100 animals
// each still fit under the animal cap.
constexpr std::size_t MaxPlacements = 1000;
/// Alive, healthy, vaccinated: the status bits of a new animal.
constexpr qint64 NewAnimalStatus = 1 | (1 << 1) | (1 << 4);

/// A date the client sends: "2026-01-05T00:00:00.000" (local midnight) or any ISO-8601 date-time or date.
std::optional<QDate> dayOf(const nlohmann::json &value, const QString &field)
{
    // An explicit null means no date given and is no error. Any other value that is not text is
    // refused, so the string conversion below is reached with a string only.
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        Body::refuse(u"\"%1\" must be a date"_s.arg(field));
    const QString text = QString::fromStdString(value.get<std::string>());
    // Parsers are tried from the most detailed form to the plainest. The day is taken as written
    // in the text, without conversion to the server's time zone: "2026-01-05T00:00:00.000Z" gives
    // 5 January wherever the server runs.
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::ISODate);
    const QDate day = when.isValid() ? when.date() : QDate::fromString(text, Qt::ISODate);
    if (!day.isValid())
        Body::refuse(u"\"%1\" is not a date: %2"_s.arg(field, text));
    return day;
}

/// Calendar days from 2020-01-01, as the client's tables count them.
struct Placement {
    qint64 pathId = 0;
    qint64 number = 0;
    std::optional<QDate> dateOfBirth;
};

// Turns "flockDetails" into checked placements in the order sent. On return the list has at least
// one entry, each has a path from `farmPaths` and a number of 1 or more, and the numbers add up to
// no more than the request's cap. The first bad entry refuses the whole request.
std::vector<Placement> placementsOf(const Body &body, const std::set<qint64> &farmPaths)
{
    const nlohmann::json *details = body.array("flockDetails", MaxPlacements);
    if (!details || details->empty())
        Body::refuse(u"A flock needs at least one placement in \"flockDetails\""_s);
    std::vector<Placement> placements;
    qint64 sum = 0;
    for (const nlohmann::json &item : *details) {
        // The order of the tests matters: indexing a const json object by a missing key is
        // undefined, so `contains` has to come first. A number written as 5.0 or "5" is refused,
        // since neither is stored as an integer.
        if (!item.is_object() || !item.contains("pathId") || !item["pathId"].is_number_integer() ||
            !item.contains("number") || !item["number"].is_number_integer())
            Body::refuse(u"Each placement needs a whole \"pathId\" and \"number\""_s);
        Placement placement{item["pathId"].get<qint64>(), item["number"].get<qint64>(), std::nullopt};
        if (!farmPaths.contains(placement.pathId))
            Body::refuse(u"Path %1 is no place of this farm"_s.arg(placement.pathId));
        if (placement.number < 1)
            Body::refuse(u"Each placement needs at least 1 animal"_s);
        // The number is compared on its own first, so the addition cannot overflow even for a huge
        // value sent by the client. With 60000 already summed, a placement of 50000 makes 110000
        // and is refused, while 40000 just fits.
        if (placement.number > MaxAnimalsPerFlockRequest || sum + placement.number > MaxAnimalsPerFlockRequest)
            Body::refuse(u"A request may add at most %1 animals"_s.arg(MaxAnimalsPerFlockRequest));
        sum += placement.number;
        // The date is checked even when the request does not use individual dates, so a malformed
        // one is refused either way.
        if (item.contains("dateOfBirth"))
            placement.dateOfBirth = dayOf(item["dateOfBirth"], u"dateOfBirth"_s);
        // Two entries for the same path are kept apart, which lets animals of different ages share
        // a place.
        placements.push_back(placement);
    }
    return placements;
}

/// The farm's type of `category` named `name` (any case), or a new custom one written to `created`.
qint64 customType(ops::FarmAccess &access, std::vector<Type> &types, const std::string &category, const QString &name,
                  const std::optional<QString> &detail, std::vector<std::unique_ptr<Type>> &created)
{
    if (name.isEmpty() || name.size() > MaxFlockTypeNameLength)
        Body::refuse(u"A custom type's name has 1 to %1 characters"_s.arg(MaxFlockTypeNameLength));
    // The first match wins and is returned as it stands: nothing is added to `created`, and
    // `detail` is not used. With "Snail" on the farm, a request for "snail" gets that type's id.
    for (const Type &type : types)
        if (type.type_type() == category && QString::fromStdString(type.type_name()).compare(name, Qt::CaseInsensitive) == 0)
            return type.type_id();
    auto type = std::make_unique<Type>();
    type->set_type_id(access.store.nextId(access.farmId, "types"));
    type->set_type_name(name.toStdString());
    type->set_type_type(category);
    if (detail)
        type->set_detail(detail->toStdString());
    type->set_is_system(false);
    type->set_farm_id(access.farmId);
    type->set_created_at(ops::rowStamp());
    type->set_updated_at(ops::rowStamp());
    // The copy lets later lookups in the same request find the new type, while `created` owns the
    // message that is to be stored.
    types.push_back(*type);
    // The id is read before the move, which leaves `type` null.
    const qint64 id = type->type_id();
    created.push_back(std::move(type));
    return id;
}

// Works in three stages: check the caller and the body, build all rows in memory, then hand them
// to the reply. Keep new checks above the first `reply.write`, so that a refused request has
// handed over no rows.
Response createFlock(DevServer &server, const Request &request)
{
    accounts::Identity caller = ops::authenticate(server, request);
    const Body body(request);
    // The farm id is read ahead of the other fields because the role check needs it, and that
    // check comes before any of the farm's rows are read.
    const qint64 farmId = body.requiredId("farmId");
    ops::FarmAccess access =
        ops::requireRole(server, std::move(caller), farmId, {FarmRole::Owner, FarmRole::Manager}, u"create flocks"_s);
    // The whole row is kept, not just tested for, because a new primary produce is set on it at
    // the end.
    std::optional<Farm> farm = ops::readRow<Farm>(access.store, farmId, "farms", std::to_string(farmId));
    if (!farm)
        throw Refusal(Status::NotFound, u"Farm not found"_s);

    const QString name = body.requiredText("flockName", 1, MaxFlockNameLength);
    // Path 1 is accepted for every farm, whether or not its "paths" rows include it.
    std::set<qint64> farmPaths{1};
    for (const Path &path : ops::readRows<Path>(access.store, farmId, "paths"))
        farmPaths.insert(path.path_id());
    const std::vector<Placement> placements = placementsOf(body, farmPaths);
    qint64 total = 0;
    for (const Placement &placement : placements)
        total += placement.number;
    // The stated total is only a cross-check and a missing one is refused too. Placements of 300
    // and 200 require 500; the rows below use the computed sum.
    if (const std::optional<qint64> stated = body.integer("totalNumberOfFlock"); !stated || *stated != total)
        Body::refuse(u"\"totalNumberOfFlock\" must be the sum of the placements (%1)"_s.arg(total));
    const std::optional<QDate> dayOld =
        body.has("dateAtDayOld") ? dayOf(body.json()["dateAtDayOld"], u"dateAtDayOld"_s) : std::nullopt;
    const bool individualDates = body.boolean("useIndividualDates").value_or(false);

    // Read once and shared by all type checks below. `customType` appends to this list, so it has
    // to stay the same vector throughout.
    std::vector<Type> types = ops::readRows<Type>(access.store, farmId, "types");
    std::vector<std::unique_ptr<Type>> createdTypes;
    const bool customFlockType = body.boolean("isCustomFlockType").value_or(false);
    const bool customAnimalType = body.boolean("isCustomAnimalType").value_or(false);
    qint64 flockTypeId = 0;
    QString flockTypeName;
    // Both branches must leave `flockTypeName` set, as a custom animal type stores it as its
    // detail.
    if (customFlockType) {
        flockTypeName = body.requiredText("flockType", 1, MaxFlockTypeNameLength);
        flockTypeId = customType(access, types, "flock_type", flockTypeName, std::nullopt, createdTypes);
    } else {
        flockTypeId = body.requiredId("flockTypeId");
        ops::requireType(flockTypeId, u"flockTypeId"_s, types, "flock_type");
        for (const Type &type : types)
            if (type.type_id() == flockTypeId)
                flockTypeName = QString::fromStdString(type.type_name());
    }
    qint64 animalTypeId = 0;
    if (customAnimalType) {
        // The new animal type belongs to its flock type by that type's name.
        animalTypeId =
            customType(access, types, "animal_type", body.requiredText("animalType", 1, MaxFlockTypeNameLength),
                       flockTypeName, createdTypes);
    } else {
        animalTypeId = body.requiredId("animalTypeId");
        ops::requireType(animalTypeId, u"animalTypeId"_s, types, "animal_type");
    }
    // Optional: without a produce, or with one of 0, the farm keeps the one it has.
    const std::optional<qint64> produce = ops::typeReference(body, "primaryProduceId", types, "produce_type");

    Flock flock;
    flock.set_flock_id(access.store.nextId(farmId, "flocks"));
    flock.set_flock_name(name.toStdString());
    flock.set_flock_type_id(flockTypeId);
    // Both counts start at the placement total, which is also the number of animal rows made
    // below.
    flock.set_initial_animal_count(total);
    flock.set_current_animal_count(total);
    flock.set_death_rate(0.0);
    flock.set_farm_id(farmId);
    flock.set_created_at(ops::rowStamp());
    flock.set_updated_at(ops::rowStamp());

    std::vector<Animal> animals;
    animals.reserve(std::size_t(total));
    const qint64 stamp = ops::rowStamp();
    // One id from the store, the rest follow it: the store counts on from the largest id written, and nothing
    // else writes animals of this farm before these are stored.
    qint64 nextAnimalId = access.store.nextId(farmId, "animals");
    // Ids run on across placements: if the first id is 41, placements of 2 and 3 animals get 41 to
    // 42 and 43 to 45.
    for (const Placement &placement : placements) {
        // The two sources of dates do not mix. With individual dates on, a placement without its
        // own date gives animals with no birth date, even when "dateAtDayOld" was sent.
        const std::optional<QDate> born = individualDates ? placement.dateOfBirth : dayOld;
        for (qint64 i = 0; i < placement.number; ++i) {
            Animal &animal = animals.emplace_back();
            animal.set_animal_id(nextAnimalId++);
            animal.set_path_id(placement.pathId);
            animal.set_flock_id(flock.flock_id());
            animal.set_animal_type_id(animalTypeId);
            if (born)
                animal.set_birth_date(ops::dayNumberOf(*born));
            animal.set_status(NewAnimalStatus);
            animal.set_farm_id(farmId);
            animal.set_created_at(stamp);
            animal.set_updated_at(stamp);
        }
    }

    // Rows are handed over in the order they refer to each other: types, then the flock that names
    // a type, then the animals that name both. The lists hold plain pointers into `createdTypes`,
    // `flock` and `animals`, which live until the function returns.
    ops::Reply reply(access);
    if (!createdTypes.empty()) {
        FlockRows rows;
        for (const auto &type : createdTypes)
            rows.push_back(type.get());
        reply.write("types", rows);
    }
    reply.write("flocks", {&flock});
    FlockRows animalRows;
    animalRows.reserve(animals.size());
    // Pointers are taken only now that `animals` is complete, since a vector that grows may move
    // its elements.
    for (const Animal &animal : animals)
        animalRows.push_back(&animal);
    reply.write("animals", animalRows);
    // The farm row is written only when the produce really changes, so its update stamp stays put
    // otherwise.
    if (produce && *produce > 0 && farm->primary_produce_id() != *produce) {
        farm->set_primary_produce_id(*produce);
        farm->set_updated_at(ops::rowStamp());
        reply.write("farms", {&*farm});
    }
    // Counts animals, not all rows written: a flock of 500 with two new types still reports 500.
    reply.count(qint64(animals.size()));
    return reply.response(u"Flock created successfully"_s);
}

// --- demo ----------------------------------------------------------------------------------------------------------

/// Raised when the flock demo rows change; each demo farm gets what it lacks once per version.
constexpr int FlockDemoVersion = 1;
const QString FlockDemoVersionKey = u"flock_demo_version"_s;
using demo::DemoFarmId;

// Can run repeatedly: the stored version ends it early, and each step below also looks at what the
// farm already has before adding rows.
void seedFlockDemo(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return;
    store->createSchema();
    accounts::AccountsStore accounts(server.database());
    if (accounts.setting(FlockDemoVersionKey) == QString::number(FlockDemoVersion))
        return;
    // Leaves the version unset, so a later run tries again once the demo farm exists.
    if (!store->rowPayload(DemoFarmId, "farms", std::to_string(DemoFarmId)))
        return; // the demo farms are seeded first; without them there is nothing to add to
    std::vector<Type> types = ops::readRows<Type>(*store, DemoFarmId, "types");

    // A data folder seeded before the catalogue's animal types named their flock type: give them the name.
    std::vector<std::unique_ptr<Type>> changed;
    const std::vector<CatalogueType> &catalogue = baseTypeCatalogue();
    for (const Type &type : types) {
        const std::optional<qint64> index = baseTypeId(type.type_type(), type.type_name());
        // Only a system row whose id is the catalogue's own id for that category and name is
        // corrected; the farm's custom types are left alone.
        if (!type.is_system() || !index || type.type_id() != *index)
            continue;
        // Catalogue ids count from 1 and the vector from 0, so id 1 is entry 0.
        const CatalogueType &entry = catalogue[std::size_t(*index - 1)];
        if (entry.detail && type.detail() != entry.detail) {
            // Starts from a copy of the stored row, so all fields but the detail are written back
            // unchanged.
            auto updated = std::make_unique<Type>(type);
            updated->set_detail(entry.detail);
            changed.push_back(std::move(updated));
        }
    }
    // The farm's own flock type, with one animal type of it.
    const auto hasType = [&types](const char *category, const char *name) {
        // Compares names exactly, unlike `customType`, which ignores case.
        return std::any_of(types.begin(), types.end(),
                           [&](const Type &t) { return t.type_type() == category && t.type_name() == name; });
    };
    const auto addCustom = [&](const char *category, const char *name, const char *detail) {
        if (hasType(category, name))
            return;
        auto type = std::make_unique<Type>();
        type->set_type_id(store->nextId(DemoFarmId, "types"));
        type->set_type_name(name);
        type->set_type_type(category);
        if (detail)
            type->set_detail(detail);
        type->set_is_system(false);
        type->set_farm_id(DemoFarmId);
        type->set_created_at(ops::rowStamp());
        types.push_back(*type);
        changed.push_back(std::move(type));
    };
    addCustom("flock_type", "Snail", "Land snails raised for meat");
    // The detail is the name of the flock type added above, which is how an animal type is tied to
    // its flock type; rename both together.
    addCustom("animal_type", "Garden Snail", "Snail");
    if (!changed.empty()) {
        FlockRows rows;
        for (const auto &type : changed)
            rows.push_back(type.get());
        store->putRows(DemoFarmId, "types", rows);
    }

    // Stock of some feed and produce, so the pickers show quantities. Quantities are stored in base units (grams,
    // millilitres, pieces), as the clients convert them: 450 kg and 120 kg of feed, 1,800 eggs, 60 litres of milk.
    if (store->rowPayloads(DemoFarmId, "inventory").empty()) {
        const struct {
            const char *category;
            const char *name;
            qint64 quantity;
            double unitCost;
            const char *location;
        } stock[] = {
            {"feed_type", "Layer Feed", 450000, 31.5, "Feed store"},
            {"feed_type", "Broiler Finisher", 120000, 33.0, "Feed store"},
            {"produce_type", "Chicken Eggs", 1800, 0.15, "Egg room"},
            {"produce_type", "Cow Milk", 60000, 0.6, "Cold room"},
        };
        std::vector<Inventory> rows;
        for (const auto &item : stock) {
            // The id comes from the catalogue, and an item the catalogue does not know is left out
            // rather than stored without a type.
            const std::optional<qint64> typeId = baseTypeId(item.category, item.name);
            if (!typeId)
                continue;
            Inventory &row = rows.emplace_back();
            row.set_inventory_id(store->nextId(DemoFarmId, "inventory"));
            row.set_item_type_id(*typeId);
            row.set_item_name(item.name);
            row.set_quantity(item.quantity);
            row.set_unit_cost(item.unitCost);
            row.set_location(item.location);
            row.set_farm_id(DemoFarmId);
            row.set_created_at(ops::rowStamp());
        }
        // Collected in a second pass because `rows` may move its elements while it grows, which
        // would leave earlier pointers dangling.
        FlockRows pointers;
        for (const Inventory &row : rows)
            pointers.push_back(&row);
        if (!pointers.empty())
            store->putRows(DemoFarmId, "inventory", pointers);
    }
    // Recorded last, so a run that is cut short by an exception does not count as done.
    accounts.setSetting(FlockDemoVersionKey, QString::number(FlockDemoVersion));
    qCInfo(lcDevServer) << "flock demo rows seeded, version" << FlockDemoVersion;
}

} // namespace

namespace modules {

void flocks(DevServer &server)
{
    ops::addRoutes(server, {{"POST", u"/farm/create/flock"_s, &createFlock}});
    // The callback keeps a reference to `server`, which therefore has to outlive it.
    server.setUpDatabase([&server](StateDatabase &) { seedFlockDemo(server); });
}

} // namespace modules

} // namespace tolvane::devserver
