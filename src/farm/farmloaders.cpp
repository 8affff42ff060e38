/*
 * Reads one farm's rows from the local database and packs them into immutable bundles. The plain
 * functions run their queries on the database object they are given; the background forms wrap the
 * same functions in a job that runs on the pool with an object of its own and turns a failure into
 * a FarmLoadError. Within a bundle load a failing query is logged and leaves its part empty,
 * except for the paths query, whose failure ends the load. The path and animal lookup tables hold
 * positions in the bundle's lists, so they are built from the finished list and frozen with it.
 */
#include "farm/farmloaders.h"

#include "database/columnselect.h"
#include "database/idlists.h"
#include "database/rowqueries.h"
#include "database/sql/connection.h"
#include "engine/background.h"
#include "engine/timings.h"
#include "farm/logging.h"
#include "farm/owndatabase.h"

#include <QtCore/QDate>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace tolvane::farm {

namespace {

using db::sql::readAs;

/// One value of a row handed on by selectColumnsEach.
template<typename T>
std::optional<T> field(std::span<const db::sql::Value> values, std::size_t index)
{
    // `index` is the position in the column list handed to selectColumnsEach, so a column added or
    // moved there shifts the numbers used in its callback.
    return readAs<T>(values[index]);
}

// Turns an id list stored as text into a set for lookups; an id listed twice counts once, so the
// ids 4, 7, 4 give {4, 7}.
QSet<qint64> idSet(const std::optional<QString> &text)
{
    const QList<qint64> ids = db::parseIdList(text);
    return QSet<qint64>(ids.cbegin(), ids.cend());
}

/// Runs `query`; on failure logs which part fell back and gives `fallback`.
template<typename Fn, typename Result = std::invoke_result_t<Fn>>
Result orFallback(const char *part, Fn &&query, Result fallback = {})
{
    try {
        // The callbacks build their list locally and return it at the end, so a query that fails
        // halfway loses the rows it had read: a part is complete or it is the fallback.
        return query();
    } catch (const std::exception &e) {
        qCWarning(lcFarm) << "reading" << part << "failed, using an empty result:" << e.what();
        return fallback;
    }
}

// One read for buildings, sections and coops, which differ here only in their table and their id
// and name columns. `Summary` has to offer id, name and pathId.
template<typename Summary, typename Table, typename IdColumn, typename NameColumn>
std::vector<Summary> places(db::FarmDatabase &db, const Table &table, const IdColumn &id, const NameColumn &name,
                            qint64 farmId)
{
    std::vector<Summary> out;
    db::selectColumnsEach(db, table, {id, name, table.pathId()}, table.farmId().eq(farmId), [&](auto row) {
        Summary summary;
        // A null id becomes 0 and a null name becomes empty, but a null path id stays none, so a
        // place without a path is not mistaken for one on path 0.
        summary.id = field<qint64>(row, 0).value_or(0);
        summary.name = field<QString>(row, 1).value_or(QString());
        summary.pathId = field<qint64>(row, 2);
        out.push_back(std::move(summary));
    });
    return out;
}

// Keeps two cases apart that both come without a record: a day without a row gives a default
// TodayRow, a failed read gives one with its second member set to true.
template<typename Record, typename Table, typename DateColumn>
TodayRow<Record> firstOfDay(db::FarmDatabase &db, const Table &table, const DateColumn &date, qint64 farmId,
                            qint64 today)
{
    try {
        auto rows = db.select(table).where(table.farmId().eq(farmId) && date.eq(today)).limit(1).get();
        if (rows.empty())
            return {};
        return {std::move(rows.front()), false};
    } catch (const std::exception &e) {
        qCWarning(lcFarm) << "reading today's row of" << table.sqlName() << "failed:" << e.what();
        return {std::nullopt, true};
    }
}

template<typename Key, typename Value>
Immutable<QHash<Key, Value>> frozen(QHash<Key, Value> hash)
{
    // The hash is taken by value and moved on, so it can be trimmed of the spare room left from
    // growing before it becomes immutable.
    hash.squeeze();
    return Immutable<QHash<Key, Value>>(std::move(hash));
}

/// Runs `load` on the background pool with a database object of its own. Not a coroutine itself: the job is
/// built as a plain value before anything waits.
template<typename Fn>
auto onOwnDatabase(db::FarmDatabaseOptions options, Fn load)
{
    // Options and load are moved into the job, as this function has returned by the time the pool
    // runs it; a reference to a parameter would dangle.
    auto job = [options = std::move(options), load = std::move(load)]() {
        try {
            return withOwnDatabase(options, load);
        } catch (const std::exception &e) {
            // The text is copied out of the caught exception here, so the awaiting side needs
            // neither the original exception nor its type.
            throw FarmLoadError(QString::fromUtf8(e.what()));
        }
    };
    return engine::runInBackground(std::move(job));
}

} // namespace

qint64 todayDayNumber(const engine::Clock &clock)
{
    // The conversion to UTC comes before the date is taken: 00:30 on 2 January 2020 in a zone two
    // hours ahead is still 1 January in UTC and gives 0. 31 January 2020 gives 30, and 1 January
    // 2021 gives 366 because 2020 is a leap year.
    return clock.now().toUTC().date().toJulianDay() - QDate(2020, 1, 1).toJulianDay();
}

std::optional<db::Farm> loadFarmRow(db::FarmDatabase &db, qint64 farmId)
{
    return db::selectFarmById(db, farmId);
}

StructureBundle loadStructure(db::FarmDatabase &db, qint64 farmId, qint64 today)
{
    StructureBundle bundle;
    const auto &buildings = db.buildings();
    const auto &sections = db.sections();
    const auto &coops = db.coops();
    bundle.buildings = Immutable(orFallback("buildings", [&] {
        return places<BuildingSummary>(db, buildings, buildings.buildingId(), buildings.buildingName(), farmId);
    }));
    bundle.sections = Immutable(orFallback("sections", [&] {
        return places<SectionSummary>(db, sections, sections.sectionId(), sections.sectionName(), farmId);
    }));
    bundle.coops = Immutable(orFallback("coops", [&] {
        return places<CoopSummary>(db, coops, coops.coopId(), coops.coopName(), farmId);
    }));

    // Without the paths nothing of the structure can be placed: this one fails the load.
    std::vector<db::Path> paths = db.select(db.paths()).where(db.paths().farmId().eq(farmId)).get();
    // Maps a path id to its index in `paths`: rows with the ids 40 and 12 give 40 to 0 and 12 to
    // 1. It must be filled before the vector is moved into the bundle below, and the vector's
    // order must not change afterwards.
    PositionIndex pathPositions;
    pathPositions.reserve(qsizetype(paths.size()));
    for (std::size_t i = 0; i < paths.size(); ++i)
        pathPositions.insert(paths[i].pathId, qsizetype(i));
    bundle.paths = Immutable(std::move(paths));
    bundle.pathPositions = frozen(std::move(pathPositions));

    bundle.types = Immutable(orFallback("types", [&] {
        const auto &t = db.types();
        std::vector<db::TypeRow> types;
        db::selectColumnsEach(
            db, t, {t.typeId(), t.typeName(), t.typeType(), t.detail(), t.secondaryDetail(), t.isSystem()},
            t.farmId().eq(farmId), [&](auto row) {
                // The braces fill the row by position, so the column list, the indexes and the
                // member order of TypeRow have to agree. The two detail columns keep their null; a
                // null isSystem counts as false.
                types.push_back({field<qint64>(row, 0).value_or(0), field<QString>(row, 1).value_or(QString()),
                                 field<QString>(row, 2).value_or(QString()), field<QString>(row, 3),
                                 field<double>(row, 4), field<bool>(row, 5).value_or(false)});
            });
        return types;
    }));
    bundle.accounts = Immutable(orFallback("accounts", [&] {
        const auto &a = db.accounts();
        return db.select(a).where(a.farmId().eq(farmId) && a.isActive().eq(true)).get();
    }));
    // The three rows of today do not go through orFallback: firstOfDay catches its own failures
    // and marks them, which an empty fallback would hide.
    bundle.todayHealthStatus =
        firstOfDay<db::DailyHealthStatus>(db, db.dailyHealthStatuses(), db.dailyHealthStatuses().reportDate(),
                                          farmId, today);
    bundle.todaySanitationStatus = firstOfDay<db::DailySanitationStatus>(
        db, db.dailySanitationStatuses(), db.dailySanitationStatuses().sanitationDate(), farmId, today);
    bundle.todayMortalityReport = firstOfDay<db::MortalityReport>(
        db, db.mortalityReports(), db.mortalityReports().mortalityDate(), farmId, today);
    bundle.insights = frozen(orFallback("insights", [&] {
        const auto &w = db.farmWidgetInsights();
        QHash<QString, db::FarmWidgetInsight> newest;
        // Newest first: the first row met for a widget_key is its most recent one.
        for (db::FarmWidgetInsight &insight : db.select(w).where(w.farmId().eq(farmId)).orderBy({w.createdAt().desc()}).get()) {
            // QHash::insert replaces the value of a key it already holds, so without this test the
            // oldest row would win. Rows of key A created at 30 and 20 leave the one of 30.
            if (!newest.contains(insight.widgetKey))
                newest.insert(insight.widgetKey, std::move(insight));
        }
        return newest;
    }));
    return bundle;
}

AnimalsFlocksStaffBundle loadAnimalsFlocksAndStaff(db::FarmDatabase &db, qint64 farmId)
{
    AnimalsFlocksStaffBundle bundle;
    std::vector<AnimalSummary> animals = orFallback("animals", [&] {
        const auto &a = db.animals();
        std::vector<AnimalSummary> out;
        // The longest list of the farm: its whole numbers read straight, anything else as every list reads it.
        const auto id = [](sqlite3_stmt *s, int column) -> std::optional<qint64> {
            // Reads the column straight from the statement, without building a Value for each cell
            // of the list.
            switch (sqlite3_column_type(s, column)) {
            case SQLITE_INTEGER:
                return sqlite3_column_int64(s, column);
            case SQLITE_NULL:
                return std::nullopt;
            default:
                return readAs<qint64>(db::sql::PreparedStatement::columnValue(s, column));
            }
        };
        db::selectColumnsStep(db, a, {a.animalId(), a.pathId(), a.flockId(), a.animalTypeId()},
                              a.farmId().eq(farmId) && a.isAlive().eq(true), [&](sqlite3_stmt *s) {
                                  // The statement is valid for the current row only, so the
                                  // numbers are copied out here. A null animal id becomes 0; path,
                                  // flock and type keep their null.
                                  out.push_back({id(s, 0).value_or(0), id(s, 1), id(s, 2), id(s, 3)});
                              });
        return out;
    });
    // Animals come in runs of one flock and one place: a run's positions go into the list its first one found,
    // without a lookup each (the list stays where it is until the next new key is inserted).
    struct Indexer {
        PositionsIndex index;
        std::optional<qint64> lastKey;
        // Points into `index`. It holds because the only insertion, in `add`, sets it again at
        // once.
        std::vector<qsizetype> *last = nullptr;
        void add(const std::optional<qint64> &key, qsizetype position)
        {
            // An animal without a flock or a place appears in no list of that index but keeps its
            // position in `animals`. `lastKey` is left alone, so the run goes on behind it: the
            // flocks 5, 5, none, 5, 8 give 5 the positions 0, 1, 3 and 8 the position 4, with two
            // lookups.
            if (!key)
                return;
            // `lastKey` starts as none and so differs from the first real key, which means `last`
            // is set before it is first used.
            if (key != lastKey) {
                last = &index[*key];
                lastKey = key;
            }
            last->push_back(position);
        }
    };
    Indexer byFlock;
    Indexer byPath;
    // Both indexes store positions in `animals`, so this runs before the vector is moved away and
    // nothing may sort or filter the list later.
    for (std::size_t i = 0; i < animals.size(); ++i) {
        byFlock.add(animals[i].flockId, qsizetype(i));
        byPath.add(animals[i].pathId, qsizetype(i));
    }
    bundle.animals = Immutable(std::move(animals));
    bundle.animalsByFlock = frozen(std::move(byFlock.index));
    bundle.animalsByPath = frozen(std::move(byPath.index));

    bundle.flocks = Immutable(orFallback("flocks", [&] {
        const auto &f = db.flocks();
        std::vector<FlockSummary> out;
        db::selectColumnsEach(db, f, {f.flockId(), f.flockName(), f.flockTypeId(), f.currentAnimalCount()},
                              f.farmId().eq(farmId), [&](auto row) {
                                  // Unlike a place, a flock without a name keeps none instead of
                                  // an empty text; a missing animal count reads as 0.
                                  out.push_back({field<qint64>(row, 0).value_or(0), field<QString>(row, 1),
                                                 field<qint64>(row, 2), field<qint64>(row, 3).value_or(0)});
                              });
        return out;
    }));
    bundle.staff = Immutable(orFallback("staff", [&] {
        const auto &s = db.staffs();
        std::vector<StaffSummary> out;
        db::selectColumnsEach(
            db, s,
            {s.staffId(), s.userId(), s.name(), s.role(), s.hasFinanceAccess(), s.isActive(), s.isWholeFarmAssigned(),
             s.assignedBuildingIds(), s.assignedSectionIds(), s.assignedCoopIds(), s.assignedFlockIds(),
             s.assignedAnimalIds()},
            s.farmId().eq(farmId), [&](auto row) {
                StaffSummary staff;
                staff.staffId = field<qint64>(row, 0).value_or(0);
                staff.userId = field<QString>(row, 1).value_or(QString());
                staff.name = field<QString>(row, 2).value_or(QString());
                staff.role = field<QString>(row, 3).value_or(QString());
                staff.hasFinanceAccess = field<bool>(row, 4).value_or(false);
                // Null reads as active here, while a null finance access or whole-farm assignment
                // reads as not granted.
                staff.isActive = field<bool>(row, 5).value_or(true);
                staff.isWholeFarmAssigned = field<bool>(row, 6).value_or(false);
                // Filled by position: buildings, sections, coops, flocks, animals, in the order of
                // columns 7 to 11.
                staff.assigned = {idSet(field<QString>(row, 7)), idSet(field<QString>(row, 8)),
                                  idSet(field<QString>(row, 9)), idSet(field<QString>(row, 10)),
                                  idSet(field<QString>(row, 11))};
                out.push_back(std::move(staff));
            });
        return out;
    }));
    return bundle;
}

QCoro::Task<std::optional<db::Farm>> loadFarmRowInBackground(db::FarmDatabaseOptions options, qint64 farmId)
{
    return onOwnDatabase(std::move(options), [farmId](db::FarmDatabase &db) { return loadFarmRow(db, farmId); });
}

// The caller works out `today` and passes it as a number, so the job does not touch the clock from
// the pool thread.
QCoro::Task<StructureBundle> loadStructureBundle(db::FarmDatabaseOptions options, qint64 farmId, qint64 today)
{
    return onOwnDatabase(std::move(options),
                         [farmId, today](db::FarmDatabase &db) { return loadStructure(db, farmId, today); });
}

QCoro::Task<AnimalsFlocksStaffBundle> loadAnimalsFlocksStaff(db::FarmDatabaseOptions options, qint64 farmId)
{
    return onOwnDatabase(std::move(options),
                         [farmId](db::FarmDatabase &db) { return loadAnimalsFlocksAndStaff(db, farmId); });
}

// Both ids have to match, so a staff id that belongs to another farm gives none. A failed query is
// not caught here and reaches the caller.
std::optional<db::Staff> selectStaffRow(db::FarmDatabase &db, qint64 farmId, qint64 staffId)
{
    const auto &s = db.staffs();
    auto rows = db.select(s).where(s.staffId().eq(staffId) && s.farmId().eq(farmId)).limit(1).get();
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

std::optional<db::Animal> selectAnimalRow(db::FarmDatabase &db, qint64 farmId, qint64 animalId)
{
    const auto &a = db.animals();
    auto rows = db.select(a).where(a.animalId().eq(animalId) && a.farmId().eq(farmId)).limit(1).get();
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

} // namespace tolvane::farm
