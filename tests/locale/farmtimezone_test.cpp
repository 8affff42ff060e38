#include "locale/farmtimezone.h"
#include "settings/securestorage.h"

#include "support/core/coro.h"
#include "support/core/fakeservices.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::locale::parseUtcOffset;

TEST(FarmTimezone, UtcOffsetLabels)
{
    struct Case {
        QString label;
        int minutes;
    };
    const Case cases[] = {
        {u"UTC+05:30"_s, 330}, {u"UTC-03:30"_s, -210}, {u"UTC+5"_s, 300}, {u"UTC"_s, 0},   {u""_s, 0},
        {u"GMT+1"_s, 0},       {u"UTC 5"_s, 300},      {u"UTC+x"_s, 0},  {u"UTC-11"_s, -660},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseUtcOffset(c.label).count(), c.minutes) << c.label.toStdString();
}

TEST(FarmTimezone, StoredLabelOrUtc)
{
    tolvane::engine::Channels channels;
    tolvane::test::FakeServices services(channels);
    tolvane::settings::SecureStorage secure(channels);
    EXPECT_EQ(tolvane::test::runTask(tolvane::locale::readFarmTimezone(secure)).value(), u"UTC"_s);
    services.secureStore.insert(u"farmTimezone"_s, u"UTC+03:00"_s);
    EXPECT_EQ(tolvane::test::runTask(tolvane::locale::readFarmTimezone(secure)).value(), u"UTC+03:00"_s);
    services.secureStoreFailure = u"locked"_s;
    EXPECT_EQ(tolvane::test::runTask(tolvane::locale::readFarmTimezone(secure)).value(), u"UTC"_s);
}
