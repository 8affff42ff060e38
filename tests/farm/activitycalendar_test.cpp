// When an activity is due (one-off on its date; repeating on its weekdays from its date through its end) and how
// priorities rank, as every activity list and figure reads them.
#include "farm/activitycalendar.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tolvane::farm {

namespace {

qint64 dayOf(int year, int month, int day)
{
    return QDate(2020, 1, 1).daysTo(QDate(year, month, day));
}

db::ActivityMaster master(qint64 first, std::optional<int> bits, std::optional<qint64> end = std::nullopt)
{
    db::ActivityMaster m;
    m.expectedExecutionDate = first;
    if (bits)
        m.repeatFrequency = QByteArray(1, char(*bits));
    m.repeatEndDate = end;
    return m;
}

std::vector<qint64> dueDays(const db::ActivityMaster &m, qint64 from, qint64 to)
{
    std::vector<qint64> out;
    for (qint64 day = from; day <= to; ++day)
        if (masterFallsOn(m, day))
            out.push_back(day);
    return out;
}

} // namespace

TEST(ActivityCalendar, DueDays)
{
    EXPECT_EQ(weekdayOf(0), 3); // 2020-01-01 was a Wednesday
    EXPECT_EQ(weekdayOf(dayOf(2024, 3, 3)), 0);
    EXPECT_EQ(weekdayOf(-1), 2);

    // A one-off activity dated day 1525 is due on 2024-03-05 only.
    EXPECT_EQ(dueDays(master(1525, std::nullopt), 1500, 1560), (std::vector<qint64>{dayOf(2024, 3, 5)}));
    EXPECT_EQ(dueDays(master(1525, 0), 1500, 1560), (std::vector<qint64>{1525})) << "no weekday: a one-off";

    // From Thursday day 1520 to day 1530 on Mondays and Thursdays.
    const int mondayThursday = (1 << 1) | (1 << 4);
    EXPECT_EQ(dueDays(master(1520, mondayThursday, 1530), 1500, 1560),
              (std::vector<qint64>{dayOf(2024, 2, 29), dayOf(2024, 3, 4), dayOf(2024, 3, 7)}));
    // Without an end it goes on every later Monday and Thursday.
    const std::vector<qint64> open = dueDays(master(1520, mondayThursday), 1500, 1560);
    ASSERT_EQ(open.size(), 12u);
    EXPECT_EQ(open.front(), 1520);
    for (qint64 day : open)
        EXPECT_TRUE(weekdayOf(day) == 1 || weekdayOf(day) == 4) << day;
}

TEST(ActivityCalendar, PriorityRanks)
{
    struct Case {
        const char *name;
        int rank;
    };
    for (const Case &c : {Case{"Urgent", 0}, Case{"Critical", 0}, Case{"High", 1}, Case{"Normal", 2},
                          Case{"Medium", 2}, Case{"Low", 3}, Case{"urgent", 4}, Case{"Someday", 4}, Case{"", 4}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(priorityRank(QString::fromUtf8(c.name)), c.rank);
    }
}

} // namespace tolvane::farm
