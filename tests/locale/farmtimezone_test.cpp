/*
 * Pins how a UTC offset label becomes signed minutes.
 */
#include "locale/farmtimezone.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::locale::parseUtcOffset;

TEST(FarmTimezone, UtcOffsetLabels)
{
    struct Case {
        QString label;
        int minutes;
    };
    // The sign covers the minutes too: UTC-03:30 is -(3 × 60 + 30) = -210. Labels without a
    // readable offset give 0.
    const Case cases[] = {
        {u"UTC+05:30"_s, 330}, {u"UTC-03:30"_s, -210}, {u"UTC+5"_s, 300}, {u"UTC"_s, 0},   {u""_s, 0},
        {u"GMT+1"_s, 0},       {u"UTC 5"_s, 300},      {u"UTC+x"_s, 0},  {u"UTC-11"_s, -660},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseUtcOffset(c.label).count(), c.minutes) << c.label.toStdString();
}
