/*
 * Drives three layers over in-memory service channels: a preferences store that reads the channel,
 * a settings store that decides where and under which key a value is kept, and a controller that
 * turns events into states. Tests seed or inspect the fake services directly and go through the
 * upper layers for the rest. Coroutines run to their end through runTask, except where two are
 * started together to check how they overlap.
 */
#include "settings/preferencesstore.h"
#include "settings/settingscontroller.h"
#include "settings/settingsstore.h"
#include "engine/servicechannels.h"
#include "settings/securestorage.h"

#include "support/core/coro.h"
#include "support/core/fakeservices.h"

#include <QtCore/QCborArray>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using nlohmann::json;
using namespace tolvane::settings;
using tolvane::test::runTask;
using tolvane::test::waitUntil;
namespace ch = tolvane::engine::services;

namespace {

// Members are built in declaration order and each takes earlier ones by name, so channels has to
// stay first and both lower stores have to come before the settings store.
class SettingsTest : public ::testing::Test {
protected:
    tolvane::engine::Channels channels;
    tolvane::test::FakeServices services{channels};
    tolvane::settings::SecureStorage secure{channels};
    PreferencesStore preferences{channels};
    SettingsStore store{preferences, secure};
};

} // namespace

TEST_F(SettingsTest, UserSettingsGoToTheirStoreUnderTheUserIdAndKey)
{
    // One value of each kind: text, bool, list and map. Three land in plain preferences as "42_"
    // plus the key, while the dashboard widget list goes to the secure store as JSON text.
    ASSERT_TRUE(runTask(store.setUserSetting(u"42"_s, u"dateFormat"_s, "dd/MM/yyyy")));
    ASSERT_TRUE(runTask(store.setUserSetting(u"42"_s, u"pushNotifications"_s, false)));
    ASSERT_TRUE(runTask(store.setUserSetting(u"42"_s, u"finance_dashboard_widgets"_s, json::array({"balance", "cashFlow"}))));
    ASSERT_TRUE(runTask(store.setUserSetting(u"42"_s, u"autoLockTimeout"_s, json::object({{"minutes", 5}}))));

    EXPECT_EQ(services.preferences.value(u"42_dateFormat"_s), QCborValue(u"dd/MM/yyyy"_s));
    EXPECT_EQ(services.preferences.value(u"42_pushNotifications"_s), QCborValue(false));
    EXPECT_EQ(services.secureStore.value(u"42_finance_dashboard_widgets"_s), u"[\"balance\",\"cashFlow\"]"_s);
    EXPECT_EQ(services.preferences.value(u"42_autoLockTimeout"_s), QCborValue(u"{\"minutes\":5}"_s)); // a map as its JSON text

    // Reads one key as one type. An empty expected value stands both for a key that was never
    // stored and for a stored value of another type.
    struct Case {
        QString key;
        SettingType type;
        std::optional<json> expected;
    };
    const Case cases[] = {
        {u"dateFormat"_s, SettingType::Text, json("dd/MM/yyyy")},
        {u"dateFormat"_s, SettingType::Bool, std::nullopt},                      // stored as text
        {u"pushNotifications"_s, SettingType::Bool, json(false)},
        {u"autoLockTimeout"_s, SettingType::Map, json::object({{"minutes", 5}})}, // decoded back
        {u"finance_dashboard_widgets"_s, SettingType::TextList, json::array({"balance", "cashFlow"})},
        {u"finance_dashboard_widgets"_s, SettingType::Text, json("[\"balance\",\"cashFlow\"]")},
        {u"timeFormat"_s, SettingType::Text, std::nullopt},
    };
    for (const Case &c : cases) {
        // The outer result must be present before it is dereferenced; the optional inside it is
        // the answer, and there nullopt can be correct.
        const auto value = runTask(store.getUserSetting(u"42"_s, c.key, c.type));
        ASSERT_TRUE(value);
        EXPECT_EQ(*value, c.expected) << c.key.toStdString();
    }
    const auto all = runTask(store.getUserSettings(u"42"_s));
    ASSERT_TRUE(all);
    // Only the plain preferences are gathered, so the widget list is missing, and the map stays as
    // its JSON text because no type is given to decode it by. The exact string also pins the order
    // of the keys.
    EXPECT_EQ(all->dump(), R"({"dateFormat":"dd/MM/yyyy","pushNotifications":false,"autoLockTimeout":"{\"minutes\":5}"})");
}

TEST_F(SettingsTest, ClearingAUserLeavesUsersWhoseIdStartsTheSame)
{
    // The underscore has to be part of the match: "12_" fits "12_dateFormat" but not
    // "123_dateFormat". Of the three preferences, two are left, among them "theme", which belongs
    // to no user.
    services.preferences.insert(u"12_dateFormat"_s, u"a"_s);
    services.preferences.insert(u"123_dateFormat"_s, u"b"_s);
    services.preferences.insert(u"theme"_s, u"light"_s);
    services.secureStore.insert(u"12_analytics_dashboard_widgets"_s, u"[]"_s);
    services.secureStore.insert(u"123_analytics_dashboard_widgets"_s, u"[]"_s);
    ASSERT_TRUE(runTask(store.clearUserData(u"12"_s)));
    EXPECT_EQ(services.preferences.keys().size(), 2);
    EXPECT_TRUE(services.preferences.contains(u"123_dateFormat"_s));
    EXPECT_EQ(services.secureStore.keys(), QList<QString>{u"123_analytics_dashboard_widgets"_s});
}

TEST_F(SettingsTest, DeviceSettingsAreLimitedToTheDeviceKeys)
{
    // The key check throws through runTask, so the line after the call is reached only if the key
    // was accepted.
    try {
        runTask(store.setDeviceSetting(u"dateFormat"_s, "x"));
        ADD_FAILURE() << "expected an argument error";
    } catch (const SettingKeyError &e) {
        EXPECT_STREQ(e.what(), "dateFormat is not a device-specific setting");
    }
    ASSERT_TRUE(runTask(store.setDeviceSetting(u"language_dialog_shown"_s, true)));
    // Device settings are stored under the bare key, with no user id in front.
    EXPECT_EQ(services.preferences.value(u"language_dialog_shown"_s), QCborValue(true));
}

TEST(PreferencesStore, ConcurrentFirstUsersShareOneRead)
{
    tolvane::engine::Channels channels;
    int reads = 0;
    // Counts the full reads and holds each one open for 20 ms, long enough for a second caller to
    // arrive while the first is still waiting. Other methods answer null.
    channels.registerChannel(ch::preferences::Channel, [&](const QString &method, const QCborValue &) -> QCoro::Task<QCborValue> {
        if (method == ch::preferences::GetAll) {
            ++reads;
            co_await QCoro::sleepFor(20ms);
            co_return QCborMap{{u"theme"_s, u"light"_s}};
        }
        co_return QCborValue(nullptr);
    });
    PreferencesStore store(channels);
    // Both tasks are started before either is run to its end. Finishing the first before starting
    // the second would only show that a completed read is reused, not that a pending one is
    // shared.
    auto a = store.get(u"theme"_s);
    auto b = store.get(u"language"_s);
    EXPECT_EQ(runTask(std::move(a)).value(), std::optional<QCborValue>(u"light"_s));
    // A key that the shared answer lacks gives an empty optional and causes no second read.
    EXPECT_EQ(runTask(std::move(b)).value(), std::nullopt);
    EXPECT_EQ(reads, 1);
}

TEST_F(SettingsTest, LoadPicksThemeLanguageAndTheFirstRunChooser)
{
    struct Case {
        const char *name;
        std::optional<QString> theme;
        std::optional<QString> language;
        std::optional<bool> dialogShown;
        QString deviceLocale;
        SettingsLoaded expected;
    };
    // The chooser shows when no supported language is stored and it was not marked as shown. For
    // "xx" with "iw_IL" the stored code is dropped, the device's "iw" becomes "he", and the
    // chooser opens; with "xx" and the mark set, "cn" becomes "zh" and it stays closed. An unknown
    // theme such as "blue" runs as Dark but keeps its name.
    const Case cases[] = {
        {"first run", {}, {}, {}, u"de_DE"_s, {ThemeMode::Dark, u"dark"_s, u"de"_s, u"de"_s, true}},
        {"stored choice", u"light"_s, u"fr"_s, true, u"de_DE"_s, {ThemeMode::Light, u"light"_s, u"fr"_s, u"fr"_s, false}},
        {"unknown theme keeps its name", u"blue"_s, u"fr"_s, {}, u"en_US"_s, {ThemeMode::Dark, u"blue"_s, u"fr"_s, u"fr"_s, false}},
        {"unsupported stored language", u"system"_s, u"xx"_s, false, u"iw_IL"_s, {ThemeMode::System, u"system"_s, u"he"_s, u"he"_s, true}},
        {"chooser already handled", {}, u"xx"_s, true, u"cn"_s, {ThemeMode::Dark, u"dark"_s, u"zh"_s, u"zh"_s, false}},
        {"unsupported device language", {}, {}, {}, u"id_ID"_s, {ThemeMode::Dark, u"dark"_s, u"en"_s, u"en"_s, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        services.preferences = {};
        if (c.theme)
            services.preferences.insert(u"theme"_s, *c.theme);
        if (c.language)
            services.preferences.insert(u"language"_s, *c.language);
        if (c.dialogShown)
            services.preferences.insert(u"language_dialog_shown"_s, *c.dialogShown);
        // New stores for each case, so nothing read for the case before can answer this one.
        PreferencesStore freshPreferences(channels);
        SettingsStore freshStore(freshPreferences, secure);
        SettingsController controller(freshStore, [&] { return c.deviceLocale; });
        ASSERT_TRUE(runTask(controller.add(LoadSettingsEvent{})));
        ASSERT_TRUE(std::holds_alternative<SettingsLoaded>(controller.state()));
        EXPECT_EQ(std::get<SettingsLoaded>(controller.state()), c.expected);
    }
}

TEST_F(SettingsTest, ChangesStoreAndUpdateTheLoadedState)
{
    SettingsController controller(store, [] { return u"en_GB"_s; });
    // Before anything is loaded a change is stored but changes no state.
    ASSERT_TRUE(runTask(controller.add(ThemeChangeRequested{u"light"_s})));
    EXPECT_TRUE(std::holds_alternative<SettingsInitial>(controller.state()));
    EXPECT_EQ(services.preferences.value(u"theme"_s), QCborValue(u"light"_s));

    ASSERT_TRUE(runTask(controller.add(LoadSettingsEvent{})));
    // The code "cn" is turned into "zh" before it is stored, and choosing a language also marks
    // the chooser as handled.
    ASSERT_TRUE(runTask(controller.add(LanguageChangeRequested{u"cn"_s})));
    auto loaded = std::get<SettingsLoaded>(controller.state());
    EXPECT_EQ(loaded.themeMode, ThemeMode::Light);
    EXPECT_EQ(loaded.languageCode, u"zh"_s);
    EXPECT_FALSE(loaded.showLanguageDialog);
    EXPECT_EQ(services.preferences.value(u"language"_s), QCborValue(u"zh"_s));
    EXPECT_EQ(services.preferences.value(u"language_dialog_shown"_s), QCborValue(true));

    // Overlapping events build on each other's emits.
    auto theme = controller.add(ThemeChangeRequested{u"system"_s});
    // Started while the theme change may still be under way, so neither task has been run to its
    // end yet.
    auto dismissed = controller.add(LanguageDialogDismissed{});
    ASSERT_TRUE(runTask(std::move(theme)));
    ASSERT_TRUE(runTask(std::move(dismissed)));
    // The earlier variable is a copy and has to be fetched again. If the dismissal had emitted the
    // state it saw at its start, Light would be back here.
    loaded = std::get<SettingsLoaded>(controller.state());
    EXPECT_EQ(loaded.themeMode, ThemeMode::System);
    EXPECT_EQ(loaded.languageCode, u"zh"_s);
}

TEST(SettingsController, AFailingStoreGivesTheFailedState)
{
    tolvane::engine::Channels channels;
    tolvane::test::FakeServices services(channels);
    // Registered after the fakes so that this handler takes the place of theirs; every method on
    // the preferences channel now throws.
    channels.registerSyncChannel(ch::preferences::Channel, [](const QString &, const QCborValue &) -> QCborValue {
        throw tolvane::engine::ChannelError(u"io"_s, u"disk full"_s);
    });
    tolvane::settings::SecureStorage secure(channels);
    PreferencesStore preferences(channels);
    SettingsStore store(preferences, secure);
    SettingsController controller(store);
    // The task itself still succeeds, because the controller turns the channel error into a state
    // instead of letting it escape.
    ASSERT_TRUE(runTask(controller.add(LoadSettingsEvent{})));
    EXPECT_TRUE(std::holds_alternative<SettingsFailed>(controller.state()));
}
