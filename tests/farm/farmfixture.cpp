/*
 * Builds a small farm database in a temporary folder and fills it with fixed rows that the farm
 * tests check by id, name and position. Small helpers turn a few arguments into rows and put
 * writes them; the constructor lays out farm 7 with them, and renameBuilding and setLivestockCount
 * reuse them later to overwrite a single row. The clock is set before the health rows are written,
 * because those take their day from it. A test then signs in through the fake auth, builds a store
 * over the fixture and waits for its detailed state.
 */
#include "farmfixture.h"

#include "database/upsertbatch.h"
#include "farm/farmloaders.h"
#include "support/core/coro.h"

using namespace Qt::StringLiterals;

namespace tolvane::test {

namespace {

// Table is deduced from the table argument alone: the nested CompanionType is a non-deduced
// context, which lets callers pass a plain braced list of rows. The vector is taken by value, so
// the rows stay alive while the span over them is in use.
template<typename Table>
void put(db::FarmDatabase &db, const Table &table, std::vector<typename Table::CompanionType> rows)
{
    db::upsertRows(db, table, std::span<const typename Table::CompanionType>(rows));
}

db::FarmsCompanion farmRow(qint64 id, const QString &owner, const QString &name)
{
    db::FarmsCompanion f;
    f.farmId = id;
    f.farmOwner = owner;
    f.farmName = name;
    f.farmType = u"Livestock"_s;
    f.location = u"Eldoret"_s;
    f.livestockCount = qint64(40);
    f.timezone = u"UTC+03:00"_s;
    return f;
}

// An absent id marks a level the path does not reach, so path 2 with only building 1 stands for
// the building itself, while path 4 with 1, 1, 1 is coop 1 in section 1 of building 1.
db::PathsCompanion pathRow(qint64 id, std::optional<qint64> building, std::optional<qint64> section,
                           std::optional<qint64> coop)
{
    db::PathsCompanion p;
    p.pathId = id;
    p.buildingId = building;
    p.sectionId = section;
    p.coopId = coop;
    p.farmId = FarmFixture::kFarm;
    return p;
}

template<typename Companion>
Companion place(qint64 id, const QString &name, std::optional<qint64> pathId)
{
    Companion c;
    // The id and name columns differ by table, so the branch is picked at compile time. Anything
    // but buildings and sections falls to the last branch, which compiles only for a row with coop
    // columns.
    if constexpr (std::is_same_v<Companion, db::BuildingsCompanion>) {
        c.buildingId = id;
        c.buildingName = name;
    } else if constexpr (std::is_same_v<Companion, db::SectionsCompanion>) {
        c.sectionId = id;
        c.sectionName = name;
    } else {
        c.coopId = id;
        c.coopName = name;
    }
    c.pathId = pathId;
    c.farmId = FarmFixture::kFarm;
    return c;
}

db::AnimalsCompanion animalRow(qint64 id, qint64 pathId, qint64 flockId, bool alive, qint64 farmId = FarmFixture::kFarm)
{
    db::AnimalsCompanion a;
    a.animalId = id;
    a.pathId = pathId;
    a.flockId = flockId;
    a.animalTypeId = qint64(11);
    a.isAlive = alive;
    a.farmId = farmId;
    return a;
}

db::StaffsCompanion staffRow(qint64 id, const QString &userId, const QString &role, bool wholeFarm, bool finance)
{
    db::StaffsCompanion s;
    s.staffId = id;
    s.userId = userId;
    s.name = u"Staff "_s + QString::number(id);
    s.role = role;
    s.isWholeFarmAssigned = wholeFarm;
    s.hasFinanceAccess = finance;
    s.isActive = true;
    s.farmId = FarmFixture::kFarm;
    return s;
}

db::FarmWidgetInsightsCompanion insightRow(const QString &id, const QString &widget, qint64 createdAt)
{
    db::FarmWidgetInsightsCompanion i;
    i.insightId = id;
    i.farmId = FarmFixture::kFarm;
    i.widgetKey = widget;
    i.shortInsight = id;
    i.longInsight = id;
    i.createdAt = createdAt;
    return i;
}

} // namespace

// The whole state is filled before the single set call, so user, farm and role change together. A
// later call replaces the earlier sign-in, and nullopt clears the farm or role.
void FakeAuth::signIn(const QString &userId, std::optional<QString> farmId, std::optional<QString> farmRole)
{
    net::Authenticated state;
    state.userId = userId;
    state.selectedFarmId = std::move(farmId);
    state.farmRole = std::move(farmRole);
    set(std::move(state));
}

// The database is opened from options(), which reads folder. Members are initialised in
// declaration order, so folder must stay declared before database; it is then also destroyed after
// it.
FarmFixture::FarmFixture() : database(std::make_unique<db::FarmDatabase>(options()))
{
    // Just before midnight, so the midnight tests only move the clock a little.
    clock.set(QDateTime(QDate(2026, 3, 14), QTime(23, 50), Qt::UTC));
    db::FarmDatabase &db = *database;
    put(db, db.farms(), {farmRow(kFarm, u"owner-1"_s, u"Hillside"_s), farmRow(8, u"owner-1"_s, u"Lowlands"_s),
                         farmRow(9, u"someone-else"_s, u"Elsewhere"_s)});
    put(db, db.paths(), {pathRow(1, {}, {}, {}), pathRow(2, 1, {}, {}), pathRow(3, 1, 1, {}), pathRow(4, 1, 1, 1),
                         pathRow(5, 2, {}, {}), pathRow(6, 2, 2, {}), pathRow(7, 2, 2, 2)});
    // Building ids and path ids differ: building 1 sits on path 2 and building 2 on path 5.
    // renameBuilding repeats these path ids, so change them together.
    put(db, db.buildings(), {place<db::BuildingsCompanion>(1, u"Barn"_s, 2),
                             place<db::BuildingsCompanion>(2, u"Shed"_s, 5)});
    put(db, db.sections(), {place<db::SectionsCompanion>(1, u"North"_s, 3), place<db::SectionsCompanion>(2, u"South"_s, 6),
                            place<db::SectionsCompanion>(3, u"Loose"_s, std::nullopt)});
    put(db, db.coops(), {place<db::CoopsCompanion>(1, u"Pen 1"_s, 4), place<db::CoopsCompanion>(2, u"Pen 2"_s, 7),
                         place<db::CoopsCompanion>(3, u"Spare"_s, std::nullopt)});

    db::TypesCompanion hen;
    hen.typeId = qint64(11);
    hen.typeName = u"Chicken"_s;
    hen.typeType = u"animal_type"_s;
    hen.isSystem = true;
    hen.farmId = kFarm;
    db::TypesCompanion feed = hen;
    feed.typeId = qint64(12);
    feed.typeName = u"Layer mash"_s;
    feed.typeType = u"feed_type"_s;
    feed.detail = u"kg"_s;
    feed.secondaryDetail = 2.5;
    feed.isSystem = false;
    put(db, db.types(), {hen, feed});

    db::AccountsCompanion active;
    active.accountId = qint64(1);
    active.accountName = u"Main"_s;
    active.currency = u"KES"_s;
    active.excludeFromStats = false;
    active.isActive = true;
    active.farmId = kFarm;
    db::AccountsCompanion closed = active;
    closed.accountId = qint64(2);
    closed.accountName = u"Old"_s;
    closed.isActive = false;
    put(db, db.accounts(), {active, closed});

    db::FlocksCompanion layers;
    layers.flockId = qint64(1);
    layers.flockName = u"Layers"_s;
    layers.flockTypeId = qint64(11);
    layers.initialAnimalCount = qint64(3);
    layers.currentAnimalCount = qint64(2);
    layers.farmId = kFarm;
    // Starts as a copy of the first flock, so name and current count are set to null explicitly;
    // otherwise they would stay Layers and 2.
    db::FlocksCompanion growers = layers;
    growers.flockId = qint64(2);
    growers.flockName = db::sql::null;
    growers.currentAnimalCount = db::sql::null;
    put(db, db.flocks(), {layers, growers});
    // Flock 1 has three animals of farm 7, one of them dead, which agrees with its counts of 3 and
    // 2. Animal 5 shares their path and flock but carries farm 9, so only a filter on the farm
    // keeps it out.
    put(db, db.animals(), {animalRow(1, 4, 1, true), animalRow(2, 4, 1, true), animalRow(3, 4, 1, false),
                           animalRow(4, 7, 2, true), animalRow(5, 4, 1, true, 9)});

    // Assigned ids are stored as comma-separated text; the animal list here is read back as the
    // set of 1 and 2.
    db::StaffsCompanion limited = staffRow(4, u"worker-2"_s, u"Worker"_s, false, true);
    limited.assignedBuildingIds = u"1"_s;
    limited.assignedSectionIds = u"1"_s;
    limited.assignedCoopIds = u"1"_s;
    limited.assignedFlockIds = u"1"_s;
    limited.assignedAnimalIds = u"1,2"_s;
    put(db, db.staffs(), {staffRow(1, u"owner-1"_s, u"FarmOwner"_s, true, true),
                          staffRow(2, u"manager-1"_s, u"FarmManager"_s, true, true),
                          staffRow(3, u"worker-1"_s, u"Worker"_s, true, false), limited});

    db::DailyHealthStatusesCompanion health;
    health.reportDate = today();
    health.illAnimalCount = qint64(2);
    health.farmId = kFarm;
    db::DailyHealthStatusesCompanion yesterday = health;
    // Differs from today's row in both day and count, so a read of the wrong day shows up as 5
    // instead of 2.
    yesterday.reportDate = today() - 1;
    yesterday.illAnimalCount = qint64(5);
    put(db, db.dailyHealthStatuses(), {yesterday, health});

    put(db, db.farmWidgetInsights(), {insightRow(u"older"_s, u"eggs"_s, 100), insightRow(u"newer"_s, u"eggs"_s, 200),
                                      insightRow(u"money"_s, u"finance"_s, 150)});
}

qint64 FarmFixture::today() const
{
    return farm::todayDayNumber(clock);
}

void FarmFixture::hideTable(const QString &table, bool hidden)
{
    // Bringing a table back works only after it was hidden, since that statement renames from the
    // _away name. The name is joined into the SQL because identifiers cannot be bound as
    // parameters.
    const QString away = table + u"_away"_s;
    const QString sql = hidden ? u"ALTER TABLE "_s + table + u" RENAME TO "_s + away
                               : u"ALTER TABLE "_s + away + u" RENAME TO "_s + table;
    database->batch([&](db::sql::Batch &batch) { batch.customStatement(sql); });
}

// The row is written again through put, so the path is supplied along with the new name. Ids other
// than 1 get path 5, which suits only building 2.
void FarmFixture::renameBuilding(qint64 buildingId, const QString &name)
{
    put(*database, database->buildings(), {place<db::BuildingsCompanion>(buildingId, name, buildingId == 1 ? 2 : 5)});
}

void FarmFixture::setLivestockCount(qint64 farmId, qint64 count)
{
    // Rebuilds the row with the owner and name the constructor used, so that only the count
    // changes.
    db::FarmsCompanion row = farmRow(farmId, u"owner-1"_s, farmId == kFarm ? u"Hillside"_s : u"Lowlands"_s);
    row.livestockCount = count;
    put(*database, database->farms(), {row});
}

// The fixture's auth starts unauthenticated and nothing here signs a user in; a test that needs
// one calls signIn itself.
std::unique_ptr<farm::FarmDataStore> makeStore(FarmFixture &fixture)
{
    return std::make_unique<farm::FarmDataStore>(fixture.auth, fixture.secure, *fixture.database, fixture.clock);
}

// The state is read afresh on each check. A store that is already detailed satisfies this at once,
// so it cannot tell whether a later change has arrived.
bool waitForDetailed(const farm::FarmDataStore &store)
{
    return waitUntil([&] { return std::holds_alternative<farm::FarmDataDetailedState>(store.state()); });
}

} // namespace tolvane::test
