// The list cards' rules as data: summaries, detail lines, labels, colours and the readers of the store's
// lists, in English, on a small loaded farm.
#include "dashboard/cards/activeschedules.h"
#include "dashboard/cards/datareportrules.h"
#include "dashboard/cards/inventoryrules.h"
#include "dashboard/cards/salerules.h"
#include "dashboard/cards/scheduledactivities.h"
#include "dashboard/cards/visitrules.h"
#include "dashboard/data/listcardrules.h"
#include "locale/numberforms.h"
#include "locale/translations.h"

#include <QtCore/QSet>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard::test {

namespace {

// Checks the rules that turn the store's JSON into what the list cards show: summaries, detail
// lines, labels, colours and icons. Most tests pass small hand-made maps together with the state
// from loadedFarm(), or a null pointer for a farm that is not loaded, and compare the exact text.
// Tests that run through several languages load a table for each, switch the figures to it before
// they build a line, and set the default locale back to C at the end.
const locale::Translations &english()
{
    static const std::shared_ptr<const locale::Translations> t = locale::Translations::load(u"en"_s);
    return *t;
}

/// Farm 7 in kg (or pounds) and litres, with a Mortality report type, a disease and Eggs; its till in KES.
farm::FarmDataLoadedState loadedFarm(bool pounds = false, const char *currency = "USD")
{
    farm::FarmDataLoadedState state;
    state.selectedFarmId = 7;
    db::Farm row;
    row.farmId = 7;
    // The unit ids must match rows in the types list below, since the unit symbols are looked up
    // through them.
    row.weightUnit = pounds ? 91 : 90;
    row.volumeUnit = 92;
    state.farm = row;
    // For a unit the fourth value is its symbol. For a produce type it names the unit category the
    // produce is measured in, which is why eggs are shown as whole numbers and milk in litres.
    state.types = farm::Immutable<std::vector<db::TypeRow>>({
        {90, u"Kilograms"_s, u"weight_unit"_s, u"kg"_s, {}, false},
        {91, u"Pounds"_s, u"weight_unit"_s, u"lb"_s, {}, false},
        {92, u"Litres"_s, u"volume_unit"_s, u"L"_s, {}, false},
        {20, u"Mortality"_s, u"report_type"_s, {}, {}, false},
        {60, u"Newcastle disease"_s, u"illness_type"_s, {}, {}, false},
        {40, u"Eggs"_s, u"produce_type"_s, u"count_unit"_s, {}, false},
        {41, u"Milk"_s, u"produce_type"_s, u"volume_unit"_s, {}, false},
    });
    // The active default account decides the currency of amounts that carry none: with KES, 120 is
    // shown as "KSh120.00".
    db::Account till;
    till.accountId = 1;
    till.currency = QString::fromUtf8(currency);
    till.isActive = true;
    till.isDefault = true;
    state.accounts = farm::Immutable<std::vector<db::Account>>({till});
    return state;
}

json reports(std::initializer_list<const char *> types)
{
    json list = json::array();
    // A null pointer stands for a report that has no kind at all: the key is left out, not set to
    // null.
    for (const char *type : types)
        list.push_back(type ? json{{"report_type", type}} : json::object());
    return list;
}

} // namespace

TEST(DataReportRules, TheSummaryCountsTheListAndNamesTheMostFrequentKind)
{
    // The most frequent kind is named only if it occurs more than once: three Feed among five give
    // "5 reports, 3 Feed", while two different kinds give just "2 reports". On a tie the kind met
    // first in the list wins, so the result depends on list order.
    const struct {
        const char *name;
        json list;
        const char *summary;
    } cases[] = {
        {"one report", reports({"Feed"}), "1 report"},
        {"three feed and two mortality", reports({"Mortality", "Feed", "Feed", "Mortality", "Feed"}), "5 reports, 3 Feed"},
        {"two kinds once each", reports({"Feed", "Mortality"}), "2 reports"},
        {"a tie goes to the kind seen first", reports({"Mortality", "Feed", "Feed", "Mortality"}), "4 reports, 2 Mortality"},
        {"reports without a kind count as Other", reports({nullptr, nullptr, "Feed"}), "3 reports, 2 Other"},
        {"the kind the report names stands in for an unknown type",
         json::array({{{"report_type", "Unknown Report"}, {"report_type_name", "Feed"}},
                      {{"report_type", "Unknown Report"}, {"report_type_name", "Feed"}}}),
         "2 reports, 2 Feed"},
        {"no reports", json::array(), ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dataReportsSummary(c.list, english()), QString::fromUtf8(c.summary));
    }
}

TEST(DataReportRules, DetailLinesByKind)
{
    // The table below keeps pointers to these two states, so they have to be declared before it
    // and live as long.
    const farm::FarmDataLoadedState farm = loadedFarm();
    const farm::FarmDataLoadedState shillings = loadedFarm(false, "KES");
    // The fields present choose the kind of line. Raw figures are in base units and shown with one
    // decimal: a weight of 1500 gives 1.5 kg, and a dosage of 250 is 0.25 L, shown as 0.3. A scope
    // on an animal is dropped for a weight but kept for a death. The 35 characters of long
    // symptoms are left out, while "coughing" is shown. An expected line without a value means
    // that no detail is shown at all.
    const struct {
        const char *name;
        json report;
        const farm::FarmDataFields *farm;
        std::optional<const char *> line;
    } cases[] = {
        {"a zero feed text leaves only the water and the scope",
         {{"feed_quantity_formatted", "0"}, {"water_volume_formatted", "2.5 L"}, {"scope_type", "Coop"}, {"scope_name", "Pen 1A1"}},
         &farm, "2.5 L water • Scope:\u00A0Pen\u00A01A1"},
        {"a weight on an animal has no scope part",
         {{"avg_weight", 1500}, {"scope_type", "Animal"}, {"scope_name", "Animal #4"}}, &farm, "Weight:\u00A01.5\u00A0kg"},
        {"eggs are named by the farm's produce type",
         {{"produce_quantity_formatted", "30 units"}, {"product_type_id", 40}}, &farm, "30 units Eggs"},
        {"a product the farm lacks still shows its quantity",
         {{"produce_quantity_formatted", "30"}, {"product_type_id", 999}}, &farm, "30"},
        {"a death on an animal keeps its scope",
         {{"mortality_count", 1}, {"mortality_cause_id", 60}, {"scope_type", "Animal"}, {"scope_name", "Animal #4"}},
         &farm, "1 animal • Newcastle disease • Scope:\u00A0Animal\u00A0#4"},
        {"long symptoms are left out",
         {{"illness_count", 3}, {"symptoms", "coughing, sneezing and swollen eyes"}}, &farm, "3 animals"},
        {"short symptoms are shown", {{"illness_count", 2}, {"symptoms", "coughing"}}, &farm, "2 animals • coughing"},
        {"a medication with its dose", {{"medication_name", "Amprolium"}, {"dosage", 250}}, &farm,
         "Amprolium • Dosage:\u00A00.3\u00A0L"},
        {"a transfer", {{"inventory_action", "transfer"}, {"quantity", 4}, {"item_type_name", "Vaccine"},
                        {"from_scope", "Building"}, {"to_scope", "Coop"}},
         &farm, "Transferred • 4 Vaccine • Building → Coop"},
        {"stock in the farm's unit, kept where it was added",
         {{"inventory_action", "add"}, {"quantity", 5000}, {"quantity_formatted", "5.0 kg"},
          {"item_type_name", "Layer Mash"}, {"to_scope", "Pen 1A1"}},
         &farm, "Added • 5.0 kg Layer Mash • Pen 1A1"},
        {"an unpaid sale", {{"sale_id", 3}, {"buyer_name", "Hotel Kivu"}, {"total_amount", 120}}, &farm,
         "Hotel Kivu • $120.00 (unpaid)"},
        {"a paid amount given as text", {{"sale_id", 3}, {"total_amount", 120}, {"paid_amount", "50"}}, &farm,
         "$120.00 ($50.00\u00A0paid)"},
        {"a sale of a farm that keeps shillings", {{"sale_id", 3}, {"total_amount", 120}}, &shillings,
         "KSh120.00 (unpaid)"},
        {"without the farm loaded there is no detail", {{"mortality_count", 1}}, nullptr, std::nullopt},
        {"a report of no known kind", {{"report_type", "Note"}}, &farm, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> line = reportDetailLine(c.report, c.farm, english());
        // Stops the test when only one side has a line, so the expected text below is read only
        // when it exists.
        ASSERT_EQ(line.has_value(), c.line.has_value()) << line.value_or(QString()).toStdString();
        if (line)
            EXPECT_EQ(*line, QString::fromUtf8(*c.line));
    }
}

// A report line is built of pieces: in Arabic each figure stays whole ("$17.60" keeps its sign and both
// parentheses stay in place) and a place's own name does not run into the words around it.
TEST(DataReportRules, DetailLinesKeepTheirFiguresWholeInTheLanguage)
{
    const farm::FarmDataLoadedState farm = loadedFarm();
    // Unicode direction marks: the first opens a left-to-right run for a figure, the second a run
    // that takes its direction from its own text, used for names, and the third closes either. The
    // fourth sets the whole line right to left, and the last is a space that does not break.
    const QString lri(QChar(0x2066)), fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlm(QChar(0x200F)), nb(QChar(0x00A0));
    const json feeding{{"feed_quantity_formatted", "12.0 kg"}, {"water_volume_formatted", "8.0 L"},
                       {"scope_type", "Coop"}, {"scope_name", "Pen 1A1"}};
    const json sale{{"sale_id", 3}, {"buyer_name", "Mama Njeri's shop"}, {"total_amount", 17.6}, {"paid_amount", 17.6}};
    // 1139500 base units are 1139.5 kg, large enough to show the thousands separator, which
    // differs between English and German.
    const json weighing{{"avg_weight", 1139500}, {"scope_type", "Animal"}};
    struct Case {
        QString code;
        QString feeding, sale, weighing; // "%1".. the table's words, in the order the line uses them
    };
    // The words themselves stay out of the expected text as %1 to %3, so a changed translation
    // does not break the test. Feed and water arrive already formatted and keep "12.0" in German,
    // while money and weight are formatted here and change to "17,60" and "1.139,5".
    const Case cases[] = {
        {u"en"_s, u"12.0 kg %1 \u2022 8.0 L %2 \u2022 %3:\u00A0Pen\u00A01A1"_s,
         u"Mama Njeri's shop \u2022 $17.60 ($17.60\u00A0%1)"_s, u"%1:\u00A01,139.5\u00A0kg"_s},
        {u"de"_s, u"12.0 kg %1 \u2022 8.0 L %2 \u2022 %3:\u00A0Pen\u00A01A1"_s,
         u"Mama Njeri's shop \u2022 $17,60 ($17,60\u00A0%1)"_s, u"%1:\u00A01.139,5\u00A0kg"_s},
        // The line opens with the right-to-left mark, so the buyer's Latin name does not turn it round.
        {u"ar"_s, rlm + lri + u"12.0"_s + nb + u"kg"_s + pdi + u" %1 \u2022 "_s + lri + u"8.0"_s + nb + u"L"_s + pdi +
                      u" %2 \u2022 %3:"_s + nb + fsi + u"Pen"_s + nb + u"1A1"_s + pdi,
         rlm + fsi + u"Mama Njeri's shop"_s + pdi + u" \u2022 "_s + lri + u"$17.60"_s + pdi + u" ("_s + lri + u"$17.60"_s +
             pdi + nb + u"%1)"_s,
         rlm + u"%1:"_s + nb + lri + u"1,139.5"_s + nb + u"kg"_s + pdi},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const auto t = locale::Translations::load(c.code);
        // Has to come before any line is built, as the expected figures follow this language's
        // separators.
        locale::useLanguageForFigures(*t);
        const auto word = [&](const char *key) { return t->translate(QString::fromUtf8(key)); };
        // A missing line becomes an empty string, so it fails as a comparison and an empty
        // optional is never read.
        EXPECT_EQ(reportDetailLine(feeding, &farm, *t).value_or(QString()),
                  c.feeding.arg(word("dataReports.feed"), word("dataReports.water"), word("dataReports.scope")));
        EXPECT_EQ(reportDetailLine(sale, &farm, *t).value_or(QString()), c.sale.arg(word("dataReports.paid")));
        EXPECT_EQ(reportDetailLine(weighing, &farm, *t).value_or(QString()), c.weighing.arg(word("dataReports.weight")));
    }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow. The loop uses only EXPECT checks, which do not return early and so cannot skip this
    // step.
    QLocale::setDefault(QLocale::c());
}

// A row's icon goes by what the report is: in German the "Mortality" type reads "Sterblichkeit" and a
// "Feed" kind "Futter", and each keeps its own icon rather than the generic one.
TEST(DataReportRules, TheRowsLookGoesByTheReportNotByItsShownName)
{
    const farm::FarmDataLoadedState farm = loadedFarm();
    // Only the id is given, so the icon must come from the farm's type row 20.
    EXPECT_EQ(reportTypeLookOf({{"report_type_id", 20}}, &farm).icon, u"report"_s);
    EXPECT_EQ(reportTypeLookOf({{"report_type", "Feed"}}, &farm).icon, u"restaurant"_s);
    EXPECT_EQ(reportTypeLookOf({{"report_type_id", 999}, {"report_type", "Egg Production"}}, &farm).icon, u"egg"_s)
        << "a type row the farm lacks falls back to the report's kind";
    // With no farm loaded the report's own kind is enough to find the icon.
    EXPECT_EQ(reportTypeLookOf({{"report_type", "Feed"}}, nullptr).icon, u"restaurant"_s);
}

// Every language's badges tell the six priorities apart (the first letters of the Arabic names do not).
TEST(ScheduleCardRules, PriorityBadgesDifferInEveryLanguage)
{
    const QStringList priorities{u"low"_s, u"normal"_s, u"medium"_s, u"high"_s, u"urgent"_s, u"critical"_s};
    // Runs through the supported languages themselves, so a newly added one is checked without a
    // change here.
    for (const QString &code : locale::Translations::supportedLanguageCodes()) {
        SCOPED_TRACE(code.toStdString());
        const auto t = locale::Translations::load(code);
        QSet<QString> seen;
        for (const QString &priority : priorities) {
            const QString badge = priorityBadgeText(priority, *t);
            // A badge that begins with the key prefix is a raw key, not a word from the language's
            // table.
            EXPECT_FALSE(badge.startsWith(u"priorityBadges."_s)) << priority.toStdString();
            seen.insert(badge);
        }
        // The set drops duplicates, so it reaches six only if no two priorities share a badge.
        EXPECT_EQ(seen.size(), priorities.size());
    }
    // This local pointer hides the english() helper until the end of the test, which is why it is
    // dereferenced below. An unknown priority is shown as it came, and an empty one as a dash.
    const auto english = locale::Translations::load(u"en"_s);
    EXPECT_EQ(priorityBadgeText(u"High"_s, *english), u"High"_s) << "the server's spelling in any case";
    EXPECT_EQ(priorityBadgeText(u"Someday"_s, *english), u"Someday"_s);
    EXPECT_EQ(priorityBadgeText(QString(), *english), u"-"_s);
}

TEST(DataReportRules, NamesAndTheLiveDeletionCountdown)
{
    const farm::FarmDataLoadedState farm = loadedFarm();
    // The id wins over the text in the report: type 20 gives Mortality although the report says
    // "x".
    EXPECT_EQ(shownReportTypeName({{"report_type_id", 20}, {"report_type", "x"}}, &farm, english()), u"Mortality"_s);
    EXPECT_EQ(shownReportTypeName({{"report_type_id", 0}, {"report_type", "Unknown Report"}, {"report_type_name", "Feed"}},
                                  &farm, english()),
              u"Feed"_s)
        << "a type the farm lacks: the kind the report names";
    EXPECT_EQ(shownReportTypeName(json::object(), nullptr, english()), u"Unknown report"_s);
    // These cases go down the order of sources when the id matches no type: first the kind the
    // report names, translated if there is a text for it, then the stored name, and at last the
    // general wording. The placeholder "Unknown Report" does not count as a name.
    const struct {
        const char *name;
        json report;
        const char *shown;
    } names[] = {
        // An id the farm lacks is never named after another of its types.
        {"an id the farm lacks", {{"report_type_id", 999}, {"report_type", "Unknown Report"}}, "Unknown report"},
        {"the report's own kind, translated", {{"report_type_id", 0}, {"report_type_name", "ProduceSale"}}, "Produce sale"},
        {"a kind without a text", {{"report_type_id", 0}, {"report_type_name", "Grazing"}}, "Grazing"},
        {"only a stored name", {{"report_type", "Spraying"}}, "Spraying"},
    };
    for (const auto &c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownReportTypeName(c.report, &farm, english()), QString::fromUtf8(c.shown));
    }

    const QDateTime now(QDate(2026, 3, 14), QTime(9, 30));
    // Created 67.5 hours before now. The expected 4 fits a window of 72 hours, which leaves 4.5,
    // with the half hour dropped. The stored 40 is deliberately far off, so using it would show.
    const json pending{{"deletion_status", "pending_deletion"},
                       {"created_at", now.addSecs(-67 * 3600 - 1800).toString(Qt::ISODate).toStdString()},
                       {"hours_remaining", 40}};
    EXPECT_EQ(deletionHoursLeft(pending, now), 4) << "read from the creation time, not the stored hours";
    // Five hours later the time has run out, and the result stays at 0 instead of going negative.
    EXPECT_EQ(deletionHoursLeft(pending, now.addSecs(5 * 3600)), 0);
    // Without a creation time the stored hours are used after all.
    EXPECT_EQ(deletionHoursLeft({{"deletion_status", "pending_deletion"}, {"hours_remaining", 5}}, now), 5);
    EXPECT_EQ(deletionHoursLeft({{"hours_remaining", 5}}, now), std::nullopt) << "not pending";
}

TEST(ListCardRules, RelativeDaysGoByTheCalendar)
{
    const QDate today(2026, 3, 14);
    const RelativeDayTexts texts{u"Today"_s, u"Yesterday"_s, [](qint64 d) -> QString { return QString::number(d) + u" days ago"_s; }};
    EXPECT_EQ(relativeDayLabel(QDate(2026, 3, 13), today, texts), u"Yesterday"_s)
        << "yesterday evening seen this morning is yesterday";
    EXPECT_EQ(relativeDayLabel(today, today, texts), u"Today"_s);
    // Seven days is the last relative label. One day more, 6 March seen from the 14th, switches to
    // the date.
    EXPECT_EQ(relativeDayLabel(QDate(2026, 3, 7), today, texts), u"7 days ago"_s);
    EXPECT_EQ(relativeDayLabel(QDate(2026, 3, 6), today, texts), u"Mar 6"_s);
    EXPECT_EQ(relativeDayLabel(QDate(2026, 3, 15), today, texts), u"Mar 15"_s) << "days ahead by their date";
    EXPECT_EQ(visitDateLabel(QDate(2026, 3, 11), today, english()), u"3d ago"_s);
    // Numbers given as text are accepted. Text that is no number counts as 0.0, while a null gives
    // no value, so callers can tell an unreadable amount from an absent one.
    EXPECT_EQ(amountOf({{"a", "12.5"}}, "a"), 12.5);
    EXPECT_EQ(amountOf({{"a", "twelve"}}, "a"), 0.0);
    EXPECT_EQ(amountOf({{"a", nullptr}}, "a"), std::nullopt);
}

TEST(VisitRules, SummaryBadgesAndLengths)
{
    // The JSON list is local to the lambda and gone when the items are used, so they must not
    // point into it.
    const auto items = [](std::initializer_list<const char *> statuses) {
        json list = json::array();
        for (const char *status : statuses)
            list.push_back({{"status", status}, {"visitorName", "A"}});
        return farmVisitItems(&list);
    };
    EXPECT_EQ(farmVisitsSummary(items({"Scheduled"}), english()), u"1 visit, 1 scheduled"_s);
    // Both spellings of the running status count as on site, and groups with no visits are left
    // out of the text.
    EXPECT_EQ(farmVisitsSummary(items({"In_Progress", "inprogress", "Completed"}), english()),
              u"3 visits, 2 on site, 1 completed"_s);
    EXPECT_EQ(farmVisitsSummary({}, english()), QString());
    // Positions start at 1, and all six entries are kept.
    EXPECT_EQ(items({"a", "b", "c", "d", "e", "f"}).back().position, 6);

    // The letter is the first one of the status in upper case. Completed and cancelled therefore
    // share a C, and only the colour tells them apart.
    const struct {
        const char *status;
        const char *letter;
        quint32 colour;
    } badges[] = {{"Scheduled", "S", ListBlue}, {"In_Progress", "I", ListOrange}, {"inprogress", "I", ListGrey},
                  {"Completed", "C", ListGreen}, {"cancelled", "C", ListRed}};
    for (const auto &b : badges) {
        SCOPED_TRACE(b.status);
        EXPECT_EQ(visitStatusLetter(QString::fromUtf8(b.status)), QString::fromUtf8(b.letter));
        EXPECT_EQ(visitStatusColour(QString::fromUtf8(b.status)), b.colour);
    }
    // Durations are in minutes. Under an hour only minutes are shown, a full hour drops the zero
    // minutes, and 90 becomes "1h 30m".
    EXPECT_EQ(visitDurationLabel(std::nullopt, english()), u"No duration"_s);
    EXPECT_EQ(visitDurationLabel(45, english()), u"45m"_s);
    EXPECT_EQ(visitDurationLabel(60, english()), u"1h"_s);
    EXPECT_EQ(visitDurationLabel(90, english()), u"1h 30m"_s);
    EXPECT_EQ(visitorTypeLook(u"Veterinarian"_s).colour, ListRed);
    EXPECT_EQ(visitorTypeLabel(u"Chief"_s, english()), u"Chief"_s) << "a type without a text shows itself";
}

TEST(InventoryRules, LevelsExpiryAndCategories)
{
    // The same borders as the stock levels, 10 and 50, here for colour and bar. The fill is
    // compared exactly, so the function has to return these very constants, not a computed share.
    for (const auto &[quantity, colour, fill] : {std::tuple{10.0, ListRed, 0.2}, std::tuple{11.0, ListOrange, 0.6},
                                                 std::tuple{50.0, ListOrange, 0.6}, std::tuple{51.0, ListGreen, 1.0}}) {
        SCOPED_TRACE(quantity);
        EXPECT_EQ(stockQuantityColour(quantity), colour);
        EXPECT_EQ(stockBarFill(quantity), fill);
    }
    // Level names match in any letter case, and an unknown one turns grey.
    EXPECT_EQ(stockStatusColour(u"low"_s), ListRed);
    EXPECT_EQ(stockStatusColour(u"LOW"_s), ListRed);
    EXPECT_EQ(stockStatusColour(u"plenty"_s), ListGrey);

    const QDate today(2026, 3, 14);
    // The days are counted from 14 March. Up to seven days left the text counts down in red, from
    // the eighth it shows the date, so 8 gives 22 March in orange and 31 gives 14 April in green.
    // The day itself has its own wording, and any earlier date reads as expired.
    const struct {
        int days;
        const char *text;
        quint32 colour;
    } expiries[] = {{1, "1 day", ListRed},          {7, "7 days", ListRed},          {8, "Mar 22, 2026", ListOrange},
                    {31, "Apr 14, 2026", ListGreen}, {0, "Expires today", ListRed}, {-2, "Expired", ListRed}};
    for (const auto &e : expiries) {
        SCOPED_TRACE(e.days);
        EXPECT_EQ(expiryText(today.addDays(e.days), today, english()), QString::fromUtf8(e.text));
        EXPECT_EQ(expiryColour(today.addDays(e.days), today), e.colour);
    }
    EXPECT_EQ(expiryText(std::nullopt, today, english()), u"No expiry"_s);
    EXPECT_EQ(expiryColour(std::nullopt, today), ListGrey);

    // Words in the item's name decide the category, with General when none matches. The colour
    // function takes no translations, so a colour cannot depend on the language.
    for (const auto &[name, category, colour] :
         {std::tuple{"Layer Feed Grain", "Feed", ListGreen}, std::tuple{"Vaccine kit", "Medicine", ListRed},
          std::tuple{"Egg trays", "Produce", ListOrange}, std::tuple{"Fence wire", "General", ListGrey}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(inventoryCategoryOf(QString::fromUtf8(name), english()), QString::fromUtf8(category));
        EXPECT_EQ(inventoryCategoryColour(QString::fromUtf8(name)), colour);
    }

    // Levels go by what the user sees: 60 g of feed is shown as 0.1 kg, low stock; 60 pieces are plenty.
    const json list = json::array({{{"inventoryId", 1}, {"itemName", "Layer Mash"}, {"quantity", 60},
                                    {"quantityFormatted", "0.1 kg"}, {"status", "High"}},
                                   {{"inventoryId", 2}, {"itemName", "Egg trays"}, {"quantity", 60}, {"status", "High"}},
                                   "not a map"});
    // The third entry is a plain string. It is kept as an item with default values instead of
    // being dropped, so the numbering still matches the list.
    const std::vector<InventoryItem> items = inventoryItems(&list);
    ASSERT_EQ(items.size(), 3u);
    // The shown 0.1 decides, not the stored quantity of 60 or the status High sent with it, as 0.1
    // is not above 10.
    EXPECT_EQ(items[0].shownStatus(), u"Low"_s);
    // Without a formatted text the plain quantity is shown.
    EXPECT_EQ(items[1].quantityFormatted, u"60"_s);
    EXPECT_EQ(items[1].shownStatus(), u"High"_s);
    EXPECT_EQ(items[2].itemName, QString());
    EXPECT_EQ(inventoryItemName(items[2], english()), u"Unknown Item"_s);
    EXPECT_EQ(inventoryItemName(items[0], english()), u"Layer Mash"_s);
    // The stored status defaults to Medium. It is separate from shownStatus(), which works from
    // the shown quantity.
    EXPECT_EQ(items[2].status, u"Medium"_s);
    EXPECT_EQ(items[2].number, 3);

    // A selection is kept by inventory id, not by position, so it survives a reordered list. Only
    // an empty list leaves nothing selected.
    EXPECT_EQ(keepSelection(items, 2)->inventoryId, 2);
    EXPECT_EQ(keepSelection(items, 99)->inventoryId, 1) << "a removed item gives way to the first";
    EXPECT_EQ(keepSelection({}, 2), std::nullopt);
}

// What the stores hand without words of their own (an unnamed item, a stock level, a place the farm's lists
// lack, a seller or payment status the farm has no row of) reads in the chosen language.
TEST(ListCardRules, TheStoresCodesAndGapsReadInTheChosenLanguage)
{
    const farm::FarmDataLoadedState farm = loadedFarm();
    // Kept in a variable because inventoryItems takes a pointer to the list.
    const json unnamed = json::array({json::object()});
    const std::vector<InventoryItem> items = inventoryItems(&unnamed);
    ASSERT_EQ(items.size(), 1u);
    // "Building #4" is a type word with a number, so the word is translated and "#4" kept. "Entire
    // Farm" below is likewise replaced by the language's own phrase.
    const json feeding{
        {"feed_quantity_formatted", "12.0 kg"}, {"scope_type", "Building"}, {"scope_name", "Building #4"}};
    const json farmWide{{"feed_quantity_formatted", "12.0 kg"}, {"scope_type", "Farm"}, {"scope_name", "Entire Farm"}};
    // An empty seller name and the status code "unknown" both lead to a readable word. English is
    // checked apart, because the loop below forbids exactly that word.
    const SaleRow unknownSeller = saleRowOf({{"seller_name", ""}, {"payment_status", "unknown"}}, &farm, english());
    EXPECT_EQ(unknownSeller.party, u"Unknown"_s);
    EXPECT_EQ(unknownSeller.statusLabel, u"Unknown"_s);
    for (const QString &code : {u"de"_s, u"ar"_s, u"ja"_s}) {
        SCOPED_TRACE(code.toStdString());
        const auto t = locale::Translations::load(code);
        locale::useLanguageForFigures(*t);
        const auto word = [&](const char *key) { return t->translate(QString::fromUtf8(key)); };
        // The expected lines are built with the locale helpers, so this test is about the words.
        // The exact direction marks are spelled out in the detail line test above.
        const QString feed = locale::figure(u"12.0 kg"_s) + u' ' + word("dataReports.feed");
        // The unnamed item carries no quantity either, so its shown level is low although its
        // stored status defaults to Medium.
        const struct {
            const char *kind;
            QString shown;
            QString expected;
        } cases[] = {
            {"unnamed item", inventoryItemName(items.front(), *t), word("inventory.unknownItem")},
            {"category", inventoryCategoryOf(u"Egg trays"_s, *t), word("inventory.categories.produce")},
            {"stock level", stockStatusText(items.front().shownStatus(), *t), word("inventory.details.levels.low")},
            {"unlisted place", reportDetailLine(feeding, &farm, *t).value_or(QString()),
             locale::inLanguageDirection(feed + u" \u2022 "_s +
                                         locale::labelled(word("dataReports.scope"), word("entityTypes.building") + u" #4"_s))},
            {"farm", reportDetailLine(farmWide, &farm, *t).value_or(QString()),
             locale::inLanguageDirection(feed + u" \u2022 "_s +
                                         locale::labelled(word("dataReports.scope"), word("common.entireFarm")))},
            {"seller", saleRowOf({{"seller_name", ""}}, &farm, *t).party, word("common.unknown")},
            {"payment status", saleRowOf({{"payment_status", "unknown"}}, &farm, *t).statusLabel,
             word("produceSales.paymentStatus.unknown")},
        };
        for (const auto &c : cases) {
            EXPECT_EQ(c.shown, c.expected) << c.kind;
            // Also catches a language table that still holds the English word, where both sides
            // would agree and the check above would pass.
            EXPECT_FALSE(c.shown.contains(u"Unknown"_s) || c.shown.contains(u"Building"_s)) << c.kind;
        }
    }
    QLocale::setDefault(QLocale::c());
}

TEST(SaleRules, SummaryRowsAndWhatMayBeDeleted)
{
    // A null pointer makes a sale without a payment status.
    const auto sales = [](std::initializer_list<const char *> statuses) {
        json list = json::array();
        for (const char *status : statuses)
            list.push_back(status ? json{{"payment_status", status}} : json::object());
        return list;
    };
    EXPECT_EQ(produceSalesSummary(sales({"fully_paid"}), english()), u"1 sale, 1 paid"_s);
    // The sale without a status falls into the partial group, which makes two partial beside one
    // unpaid.
    EXPECT_EQ(produceSalesSummary(sales({"unpaid", "partially_paid", nullptr}), english()),
              u"3 sales, 1 unpaid, 2 partial"_s);
    // Both paid states are counted together as paid.
    EXPECT_EQ(produceSalesSummary(sales({"fully_paid", "paid_and_verified"}), english()), u"2 sales, 2 paid"_s);
    EXPECT_EQ(produceSalesSummary(sales({"FULLY_PAID", "unpaid", "partially_paid"}), english()),
              u"3 sales, 1 paid, 1 unpaid, 1 partial"_s);

    {
        // The groups stand apart by the language's own list separator.
        const json three = sales({"fully_paid", "unpaid", "partially_paid"});
        for (const auto &[code, separator] : {std::pair{u"de"_s, u", "_s}, std::pair{u"ar"_s, u"، "_s},
                                              std::pair{u"ja"_s, u"、"_s}}) {
            SCOPED_TRACE(code.toStdString());
            const auto t = locale::Translations::load(code);
            const QString text = produceSalesSummary(three, *t);
            // Four parts, the total and three groups, need three separators.
            EXPECT_EQ(text.count(separator), 3) << text.toStdString();
            // German is left out because its own separator is this very comma and space.
            if (code != u"de")
                EXPECT_FALSE(text.contains(u", "_s)) << text.toStdString();
        }
    }

    const farm::FarmDataLoadedState farm = loadedFarm();
    // The farm's type 40 gives the name, not the stored "x", and the sale's own KES wins over the
    // farm's USD. The paid part has no symbol, as the total beside it already shows one. With no
    // buyer the seller is named.
    const SaleRow row = saleRowOf({{"produce_type_id", 40}, {"produce_type_name", "x"}, {"sale_time", "2026-03-14T09:05:00"},
                                   {"payment_status", "partially_paid"}, {"quantity", 30}, {"total_amount", 7.5},
                                   {"paid_amount", 3}, {"currency_code", "KES"}, {"seller_name", "John"},
                                   {"data_report_id", 12}, {"hours_remaining", 3}},
                                  &farm, english());
    EXPECT_EQ(row.produceName, u"Eggs"_s);
    EXPECT_EQ(row.time, u"09:05"_s);
    EXPECT_EQ(row.statusLabel, u"Partially paid"_s);
    EXPECT_EQ(row.statusColour, ListOrange);
    EXPECT_EQ(row.total, u"KSh7.50"_s) << "by its symbol, as the data reports write it";
    EXPECT_EQ(row.paidPart, u"(3.00)"_s);
    EXPECT_EQ(row.party, u"John"_s) << "the seller when there is no buyer";
    EXPECT_EQ(row.deletableReportId, 12);
    // Deletion needs both a report id and hours left. Each case breaks one condition: zero hours,
    // no hours given, and no report id.
    for (const json &late : {json{{"data_report_id", 12}, {"hours_remaining", 0}}, json{{"data_report_id", 12}},
                             json{{"hours_remaining", 5}}}) {
        SCOPED_TRACE(late.dump());
        EXPECT_EQ(saleRowOf(late, &farm, english()).deletableReportId, std::nullopt);
    }
    EXPECT_EQ(row.quantity, u"30"_s) << "eggs are counted in whole eggs";
    // Quantities are stored in base units: 20 L of milk is 20000 millilitres, 4.5 kg of meat 4500 grams.
    EXPECT_EQ(saleRowOf({{"produce_type_id", 41}, {"quantity", 20000}}, &farm, english()).quantity, u"20.0 L"_s);
    const farm::FarmDataLoadedState inPounds = loadedFarm(true);
    // A farm in pounds still measures milk in litres, because weight and volume units are set
    // separately.
    EXPECT_EQ(saleRowOf({{"produce_type_id", 41}, {"quantity", 1500}}, &inPounds, english()).quantity, u"1.5 L"_s);
    // Without a loaded farm or a currency in the sale, amounts are shown in dollars.
    EXPECT_EQ(saleRowOf({{"total_amount", 4}}, nullptr, english()).total, u"$4.00"_s);
    EXPECT_EQ(saleRowOf(json::object(), nullptr, english()).produceName, u"Unknown"_s);

    // The status matches in any letter case, and the buyer takes precedence when both buyer and
    // seller are given.
    const SaleRow paid = saleRowOf({{"sale_id", 9}, {"produce_type_id", 92}, {"total_amount", 40}, {"paid_amount", 39.999},
                                    {"payment_status", "Fully_Paid"}, {"buyer_name", "Hotel Kivu"}, {"seller_name", "John"}},
                                   &farm, english());
    EXPECT_EQ(paid.saleId, 9);
    EXPECT_EQ(paid.paidPart, QString()) << "39.999 of 40.00 is paid in full";
    EXPECT_EQ(paid.statusIcon, u"check_circle"_s);
    EXPECT_EQ(paid.statusColour, ListGreen);
    EXPECT_EQ(paid.party, u"Hotel Kivu"_s);
    EXPECT_TRUE(paid.partyIsBuyer);
    EXPECT_EQ(paid.produceName, u"Unknown"_s) << "type 92 is a volume unit, not a produce";
    EXPECT_FALSE(row.partyIsBuyer);
    // A status the rules do not know gets the question mark icon instead of an empty one.
    EXPECT_EQ(saleRowOf({{"payment_status", "bartered"}}, &farm, english()).statusIcon, u"help_outline"_s);
}

TEST(ScheduledActivityRules, SummaryDetailsAndColours)
{
    const auto due = [](std::initializer_list<double> completions) {
        json list = json::array();
        for (const double c : completions)
            list.push_back({{"activityType", "Feeding"}, {"completionPercentage", c}});
        return scheduledActivityItems(&list);
    };
    // The percentage is the mean over all activities, not only those in progress: (100 + 40 + 0) /
    // 3 is 46.7, shown as 47. Groups with no members are left out.
    EXPECT_EQ(scheduledActivitiesSummary(due({100, 40, 0}), english()),
              u"3 activities, 1 in progress (47%), 1 pending, 1 complete"_s);
    EXPECT_EQ(scheduledActivitiesSummary(due({0}), english()), u"1 activity, 1 pending"_s);
    // The sum is 310, and 310 / 7 gives 44.3, shown as 44.
    EXPECT_EQ(scheduledActivitiesSummary(due({10, 20, 30, 40, 50, 60, 100}), english()),
              u"7 activities, 6 in progress (44%), 1 complete"_s)
        << "all seven count, not only the five shown";
    // Anything other than a JSON array yields an empty list, not an error.
    const json notAList = json::object();
    EXPECT_TRUE(scheduledActivityItems(&notAList).empty());

    const farm::FarmDataLoadedState pounds = loadedFarm(true);
    // A null farm stands for one that is not loaded, and the line then falls back to kilograms and
    // litres.
    const auto detail = [](const json &map, const farm::FarmDataFields *farm) {
        return scheduledActivityDetail(ScheduledActivityItem::fromMap(map, 1), farm, english());
    };
    // A transfer shows its places only when both are known, and its quantity may come as text. In
    // pounds, 2500 g is 5.51 lb, shown as 5.5. A zero water volume is left out of a feeding line,
    // while watering without a volume shows dashes. An unlisted type shows only its value.
    const struct {
        const char *name;
        json map;
        const farm::FarmDataFields *farm;
        const char *line;
    } cases[] = {
        {"a transfer with both places",
         {{"activityType", "Transfer"}, {"itemName", "Layer Mash"}, {"transferQuantity", 3}, {"fromScopeName", "Store"},
          {"toScopeName", "Pen 2"}},
         nullptr, "Layer Mash x3 (Store → Pen 2)"},
        {"a transfer with one place only", {{"activityType", "Transfer"}, {"itemName", "Layer Mash"}, {"transferQuantity", "3"},
                                            {"fromScopeName", "Store"}},
         nullptr, "Layer Mash x3"},
        {"feeding without a loaded farm in kg", {{"activityType", "Feeding"}, {"reportedValue", 2500}, {"waterVolume", 0}},
         nullptr, "2.5 kg"},
        {"feeding on a farm in pounds", {{"activityType", "feeding"}, {"reportedValue", 2500}}, &pounds, "5.5 lb"},
        {"watering without a volume", {{"activityType", "Watering"}}, nullptr, "--"},
        {"a medication without details", {{"activityType", "Medication"}}, nullptr, "Medication"},
        {"a health check", {{"activityType", "HealthCheck"}}, nullptr, "Health Check"},
        {"another type with a value", {{"activityType", "Spraying"}, {"reportedValue", 2}}, nullptr, "2.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(detail(c.map, c.farm), QString::fromUtf8(c.line));
    }

    // Times may come as ISO text or as a number of milliseconds, and this map uses one of each. It
    // has no priority, so the default Normal applies.
    const ScheduledActivityItem read = ScheduledActivityItem::fromMap(
        {{"expectedExecutionTime", "2026-03-14T08:30:00"}, {"actualCompletionTime", QDateTime(QDate(2026, 3, 14), QTime(9, 15)).toMSecsSinceEpoch()}},
        2);
    EXPECT_EQ(read.priority, u"Normal"_s);
    EXPECT_EQ(read.expectedExecutionTime->time(), QTime(8, 30));
    EXPECT_EQ(read.actualCompletionTime->time(), QTime(9, 15)) << "milliseconds since 1970, local time";
    EXPECT_EQ(priorityColour(u"high"_s), ListOrange);
    EXPECT_EQ(priorityColour(read.priority), ListText);
    // The colour at each of these points is pinned as a full ARGB value. A percentage above 100 is
    // treated as 100.
    EXPECT_EQ(completionColour(0), 0xFFF21000u);
    EXPECT_EQ(completionColour(25), 0xFFFF9800u);
    EXPECT_EQ(completionColour(150), 0xFF388E3Cu) << "limited to 100";
}

// The activity list's measures line is built of pieces: in Arabic it opens right to left, each name and figure
// is isolated and a figure's number keeps its unit, so "الماء" stays with its "40.0 L" and a name stays first.
TEST(ScheduledActivityRules, MeasureLinesReadInTheLanguagesDirection)
{
    const QString lri(QChar(0x2066)), fsi(QChar(0x2068)), pdi(QChar(0x2069)), rlm(QChar(0x200F)), nb(QChar(0x00A0));
    // Base units again: 25000 is shown as 25.0 kg, 40000 as 40.0 L and the dose of 500 as 0.5 L.
    const json feeding{{"activityType", "Feeding"}, {"valueTypeName", "Kibanda Mash"}, {"reportedValue", 25000},
                       {"waterVolume", 40000}};
    const json dose{{"activityType", "Medication"}, {"valueTypeName", "Amprolium"}, {"reportedValue", 500}};
    const json weighing{{"activityType", "WeightMonitoring"}, {"reportedValue", 1500}};
    struct Case {
        QString code;
        QString feeding, dose, weighing; // "%1" the table's word
    };
    // In Arabic the item name gets a run of its own and each number is tied to its unit by a space
    // that does not break. The plus sign and the parentheses stay outside those runs and follow
    // the direction of the line.
    const Case cases[] = {
        {u"en"_s, u"Kibanda Mash 25.0 kg + 40.0 L %1"_s, u"Amprolium (0.5 L)"_s, u"%1:\u00A01.5\u00A0kg"_s},
        {u"ar"_s,
         rlm + fsi + u"Kibanda Mash"_s + pdi + u" "_s + lri + u"25.0"_s + nb + u"kg"_s + pdi + u" + "_s + lri + u"40.0"_s +
             nb + u"L"_s + pdi + u" %1"_s,
         rlm + fsi + u"Amprolium"_s + pdi + u" ("_s + lri + u"0.5"_s + nb + u"L"_s + pdi + u")"_s,
         rlm + u"%1:"_s + nb + lri + u"1.5"_s + nb + u"kg"_s + pdi},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const auto t = locale::Translations::load(c.code);
        // Switches the figures before the lines are built, so that their direction marks match the
        // language under test.
        locale::useLanguageForFigures(*t);
        const auto line = [&](const json &map) {
            return scheduledActivityDetail(ScheduledActivityItem::fromMap(map, 1), nullptr, *t);
        };
        EXPECT_EQ(line(feeding), c.feeding.arg(t->translate(u"general.water"_s)));
        // The dose line contains no translated word and so has no %1 to fill. It is compared
        // directly, as QString::arg warns when the marker is missing.
        EXPECT_EQ(line(dose), c.dose);
        // A weighing is labelled with the word for a target, not with the one for weight used in
        // the report lines.
        EXPECT_EQ(line(weighing), c.weighing.arg(t->translate(u"general.target"_s)));
    }
    QLocale::setDefault(QLocale::c());
}

} // namespace tolvane::dashboard::test
