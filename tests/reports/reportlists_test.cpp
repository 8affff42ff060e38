// What a row of the recent reports, farm visits and produce sales lists shows, as tables: names that never
// borrow another type's, calendar-day labels, the summary line per kind in the farm's units and currency, the
// live countdown of a pending deletion, visit durations and badges, sale rows and when a sale may be reversed,
// and the visible-row window.
#include "reports/reportlists.h"

#include "locale/translations.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::reports {
namespace {

std::shared_ptr<const locale::Translations> english()
{
    static const auto t = locale::Translations::load(u"en"_s);
    return t;
}

struct RowsTest : ::testing::Test {
    RowsTest()
    {
        db::Farm farm;
        farm.farmId = 7;
        farm.farmName = u"Hillside"_s;
        context.farm = farm;
        context.types = types;
        context.currency = u"KES"_s;
        context.today = QDate(2026, 3, 14);
        context.now = QDateTime(QDate(2026, 3, 14), QTime(9, 30), Qt::UTC);
    }
    std::vector<db::TypeRow> types{
        {20, u"Feeding Report"_s, u"report_type"_s, std::nullopt, std::nullopt, false},
        {40, u"Eggs"_s, u"produce_type"_s, std::nullopt, std::nullopt, false},
        {60, u"Newcastle"_s, u"illness_type"_s, std::nullopt, std::nullopt, false},
        {70, u"Veterinarian"_s, u"visitor_type"_s, std::nullopt, std::nullopt, false},
        {80, u"Eggs"_s, u"feed_type"_s, std::nullopt, std::nullopt, false},
    };
    ReportRowContext context;
    const locale::Translations &t = *english();
};

TEST_F(RowsTest, AReportIsNamedByItsOwnTypeOrKindAndNeverByAnotherType)
{
    struct Case {
        const char *name;
        json row;
        QString shown;
    } cases[] = {
        {"the farm's type", {{"report_type_id", 20}, {"report_type", "Feeding Report"}}, u"Feeding Report"_s},
        // An id the farm lacks used to take the first type of the list.
        {"an id the farm lacks", {{"report_type_id", 999}, {"report_type", "Unknown Report"}}, u"Unknown report"_s},
        {"no type, the report's own kind", {{"report_type_id", 0}, {"report_type_name", "ProduceSale"}}, u"Produce sale"_s},
        {"a kind without a text", {{"report_type_id", 0}, {"report_type_name", "Grazing"}}, u"Grazing"_s},
        {"only a name", {{"report_type", "Spraying"}}, u"Spraying"_s},
        {"nothing at all", json::object(), u"Unknown report"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reportDisplayName(c.row, context, t), c.shown);
    }
    EXPECT_EQ(reportTypeIcon(u"Feeding Report"_s), u"restaurant"_s);
    EXPECT_EQ(reportTypeColor(u"Illness"_s), 0xfff44336u);
    EXPECT_EQ(reportTypeColor(u"Mortality"_s), 0xdd000000u);
    EXPECT_EQ(reportTypeIcon(u"ProduceSale"_s), u"egg"_s);
    EXPECT_EQ(reportTypeIcon(u"Weight"_s), u"description"_s);
    EXPECT_EQ(reportTypeColor(u"Weight"_s), 0xff9e9e9eu);
}

TEST_F(RowsTest, ReportDaysAreCountedInCalendarDays)
{
    const QDate today(2026, 3, 14);
    struct Case {
        QDate day;
        std::optional<qint64> seconds;
        QString shown;
    } cases[] = {
        {today, 9 * 3600 + 5 * 60, u"Today 09:05"_s},
        {today.addDays(-1), 23 * 3600, u"Yesterday 23:00"_s},
        {today.addDays(-3), std::nullopt, u"3 days ago"_s},
        {today.addDays(-7), 60, u"7 days ago 00:01"_s},
        {today.addDays(-8), std::nullopt, u"Mar 6"_s},
        // A day after today is no "-1 days ago".
        {today.addDays(2), std::nullopt, u"Mar 16"_s},
    };
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.day.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(reportRelativeDateLabel(c.day, c.seconds, today, t), c.shown);
    }
}

TEST_F(RowsTest, TheSummaryLineSaysWhatEachKindOfReportSays)
{
    struct Case {
        const char *name;
        json row;
        std::optional<QString> line;
    } cases[] = {
        {"feed and water at a coop",
         {{"feed_quantity_formatted", "12.0 kg"}, {"water_volume_formatted", "0"}, {"scope_type", "Coop"},
          {"scope_name", "Pen 1A1"}},
         u"12.0 kg feed • Scope: Pen 1A1"_s},
        {"produce of a type of another category with the same id", // the produce takes its own type id's name
         {{"produce_quantity_formatted", "30"}, {"product_type_id", 40}, {"scope_type", "Animal"}, {"scope_name", "#4"}},
         u"30 Eggs"_s},
        {"produce of a type the farm lacks names only the quantity",
         {{"produce_quantity_formatted", "30"}, {"product_type_id", 999}}, u"30"_s},
        {"a visitor", {{"visitor_name", "Dr. Wambui"}, {"visitor_type_id", 70}}, u"Veterinarian • Dr. Wambui"_s},
        {"one death", {{"mortality_count", 1}}, u"1 animal"_s},
        {"illness with short symptoms",
         {{"illness_count", 3}, {"illness_type_id", 60}, {"symptoms", std::string(29, 's')}},
         u"3 animals • Newcastle • "_s + QString(29, u's')},
        {"illness with symptoms of 30 characters", {{"illness_count", 3}, {"symptoms", std::string(30, 's')}},
         u"3 animals"_s},
        {"an illness type the farm lacks is left out", {{"illness_type_id", 999}}, std::nullopt},
        {"a medication without dosage or scope", {{"medication_name", "Amprolium"}}, u"Amprolium"_s},
        {"stock moved", {{"inventory_action", "transfer"}, {"quantity", 4}, {"item_type_name", "Vaccine"},
                         {"from_scope", "Building"}, {"to_scope", "Coop"}},
         u"Transferred • 4 Vaccine • Building → Coop"_s},
        // The farm's currency, not "$".
        {"a part-paid sale", {{"sale_id", 3}, {"buyer_name", "Hotel Kivu"}, {"total_amount", 2.5}, {"paid_amount", "2"}},
         u"Hotel Kivu • KES 2.50 (KES 2.00 paid)"_s},
        {"an unpaid sale", {{"sale_id", 3}, {"total_amount", "4"}}, u"KES 4.00 (unpaid)"_s},
        {"nothing to summarise", {{"report_type", "Feed"}}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reportDetailsLine(c.row, context, t), c.line);
    }
    ReportRowContext unloaded = context;
    unloaded.farm.reset();
    EXPECT_EQ(reportDetailsLine(json{{"medication_name", "Amprolium"}}, unloaded, t), std::nullopt);
}

TEST_F(RowsTest, APendingDeletionCountsItsHoursDownFromItsDeadline)
{
    const json row{{"deletion_status", "pending_deletion"}, {"hours_remaining", 5},
                   {"deletion_deadline", "2026-03-14T14:45:00Z"}};
    EXPECT_TRUE(isPendingDeletion(row));
    EXPECT_EQ(hoursRemaining(row, context.now), 5);
    EXPECT_EQ(hoursRemaining(row, context.now.addSecs(2 * 3600)), 3);
    EXPECT_EQ(hoursRemaining(row, context.now.addDays(1)), 0);
    EXPECT_EQ(hoursRemaining(json{{"hours_remaining", 0}}, context.now), 0);
    EXPECT_EQ(hoursRemaining(json{{"deletion_status", "pending_deletion"}}, context.now), std::nullopt);
    EXPECT_FALSE(isPendingDeletion(json{{"deletion_status", nullptr}}));
}

TEST(RowWindow, SmallScrollsKeepTheWindowAndLargeOnesMoveIt)
{
    const RowWindow start{};
    EXPECT_EQ(movedRowWindow(start, 0, 800), std::nullopt);          // rows 0..10 in view: 0..15 within margin
    EXPECT_EQ(movedRowWindow(start, 5 * 80, 800), std::nullopt);     // five rows down
    EXPECT_EQ(movedRowWindow(start, 11 * 80, 800), (RowWindow{6, 26})); // eleven rows down
    EXPECT_EQ(movedRowWindow({200, 220}, 0, 800), (RowWindow{0, 15}));
}

TEST(Visits, DurationsStatusesAndVisitorTypes)
{
    const locale::Translations &t = *english();
    struct Duration {
        std::optional<qint64> minutes;
        QString shown;
    } durations[] = {{45, u"45m"_s}, {59, u"59m"_s}, {60, u"1h"_s}, {90, u"1h 30m"_s}, {125, u"2h 5m"_s},
                     {-5, u"-5m"_s}, {std::nullopt, t.translate(u"farmVisit.info.noDuration"_s)}};
    for (const Duration &d : durations)
        EXPECT_EQ(visitDurationLabel(d.minutes, t), d.shown);
    EXPECT_EQ(visitorTypeIcon(u"Veterinarian"_s), u"medical_services"_s);
    EXPECT_EQ(visitorTypeColor(u"Veterinarian"_s), 0xfff44336u);
    EXPECT_EQ(visitorTypeColor(u"vet"_s), 0xff9e9e9eu);
    EXPECT_EQ(visitStatusColor(u"In_Progress"_s), 0xffff9800u);
    EXPECT_EQ(visitStatusColor(u"CANCELLED"_s), 0xfff44336u);
    EXPECT_EQ(visitorTypeLabel(u"Supplier"_s, t), u"Supplier"_s);
    EXPECT_EQ(visitorTypeLabel(u"Beekeeper"_s, t), u"Beekeeper"_s);

    const json visit{{"visitId", 12}, {"visitorName", "Joseph"}, {"visitorType", "Supplier"}, {"purpose", "Delivery"},
                     {"visitDate", "2026-03-14T00:00:00.000+03:00"}, {"duration", 90}, {"arrivalTime", 1773468000},
                     {"notes", ""}, {"status", "Completed"}};
    const std::optional<FarmVisitItem> item = FarmVisitItem::fromMap(visit, 2);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, 3);
    EXPECT_EQ(item->durationMinutes, 90);
    EXPECT_EQ(item->visitDate.date(), QDate(2026, 3, 14));
    EXPECT_EQ(item->arrivalTime, 1773468000);
    EXPECT_EQ(FarmVisitItem::fromMap(json{{"visitId", "12"}}, 0), std::nullopt);
}

TEST_F(RowsTest, ASaleRowShowsItsPartsAndMayBeReversedOnlyInsideItsWindow)
{
    const json base{{"sale_id", 9},          {"produce_type_id", 40},   {"quantity", 30},
                    {"total_amount", 100},   {"paid_amount", 40},       {"currency_code", "EUR"},
                    {"payment_status", "Fully_Paid"}, {"sale_time", "2026-03-14T14:05:00.000+03:00"},
                    {"buyer_name", "Hotel Kivu"}, {"seller_name", "John"}, {"data_report_id", 77},
                    {"hours_remaining", 1}};
    const ProduceSaleRow row = produceSaleRow(base, types, t);
    EXPECT_EQ(row.productName, u"Eggs"_s);
    EXPECT_EQ(row.timeText, u"14:05"_s);
    EXPECT_EQ(row.statusColor, 0xff4caf50u);
    EXPECT_EQ(row.quantityText, u"30.0"_s);
    EXPECT_EQ(row.totalText, u"EUR 100.00"_s);
    EXPECT_EQ(row.paidText, u" (40.00)"_s);
    EXPECT_EQ(row.personText, u"Hotel Kivu"_s);
    EXPECT_EQ(row.reversalReportId, 77);

    struct Case {
        const char *name;
        json change;
        bool reversible;
    } cases[] = {
        {"no hours left", {{"hours_remaining", 0}}, false},
        {"hours unknown", {{"hours_remaining", nullptr}}, false},
        {"no report", {{"data_report_id", nullptr}}, false},
        {"an hour left", {{"hours_remaining", 1}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        json sale = base;
        sale.update(c.change);
        EXPECT_EQ(produceSaleRow(sale, types, t).reversible(), c.reversible);
    }
    json other = base;
    other.update(json{{"paid_amount", 100}, {"payment_status", "bartered"}, {"sale_time", "not a time"},
                      {"buyer_name", ""}, {"currency_code", nullptr}, {"produce_type_id", 80}});
    const ProduceSaleRow plain = produceSaleRow(other, types, t);
    EXPECT_EQ(plain.paidText, QString());
    EXPECT_EQ(plain.totalText, u"USD 100.00"_s);
    EXPECT_EQ(plain.statusColor, 0xff9e9e9eu);
    EXPECT_EQ(plain.timeText, QString());
    EXPECT_EQ(plain.personText, u"John"_s);
    EXPECT_FALSE(plain.personIsBuyer);
    // Type 80 is a feed type: no produce of that id.
    EXPECT_EQ(plain.productName, t.translate(u"common.unknown"_s));
}

} // namespace
} // namespace tolvane::reports
