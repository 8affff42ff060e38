// Managing the flocks of a farm: deleting a flock with its animals and schedules, adding a batch of animals to a
// flock and removing animals from it, and the demo farm's flocks that show it (one without a name, one without
// animals) with its tracked produce and prices. Every write goes through the farm store, so the farm's
// other sessions hear of it.
#include "devserver/accountsstore.h"
#include "devserver/demokit.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/operationkit.h"
#include "devserver/proto/activitymaster.pb.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/coop.pb.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/flock.pb.h"
#include "devserver/proto/path.pb.h"
#include "devserver/proto/type.pb.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

using ops::FarmRole;
using ops::Refusal;

/// A living, healthy animal: bit 0 alive, bits 1-2 health 1.
constexpr qint64 AliveAndHealthy = 1 | (1 << 1);

/// A calendar date as a stored day number: days from 2020-01-01.
Flock storedFlock(ops::FarmAccess &access, qint64 flockId)
{
    std::optional<Flock> flock = ops::readRow<Flock>(access.store, access.farmId, "flocks", ops::rowKey(flockId));
    if (!flock)
        throw Refusal(Status::NotFound, u"Flock not found"_s);
    return *flock;
}

/// A flock operation's sender, farm and flock: an owner or manager of the farm, a flock of that farm (404
/// otherwise, whatever other farm holds a flock of that id).
struct FlockRequest {
    ops::FarmAccess access;
    Flock flock;
    qint64 farmId;
    qint64 flockId;
};

FlockRequest flockRequest(DevServer &server, const Request &request, const QString &action)
{
    accounts::Identity caller = ops::authenticate(server, request);
    const qint64 farmId = ops::pathId(request, u"farmId"_s);
    const qint64 flockId = ops::pathId(request, u"flockId"_s);
    ops::FarmAccess access =
        ops::requireRole(server, std::move(caller), farmId, {FarmRole::Owner, FarmRole::Manager}, action);
    Flock flock = storedFlock(access, flockId);
    return FlockRequest{std::move(access), std::move(flock), farmId, flockId};
}

/// The type id of the farm's scope kind `name` ("Flock"), by which schedules name what they are for.
std::optional<qint64> scopeTypeId(const std::vector<Type> &types, const std::string &name)
{
    for (const Type &type : types) {
        if (type.type_type() == "scope_type" && type.type_name() == name)
            return type.type_id();
    }
    return std::nullopt;
}

/// The activities scheduled for one of `ids` of the scope kind `scopeName`, as a removal.
ops::Reply::Change schedulesOf(ops::FarmAccess &access, const std::string &scopeName, const std::set<qint64> &ids)
{
    ops::Reply::Change schedules{"activities_master", {}, {}, json::array()};
    const std::optional<qint64> scope =
        scopeTypeId(ops::readRows<Type>(access.store, access.farmId, "types"), scopeName);
    if (!scope)
        return schedules;
    for (const ActivityMaster &activity : ops::readRows<ActivityMaster>(access.store, access.farmId, "activities_master")) {
        if (activity.scope_type_id() == *scope && ids.count(activity.scope_id())) {
            schedules.removedKeys.push_back(ops::rowKey(activity.activity_id()));
            schedules.removedIds.push_back(activity.activity_id());
        }
    }
    return schedules;
}

Response deleteFlock(DevServer &server, const Request &request)
{
    FlockRequest asked = flockRequest(server, request, u"delete flocks"_s);
    ops::FarmAccess &access = asked.access;
    const qint64 farmId = asked.farmId;
    const qint64 flockId = asked.flockId;

    ops::Reply::Change animals{"animals", {}, {}, json::array()};
    for (const Animal &animal : ops::readRows<Animal>(access.store, farmId, "animals")) {
        if (animal.flock_id() == flockId) {
            animals.removedKeys.push_back(ops::rowKey(animal.animal_id()));
            animals.removedIds.push_back(animal.animal_id());
        }
    }
    const ops::Reply::Change schedules = schedulesOf(access, "Flock", {flockId});
    ops::Reply::Change flocks{"flocks", {}, {ops::rowKey(flockId)}, json::array({flockId})};

    ops::Reply reply(access);
    reply.commit({schedules, animals, flocks});
    return reply.response(u"Flock deleted successfully"_s);
}

// --- adding and removing animals ----------------------------------------------------------------------------------

/// At most this many animals are added in one request, as a flock is created with at most this many.
constexpr qint64 MaxAnimalsPerMoveRequest = 100'000;
/// Days from 1970-01-01 (the batch date's base) to 2020-01-01 (the base of stored dates).
constexpr qint64 DaysFrom1970To2020 = 18262;
/// Batch dates from 1970 to 2100.
constexpr qint64 LastBatchDay = 47482;

/// A per-location date of birth, as the client writes dates ("2024-03-05T00:00:00.000" or "2024-03-05"), as a
/// day number from 2020.
std::optional<qint64> birthDay(const json &value)
{
    if (value.is_null())
        return std::nullopt;
    if (!value.is_string())
        ops::Body::refuse(u"\"dateOfBirth\" must be a date text"_s);
    const QString text = QString::fromStdString(value.get<std::string>()).left(10);
    const QDate date = QDate::fromString(text, u"yyyy-MM-dd"_s);
    if (!date.isValid() || date.year() < 1970 || date.year() > 2100)
        ops::Body::refuse(u"\"dateOfBirth\" must be a date such as 2024-03-05"_s);
    return ops::dayNumberOf(date);
}

Response addAnimalsOnce(const Request &request, FlockRequest &asked);

/// Animals sent again under the same client request id (after the reply was lost) are added once.
Response addAnimals(DevServer &server, const Request &request)
{
    FlockRequest asked = flockRequest(server, request, u"add animals"_s);
    return ops::answerOnce(server, asked.access, request, [&] { return addAnimalsOnce(request, asked); });
}

Response addAnimalsOnce(const Request &request, FlockRequest &asked)
{
    ops::FarmAccess &access = asked.access;
    Flock &flock = asked.flock;
    const qint64 farmId = asked.farmId;
    const qint64 flockId = asked.flockId;
    const ops::Body body(request);
    const bool batchDate = body.boolean("useBatchDOB").value_or(false);
    const std::optional<qint64> batchDay = body.integer("batchDateOfBirth");
    if (batchDay && (*batchDay < 0 || *batchDay > LastBatchDay))
        ops::Body::refuse(u"\"batchDateOfBirth\" must be a day from 1970 to 2100"_s);
    if (batchDate && !batchDay)
        ops::Body::refuse(u"\"batchDateOfBirth\" is needed when the batch shares one date of birth"_s);
    const json *entries = body.array("animals", 10'000);
    if (!entries || entries->empty())
        ops::Body::refuse(u"\"animals\" must list at least one location"_s);

    std::set<qint64> paths;
    for (const Path &path : ops::readRows<Path>(access.store, farmId, "paths"))
        paths.insert(path.path_id());
    const std::vector<Type> types = ops::readRows<Type>(access.store, farmId, "types");
    struct Batch {
        qint64 pathId;
        qint64 number;
        std::optional<qint64> typeId;
        std::optional<qint64> birthDay;
    };
    std::vector<Batch> batches;
    qint64 total = 0;
    for (const json &entry : *entries) {
        if (!entry.is_object())
            ops::Body::refuse(u"Each item of \"animals\" must be {\"pathId\", \"number\"}"_s);
        const json pathId = entry.value("pathId", json());
        const json number = entry.value("number", json());
        if (!pathId.is_number_integer() || !paths.count(pathId.get<qint64>()))
            ops::Body::refuse(u"Each location of \"animals\" must be a place of this farm"_s);
        if (!number.is_number_integer() || number.get<qint64>() < 1)
            ops::Body::refuse(u"Each location of \"animals\" takes a whole number of at least 1"_s);
        total += number.get<qint64>();
        if (total > MaxAnimalsPerMoveRequest)
            ops::Body::refuse(u"At most %1 animals are added at once"_s.arg(MaxAnimalsPerMoveRequest));
        std::optional<qint64> typeId;
        if (const json type = entry.value("animalTypeId", json()); !type.is_null()) {
            if (!type.is_number_integer())
                ops::Body::refuse(u"\"animalTypeId\" must be a type id or null"_s);
            typeId = type.get<qint64>();
            ops::requireType(*typeId, u"animalTypeId"_s, types, "animal_type");
        }
        const std::optional<qint64> ownDay = birthDay(entry.value("dateOfBirth", json()));
        batches.push_back({pathId.get<qint64>(), number.get<qint64>(), typeId,
                           batchDate ? std::optional(*batchDay - DaysFrom1970To2020) : ownDay});
    }

    const qint64 at = ops::rowStamp();
    std::vector<std::unique_ptr<Animal>> animals;
    animals.reserve(std::size_t(total));
    qint64 nextAnimal = access.store.nextId(farmId, "animals");
    for (const Batch &batch : batches) {
        for (qint64 n = 0; n < batch.number; ++n) {
            auto &animal = *animals.emplace_back(std::make_unique<Animal>());
            animal.set_animal_id(nextAnimal++);
            animal.set_path_id(batch.pathId);
            animal.set_flock_id(flockId);
            if (batch.typeId)
                animal.set_animal_type_id(*batch.typeId);
            if (batch.birthDay)
                animal.set_birth_date(*batch.birthDay);
            animal.set_status(AliveAndHealthy);
            animal.set_farm_id(farmId);
            animal.set_created_at(at);
            animal.set_updated_at(at);
        }
    }
    flock.set_current_animal_count(flock.current_animal_count() + total);
    flock.set_updated_at(at);

    std::vector<const google::protobuf::Message *> animalRows;
    animalRows.reserve(animals.size());
    for (const auto &animal : animals)
        animalRows.push_back(animal.get());
    ops::Reply reply(access);
    reply.commit({{"animals", animalRows, {}, json::array()}, {"flocks", {&flock}, {}, json::array()}});
    return reply.response(u"Added %1 animals to the flock"_s.arg(total));
}

Response removeAnimals(DevServer &server, const Request &request)
{
    FlockRequest asked = flockRequest(server, request, u"remove animals"_s);
    ops::FarmAccess &access = asked.access;
    Flock &flock = asked.flock;
    const qint64 farmId = asked.farmId;
    const qint64 flockId = asked.flockId;
    const ops::Body body(request);
    const json *ids = body.array("animalIds", std::size_t(MaxAnimalsPerMoveRequest));
    if (!ids || ids->empty())
        ops::Body::refuse(u"\"animalIds\" must list at least one animal"_s);
    std::set<qint64> living;
    for (const Animal &animal : ops::readRows<Animal>(access.store, farmId, "animals")) {
        if (animal.flock_id() == flockId && ops::isAlive(animal))
            living.insert(animal.animal_id());
    }
    // Every id must be a living animal of this flock; otherwise nothing is removed.
    std::set<qint64> removed;
    for (const json &id : *ids) {
        if (!id.is_number_integer() || !living.count(id.get<qint64>()))
            ops::Body::refuse(u"Animal %1 is not a living animal of this flock"_s.arg(QString::fromStdString(id.dump())));
        removed.insert(id.get<qint64>());
    }
    ops::Reply::Change animals{"animals", {}, {}, json::array()};
    for (const qint64 id : removed) {
        animals.removedKeys.push_back(ops::rowKey(id));
        animals.removedIds.push_back(id);
    }
    flock.set_current_animal_count(std::max<qint64>(0, flock.current_animal_count() - qint64(removed.size())));
    flock.set_updated_at(ops::rowStamp());

    ops::Reply reply(access);
    reply.commit({schedulesOf(access, "Animal", removed), animals, {"flocks", {&flock}, {}, json::array()}});
    return reply.response(u"Removed %1 animals from the flock"_s.arg(removed.size()));
}

// --- demo data -----------------------------------------------------------------------------------------------------

/// Raise it when the rows below change; a data folder seeded with an older set gets the rows it lacks.
constexpr int ManagementDemoVersion = 3;
const QString ManagementDemoVersionKey = u"flock_management_demo_version"_s;
using demo::DemoFarmId;
/// Fixed ids far above the generated ones, so seeding again finds its own rows.
constexpr qint64 UnnamedFlockId = 901;
constexpr qint64 EmptyFlockId = 902;
constexpr qint64 FirstDemoAnimalId = 90001;
constexpr int UnnamedFlockAnimals = 6;

void seedDemoFlocks(DevServer &server)
{
    FarmStore *store = FarmStore::of(server);
    if (!store)
        return;
    store->createSchema();
    accounts::AccountsStore accounts(server.database());
    if (accounts.setting(ManagementDemoVersionKey) == QString::number(ManagementDemoVersion))
        return;
    if (!store->rowPayload(DemoFarmId, "farms", ops::rowKey(DemoFarmId)))
        return; // the demo farm is not there (yet): try again on the next start
    const std::vector<Type> types = ops::readRows<Type>(*store, DemoFarmId, "types");
    const auto typeNamed = [&types](const std::string &category, const std::string &name) -> std::optional<qint64> {
        for (const Type &type : types) {
            if (type.type_type() == category && type.type_name() == name)
                return type.type_id();
        }
        return std::nullopt;
    };
    const std::vector<Coop> coops = ops::readRows<Coop>(*store, DemoFarmId, "coops");
    const qint64 at = ops::rowStamp();

    std::vector<TableChange> changes;
    Flock unnamed;
    unnamed.set_flock_id(UnnamedFlockId);
    if (const std::optional<qint64> bird = typeNamed("flock_type", "Bird"))
        unnamed.set_flock_type_id(*bird);
    unnamed.set_initial_animal_count(UnnamedFlockAnimals);
    unnamed.set_current_animal_count(UnnamedFlockAnimals);
    unnamed.set_death_rate(0);
    unnamed.set_farm_id(DemoFarmId);
    unnamed.set_created_at(at);
    unnamed.set_updated_at(at);
    Flock empty;
    empty.set_flock_id(EmptyFlockId);
    empty.set_flock_name("Spare pen");
    if (const std::optional<qint64> goat = typeNamed("flock_type", "Goat"))
        empty.set_flock_type_id(*goat);
    empty.set_initial_animal_count(4);
    empty.set_current_animal_count(0);
    empty.set_death_rate(0);
    empty.set_farm_id(DemoFarmId);
    empty.set_created_at(at);
    empty.set_updated_at(at);
    TableChange flocks{"flocks", {}, {}};
    for (const Flock *flock : {&unnamed, &empty}) {
        if (!store->rowPayload(DemoFarmId, "flocks", ops::rowKey(flock->flock_id())))
            flocks.put.push_back(flock);
    }

    std::vector<Animal> animals(UnnamedFlockAnimals);
    TableChange animalRows{"animals", {}, {}};
    for (int i = 0; i < UnnamedFlockAnimals; ++i) {
        Animal &animal = animals[std::size_t(i)];
        animal.set_animal_id(FirstDemoAnimalId + i);
        if (!coops.empty())
            animal.set_path_id(coops.back().path_id());
        animal.set_flock_id(UnnamedFlockId);
        if (const std::optional<qint64> chicken = typeNamed("animal_type", "Chicken"))
            animal.set_animal_type_id(*chicken);
        animal.set_birth_date(ops::dayNumberOf(QDateTime::currentDateTimeUtc().date().addDays(-120 - 7 * i)));
        animal.set_status(AliveAndHealthy);
        animal.set_farm_id(DemoFarmId);
        animal.set_created_at(at);
        animal.set_updated_at(at);
        if (!store->rowPayload(DemoFarmId, "animals", ops::rowKey(animal.animal_id())))
            animalRows.put.push_back(&animal);
    }
    changes.push_back(flocks);
    changes.push_back(animalRows);

    // Tracked produce beside the primary one, and prices on some types only, so both looks show. Feed is priced per
    // kilogram: the earlier sets put a sack's price on each kilogram, and a price still at that figure is moved to
    // the kilogram's; any other price is the owner's and stays.
    std::optional<Farm> farm = ops::readRow<Farm>(*store, DemoFarmId, "farms", ops::rowKey(DemoFarmId));
    TableChange farmRows{"farms", {}, {}};
    if (farm && farm->secondary_produce_ids_size() == 0) {
        for (const char *name : {"Milk", "Meat"}) {
            if (const std::optional<qint64> id = typeNamed("produce_type", name); id && *id != farm->primary_produce_id())
                farm->add_secondary_produce_ids(*id);
        }
        farm->set_updated_at(at);
        farmRows.put.push_back(&*farm);
    }
    changes.push_back(farmRows);
    const struct {
        const char *category;
        const char *name;
        double cents;
        double earlier; ///< the figure an older set gave; 0 for none
    } prices[] = {{"produce_type", "Milk", 85, 0},          {"produce_type", "Eggs", 450, 0},
                  {"feed_type", "Layer Mash", 60, 3150},     {"feed_type", "Layer Feed", 60, 3150},
                  {"feed_type", "Broiler Finisher", 65, 3300}, {"feed_type", "Pig Grower", 50, 2800},
                  {"feed_type", "Dairy Cow Feed", 45, 2500}};
    std::vector<Type> priced;
    priced.reserve(std::size(prices));
    for (const auto &price : prices) {
        for (const Type &type : types) {
            const bool unpriced = !type.has_secondary_detail();
            const bool earlier = price.earlier > 0 && type.has_secondary_detail() && type.secondary_detail() == price.earlier;
            if (type.type_type() == price.category && type.type_name() == price.name && (unpriced || earlier)) {
                Type &changed = priced.emplace_back(type);
                changed.set_secondary_detail(price.cents);
                changed.set_updated_at(at);
            }
        }
    }
    TableChange typeRows{"types", {}, {}};
    for (const Type &type : priced)
        typeRows.put.push_back(&type);
    changes.push_back(typeRows);
    store->apply(DemoFarmId, changes);
    accounts.setSetting(ManagementDemoVersionKey, QString::number(ManagementDemoVersion));
}

} // namespace

namespace modules {

void flockmanagement(DevServer &server)
{
    ops::addRoutes(server, {
                               {"DELETE", u"/farm/delete/flock/<farmId>/<flockId>"_s, &deleteFlock},
                               {"PUT", u"/farm/update/flock/add-animals/<farmId>/<flockId>"_s, &addAnimals},
                               {"PUT", u"/farm/update/flock/remove-animals/<farmId>/<flockId>"_s, &removeAnimals},
                           });
    server.setUpDatabase([&server](StateDatabase &) { seedDemoFlocks(server); });
}

} // namespace modules

} // namespace tolvane::devserver
