/*
 * Runs a preferences controller over fake storage services and checks its state before and after
 * one load event. What was put in the secure store comes back as typed fields, and whatever is
 * absent or unreadable takes a default.
 */
#include "settings/preferencescontroller.h"
#include "settings/securestorage.h"

#include "support/core/coro.h"
#include "support/core/fakeservices.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane::settings;

TEST(PreferencesController, StaysInitialUntilLoadedThenReadsEntriesWithDefaults)
{
    tolvane::engine::Channels channels;
    tolvane::test::FakeServices services(channels);
    tolvane::settings::SecureStorage secure(channels);
    PreferencesController controller(secure);
    EXPECT_TRUE(std::holds_alternative<PreferencesInitial>(controller.state()));

    // Three keys are seeded, one of them unusable as a number, so the language and both formats
    // can only come from defaults.
    services.secureStore.insert(u"themeMode"_s, u"dark"_s);
    services.secureStore.insert(u"preferred_produce_id"_s, u"seven"_s);
    services.secureStore.insert(u"unit_weight"_s, u"lb"_s);
    ASSERT_TRUE(tolvane::test::runTask(controller.add(LoadPreferencesEvent{})));
    const auto &loaded = std::get<PreferencesLoaded>(controller.state());
    EXPECT_EQ(loaded.themeMode, ThemeMode::Dark);
    EXPECT_EQ(loaded.language, u"en"_s);
    EXPECT_EQ(loaded.preferredProduceId, 1); // not an integer
    // The vector comparison also fixes the order of the units; weight alone comes from the store.
    const std::vector<std::pair<QString, QString>> units{
        {u"weight"_s, u"lb"_s}, {u"volume"_s, u"L"_s}, {u"temperature"_s, u"°C"_s}, {u"area"_s, u"ha"_s}};
    EXPECT_EQ(loaded.units, units);
    EXPECT_EQ(loaded.dateFormat, u"MM/dd/yyyy"_s);
    EXPECT_EQ(loaded.timeFormat, u"HH:mm"_s);
}
