/*
 * Builds the dashboard's four summary cards from the loaded farm data and the stored results. One
 * constant table fixes for each row its label, data key, JSON field, way of formatting and whether
 * a rise is good. Both the key list and the card builder read that table, so the keys offered to
 * callers match the ones looked up. For each row the builder fetches the value belonging to the
 * selected farm, formats its figure and change, or leaves a placeholder. Nothing is kept between
 * calls except the key list.
 */
#include "dashboard/cards/farmsummary.h"

#include "dashboard/data/cardformat.h"
#include "dashboard/data/currencycontext.h"
#include "locale/translations.h"
#include "locale/typenames.h"
#include "locale/unitdisplay.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {

// Picks the branch in figureText: money takes its currency from the value itself, weight its unit
// from the farm, produce decides by the farm's produce type, and count has no unit.
enum class SummaryKind { money, produce, weight, count };

// The keys are plain UTF-16 literals so that the table can be constexpr; they become QString where
// they are used.
struct RowSpec {
    const char16_t *labelKey;
    const char16_t *dataKey;
    const char *field;
    SummaryKind kind;
    bool riseIsFavourable;
};

// The outer index is the card and the inner one the row. farmSummaryCards sets titles and icons by
// the same card index, so moving a line here without moving them puts figures under the wrong
// title.
constexpr RowSpec Rows[4][2] = {
    {{u"farmDashboard.income", u"dailyIncomeData", "todayIncome", SummaryKind::money, true},
     {u"farmDashboard.expenses", u"dailyExpensesData", "todayExpenses", SummaryKind::money, false}},
    {{u"farmDashboard.collected", u"dailyProduceData", "todayProduction", SummaryKind::produce, true},
     {u"farmDashboard.sold", u"dailySoldProduceData", "todaySoldQuantity", SummaryKind::produce, true}},
    {{u"farmDashboard.served", u"dailyFeedData", "todayFeedUsed", SummaryKind::weight, false},
     {u"farmDashboard.stock", u"feedStockData", "currentStock", SummaryKind::weight, true}},
    {{u"farmDashboard.illness", u"dailyIllnessData", "todayIllAnimals", SummaryKind::count, false},
     {u"farmDashboard.mortality", u"dailyMortalityData", "todayDeadAnimals", SummaryKind::count, false}},
};

// A missing field, a number stored as text and a non-finite number all read as 0, so one bad field
// gives a zero figure rather than an exception.
double numberAt(const nlohmann::json &value, const char *field)
{
    const auto it = value.find(field);
    if (it == value.end() || !it->is_number())
        return 0;
    const double v = it->get<double>();
    return std::isfinite(v) ? v : 0;
}

/// The farm's primary produce type row, when the farm data holds it.
const db::TypeRow *produceType(const farm::FarmDataLoadedState *loaded)
{
    if (!loaded || !loaded->farm)
        return nullptr;
    for (const db::TypeRow &type : *loaded->types) {
        // The id alone is not enough: a row of another kind with the same id is passed over. The
        // returned pointer refers to a row inside the loaded types, so it must not outlive them.
        if (type.typeId == loaded->farm->primaryProduceId && type.typeType == u"produce_type")
            return &type;
    }
    return nullptr;
}

qint64 wholeUnits(double value)
{
    // Rounds towards zero, because the unit formatters are given whole amounts: 12.9 becomes 12
    // and -12.9 becomes -12.
    return static_cast<qint64>(std::trunc(value));
}

// A null `loaded` or `produce` is allowed; the amount is then written without the farm's units.
QString figureText(const RowSpec &row, const nlohmann::json &value, const farm::FarmDataLoadedState *loaded,
                   const db::TypeRow *produce)
{
    const double amount = numberAt(value, row.field);
    switch (row.kind) {
    case SummaryKind::money: {
        const auto it = value.find("currency");
        const QString code = it != value.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                                 : QString();
        // A currency that is missing, not text or only blanks falls back to the dollar sign.
        const QString symbol = code.trimmed().isEmpty() ? u"$"_s : currencySymbolFor(code);
        // Expenses come as the amount spent; a negative figure (more refunds than costs) keeps its sign before
        // the symbol ("-$23.50").
        return (amount < 0 ? u"-"_s : QString()) + symbol + formatCompactMoney(std::fabs(amount));
    }
    case SummaryKind::weight:
        if (loaded && loaded->farm)
            return locale::formatWeightForDisplay(wholeUnits(amount), *loaded->farm, *loaded->types);
        return formatCompactNumber(amount);
    case SummaryKind::produce:
        // Only produce measured by weight or volume gets a unit. Any other detail, or no known
        // produce type, drops to the plain count below.
        if (produce && loaded && loaded->farm) {
            const QString detail = produce->detail.value_or(QString());
            if (detail == u"weight_unit")
                return locale::formatWeightForDisplay(wholeUnits(amount), *loaded->farm, *loaded->types);
            if (detail == u"volume_unit")
                return locale::formatVolumeForDisplay(wholeUnits(amount), *loaded->farm, *loaded->types);
        }
        return formatCompactCount(amount);
    case SummaryKind::count:
        return formatCompactCount(amount);
    }
    return formatCompactNumber(amount);
}

} // namespace

const QStringList &farmSummaryKeys()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The order is card by card, first row before second.
    static const QStringList keys = [] {
        QStringList out;
        for (const auto &card : Rows)
            for (const RowSpec &row : card)
                out << QString::fromUtf16(row.dataKey);
        return out;
    }();
    return keys;
}

QString produceIconFor(const QString &typeName)
{
    // The whole name must match once in lower case: "Milk" gets its own icon, while "Goat milk"
    // and an empty name get the basket.
    const QString name = typeName.toLower();
    if (name == u"eggs" || name == u"egg")
        return u"egg"_s;
    if (name == u"milk")
        return u"local_drink"_s;
    if (name == u"meat")
        return u"restaurant"_s;
    if (name == u"fish")
        return u"set_meal"_s;
    if (name == u"wool")
        return u"texture"_s;
    if (name == u"feathers")
        return u"air"_s;
    if (name == u"honey")
        return u"hive"_s;
    return u"shopping_basket"_s;
}

const nlohmann::json *farmValue(const DashboardDataState &state, const QString &key, std::optional<qint64> farmId)
{
    if (!farmId)
        return nullptr;
    const auto it = state.entries.constFind(key);
    // An entry left over from another farm is treated like a missing one. The object check lets
    // callers search fields without testing the type again. The pointer refers to the stored
    // value, so use it only while `state` holds that entry.
    if (it == state.entries.cend() || !it->hasValue || it->farmId != *farmId || !it->value->is_object())
        return nullptr;
    return &it->value.get();
}

std::array<SummaryCard, 4> farmSummaryCards(const farm::FarmDataState &farmData, const DashboardDataState &state,
                                            const locale::Translations &t)
{
    const farm::FarmDataLoadedState *loaded = farm::loadedFarmData(farmData);
    const std::optional<qint64> farmId = farm::farmData(farmData).selectedFarmId;
    const db::TypeRow *produce = produceType(loaded);

    std::array<SummaryCard, 4> cards;
    cards[0].title = t.translate(u"farmDashboard.finance"_s);
    cards[0].icon = u"account_balance_wallet"_s;
    if (produce) {
        cards[1].title = locale::localizedTypeName(produce->typeName, produce->typeType, produce->isSystem, t);
        // The icon is chosen from the stored name, not the translated title, because
        // produceIconFor compares with English words.
        cards[1].icon = produceIconFor(produce->typeName);
    } else {
        cards[1].title = t.translate(u"analytics.produce"_s);
        cards[1].icon = produceIconFor({});
    }
    cards[2].title = t.translate(u"farmDashboard.feed.title"_s);
    cards[2].icon = u"grass"_s;
    cards[3].title = t.translate(u"farmDashboard.health.title"_s);
    cards[3].icon = u"healing"_s;

    for (std::size_t c = 0; c < cards.size(); ++c) {
        for (std::size_t r = 0; r < 2; ++r) {
            const RowSpec &spec = Rows[c][r];
            SummaryRow &row = cards[c].rows[r];
            row.labelKey = QString::fromUtf16(spec.labelKey);
            row.dataKey = QString::fromUtf16(spec.dataKey);
            const nlohmann::json *value = farmValue(state, row.dataKey, farmId);
            // `change` stays empty here, which tells a row without data from one whose change is
            // 0.
            if (!value) {
                row.figure = QString::fromUtf16(NoFigure);
                row.changeColour = ChangeNeutral;
                continue;
            }
            const double change = numberAt(*value, "percentageChange");
            row.figure = figureText(spec, *value, loaded, produce);
            row.change = formatChangePercent(change);
            // The same rise is judged differently by row: +10 counts as good for income and as bad
            // for expenses.
            row.changeColour = changeColour(change, spec.riseIsFavourable);
        }
    }
    return cards;
}

} // namespace tolvane::dashboard
