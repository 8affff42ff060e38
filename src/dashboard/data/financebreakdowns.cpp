/*
 * Sums a date range's income or expense bookings into groups by category or label, converts them
 * to the farm's default currency and renders the result as the card's JSON. A request carries the
 * range as day numbers; the spec's job turns them back into dates and calls computeBreakdown,
 * which lets SQL add up cents per group and account, then names, merges, sorts and cuts the
 * groups. CategoryNames does the naming for categories from the types read once per run. Both
 * cards use the same spec and request builders, told apart by the kind.
 */
#include "dashboard/data/financebreakdowns.h"

#include "dashboard/data/currencycontext.h"
#include "dashboard/data/jobreads.h"
#include "dashboard/data/transactiontotals.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

// "Other" takes one of these places, so the cut below keeps kMaxItems - 1 real groups.
constexpr std::size_t kMaxItems = 10;
// Compared with the distance between the two dates: 3,660 still passes, which is 3,661 days with
// both ends counted.
constexpr qint64 kMaxRangeDays = 3660;
const QString kCategory = u"transaction_category"_s;

// A category's detail is either its parent's name or one of these keys. With a key the category
// has no parent and collects the types of that kind.
bool isKindKey(const std::optional<QString> &detail)
{
    static const QStringList kinds{u"produce_type"_s, u"feed_type"_s, u"medication_type"_s, u"animal_type"_s,
                                   u"item_type"_s};
    return detail && kinds.contains(*detail);
}

// With `named` off, toJson writes the text under "nameKey" instead of "name".
BreakdownItem ownGroup(const char16_t *key)
{
    return {QString::fromUtf16(key), 0, false};
}

// An invalid date gives an empty text, so a result without a usable range can still be written.
std::string midnightIsoText(const QDate &date)
{
    return date.isValid() ? QString(date.toString(Qt::ISODate) + u"T00:00:00.000"_s).toStdString() : std::string();
}

} // namespace

// The pointers go into m_types, which is filled before this body runs and must not change
// afterwards. In each lookup the first row with a key wins, so the order of the types decides
// between duplicates.
CategoryNames::CategoryNames(const std::vector<db::TypeRow> &types) : m_types(types)
{
    for (const db::TypeRow &t : m_types) {
        if (!m_anyType.contains(t.typeId))
            m_anyType.insert(t.typeId, &t);
        // From here on only categories count; other types are reachable by id alone.
        if (t.typeType != kCategory)
            continue;
        if (!m_categories.contains(t.typeId))
            m_categories.insert(t.typeId, &t);
        // A category at the top: no parent named, its own name, or a kind of type.
        if ((!t.detail || *t.detail == t.typeName || isKindKey(t.detail)) && !m_topByName.contains(t.typeName))
            m_topByName.insert(t.typeName, t.typeName);
        // Parent names land here as well as kind keys, because the detail is not tested. groupOf
        // asks with a row's typeType, which is what picks out the kinds.
        if (t.detail && !m_categoryByKind.contains(*t.detail))
            m_categoryByKind.insert(*t.detail, t.typeName);
    }
}

// A category "Eggs" with the detail "Sales" gives "Sales" if there is a top category of that name;
// a row of typeType "feed_type" gives the first category whose detail is "feed_type".
BreakdownItem CategoryNames::groupOf(std::optional<qint64> subcategory) const
{
    if (!subcategory || *subcategory == 0)
        return ownGroup(UncategorizedGroupKey);
    // Categories are asked first: when an id stands on several rows, the category wins even if
    // another type comes earlier.
    const db::TypeRow *found = m_categories.value(*subcategory, nullptr);
    if (!found)
        found = m_anyType.value(*subcategory, nullptr);
    if (!found)
        return ownGroup(UnknownCategoryGroupKey);
    if (found->typeType == kCategory) {
        if (!found->detail || isKindKey(found->detail))
            return {found->typeName};
        // One step up only. A parent that is not among the top categories leaves the category
        // under its own name.
        return {m_topByName.value(*found->detail, found->typeName)};
    }
    return {m_categoryByKind.value(found->typeType, found->typeName)};
}

Breakdown computeBreakdown(db::FarmDatabase &database, const BreakdownQuery &query)
{
    Breakdown out;
    out.group = query.group;
    out.firstDate = query.firstDate;
    out.lastDate = query.lastDate;
    const CurrencyContext currency = loadCurrencyContext(database, query.farmId);
    out.currencySymbol = currency.currencySymbol;
    // The symbol and dates are already set, so a refused range still returns them, with no items
    // and a total of 0. A single day (first equal to last) is accepted.
    if (!query.firstDate.isValid() || !query.lastDate.isValid() || query.firstDate > query.lastDate ||
        query.firstDate.daysTo(query.lastDate) > kMaxRangeDays)
        return out;

    const bool byLabel = query.group == BreakdownGroup::labels;
    const bool costs = query.kind == BreakdownKind::costs;
    const QString column = byLabel ? u"label_id"_s : u"subcategory"_s;
    // Each amount is rounded to whole cents before the sum, so no fractions pile up. The account
    // is part of the grouping because each has its own conversion factor. Only the column name,
    // one of two fixed words, is spliced in; the values are bound.
    const auto rows = database
                          .customSelect(u"SELECT "_s + column +
                                            u", account_id, SUM(CAST(ROUND(amount * 100) AS INTEGER)) FROM transactions "
                                            "WHERE farm_id = ? AND deleted_at IS NULL AND record_type = ? AND date "
                                            "BETWEEN ? AND ?"_s +
                                            (byLabel ? u" AND label_id IS NOT NULL"_s : QString()) +
                                            u" GROUP BY 1, 2"_s,
                                        {query.farmId, costs ? u"E"_s : u"I"_s, dayOf(query.firstDate),
                                         dayOf(query.lastDate)})
                          .get();
    const std::vector<db::TypeRow> types = readFarmTypes(database, query.farmId);
    QHash<qint64, QString> labelNames;
    for (const db::TypeRow &t : types) {
        if (!labelNames.contains(t.typeId))
            labelNames.insert(t.typeId, t.typeName);
    }
    const CategoryNames categories(types);

    // Maps a group's key to its index in `groups`. One group can arrive on several rows: one per
    // account, and one per subcategory that shares its name.
    QHash<QString, std::size_t> at;
    std::vector<BreakdownItem> groups;
    for (const db::sql::Row &row : rows) {
        const std::optional<qint64> group = rowInteger(row, 0);
        const std::optional<qint64> account = rowInteger(row, 1);
        if (!account)
            continue;
        const std::optional<double> factor = currency.factorFor(*account);
        if (!factor)
            continue; // an account this farm does not have, on a farm of several currencies
        Cents cents = rowInteger(row, 2).value_or(0);
        // Taken of the sum, not of each booking: -50.00 and +10.00 in one group and account count
        // as 40.00.
        if (costs)
            cents = std::abs(cents); // expenses are stored negative; a cost counts by its size
        BreakdownItem item;
        if (byLabel) {
            // An id that matches no type, or a type with an empty name, ends in a group the
            // program names itself.
            item.name = group ? labelNames.value(*group) : QString();
            if (item.name.isEmpty())
                item = ownGroup(costs ? UnknownLabelGroupKey : NoLabelGroupKey);
        } else {
            item = categories.groupOf(group);
        }
        // A farm's name and one of ours never fall together, whatever the farm called its group.
        const QString groupKey = (item.named ? u'n' : u'k') + item.name;
        const auto it = at.constFind(groupKey);
        if (it == at.cend()) {
            at.insert(groupKey, groups.size());
            item.amount = convertCents(cents, *factor);
            groups.push_back(std::move(item));
        } else {
            groups[*it].amount += convertCents(cents, *factor);
        }
    }
    // Must come before the cut, which takes the first nine as the largest. Equal amounts keep the
    // order in which they were first met.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const BreakdownItem &a, const BreakdownItem &b) { return a.amount > b.amount; });
    // Count and total are taken before the cut, so they cover the groups folded into "Other".
    out.groupCount = qint64(groups.size());
    for (const BreakdownItem &g : groups)
        out.total += g.amount;
    // With 12 groups, indexes 9 to 11 are added into "Other" and nine stay, which makes ten items;
    // exactly ten groups stay as they are. "Other" is last even when it is larger than those
    // before it.
    if (groups.size() > kMaxItems) {
        BreakdownItem other = ownGroup(OtherGroupKey);
        for (std::size_t i = kMaxItems - 1; i < groups.size(); ++i)
            other.amount += groups[i].amount;
        groups.resize(kMaxItems - 1);
        groups.push_back(std::move(other));
    }
    out.items = std::move(groups);
    return out;
}

json Breakdown::toJson() const
{
    json items = json::array();
    for (const BreakdownItem &item : this->items) {
        // A total of 0 or below gives 0 for each item instead of a division; 2,500 of 10,000 cents
        // gives 25.
        const double percentage = total > 0 ? double(item.amount) / double(total) * 100.0 : 0.0;
        items.push_back({{item.named ? "name" : "nameKey", item.name.toStdString()},
                         {"amount", fromCents(item.amount)},
                         {"percentage", percentage}});
    }
    return {{"items", std::move(items)},
            {"totalAmount", fromCents(total)},
            {"currency", currencySymbol.toStdString()},
            {"dataType", group == BreakdownGroup::labels ? "labels" : "categories"},
            {"startDate", midnightIsoText(firstDate)},
            {"endDate", midnightIsoText(lastDate)},
            {"aggregationMethod", "database"},
            {"itemCount", groupCount}};
}

namespace {

RequestSpec breakdownSpec(BreakdownKind kind)
{
    const bool costs = kind == BreakdownKind::costs;
    return RequestSpec{
        .prefix = costs ? u"operating_costs"_s : u"source_of_income"_s,
        .feature = costs ? 803 : 805,
        .throttle = Throttle::medium1s,
        .dependsOn = {u"transactions"_s, u"accounts"_s, u"types"_s},
        .dataKeys =
            [costs](const RequestInputs &inputs) {
                const bool labels = inputs.value(u"dataType") == "labels";
                const QString prefix = costs ? u"operatingCosts"_s : u"sourceOfIncome"_s;
                return std::vector<DataKeyRule>{{prefix + (labels ? u"LabelsData"_s : u"CategoriesData"_s)}};
            },
        .job =
            [kind](JobContext &context) {
                const RequestInputs &in = context.inputs;
                // A missing or null day becomes an invalid date, which computeBreakdown answers
                // with no groups.
                const auto date = [&](const char16_t *name) {
                    const std::optional<qint64> day = in.integer(name);
                    return day ? dateOfDay(*day) : QDate();
                };
                return computeBreakdown(context.database,
                                        {.farmId = in.farmId().value_or(0),
                                         .kind = kind,
                                         .group = in.value(u"dataType") == "labels" ? BreakdownGroup::labels
                                                                                    : BreakdownGroup::categories,
                                         .firstDate = date(u"firstDay"),
                                         .lastDate = date(u"lastDay")})
                    .toJson();
            },
    };
}

DashboardRequest breakdownRequest(const RequestSpec &spec, qint64 farmId, const QDateTime &start, const QDateTime &end,
                                  const QString &dataType)
{
    // The card's dates are calendar days: their own date fields, whatever zone they were made in.
    const auto day = [](const QDateTime &d) { return d.isValid() ? json(dayOf(d.date())) : json(nullptr); };
    return {&spec,
            RequestInputs{{u"farmId"_s, farmId},
                          {u"dataType"_s, dataType == u"categories"_s ? "categories" : "labels"},
                          {u"firstDay"_s, day(start)},
                          {u"lastDay"_s, day(end)}},
            {}};
}

} // namespace

const RequestSpec &sourceOfIncomeSpec()
{
    // Requests hold a pointer to the spec, so it has to live as long as the program; it is built
    // on first use.
    static const RequestSpec spec = breakdownSpec(BreakdownKind::income);
    return spec;
}

const RequestSpec &operatingCostsSpec()
{
    static const RequestSpec spec = breakdownSpec(BreakdownKind::costs);
    return spec;
}

DashboardRequest toRequest(const RequestSourceOfIncomeData &event)
{
    return breakdownRequest(sourceOfIncomeSpec(), event.farmId, event.startDate, event.endDate, event.dataType);
}

DashboardRequest toRequest(const RequestOperatingCostsData &event)
{
    return breakdownRequest(operatingCostsSpec(), event.farmId, event.startDate, event.endDate, event.dataType);
}

} // namespace tolvane::dashboard
