/*
 * Connects the server's table names to the typed local tables and supplies the functions that
 * write, read, count, delete and reset a farm's rows. Those functions are templates over a
 * database accessor; entry() instantiates them for one table and stores their addresses in a
 * SyncTable, so callers need not know the table's type. The catalogue is built at the first lookup
 * and then only read, and syncTableFor() hands out pointers into it. Whether a name reaches a
 * table depends on the operation asked for.
 */
#include "sync/tablecatalogue.h"

#include "database/rowkeys.h"
#include "database/rowqueries.h"
#include "database/refusedrows.h"
#include "database/upsertbatch.h"
#include "wire/decodeerror.h"
#include "wire/entitydecoders.h"

#include <array>
#include <concepts>
#include <span>
#include <type_traits>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::sync {

namespace {

using db::FarmDatabase;

// The reference and const are stripped so that the std::same_as tests below can match the plain
// table type.
template<auto Accessor>
using TableOf = std::remove_cvref_t<decltype((std::declval<FarmDatabase &>().*Accessor)())>;

// A table not named here counts as Integer, so a new table with another kind of key needs a branch
// here and in the functions below that choose by type.
template<auto Accessor>
constexpr KeyShape shapeOf()
{
    using T = TableOf<Accessor>;
    if constexpr (std::same_as<T, db::FarmsTable>)
        return KeyShape::Farm;
    else if constexpr (std::same_as<T, db::FarmWidgetInsightsTable>)
        return KeyShape::Text;
    else if constexpr (std::same_as<T, db::AnimalFeedProduceWeightDirectsTable>)
        return KeyShape::AnimalDay;
    else
        return KeyShape::Integer;
}

// Missing bytes throw, while records that fail singly end up in the skipped list: first those the
// decoder leaves out, then the rows the table refuses. The caller treats any skipped record as an
// incomplete table.
template<auto Accessor, auto Decode>
TableWrite writeRows(FarmDatabase &db, const wire::Payload &payload)
{
    const std::optional<QByteArray> bytes = wire::readPayloadBytes(payload);
    if (!bytes) {
        throw wire::DecodeError(wire::DecodeError::Kind::UnreadablePayload, u"The payload for "_s
                                + (db.*Accessor)().sqlName() + u" holds no message bytes"_s);
    }
    TableWrite result;
    // Empty bytes are a message without records, not an error: nothing is written and the rows
    // already stored stay.
    if (bytes->isEmpty())
        return result;
    const auto rows = Decode(wire::Payload(*bytes), result.skipped);
    // A row the table cannot hold (a required value missing, a text too long) is left out like an undecodable
    // one, so it cannot keep the good rows beside it out of the table at every retry.
    db::RefusedRows refused;
    result.written = db::upsertHoldableRows(db, (db.*Accessor)(), std::span(rows.data(), rows.size()), refused);
    for (db::RefusedRow &row : refused)
        result.skipped.push_back({row.index, u"row %1 of the batch was refused: "_s.arg(row.index) + row.reason});
    return result;
}

/// SQL text from our own declarations only: the table and its key columns.
QString keySelect(const db::sql::TableBase &table, const QStringList &columns, const QString &extra = {})
{
    // Only the farm id is a bound parameter. The extra condition is appended as it stands, so it
    // must begin with a space, as " AND deleted_at IS NULL" does.
    return u"SELECT "_s + columns.join(u", "_s) + u" FROM "_s + table.sqlName() + u" WHERE farm_id = ?"_s + extra;
}

// Reads a number or numeric text: 7 and "7" both give 7, while "abc", 7.5 and true give 0.
// Unreadable input is 0 rather than nullopt, which the single-id branches of deleteKeys() turn
// away by asking for a positive id.
std::optional<qint64> integerKey(const json &key)
{
    // nlohmann counts unsigned numbers as integers too, so ordinary parsed ids take this path.
    if (key.is_number_integer())
        return key.get<qint64>();
    // Text is taken out with get() because dump() would keep its quotes, and a quoted 7 does not
    // convert to a number.
    const QString text = key.is_string() ? QString::fromStdString(key.get<std::string>())
                                         : QString::fromStdString(key.dump());
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

// Gives the keys in the JSON form that deleteKeys() takes back. The queries set no order, so
// whoever compares two lists has to sort them or treat them as sets.
template<auto Accessor>
json localKeys(FarmDatabase &db, qint64 farmId)
{
    using T = TableOf<Accessor>;
    const T &table = (db.*Accessor)();
    json keys = json::array();
    if constexpr (std::same_as<T, db::FarmsTable>) {
        // The farm's key is the very id asked for, so finding the row is enough: farm 12 gives
        // [12], or [] when it is not stored.
        if (db::selectFarmById(db, farmId))
            keys.push_back(farmId);
    } else if constexpr (std::same_as<T, db::AnimalFeedProduceWeightDirectsTable>) {
        for (const db::sql::Row &row : db.customSelect(keySelect(table, {u"animal_id"_s, u"report_date"_s}), {farmId}).get())
            keys.push_back({{"animal_id", *row.at(0).integer()}, {"report_date", *row.at(1).integer()}});
    } else if constexpr (std::same_as<T, db::FarmWidgetInsightsTable>) {
        for (const db::sql::Row &row : db.customSelect(keySelect(table, {u"insight_id"_s}), {farmId}).get())
            keys.push_back(row.at(0).text()->toStdString());
    } else {
        const QString column = db::detail::keyValueColumn(table).sqlName();
        // Reports with a deletion time are not offered as keys. localIntegerKeys() and
        // localCount() repeat this condition and must change with it, or the count and the key
        // lists would disagree about the same table.
        const QString extra = std::same_as<T, db::DataReportsTable> ? u" AND deleted_at IS NULL"_s : QString();
        for (const db::sql::Row &row : db.customSelect(keySelect(table, {column}, extra), {farmId}).get())
            keys.push_back(*row.at(0).integer());
    }
    return keys;
}

// Selects the same rows as localKeys() but skips the JSON values. The test is made at compile
// time, so the single-column query is not even instantiated for tables of another shape.
template<auto Accessor>
std::optional<std::vector<qint64>> localIntegerKeys(FarmDatabase &db, qint64 farmId)
{
    if constexpr (shapeOf<Accessor>() != KeyShape::Integer) {
        return std::nullopt;
    } else {
        using T = TableOf<Accessor>;
        const T &table = (db.*Accessor)();
        const QString column = db::detail::keyValueColumn(table).sqlName();
        const QString extra = std::same_as<T, db::DataReportsTable> ? u" AND deleted_at IS NULL"_s : QString();
        return db.customSelect(keySelect(table, {column}, extra), {farmId}).integers();
    }
}

// Serves the one table with a two-part key; the pair's order, animal and then day, must match the
// pairs verifyPairKeys() builds from the server's list.
template<auto Accessor>
std::optional<std::vector<std::pair<qint64, qint64>>> localPairKeys(FarmDatabase &db, qint64 farmId)
{
    using T = TableOf<Accessor>;
    if constexpr (!std::same_as<T, db::AnimalFeedProduceWeightDirectsTable>) {
        return std::nullopt;
    } else {
        const T &table = (db.*Accessor)();
        std::vector<std::pair<qint64, qint64>> keys;
        for (const db::sql::Row &row : db.customSelect(keySelect(table, {u"animal_id"_s, u"report_date"_s}), {farmId}).get()) {
            const qint64 *animal = row.at(0).integer();
            const qint64 *day = row.at(1).integer();
            // One part that is no integer voids the whole result. Dropping just that row would
            // shorten the list and could make differing tables compare as equal; with nullopt,
            // verifyPairKeys() leaves the verdict to the general path.
            if (!animal || !day)
                return std::nullopt;
            keys.emplace_back(*animal, *day);
        }
        return keys;
    }
}

template<auto Accessor>
qint64 localCount(FarmDatabase &db, qint64 farmId)
{
    using T = TableOf<Accessor>;
    const T &table = (db.*Accessor)();
    if constexpr (std::same_as<T, db::FarmsTable>) {
        return db::selectFarmById(db, farmId) ? 1 : 0;
    } else {
        // The rows localKeys() reads, each of which gives one key.
        const QString extra = std::same_as<T, db::DataReportsTable> ? u" AND deleted_at IS NULL"_s : QString();
        // COUNT(*) is passed as if it were a column, so the farm condition is the one used for
        // reading the keys.
        const std::optional<std::vector<qint64>> count =
            db.customSelect(keySelect(table, {u"COUNT(*)"_s}, extra), {farmId}).integers();
        return count && !count->empty() ? count->front() : 0;
    }
}

// Turns each usable key into a row filter and deletes by all of them in one batch. The result
// counts filters, not rows removed: for a table of integer keys, [5, "x", 9] gives 2 even if no
// row matches 5. cleanupTableRows() takes 0 as the sign to reset the table instead.
template<auto Accessor>
std::size_t deleteKeys(FarmDatabase &db, qint64 farmId, const std::vector<json> &keys)
{
    using T = TableOf<Accessor>;
    const T &table = (db.*Accessor)();
    std::vector<db::sql::Expr> filters;
    for (const json &key : keys) {
        if constexpr (std::same_as<T, db::FarmsTable>) {
            const std::optional<qint64> id = integerKey(key);
            // Only the farm's own row can go: for farm 12 a key of 13 is ignored.
            if (id && *id > 0 && *id == farmId)
                filters.push_back(db::rowKeyFilter(table, *id));
        } else if constexpr (std::same_as<T, db::FarmWidgetInsightsTable>) {
            // Text keys are not converted: the number 5 is skipped, not matched with a row keyed
            // "5".
            if (key.is_string() && !key.get<std::string>().empty())
                filters.push_back(db::rowKeyFilter(table, QString::fromStdString(key.get<std::string>()), farmId));
        } else if constexpr (std::same_as<T, db::AnimalFeedProduceWeightDirectsTable>) {
            // Both names are checked first because operator[] on a const nlohmann object requires
            // the name to exist.
            if (key.is_object() && key.contains("animal_id") && key.contains("report_date")) {
                const std::optional<qint64> animal = integerKey(key["animal_id"]);
                const std::optional<qint64> day = integerKey(key["report_date"]);
                filters.push_back(db::rowKeyFilter(table, db::AnimalDayKey{*animal, *day}, farmId));
            }
        } else {
            const std::optional<qint64> id = integerKey(key);
            if (id && *id > 0)
                filters.push_back(db::rowKeyFilter(table, *id, farmId));
        }
    }
    // Without a usable key there is neither a batch nor a change notice.
    if (filters.empty())
        return 0;
    db.batch([&](db::sql::Batch &batch) {
        for (const db::sql::Expr &filter : filters)
            batch.deleteWhere(table, filter);
    });
    db.notifyChanged();
    return filters.size();
}

// The rows and the change mark go in one batch, so an emptied table does not keep a mark that
// claims it is up to date. Only the mark stored under the given name is removed: a reset asked for
// as "staffs" does not touch a mark named "staff".
template<auto Accessor>
void resetRows(FarmDatabase &db, qint64 farmId, const QString &markName)
{
    using T = TableOf<Accessor>;
    const T &table = (db.*Accessor)();
    db.batch([&](db::sql::Batch &batch) {
        if constexpr (std::same_as<T, db::FarmsTable>)
            batch.deleteWhere(table, db::rowKeyFilter(table, farmId));
        else
            batch.deleteWhere(table, db::farmRowsFilter(table, farmId));
        batch.deleteWhere(db.entitySyncs(), db::entitySyncFilter(db.entitySyncs(), markName, farmId));
    });
    db.notifyChanged();
}

// The four lists follow the order of TableOperation: Write, LocalKeys, Cleanup, Reset. Changing
// one order without the other would send lookups to the wrong list. An empty list keeps the table
// out of that operation.
struct Entry {
    SyncTable table;
    std::array<QStringList, 4> names; ///< by TableOperation
};

template<auto Accessor, auto Decode>
Entry entry(QStringList write, QStringList keys, QStringList cleanup, QStringList reset)
{
    const std::string_view sqlName = TableOf<Accessor>::Schema::table.sqlName;
    // The initialiser is positional, so the functions must stand in the order of SyncTable's
    // members.
    SyncTable table{QString::fromLatin1(sqlName.data(), static_cast<qsizetype>(sqlName.size())), shapeOf<Accessor>(), &writeRows<Accessor, Decode>, &localKeys<Accessor>,
                    &localIntegerKeys<Accessor>, &localPairKeys<Accessor>, &localCount<Accessor>, &deleteKeys<Accessor>, &resetRows<Accessor>};
    return Entry{std::move(table), {std::move(write), std::move(keys), std::move(cleanup), std::move(reset)}};
}

/// Most tables accept one name for every operation.
template<auto Accessor, auto Decode>
Entry entry(const QString &name)
{
    return entry<Accessor, Decode>({name}, {name}, {name}, {name});
}

// A function-local static is initialised once, even when threads race for the first call. The
// vector is not changed afterwards, so pointers to its entries stay valid. Lookups take the first
// match, so a name should stand in only one entry per operation.
const std::vector<Entry> &catalogue()
{
    using D = db::FarmDatabaseBase;
    static const std::vector<Entry> entries = [] {
        std::vector<Entry> e;
        e.push_back(entry<&D::farms, &wire::decodeFarmListSkipping>(u"farms"_s));
        e.push_back(entry<&D::types, &wire::decodeTypeListSkipping>(u"types"_s));
        e.push_back(entry<&D::buildings, &wire::decodeBuildingListSkipping>(u"buildings"_s));
        e.push_back(entry<&D::sections, &wire::decodeSectionListSkipping>(u"sections"_s));
        e.push_back(entry<&D::coops, &wire::decodeCoopListSkipping>(u"coops"_s));
        e.push_back(entry<&D::flocks, &wire::decodeFlockListSkipping>(u"flocks"_s));
        e.push_back(entry<&D::animals, &wire::decodeAnimalListSkipping>(u"animals"_s));
        e.push_back(entry<&D::accounts, &wire::decodeAccountListSkipping>(u"accounts"_s));
        e.push_back(entry<&D::transactions, &wire::decodeTransactionListSkipping>(u"transactions"_s));
        const QStringList staff{u"staff"_s, u"staffs"_s};
        // Writing accepts "staff" alone; "staffs" also works for reading keys, cleaning up and
        // resetting, but a payload under that name is not written.
        e.push_back(entry<&D::staffs, &wire::decodeStaffListSkipping>({u"staff"_s}, staff, staff, staff));
        e.push_back(entry<&D::paths, &wire::decodePathListSkipping>(u"paths"_s));
        const QStringList inventory{u"inventory"_s, u"inventories"_s};
        e.push_back(
            entry<&D::inventories, &wire::decodeInventoryListSkipping>(inventory, inventory, inventory, inventory));
        const QStringList masters{u"activities_master"_s, u"activity_masters"_s};
        // Here the second name is accepted for cleanup and reset only, not for writing or reading
        // keys; the weight reports below follow the same pattern.
        e.push_back(entry<&D::activityMasters, &wire::decodeActivityMasterListSkipping>(
            {u"activities_master"_s}, {u"activities_master"_s}, masters, masters));
        e.push_back(
            entry<&D::activityCompletions, &wire::decodeActivityCompletionListSkipping>(u"activity_completions"_s));
        const QString weights = u"feed_and_produce_weight_reports"_s;
        const QStringList weightsAlso{weights, u"feed_produce_weight_reports"_s};
        e.push_back(entry<&D::feedProduceWeightReports, &wire::decodeFeedProduceWeightReportListSkipping>(
            {weights}, {weights}, weightsAlso, weightsAlso));
        const QString direct = u"animal_feed_and_produce_weight_direct"_s;
        // The plural name works for a reset alone, as with the health and sanitation tables below.
        e.push_back(entry<&D::animalFeedProduceWeightDirects, &wire::decodeAnimalFeedProduceWeightDirectListSkipping>(
            {direct}, {direct}, {direct}, {direct, u"animal_feed_produce_weight_directs"_s}));
        const QString health = u"daily_health_status"_s;
        e.push_back(entry<&D::dailyHealthStatuses, &wire::decodeDailyHealthStatusListSkipping>(
            {health}, {health}, {health}, {health, u"daily_health_statuses"_s}));
        e.push_back(entry<&D::medicationApplications, &wire::decodeMedicationApplicationListSkipping>(
            u"medication_applications"_s));
        const QString sanitation = u"daily_sanitation_status"_s;
        e.push_back(entry<&D::dailySanitationStatuses, &wire::decodeDailySanitationStatusListSkipping>(
            {sanitation}, {sanitation}, {sanitation}, {sanitation, u"daily_sanitation_statuses"_s}));
        e.push_back(entry<&D::itemMovements, &wire::decodeItemMovementListSkipping>(u"item_movements"_s));
        e.push_back(entry<&D::farmVisits, &wire::decodeFarmVisitListSkipping>(u"farm_visits"_s));
        e.push_back(entry<&D::mortalityReports, &wire::decodeMortalityReportListSkipping>(u"mortality_reports"_s));
        e.push_back(entry<&D::produceSales, &wire::decodeProduceSaleListSkipping>(u"produce_sales"_s));
        e.push_back(entry<&D::dataReports, &wire::decodeDataReportListSkipping>(u"data_reports"_s));
        // Insights are recomputed by the server; a reset never removes them.
        const QString insights = u"farm_widget_insights"_s;
        // With the empty last list syncTableFor() gives nullptr for Reset, so a cleanup that falls
        // back on a reset leaves these rows in place as well.
        e.push_back(entry<&D::farmWidgetInsights, &wire::decodeFarmWidgetInsightListSkipping>(
            {insights}, {insights}, {insights}, {}));
        return e;
    }();
    return entries;
}

} // namespace

// The pointer refers to the static catalogue and is not the caller's to delete. For "staffs",
// Write gives nullptr while LocalKeys gives the staff table.
const SyncTable *syncTableFor(TableOperation operation, const QString &name)
{
    for (const Entry &e : catalogue()) {
        if (e.names[static_cast<std::size_t>(operation)].contains(name))
            return &e.table;
    }
    return nullptr;
}

// Second names are included, so a table can appear more than once: for Reset, "staff" and "staffs"
// follow each other.
QStringList acceptedNames(TableOperation operation)
{
    QStringList names;
    for (const Entry &e : catalogue())
        names += e.names[static_cast<std::size_t>(operation)];
    return names;
}

// A list of its own, since it differs from the catalogue: "types" comes after "inventory" here but
// second there, and "illness_reports" has no catalogue entry, so a lookup of it gives nullptr.
const QStringList &serverTableKeys()
{
    static const QStringList keys{
        u"farms"_s, u"buildings"_s, u"sections"_s, u"coops"_s, u"flocks"_s, u"animals"_s, u"accounts"_s,
        u"transactions"_s, u"staff"_s, u"paths"_s, u"inventory"_s, u"types"_s, u"activities_master"_s,
        u"activity_completions"_s, u"feed_and_produce_weight_reports"_s, u"animal_feed_and_produce_weight_direct"_s,
        u"daily_health_status"_s, u"illness_reports"_s, u"medication_applications"_s, u"daily_sanitation_status"_s,
        u"item_movements"_s, u"farm_visits"_s, u"mortality_reports"_s, u"produce_sales"_s, u"data_reports"_s,
        u"farm_widget_insights"_s};
    return keys;
}

} // namespace tolvane::sync
