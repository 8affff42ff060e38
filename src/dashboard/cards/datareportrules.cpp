/*
 * Turns raw data report JSON into what the report cards show: a type name, an icon with its
 * colour, a detail line, the hours left before deletion, and a summary of the whole list. Names
 * are looked up in the farm's own types first and fall back to what the report carries. reportKind
 * is the common base: the look, the shown name and the summary all rely on it when no type row
 * decides. The functions keep no state between calls, and absent or null values lead to a shorter
 * text or a fallback.
 */
#include "dashboard/cards/datareportrules.h"

#include "farm/activityitems.h"

#include "locale/numberforms.h"

#include "dashboard/data/jobreads.h"
#include "dashboard/data/listcardrules.h"
#include "dashboard/data/recentdatareports.h"
#include "locale/translations.h"
#include "locale/unitdisplay.h"

#include <QtCore/QHash>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

namespace {

/// The window in which a report may still be deleted.
constexpr qint64 DeletionWindowSeconds = 72 * 3600;

// Tells only whether a value is present: 0 and an empty text count as set. reportDetailLine picks
// its branch with this, so a branch can be chosen and still add no part for that value.
bool isSet(const nlohmann::json &report, const char *key)
{
    const auto it = report.find(key);
    return it != report.end() && !it->is_null();
}

/// A formatted quantity that is there and not "0".
std::optional<QString> quantityText(const nlohmann::json &report, const char *key)
{
    std::optional<QString> text = jsonText(report, key);
    if (!text || text->isEmpty() || *text == u"0")
        return std::nullopt;
    return text;
}

/// The farm's name of the type in `idKey`; the name the report carries in `nameKey` when the farm lacks it.
std::optional<QString> typeNameOf(const nlohmann::json &report, const char *idKey, const char *nameKey,
                                  const farm::FarmDataFields &farm, const locale::Translations &t)
{
    if (std::optional<QString> name = farmTypeName(farm, jsonInteger(report, idKey), t))
        return name;
    std::optional<QString> carried = jsonText(report, nameKey);
    return carried && !carried->isEmpty() ? carried : std::nullopt;
}

QString animalsText(qint64 count, const locale::Translations &t)
{
    // Only exactly 1 takes the singular. Callers pass counts above zero.
    return QString::number(count) + u' ' + t.translate(count == 1 ? u"dataReports.animal"_s : u"dataReports.animals"_s);
}

/// The translation of an inventory action ("add", "transfer"); the action as stored when it has none.
QString actionText(const QString &action, const locale::Translations &t)
{
    return textOrDefault(t, QStringLiteral("dataReports"), u"action_"_s + action, action);
}

/// A kind as the user reads it ("ProduceSale" is "Produce sale"); the kind itself without a text.
QString kindName(const QString &kind, const locale::Translations &t)
{
    return textOrDefault(t, QStringLiteral("dataReports") + u".kinds", kind, kind);
}

} // namespace

QString shownScopeName(const QString &name, const locale::Translations &t)
{
    // The jobs name a place the farm's lists lack by its type and id, in "Animal #12" or "Building 4".
    static const QRegularExpression unnamed(uR"(^(Building|Section|Coop|Flock|Animal)( #| )(\d+)$)"_s);
    // The separator is captured and put back, so "Animal #12" keeps its " #" and "Building 4" its
    // space; only the word is translated. The pattern is anchored at both ends, so a place named
    // "North Building 4" is left alone.
    if (const QRegularExpressionMatch m = unnamed.match(name); m.hasMatch())
        return t.translate(u"entityTypes."_s + m.captured(1).toLower()) + m.captured(2) + m.captured(3);
    // An unknown scope type comes in the English table's words.
    const locale::Translations &english = *locale::Translations::english();
    if (name == english.translate(u"activityFigures.unknownScope"_s))
        return t.translate(u"activityFigures.unknownScope"_s);
    // Works backwards through the English sentence to recover the id, then sets that id into the
    // same sentence in the reader's language.
    if (const std::optional<QString> id = english.valueIn(name, u"activityFigures.unknownScopeNumbered"_s, u"id"_s))
        return t.translate(u"activityFigures.unknownScopeNumbered"_s, {{u"id"_s, *id}});
    return farm::localizeEntireFarm(name, t);
}

ReportGroup reportGroupOf(const QString &typeText)
{
    // An aggregate, so the word lists live as long as the table (a pair would keep them only while it is built).
    struct Words {
        std::initializer_list<const char16_t *> list;
        ReportGroup group;
    };
    // Row order decides, since the first row with a word found anywhere in the text wins: "Health
    // visit" is Health because that row stands before Visit. "ProduceSale" contains "produce" and
    // so lands in Produce. Place a new row with its overlaps in mind.
    static const Words words[] = {
        {{u"feed"}, ReportGroup::Feed},
        {{u"health", u"illness"}, ReportGroup::Health},
        {{u"mortality"}, ReportGroup::Mortality},
        {{u"production", u"produce", u"product", u"egg", u"milk"}, ReportGroup::Produce},
        {{u"sanitation", u"cleaning"}, ReportGroup::Sanitation},
        {{u"medication"}, ReportGroup::Medication},
        {{u"visit"}, ReportGroup::Visit},
    };
    // The words are lower-case, so the text has to be lowered once before it is searched.
    const QString type = typeText.toLower();
    for (const auto &[list, group] : words)
        for (const char16_t *word : list)
            if (type.contains(QStringView(word)))
                return group;
    // Reached by an empty text as well as by one that holds none of the words.
    return ReportGroup::Other;
}

ReportTypeLook reportTypeLook(const QString &typeText)
{
    // There is no default label, so a compiler can warn when a group is added without a look;
    // Other leaves the switch for the grey one below.
    switch (reportGroupOf(typeText)) {
    case ReportGroup::Feed:
        return {u"restaurant"_s, ListGreen};
    case ReportGroup::Health:
        return {u"healing"_s, ListRed};
    case ReportGroup::Mortality:
        return {u"report"_s, ListDarkRed};
    case ReportGroup::Produce:
        return {u"egg"_s, ListAmber};
    case ReportGroup::Sanitation:
        return {u"cleaning_services"_s, ListBlue};
    case ReportGroup::Medication:
        return {u"medication"_s, ListPurple};
    case ReportGroup::Visit:
        return {u"people"_s, ListTeal};
    case ReportGroup::Other:
        break;
    }
    return {u"description"_s, ListGrey};
}

ReportTypeLook reportTypeLookOf(const nlohmann::json &report, const farm::FarmDataFields *farm)
{
    // Uses the row's own typeName and not the translated name from farmTypeName, because
    // reportGroupOf searches for English words. An id without a row, or a row with an empty name,
    // falls through to the report's own kind.
    if (const std::optional<qint64> typeId = jsonInteger(report, "report_type_id"); typeId && farm) {
        for (const db::TypeRow &type : farm->types.get())
            if (type.typeId == *typeId && !type.typeName.isEmpty())
                return reportTypeLook(type.typeName);
    }
    return reportTypeLook(reportKind(report));
}

QString reportKind(const nlohmann::json &report)
{
    // The stored type wins unless it is empty or the unknown placeholder; then report_type_name is
    // tried.
    const std::optional<QString> stored = jsonText(report, "report_type");
    if (stored && !stored->isEmpty() && *stored != UnknownReportType.first)
        return *stored;
    if (const std::optional<QString> named = jsonText(report, "report_type_name"); named && !named->isEmpty())
        return *named;
    // With no better name the placeholder itself is returned, not an empty text, which lets
    // shownReportTypeName recognise it and translate it.
    return stored.value_or(QString());
}

QString shownReportTypeName(const nlohmann::json &report, const farm::FarmDataFields *farm,
                            const locale::Translations &translations)
{
    // An empty type list says nothing about the report, so the lookup is skipped and the report's
    // own kind is used.
    if (farm && !farm->types->empty()) {
        if (std::optional<QString> name = farmTypeName(*farm, jsonInteger(report, "report_type_id"), translations))
            return *name;
    }
    const QString kind = reportKind(report);
    // The store's own placeholder for a missing type row reads in the user's language.
    if (kind.isEmpty() || kind == UnknownReportType.first)
        return translations.translate(UnknownReportType.second);
    return kindName(kind, translations);
}

bool isPendingDeletion(const nlohmann::json &report)
{
    // A missing or null status reads as an empty text and therefore as not pending.
    return jsonText(report, "deletion_status").value_or(QString()) == u"pending_deletion";
}

std::optional<qint64> deletionHoursLeft(const nlohmann::json &report, const QDateTime &now)
{
    if (!isPendingDeletion(report))
        return std::nullopt;
    if (const std::optional<QDateTime> created = isoMoment(report, "created_at")) {
        // Whole hours are rounded down: a report created 10.5 hours ago has 61.5 hours left and
        // gives 61. During the last hour, and after the window has passed, the result is 0, never
        // a negative number.
        const qint64 left = now.secsTo(created->addSecs(DeletionWindowSeconds));
        return left > 0 ? left / 3600 : 0;
    }
    // The stored figure is used only when created_at gives no moment, since it does not move on
    // with `now`.
    return jsonInteger(report, "hours_remaining");
}

std::optional<QString> reportDetailLine(const nlohmann::json &report, const farm::FarmDataFields *farm,
                                        const locale::Translations &t)
{
    // Type names, units and the currency symbol come from the farm, so without its row or its
    // types there is no line at all.
    if (!report.is_object() || !farm || !farm->farm || farm->types->empty())
        return std::nullopt;
    const db::Farm &farmRow = *farm->farm;
    QStringList parts;
    // Needs both a name and a scope type, otherwise it adds nothing. The branches call it after
    // their own parts, which puts the place at the end of the line.
    const auto scopePart = [&] {
        const std::optional<QString> name = jsonText(report, "scope_name");
        if (name && jsonText(report, "scope_type"))
            parts << locale::labelled(t.translate(u"dataReports.scope"_s), shownScopeName(*name, t));
    };

    // The fields that are set, not the report's type, choose the branch, and the first match ends
    // the search. A report with both avg_weight and illness_type_id is therefore shown by its
    // weight, and its illness is not mentioned. Reordering the branches changes what such mixed
    // reports show.
    if (isSet(report, "feed_quantity_formatted") || isSet(report, "water_volume_formatted") ||
        isSet(report, "produce_quantity_formatted") || isSet(report, "avg_weight")) {
        if (const auto feed = quantityText(report, "feed_quantity_formatted"))
            parts << locale::figure(*feed) + u' ' + t.translate(u"dataReports.feed"_s);
        if (const auto water = quantityText(report, "water_volume_formatted"))
            parts << locale::figure(*water) + u' ' + t.translate(u"dataReports.water"_s);
        // A quantity without a product type id is not shown; with an id but no name to be found,
        // the figure stands alone.
        if (const auto produce = quantityText(report, "produce_quantity_formatted"); produce && isSet(report, "product_type_id")) {
            // A product the farm no longer knows still shows how much was collected.
            const auto name = typeNameOf(report, "product_type_id", "product_type_name", *farm, t);
            parts << (name ? locale::figure(*produce) + u' ' + locale::isolated(*name) : locale::figure(*produce));
        }
        // Zero counts as not weighed and is left out.
        if (const auto weight = jsonInteger(report, "avg_weight"); weight && *weight > 0)
            parts << locale::labelled(t.translate(u"dataReports.weight"_s),
                                      locale::formatWeightForDisplay(*weight, farmRow, farm->types.get()));
        // For a single animal the place is omitted in this branch. A missing scope type passes
        // this test, but scopePart then declines it.
        if (jsonText(report, "scope_type").value_or(QString()) != u"Animal")
            scopePart();
    } else if (isSet(report, "visitor_name")) {
        if (const auto type = typeNameOf(report, "visitor_type_id", "visitor_type_name", *farm, t))
            parts << locale::isolated(*type);
        parts << locale::isolated(jsonText(report, "visitor_name").value_or(QString()));
        scopePart();
    } else if (isSet(report, "mortality_cause_id") || isSet(report, "mortality_count") ||
               isSet(report, "affected_animal_count")) {
        // A mortality_count that is set wins even when it is 0: with 0 there and 5 affected
        // animals, no count is shown.
        const std::optional<qint64> count =
            isSet(report, "mortality_count") ? jsonInteger(report, "mortality_count") : jsonInteger(report, "affected_animal_count");
        if (count && *count > 0)
            parts << animalsText(*count, t);
        if (const auto cause = typeNameOf(report, "mortality_cause_id", "mortality_cause_name", *farm, t))
            parts << locale::isolated(*cause);
        scopePart();
    } else if (isSet(report, "illness_type_id") || isSet(report, "illness_count")) {
        if (const auto count = jsonInteger(report, "illness_count"); count && *count > 0)
            parts << animalsText(*count, t);
        if (const auto illness = typeNameOf(report, "illness_type_id", "illness_type_name", *farm, t))
            parts << locale::isolated(*illness);
        // Long symptoms are dropped whole and not cut short: 29 characters are shown, 30 are not.
        if (const auto symptoms = jsonText(report, "symptoms"); symptoms && !symptoms->isEmpty() && symptoms->size() < 30)
            parts << locale::isolated(*symptoms);
        scopePart();
    } else if (isSet(report, "medication_name")) {
        parts << locale::isolated(jsonText(report, "medication_name").value_or(QString()));
        if (const auto dosage = jsonInteger(report, "dosage"); dosage && *dosage > 0)
            parts << locale::labelled(t.translate(u"dataReports.dosage"_s),
                                      locale::formatVolumeForDisplay(*dosage, farmRow, farm->types.get()));
        scopePart();
    } else if (isSet(report, "item_type_name") || isSet(report, "quantity")) {
        if (const auto action = jsonText(report, "inventory_action"); action && !action->isEmpty())
            parts << actionText(*action, t);
        // The quantity in the farm's unit with its unit name ("5 kg"), as the list job formats it.
        std::optional<QString> quantity = jsonText(report, "quantity_formatted");
        // The raw number is the last resort and comes without a unit.
        if (!quantity)
            if (const auto raw = jsonInteger(report, "quantity"))
                quantity = locale::integerText(*raw);
        const auto item = jsonText(report, "item_type_name");
        // Quantity and item appear together or not at all, as either alone would say little.
        if (quantity && item)
            parts << locale::figure(*quantity) + u' ' + locale::isolated(*item);
        const auto from = jsonText(report, "from_scope").value_or(QString());
        const auto to = jsonText(report, "to_scope").value_or(QString());
        // The arrow needs both ends. Otherwise joining the two texts yields whichever one is
        // filled.
        if (!from.isEmpty() && !to.isEmpty())
            parts << locale::isolated(from) + u" → " + locale::isolated(to);
        else
            parts << locale::isolated(from + to); // stock added names only where it is kept
    } else if (isSet(report, "sale_id") || isSet(report, "buyer_name")) {
        if (const auto buyer = jsonText(report, "buyer_name"); buyer && !buyer->isEmpty())
            parts << locale::isolated(*buyer);
        if (const std::optional<double> total = amountOf(report, "total_amount")) {
            // The report's amounts carry no currency of their own: they are the farm's.
            const QString symbol = farmCurrencySymbol(*farm);
            // A missing paid amount counts as 0 and reads as unpaid. Both figures depend on
            // total_amount; without it, neither is shown.
            const double paid = amountOf(report, "paid_amount").value_or(0.0);
            // The no-break space keeps the paid amount and the word after it on the same line.
            const QString paidText =
                paid > 0 ? locale::amountText(paid, symbol) + QChar(0x00A0) + t.translate(u"dataReports.paid"_s)
                         : t.translate(u"dataReports.unpaid"_s);
            parts << locale::amountText(*total, symbol) + u" (" + paidText + u')';
        }
    }
    // An empty text equals a null QString in this comparison, so both are removed and no bullet is
    // left with nothing beside it.
    parts.removeAll(QString());
    // A branch may have matched and still given nothing, for example a feed quantity of "0" alone.
    if (parts.isEmpty())
        return std::nullopt;
    return locale::inLanguageDirection(parts.join(u" • "_s));
}

QString dataReportsSummary(const nlohmann::json &reports, const locale::Translations &t)
{
    if (!reports.is_array() || reports.empty())
        return {};
    // Counted in list order, so of equal counts the kind seen first wins.
    std::vector<std::pair<QString, int>> counts;
    for (const nlohmann::json &report : reports) {
        // Reports without a kind count together, named "Other" by the kinds' table.
        const QString kind = report.is_object() ? reportKind(report) : QString();
        // A linear search over a vector keeps the kinds in the order they were first seen, which a
        // hash would lose.
        auto it = std::find_if(counts.begin(), counts.end(), [&](const auto &c) { return c.first == kind; });
        if (it == counts.end())
            counts.emplace_back(kind, 1);
        else
            ++it->second;
    }
    // max_element returns the first of equal maxima: Feed, Health, Health, Feed counts 2 and 2,
    // and Feed is named. The list is not empty here, so there is always an element to read.
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto &a, const auto &b) { return a.second < b.second; });
    // A kind seen once says nothing about the list.
    const qint64 mostly = most->second > 1 ? most->second : 0;
    const QString mostKind =
        most->first.isEmpty() ? t.translate(u"dataReports.kinds.Other"_s) : kindName(most->first, t);
    return countedSummary(qint64(reports.size()), t.translate(u"dataReports.insight.report"_s),
                          t.translate(u"dataReports.insight.reports"_s),
                          {{mostly, t.translate(u"dataReports.insight.mostlyType"_s, {{u"type"_s, mostKind}})}});
}

} // namespace tolvane::dashboard
