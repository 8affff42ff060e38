/*
 * Checks that reading the farm's time zone label gives the stored text, and "UTC" when nothing is
 * stored or the secure store fails.
 */
#include "settings/farmtimezonelabel.h"
#include "settings/securestorage.h"

#include "support/core/coro.h"
#include "support/core/fakeservices.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(FarmTimezone, StoredLabelOrUtc)
{
    tolvane::engine::Channels channels;
    tolvane::test::FakeServices services(channels);
    tolvane::settings::SecureStorage secure(channels);
    EXPECT_EQ(tolvane::test::runTask(tolvane::settings::readFarmTimezone(secure)).value(), u"UTC"_s);
    services.secureStore.insert(u"farmTimezone"_s, u"UTC+03:00"_s);
    EXPECT_EQ(tolvane::test::runTask(tolvane::settings::readFarmTimezone(secure)).value(), u"UTC+03:00"_s);
    // The stored label is still in place, so "UTC" now comes from the failing read and not from a
    // missing entry.
    services.secureStoreFailure = u"locked"_s;
    EXPECT_EQ(tolvane::test::runTask(tolvane::settings::readFarmTimezone(secure)).value(), u"UTC"_s);
}
