// What a row of the recent reports and farm visits lists shows besides what the cards show alike, as tables:
// report kinds' icons, calendar-day labels, visitor badges, the visit of a computed map, and the visible-row
// window.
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

TEST(Reports, KindsHaveTheirIconsAndDaysAreCountedInCalendarDays)
{
    EXPECT_EQ(reportTypeIcon(u"Feeding Report"_s), u"restaurant"_s);
    EXPECT_EQ(reportTypeColor(u"Illness"_s), 0xfff44336u);
    EXPECT_EQ(reportTypeColor(u"Mortality"_s), 0xdd000000u);
    EXPECT_EQ(reportTypeIcon(u"ProduceSale"_s), u"egg"_s);
    EXPECT_EQ(reportTypeIcon(u"Weight"_s), u"description"_s);
    EXPECT_EQ(reportTypeColor(u"Weight"_s), 0xff9e9e9eu);

    const locale::Translations &t = *english();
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

TEST(RowWindow, SmallScrollsKeepTheWindowAndLargeOnesMoveIt)
{
    const RowWindow start{};
    EXPECT_EQ(movedRowWindow(start, 0, 800), std::nullopt);          // rows 0..10 in view: 0..15 within margin
    EXPECT_EQ(movedRowWindow(start, 5 * 80, 800), std::nullopt);     // five rows down
    EXPECT_EQ(movedRowWindow(start, 11 * 80, 800), (RowWindow{6, 26})); // eleven rows down
    EXPECT_EQ(movedRowWindow({200, 220}, 0, 800), (RowWindow{0, 15}));
}

TEST(Visits, VisitorTypesAndTheVisitOfAComputedMap)
{
    EXPECT_EQ(visitorTypeIcon(u"Veterinarian"_s), u"medical_services"_s);
    EXPECT_EQ(visitorTypeColor(u"Veterinarian"_s), 0xfff44336u);
    EXPECT_EQ(visitorTypeColor(u"vet"_s), 0xff9e9e9eu);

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

} // namespace
} // namespace tolvane::reports
