/*
 * Computes a farm's daily dashboard figures as one JSON object, today set against yesterday, and
 * describes the request that asks for them. toRequest packs the farm, the day, the member's scope
 * and the finance right into inputs; the spec derives the permitted keys from these, and its job
 * rebuilds the scope and calls computeFarmDashboard. That function fixes the day and the member's
 * view once in a Frame, which the figures share, and runs a group of reads only when one of its
 * keys is asked for. Weight reports and sales are filtered by the place they name, animals one by
 * one through Herd, and money totals not at all.
 */
#include "dashboard/data/farmdashboard.h"

#include "dashboard/data/currencycontext.h"
#include "dashboard/data/deaths.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/logging.h"
#include "dashboard/data/money.h"
#include "dashboard/data/producesales.h"
#include "dashboard/data/transactiontotals.h"
#include "database/localindexes.h"
#include "database/rowqueries.h"
#include "farm/scopeaccess.h"

#include <QtCore/QSet>

#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

/// Today's and yesterday's amount of one figure.
struct TwoDays {
    double today = 0;
    double yesterday = 0;
};

// Two equal days give a change of 0 and still set isIncrease, unlike healthResult, where 0 is not
// an increase. Each inner brace pair starts with a text, so nlohmann builds an object here and not
// an array of arrays.
json comparison(const char *todayKey, const char *yesterdayKey, const TwoDays &d)
{
    const double change = percentageChange(d.today, d.yesterday);
    return {{todayKey, d.today}, {yesterdayKey, d.yesterday}, {"percentageChange", change}, {"isIncrease", change >= 0}};
}

/// What every figure of one job shares: the farm row, its day, the member's view, the type names.
struct Frame {
    // A reference: the Frame must not outlive the database handed to computeFarmDashboard.
    db::FarmDatabase &db;
    qint64 farmId;
    // Worked out once from the query's `now`, so a job that runs across midnight keeps the same
    // two days for its figures.
    FarmDay day;
    farm::ScopeAccess scope;
    // Left empty for the whole farm; rowVisible returns before it would look a name up here.
    QHash<qint64, QString> scopeTypeNames; ///< scope_type id -> "Coop", ...
    qint64 primaryProduce = 0;
};

// --- finance --------------------------------------------------------------------------------------------------

/// Income and expenses of both days: one grouped read, each account converted by its own factor.
struct MoneyDays {
    IncomeAndExpenses today, yesterday;
};

MoneyDays moneyDays(Frame &f, const CurrencyContext &currency)
{
    MoneyDays days;
    // The read covers exactly two days, so a period that is not today must be yesterday. With a
    // wider range the older days would all pile up in yesterday's sum.
    for (const TransactionTotal &t :
         transactionTotals(f.db, f.farmId, f.day.yesterday(), f.day.today, TotalsBy::day))
        (t.period == f.day.today ? days.today : days.yesterday).add(t, currency);
    return days;
}

// Called once for income and once for expenses on the same MoneyDays, so both cards rest on one
// read. The amounts stay in cents until this point, and the currency named is the one the context
// holds as the farm's default.
json money(const MoneyDays &days, const CurrencyContext &currency, bool income, const char *todayKey,
           const char *yesterdayKey)
{
    const auto of = [income](const IncomeAndExpenses &d) { return fromCents(income ? d.income : d.spent()); };
    json out = comparison(todayKey, yesterdayKey, {of(days.today), of(days.yesterday)});
    out["currency"] = currency.defaultCurrency.toStdString();
    return out;
}

// --- production and feed from the weight reports -----------------------------------------------------------

struct WeightRow {
    // The two quantity columns stay as raw JSON text, and null stays apart from text, so
    // production and feedUsed can skip a row that lacks their column before parsing anything.
    qint64 day = 0;
    std::optional<qint64> scopeTypeId;
    qint64 scopeId = 0;
    std::optional<QString> feed;
    std::optional<QString> produce;
};

// Reads the rows of both days without any scope filter; rowVisible applies the member's view
// later, row by row. The columns are taken by position, so a change to the SELECT list must be
// matched in the loop.
std::vector<WeightRow> readWeightRows(Frame &f)
{
    std::vector<WeightRow> out;
    const auto rows = f.db.customSelect(u"SELECT report_date, scope_type_id, scope_id, feed_quantities, "
                                        "produce_quantities FROM feed_produce_weight_reports "
                                        "WHERE farm_id = ? AND report_date BETWEEN ? AND ?"_s,
                                        {f.farmId, f.day.yesterday(), f.day.today})
                          .get();
    for (const db::sql::Row &row : rows) {
        WeightRow w;
        w.day = row.at(0).integer() ? *row.at(0).integer() : 0;
        if (const qint64 *t = row.at(1).integer())
            w.scopeTypeId = *t;
        w.scopeId = row.at(2).integer() ? *row.at(2).integer() : 0;
        if (const QString *t = row.at(3).text())
            w.feed = *t;
        if (const QString *t = row.at(4).text())
            w.produce = *t;
        out.push_back(std::move(w));
    }
    return out;
}

/// A quantity map's value as a number: a number, or a text that reads as one; 0 otherwise.
double quantityValue(const json &v)
{
    if (v.is_number()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? d : 0.0;
    }
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).toDouble(&ok);
        return ok && std::isfinite(d) ? d : 0.0;
    }
    return 0.0;
}

/// A quantity map's JSON text; a text that is not a map counts as an empty map (that row adds 0).
json quantityMap(const std::optional<QString> &text)
{
    if (!text)
        return json::object();
    // With exceptions turned off, broken JSON comes back as a discarded value, which is not an
    // object, so it takes the same way out as an array or a bare number.
    json parsed = json::parse(text->toStdString(), nullptr, false);
    return parsed.is_object() ? parsed : json::object();
}

bool rowVisible(const Frame &f, const WeightRow &row)
{
    // The whole farm must be answered first: scopeTypeNames is filled only for a limited member,
    // so the lookup below would find no name.
    if (!f.scope.isRestricted())
        return true;
    const QString type = row.scopeTypeId ? f.scopeTypeNames.value(*row.scopeTypeId) : QString();
    return f.scope.coversScope(type, row.scopeId);
}

// Counts only the farm's primary produce. Several visible reports of one day add up, and a report
// whose map lacks that produce adds nothing.
json production(Frame &f, const std::vector<WeightRow> &rows)
{
    TwoDays d;
    // JSON object keys are text, so the produce id is looked up in decimal form: id 12 matches the
    // key "12".
    const std::string key = std::to_string(f.primaryProduce);
    for (const WeightRow &row : rows) {
        if (!row.produce || !rowVisible(f, row))
            continue;
        const json map = quantityMap(row.produce);
        const auto it = map.find(key);
        if (it != map.end())
            (row.day == f.day.today ? d.today : d.yesterday) += quantityValue(*it);
    }
    json out = comparison("todayProduction", "yesterdayProduction", d);
    out["produceTypeId"] = f.primaryProduce;
    return out;
}

// Adds up every feed type in each visible report: a map of {"3": 10, "7": "2.5"} adds 12.5 to its
// day. It returns numbers and not JSON because today's sum is also needed by feedStock.
TwoDays feedUsed(Frame &f, const std::vector<WeightRow> &rows)
{
    TwoDays d;
    for (const WeightRow &row : rows) {
        if (!row.feed || !rowVisible(f, row))
            continue;
        double sum = 0;
        // The map needs a name of its own: items() only refers to the object it is called on, so
        // looping over the items of a temporary would read a destroyed map.
        const json map = quantityMap(row.feed);
        for (const auto &[type, value] : map.items())
            sum += quantityValue(value);
        (row.day == f.day.today ? d.today : d.yesterday) += sum;
    }
    return d;
}

/// The produce sold: the whole farm's sales, or a limited member's sales reported in their places (a sale has
/// no place of its own; the data report that recorded it names one).
json soldProduce(Frame &f)
{
    TwoDays d;
    // A single sum that is not finite is dropped here, since adding it would make the day's total
    // and the percentage useless too.
    const auto add = [&](qint64 date, double quantity) {
        (date == f.day.today ? d.today : d.yesterday) += std::isfinite(quantity) ? quantity : 0.0;
    };
    if (f.scope.isRestricted()) {
        // The sales reported in the member's places, by the rule the produce sales card lists them by; a sale
        // with a second report counts once.
        QSet<qint64> counted;
        for (const ReportedSale &sale :
             readReportedSales(f.db, f.farmId, f.primaryProduce, f.day.yesterday(), f.day.today)) {
            // The place is tested before the sale is marked as counted, so a sale whose first
            // report lies outside the member's places is still counted when a later report lies
            // inside them.
            if (f.scope.coversScope(sale.scopeType, sale.scopeId) && !counted.contains(sale.saleId)) {
                counted.insert(sale.saleId);
                add(sale.saleDate, sale.quantity);
            }
        }
    } else {
        // The database sums per date, so at most one row comes back for each of the two days.
        const auto rows = f.db.customSelect(u"SELECT sale_date, SUM(sale_quantity) FROM produce_sales WHERE farm_id = ? "
                                            "AND deleted_at IS NULL AND produce_type_id = ? AND sale_date BETWEEN ? AND "
                                            "? GROUP BY sale_date"_s,
                                            {f.farmId, f.primaryProduce, f.day.yesterday(), f.day.today})
                              .get();
        for (const db::sql::Row &row : rows) {
            if (const std::optional<qint64> date = rowInteger(row, 0))
                add(*date, rowNumber(row, 1).value_or(0.0));
        }
    }
    json out = comparison("todaySoldQuantity", "yesterdaySoldQuantity", d);
    out["produceTypeId"] = f.primaryProduce;
    return out;
}

/// The feed in stock now, and yesterday's as now + used today - received today + sent away today. Feed added or
/// taken away through the inventory report is a movement of no place at all, told by its action; a transfer
/// in or out of the farm has one of its two places, and one between two places of the farm moves nothing in
/// or out.
json feedStock(Frame &f, double usedToday)
{
    const double current = feedStockQuantity(f.db, f.farmId);
    double received = 0, sent = 0;
    // The join keeps only movements whose item is one of this farm's feed types; other inventory
    // items must not shift the feed figure.
    const auto moves = f.db.customSelect(u"SELECT m.quantity, m.from_scope_type_id, m.to_scope_type_id, m.notes FROM "
                                         "item_movements m JOIN types t ON t.type_id = m.item_type_id AND t.farm_id = "
                                         "m.farm_id AND t.type_type = 'feed_type' WHERE m.farm_id = ? AND "
                                         "m.movement_date = ?"_s,
                                         {f.farmId, f.day.today})
                           .get();
    for (const db::sql::Row &row : moves) {
        const double quantity = rowNumber(row, 0).value_or(0.0);
        // A side of the movement counts as a place of the farm when its scope type id is above 0;
        // null and 0 both stand for no place.
        const bool fromFarm = rowInteger(row, 1).value_or(0) > 0;
        const bool toFarm = rowInteger(row, 2).value_or(0) > 0;
        const QString action = rowText(row, 3).value_or(QString()).trimmed();
        if (!std::isfinite(quantity))
            continue;
        // The action word is looked at together with the places: "add" counts as received even
        // when neither place is set. A row with both places, or with none, and neither word
        // changes nothing.
        if (action == u"add"_s || (toFarm && !fromFarm))
            received += quantity;
        else if (action == u"remove"_s || (fromFarm && !toFarm))
            sent += quantity;
    }
    // Runs today's changes backwards. With 500 in stock, 40 used, 100 received and 10 sent away
    // today, yesterday ended at 500 + 40 - 100 + 10 = 450.
    return comparison("currentStock", "yesterdayStock", {current, current + usedToday - received + sent});
}

// --- health ---------------------------------------------------------------------------------------------------

/// The animals the member sees: how many live, and the ids of all of them, the dead included (a mortality row
/// names animals that are dead by then).
struct Herd {
    qint64 living = 0;
    QSet<qint64> visible; ///< filled only for a limited member
};

// Goes through every animal row of the farm once and keeps those the member's scope covers. The
// flock and path ids are passed on as optional values, so a missing one stays missing and does not
// become id 0.
Herd readHerd(Frame &f)
{
    Herd herd;
    const auto rows = f.db.customSelect(u"SELECT animal_id, flock_id, path_id, is_alive FROM animals WHERE farm_id = ?"_s,
                                        {f.farmId})
                          .get();
    for (const db::sql::Row &row : rows) {
        const qint64 id = rowInteger(row, 0).value_or(0);
        if (!f.scope.coversAnimal(id, rowInteger(row, 1), rowInteger(row, 2)))
            continue;
        // Only the living count is limited to live animals; the id below is stored either way. A
        // null is_alive counts as dead.
        if (rowInteger(row, 3).value_or(0) != 0)
            ++herd.living;
        if (f.scope.isRestricted())
            herd.visible.insert(id);
    }
    return herd;
}

/// The animals a health row names that the member sees; the stored count when the member sees everything.
qint64 countSeen(const Frame &f, const Herd &herd, qint64 stored, const std::optional<QString> &ids)
{
    // The stored count can include animals outside the member's places, so a limited member gets a
    // count of the listed ids they can see. If a row says 5 and lists "11, 12,,x" and only 12 is
    // visible, the result is 1: the empty part is skipped and "x" does not parse. A row without
    // ids gives 0.
    if (!f.scope.isRestricted())
        return stored;
    qint64 seen = 0;
    if (ids) {
        for (const QString &part : ids->split(u',', Qt::SkipEmptyParts)) {
            bool ok = false;
            const qint64 id = part.trimmed().toLongLong(&ok);
            if (ok && herd.visible.contains(id))
                ++seen;
        }
    }
    return seen;
}

// The two health figures differ only in four key names, so both fill the same nine fields here.
// The count keys come after the rate keys in the arguments; they are all plain texts, so the
// compiler will not notice a swap.
json healthResult(const char *todayRate, const char *yesterdayRate, const char *todayCount, const char *yesterdayCount,
                  qint64 animals, qint64 todayN, qint64 yesterdayN, bool hasToday, bool hasYesterday, double rateToday,
                  double rateYesterday, double change)
{
    return {{todayRate, rateToday}, {yesterdayRate, rateYesterday}, {"percentageChange", change},
            {"isIncrease", change > 0},  {"totalAnimals", animals},      {todayCount, todayN},
            {yesterdayCount, yesterdayN}, {"hasTodayData", hasToday},     {"hasYesterdayData", hasYesterday}};
}

// Both days are measured against the animals living now, as no herd size is read for yesterday.
json illness(Frame &f, const Herd &herd)
{
    qint64 ill[2] = {0, 0};
    bool has[2] = {false, false};
    const auto rows = f.db.customSelect(u"SELECT report_date, ill_animal_count, affected_animals_ids FROM "
                                        "daily_health_statuses WHERE farm_id = ? AND report_date IN (?, ?)"_s,
                                        {f.farmId, f.day.yesterday(), f.day.today})
                          .get();
    for (const db::sql::Row &row : rows) {
        // Slot 0 is today and slot 1 yesterday, in both arrays and in mortality as well. The IN
        // list admits only these two dates.
        const int i = row.at(0).integer() && *row.at(0).integer() == f.day.today ? 0 : 1;
        const std::optional<QString> ids = row.at(2).text() ? std::optional(*row.at(2).text()) : std::nullopt;
        ill[i] += countSeen(f, herd, row.at(1).integer() ? *row.at(1).integer() : 0, ids);
        has[i] = true;
    }
    // The herd size is the divisor of both rates, so an empty herd gets the zero result before any
    // division.
    if (herd.living == 0)
        return healthResult("todayIllnessRate", "yesterdayIllnessRate", "todayIllAnimals", "yesterdayIllAnimals", 0, 0,
                            0, false, false, 0, 0, 0);
    const auto rate = [&](qint64 n) { return double(n) / double(herd.living) * 100.0; };
    // Both rates share one divisor, so the change between the counts equals the change between the
    // rates. Without a row for today the change stays 0; comparing 0 with 4 from yesterday would
    // otherwise show a fall of 100 percent.
    const double change = has[0] ? percentageChange(double(ill[0]), double(ill[1])) : 0.0;
    return healthResult("todayIllnessRate", "yesterdayIllnessRate", "todayIllAnimals", "yesterdayIllAnimals",
                        herd.living, ill[0], ill[1], has[0], has[1], rate(ill[0]), rate(ill[1]), change);
}

// Collects deaths in two ways. The whole farm takes the stored totals and does not read the
// reports by count separately; a limited member gets the named animals they see plus the reports
// by count made in their places. The rates follow from these sums and the living herd.
json mortality(Frame &f, const Herd &herd)
{
    qint64 dead[2] = {0, 0};
    bool has[2] = {false, false};
    const auto slot = [&](std::optional<qint64> day) { return day && *day == f.day.today ? 0 : 1; };
    const auto rows = f.db.customSelect(u"SELECT mortality_date, total_mortality_count, affected_animals_ids FROM "
                                        "mortality_reports WHERE farm_id = ? AND mortality_date IN (?, ?)"_s,
                                        {f.farmId, f.day.yesterday(), f.day.today})
                          .get();
    for (const db::sql::Row &row : rows) {
        const int i = slot(rowInteger(row, 0));
        // The whole farm reads the day's stored total; a limited member the named animals they see, and below
        // the reports by count made in their places.
        dead[i] += countSeen(f, herd, rowInteger(row, 1).value_or(0), rowText(row, 2));
        if (!f.scope.isRestricted())
            has[i] = true;
    }
    if (f.scope.isRestricted()) {
        // For a limited member a day has data only if one of its rows names an animal they see.
        // The stored count is passed as 0 because countSeen does not use it for a limited scope.
        for (const db::sql::Row &row : rows) {
            if (countSeen(f, herd, 0, rowText(row, 2)) > 0)
                has[slot(rowInteger(row, 0))] = true;
        }
        for (const CountedDeaths &d : readCountedDeaths(f.db, f.farmId, f.day.yesterday(), f.day.today)) {
            if (!countedIn(f.scope, d))
                continue;
            dead[slot(d.day)] += d.count;
            has[slot(d.day)] = true;
        }
    }
    // A day's rate is over the animals alive at its start: the living now and those that died that day.
    const qint64 animals = herd.living + dead[0];
    // Today's rate divides by this number, so a herd with neither living animals nor deaths today
    // leaves here.
    if (animals == 0)
        return healthResult("todayMortalityRate", "yesterdayMortalityRate", "todayDeadAnimals", "yesterdayDeadAnimals", 0,
                            0, 0, false, false, 0, 0, 0);
    const double rateToday = double(dead[0]) / double(animals) * 100.0;
    // Yesterday's herd also held the animals that died yesterday. With 95 living, 5 dead today and
    // 10 dead yesterday, today is 5 of 100 = 5 percent, and yesterday 10 of 110 = about 9.1
    // percent.
    const double rateYesterday = double(dead[1]) / double(animals + dead[1]) * 100.0;
    // The herd differs between the two days, so the rates are compared here and not the counts as
    // in illness. In the example above the change is -45 percent.
    const double change = has[0] ? percentageChange(rateToday, rateYesterday) : 0.0;
    return healthResult("todayMortalityRate", "yesterdayMortalityRate", "todayDeadAnimals", "yesterdayDeadAnimals",
                        animals, dead[0], dead[1], has[0], has[1], rateToday, rateYesterday, change);
}

} // namespace

double percentageChange(double today, double yesterday)
{
    // From 120 to 150 the change is 30 / 120 x 100 = 25. A zero for yesterday must not reach the
    // division.
    if (yesterday != 0)
        return (today - yesterday) / yesterday * 100.0;
    // From nothing to something: a rise of the whole amount, not 100 times the amount.
    return today != 0 ? 100.0 : 0.0;
}

const std::vector<DataKeyRule> &farmDashboardKeys()
{
    static const std::vector<DataKeyRule> keys{
        {u"dailyIncomeData"_s, 602},  {u"dailyExpensesData"_s, 602}, {u"dailyProduceData"_s, 603},
        {u"dailySoldProduceData"_s, 603}, {u"dailyFeedData"_s, 604},     {u"feedStockData"_s, 604},
        {u"dailyIllnessData"_s, 605}, {u"dailyMortalityData"_s, 605},
    };
    return keys;
}

json computeFarmDashboard(db::FarmDatabase &database, const FarmDashboardQuery &query)
{
    const std::optional<db::Farm> farmRow = db::selectFarmById(database, query.farmId);
    if (!farmRow)
        return json::object(); // every asked key is then missing: error, the old values stay
    // The path and flock tables are read only when there is a scope to resolve; without one a
    // default ScopeAccess stands for the whole farm. The fields are set by position, so this list
    // must follow the order of Frame's members.
    Frame f{database, query.farmId, FarmDay::at(farmRow->timezone, query.now),
            query.scope ? farm::ScopeAccess(query.scope, readPathPlaces(database, query.farmId),
                                            readFlockPaths(database, query.farmId))
                        : farm::ScopeAccess(),
            {}, farmRow->primaryProduceId};
    if (query.scope) {
        for (const db::TypeRow &t : readFarmTypes(database, query.farmId)) {
            if (t.typeType == u"scope_type"_s)
                f.scopeTypeNames.insert(t.typeId, t.typeName);
        }
    }
    const auto wants = [&](const char *key) { return query.keys.contains(QString::fromLatin1(key)); };
    json out = json::object();
    // Figures that share rows are grouped, so asking for one key or for all of its group costs the
    // same read.
    if (wants("dailyIncomeData") || wants("dailyExpensesData")) {
        const CurrencyContext currency = loadCurrencyContext(database, query.farmId);
        const MoneyDays days = moneyDays(f, currency);
        if (wants("dailyIncomeData"))
            out["dailyIncomeData"] = money(days, currency, true, "todayIncome", "yesterdayIncome");
        if (wants("dailyExpensesData"))
            out["dailyExpensesData"] = money(days, currency, false, "todayExpenses", "yesterdayExpenses");
    }
    if (wants("dailyProduceData") || wants("dailyFeedData") || wants("feedStockData")) {
        const std::vector<WeightRow> rows = readWeightRows(f);
        if (wants("dailyProduceData"))
            out["dailyProduceData"] = production(f, rows);
        // Needed by both feed keys: feedStock takes today's use to work back to yesterday's stock.
        const TwoDays used = feedUsed(f, rows);
        if (wants("dailyFeedData"))
            out["dailyFeedData"] = comparison("todayFeedUsed", "yesterdayFeedUsed", used);
        if (wants("feedStockData"))
            out["feedStockData"] = feedStock(f, used.today);
    }
    if (wants("dailySoldProduceData"))
        out["dailySoldProduceData"] = soldProduce(f);
    if (wants("dailyIllnessData") || wants("dailyMortalityData")) {
        const Herd herd = readHerd(f);
        if (wants("dailyIllnessData"))
            out["dailyIllnessData"] = illness(f, herd);
        if (wants("dailyMortalityData"))
            out["dailyMortalityData"] = mortality(f, herd);
    }
    return out;
}

// Turns the scope into plain JSON so that it can travel as a request input. The key names must
// match those in scopeFromInput, since an unknown or missing one is read back as an empty set or a
// default.
json scopeInput(const std::optional<farm::StaffScope> &scope)
{
    if (!scope)
        return nullptr;
    const auto ids = [](const QSet<qint64> &set) {
        std::vector<qint64> list(set.cbegin(), set.cend());
        // A QSet has no fixed order. Sorting makes equal scopes give equal JSON, so the same
        // member does not look like a changed input.
        std::sort(list.begin(), list.end());
        return json(list);
    };
    return {{"staffId", scope->staffId},           {"finance", scope->hasFinanceAccess},
            {"buildings", ids(scope->buildingIds)}, {"sections", ids(scope->sectionIds)},
            {"coops", ids(scope->coopIds)},         {"flocks", ids(scope->flockIds)},
            {"animals", ids(scope->animalIds)}};
}

// No value means the whole farm to computeFarmDashboard, while a scope with empty sets is still a
// limited one. The two must stay distinct on the way through JSON, which is why an object always
// yields a scope.
std::optional<farm::StaffScope> scopeFromInput(const json &input)
{
    if (!input.is_object())
        return std::nullopt;
    farm::StaffScope scope;
    scope.staffId = input.value("staffId", qint64(0));
    scope.hasFinanceAccess = input.value("finance", false);
    const auto read = [&](const char *key, QSet<qint64> &into) {
        if (const auto it = input.find(key); it != input.end() && it->is_array()) {
            for (const json &id : *it) {
                // Elements that are not whole numbers are skipped, as get would throw on a text.
                if (id.is_number_integer())
                    into.insert(id.get<qint64>());
            }
        }
    };
    read("buildings", scope.buildingIds);
    read("sections", scope.sectionIds);
    read("coops", scope.coopIds);
    read("flocks", scope.flockIds);
    read("animals", scope.animalIds);
    return scope;
}

const RequestSpec &farmDashboardSpec()
{
    // One static object, because toRequest hands out its address and the request must be able to
    // rely on it after the call.
    static const RequestSpec spec{
        .prefix = u"farm_dashboard"_s,
        .throttle = Throttle::long2s,
        // The member's scope is known only once the farm data is loaded: before that a limited worker would get
        // the whole farm's figures.
        .dependsOn = {u"transactions"_s, u"accounts"_s, u"feed_produce_weight_reports"_s, u"produce_sales"_s,
                      u"inventories"_s, u"item_movements"_s, u"animals"_s, u"daily_health_statuses"_s,
                      u"mortality_reports"_s, u"farms"_s, u"types"_s, u"paths"_s, u"data_reports"_s},
        .dataKeys =
            [](const RequestInputs &inputs) {
                const std::optional<farm::StaffScope> scope = scopeFromInput(inputs.value(u"scope"));
                // Either side can withhold the money keys: a finance input of false, or a scope
                // without finance access. Any other finance value, null included, leaves the
                // decision to the scope.
                const bool finance = inputs.value(u"finance") != false && (!scope || scope->hasFinanceAccess);
                std::vector<DataKeyRule> keys;
                for (const DataKeyRule &rule : farmDashboardKeys()) {
                    if (rule.feature == 602 && !finance)
                        continue; // money follows the finance right, whatever the member's places
                    keys.push_back(rule);
                }
                return keys;
            },
        .resultPerKey = true,
        .job =
            [](JobContext &context) {
                // Only the farm id and the scope are taken from the inputs. The day is worked out
                // again from the context's `now` and the farm's stored timezone.
                return computeFarmDashboard(context.database,
                                            {.farmId = context.inputs.farmId().value_or(0),
                                             .keys = context.keys,
                                             .scope = scopeFromInput(context.inputs.value(u"scope")),
                                             .now = context.now});
            },
    };
    return spec;
}

DashboardRequest toRequest(const RequestFarmDashboardData &event, const RequestContext &context)
{
    const farm::FarmDataFields &fields = farm::farmData(context.farmData);
    // When no farm is selected the request goes through; only a different selection drops it.
    if (fields.selectedFarmId && *fields.selectedFarmId != event.farmId)
        return {}; // another farm than the selected one: nothing to compute
    const QString zone = fields.farm ? fields.farm->timezone : u"UTC"_s;
    // The job does not read "day"; it is an input so that the request differs once the farm's date
    // changes. "finance" is used only when the keys are chosen.
    return {&farmDashboardSpec(),
            RequestInputs{{u"farmId"_s, event.farmId},
                          {u"day"_s, FarmDay::at(zone, context.now).today},
                          {u"scope"_s, scopeInput(memberScope(context))},
                          {u"finance"_s, context.financeRight}},
            {}};
}

std::optional<farm::StaffScope> memberScope(const RequestContext &context)
{
    // The result alone does not tell "whole farm" from "not loaded yet", so a caller that acts on
    // it must make sure the farm data is loaded.
    return farm::isFarmDataLoaded(context.farmData) ? farm::farmData(context.farmData).staffScope : std::nullopt;
}

} // namespace tolvane::dashboard
