/*
 * Tests the logic behind the version warnings without the real dialogs. A VersionStatus, read from
 * JSON or from a claim in the stored token, gives a level by its days left; the level sets the
 * texts and the interval between showings. VersionWarnings asks its history whether a level is
 * due, records it and then calls the target, and a reminder repeats that check. The fixture uses a
 * short real reminder timing but a clock moved by hand, so hours pass at once. The last test
 * covers opening the download page through the launcher channel.
 */
#include "access/versionwarnings.h"

#include "support/core/accesstestkit.h"
#include "locale/translations.h"
#include "engine/servicechannels.h"
#include "net/authcontroller.h"
#include "access/downloadpage.h"
#include "net/localtimestamp.h"
#include "support/core/nettestkit.h"
#include "support/core/coro.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::net;
using namespace tolvane::access;
using nlohmann::json;

namespace {

// Any status built here qualifies for a warning; tests that need a silent one change showWarning
// or status afterwards.
VersionStatus scheduledStatus(std::optional<qint64> days, std::optional<QString> message = std::nullopt)
{
    return VersionStatus{QString::fromUtf16(VersionStatus::ScheduledDeactivation), true, days, std::move(message)};
}

std::shared_ptr<const locale::Translations> englishTexts()
{
    return locale::Translations::load(u"en"_s);
}

} // namespace

TEST(VersionStatusTest, LevelsByDaysLeft)
{
    // The cases sit on both sides of each boundary: up to 3 days is urgent, a passed deadline
    // included, 4 to 7 is soon, and 8 or more is normal. Unknown days also give normal.
    const std::pair<std::optional<qint64>, VersionWarningLevel> cases[] = {
        {-2, VersionWarningLevel::urgent}, {0, VersionWarningLevel::urgent}, {3, VersionWarningLevel::urgent},
        {4, VersionWarningLevel::soon},    {7, VersionWarningLevel::soon},   {8, VersionWarningLevel::normal},
        {std::nullopt, VersionWarningLevel::normal},
    };
    // The -999 only labels the case without days in a failure message.
    for (const auto &[days, level] : cases)
        EXPECT_EQ(versionWarningLevel(scheduledStatus(days)), level) << days.value_or(-999);
    // These names are also the keys under which the history stores its timestamps, so changing one
    // would orphan the entries already stored.
    EXPECT_EQ(versionWarningLevelName(VersionWarningLevel::urgent), u"version_urgent"_s);
    EXPECT_EQ(versionWarningLevelName(VersionWarningLevel::soon), u"version_soon"_s);
    EXPECT_EQ(versionWarningLevelName(VersionWarningLevel::normal), u"version_normal"_s);
}

TEST(VersionStatusTest, ReadsTheClaimAndRefusesWrongTypes)
{
    // clientVersion has no counterpart in the result: the status equals one built without it.
    const VersionStatus read = VersionStatus::fromJson(
        json{{"status", "scheduled_deactivation"}, {"showWarning", true}, {"daysUntilDeactivation", 5},
             {"message", "Soon"}, {"clientVersion", "0.9"}});
    EXPECT_EQ(read, scheduledStatus(5, u"Soon"_s));
    EXPECT_TRUE(read.wantsWarning());
    EXPECT_FALSE(VersionStatus::fromJson(json{{"status", "scheduled_deactivation"}}).wantsWarning()) << "absent: false";
    EXPECT_FALSE(VersionStatus::fromJson(json{{"status", "active"}, {"showWarning", true}}).wantsWarning());
    // An explicit null reads like an absent member, whereas a value of the wrong type is refused.
    EXPECT_EQ(VersionStatus::fromJson(json{{"message", nullptr}}).message, std::nullopt);
    // One wrong shape for each case: no object at all, text for a boolean, a fraction for whole
    // days, a number for text and an array for text.
    for (const json &bad : {json("scheduled"), json{{"showWarning", "yes"}}, json{{"daysUntilDeactivation", 2.5}},
                            json{{"status", 1}}, json{{"message", json::array()}}})
        EXPECT_THROW(VersionStatus::fromJson(bad), std::invalid_argument) << bad.dump();
}

TEST(VersionStatusTest, IntervalsCountWholeUnits)
{
    // Elapsed time is in milliseconds.
    constexpr qint64 minute = 60 * 1000, hour = 60 * minute, day = 24 * hour;
    struct Case {
        VersionWarningLevel level;
        qint64 elapsed;
        bool due;
    };
    // The intervals are 6 hours, 1 day and 3 days, and reaching one exactly is enough. A negative
    // elapsed time, as after the clock was set back, is not due, however large it is.
    const Case cases[] = {
        {VersionWarningLevel::urgent, 5 * hour + 59 * minute, false}, {VersionWarningLevel::urgent, 6 * hour, true},
        {VersionWarningLevel::soon, 23 * hour + 59 * minute, false},  {VersionWarningLevel::soon, day, true},
        {VersionWarningLevel::normal, 2 * day + 23 * hour, false},    {VersionWarningLevel::normal, 3 * day, true},
        {VersionWarningLevel::urgent, -7 * hour, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(versionWarningDue(c.level, c.elapsed), c.due) << versionWarningLevelName(c.level).toStdString() << " " << c.elapsed;
}

TEST(VersionStatusTest, DialogTextsByLevel)
{
    const auto t = englishTexts();
    // The level is derived from the same status, so the cases below need to vary only days and
    // message.
    const auto text = [&](const VersionStatus &status) { return versionWarningText(status, versionWarningLevel(status), *t); };
    const QString urgentTitle = t->translate(u"version.urgentUpdateRequired"_s);

    // An urgent status with days left states the count and ignores the server's message. At 0 days
    // there is nothing to count, so the server's message is used, or a fixed text if there is
    // none.
    const VersionWarningText threeDays = text(scheduledStatus(3, u"From the server"_s));
    EXPECT_EQ(threeDays.title, urgentTitle);
    EXPECT_EQ(threeDays.message, t->translate(u"version.daysUntilDeactivation"_s, {{u"days"_s, 3}}));
    EXPECT_TRUE(threeDays.message.contains(u"3"_s));
    EXPECT_EQ(text(scheduledStatus(0, u"From the server"_s)).message, u"From the server"_s);
    EXPECT_EQ(text(scheduledStatus(0)).message, t->translate(u"version.updateRequired"_s));
    // Soon and normal prefer the server's message; without one, each level has its own default
    // text.
    EXPECT_EQ(text(scheduledStatus(5)).title, t->translate(u"version.updateSoon"_s));
    EXPECT_EQ(text(scheduledStatus(5)).message, t->translate(u"version.updateRecommended"_s));
    EXPECT_EQ(text(scheduledStatus(30, u"Be ready"_s)).message, u"Be ready"_s);
    EXPECT_EQ(text(scheduledStatus(std::nullopt)).title, t->translate(u"version.updateAvailable"_s));
    EXPECT_EQ(text(scheduledStatus(std::nullopt)).message, t->translate(u"version.newVersionAvailable"_s));
}

class VersionWarningsTest : public ::testing::Test {
protected:
    VersionWarnings::Target target()
    {
        // The callback only notes the level, so the tests see what would be shown without building
        // a dialog. The context object stands for the screen, whose end must stop the showing.
        return VersionWarnings::Target{&context, [this](const VersionStatus &, VersionWarningLevel level) { shown.append(level); }};
    }
    QString history() const { return stack.services.secureStore.value(QString::fromUtf16(VersionWarningHistory::StorageKey)); }

    test::NetStack stack;
    AuthController auth{stack.transport, stack.session};
    // At 40 ms the reminder ticks several times within a short spin. Whether a tick shows anything
    // depends on stack.clock, which the tests advance themselves.
    VersionWarnings warnings{stack.session.secureStorage(), stack.clock, VersionWarningTimings{40ms}};
    QObject context;
    QList<VersionWarningLevel> shown;
};

TEST_F(VersionWarningsTest, HistoryKeepsEachLevelApart)
{
    VersionWarningHistory &h = warnings.history();
    // The defaults are chosen against the expected answer, false where true is expected and the
    // reverse, so a failed task never passes.
    EXPECT_TRUE(test::runTask(h.shouldShow(VersionWarningLevel::urgent)).value_or(false)) << "never shown";
    ASSERT_TRUE(test::runTask(h.recordShown(VersionWarningLevel::soon)));
    // The store holds one JSON object with the time of the last showing by level name, so
    // recording soon leaves urgent without an entry and therefore due.
    EXPECT_EQ(json::parse(history().toStdString()), (json{{"version_soon", localIsoTimestamp(stack.clock.now()).toStdString()}}));
    EXPECT_FALSE(test::runTask(h.shouldShow(VersionWarningLevel::soon)).value_or(true));
    EXPECT_TRUE(test::runTask(h.shouldShow(VersionWarningLevel::urgent)).value_or(false)) << "urgent at once after soon";
    // At 23 h 59 min soon is still held back; one more minute completes the day and makes it due.
    stack.clock.advance(23h + 59min);
    EXPECT_FALSE(test::runTask(h.shouldShow(VersionWarningLevel::soon)).value_or(true));
    stack.clock.advance(1min);
    EXPECT_TRUE(test::runTask(h.shouldShow(VersionWarningLevel::soon)).value_or(false));
}

TEST_F(VersionWarningsTest, UnreadableHistoryShowsAndIsNotRewritten)
{
    // Broken JSON, an array, a number for a timestamp and text that is no timestamp all count as
    // never shown. A damaged history must not silence a warning.
    for (const QString &stored : {u"{not json"_s, u"[1,2]"_s, uR"({"version_urgent": 5})"_s, uR"({"version_urgent": "soon"})"_s}) {
        SCOPED_TRACE(stored.toStdString());
        stack.services.secureStore.insert(QString::fromUtf16(VersionWarningHistory::StorageKey), stored);
        EXPECT_TRUE(test::runTask(warnings.history().shouldShow(VersionWarningLevel::urgent)).value_or(false));
    }
    stack.services.secureStore.insert(QString::fromUtf16(VersionWarningHistory::StorageKey), u"{not json"_s);
    // Recording succeeds but leaves text it cannot parse as it was, and does not replace it with a
    // new object.
    ASSERT_TRUE(test::runTask(warnings.history().recordShown(VersionWarningLevel::urgent)));
    EXPECT_EQ(history(), u"{not json"_s);
    // From here the store itself fails. Asking still answers that the warning is due, and
    // recording still completes.
    stack.services.secureStoreFailure = u"locked"_s;
    EXPECT_TRUE(test::runTask(warnings.history().shouldShow(VersionWarningLevel::urgent)).value_or(false));
    EXPECT_TRUE(test::runTask(warnings.history().recordShown(VersionWarningLevel::urgent))) << "never fails";
}

TEST_F(VersionWarningsTest, ReminderShowsEachLevelOncePerInterval)
{
    warnings.showVersionWarning(target(), scheduledStatus(2));
    EXPECT_TRUE(warnings.isReminderActive());
    ASSERT_TRUE(test::waitUntil([&] { return shown.size() == 1; }));
    EXPECT_EQ(shown.front(), VersionWarningLevel::urgent);
    EXPECT_TRUE(json::parse(history().toStdString()).contains("version_urgent")) << "recorded before the dialog";

    // At 40 ms a tick, 150 ms covers about three checks, all refused because the test clock has
    // not moved.
    test::spin(150ms); // several reminder ticks within the six hours
    EXPECT_EQ(shown.size(), 1);
    // Advancing by exactly 6 hours makes the next tick show the warning. That showing is recorded
    // at the new time, so the ticks in the following 100 ms stay silent.
    stack.clock.advance(6h);
    ASSERT_TRUE(test::waitUntil([&] { return shown.size() == 2; }));
    test::spin(100ms);
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(VersionWarningsTest, AStatusWithoutWarningStopsTheReminder)
{
    warnings.showVersionWarning(target(), scheduledStatus(10));
    ASSERT_TRUE(test::waitUntil([&] { return shown.size() == 1; }));
    // Either condition alone makes a status silent: showWarning off, or a status other than the
    // scheduled one. The first call stops the running reminder; the second must not start another,
    // even with 1 day left.
    VersionStatus quiet = scheduledStatus(10);
    quiet.showWarning = false;
    warnings.showVersionWarning(target(), quiet);
    EXPECT_FALSE(warnings.isReminderActive());
    VersionStatus active = scheduledStatus(1);
    active.status = u"active"_s;
    warnings.showVersionWarning(target(), active);
    EXPECT_FALSE(warnings.isReminderActive());
    test::spin(100ms);
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(VersionWarningsTest, NothingShowsOnceTheScreenHasGone)
{
    auto screen = std::make_unique<QObject>();
    warnings.showVersionWarning(
        VersionWarnings::Target{screen.get(), [this](auto &, auto level) { shown.append(level); }}, scheduledStatus(1));
    // The screen goes before the event loop has run, so the check begun above finds its context
    // gone.
    screen.reset();
    test::spin(100ms);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(warnings.isReminderActive()) << "the reminder runs on; its checks stop at the screen";
    // Nothing was recorded either, so the warning stays due for the next screen instead of
    // counting as seen.
    EXPECT_TRUE(history().isEmpty());
}

TEST_F(VersionWarningsTest, FromTheStoredToken)
{
    struct Case {
        const char *name;
        bool signedIn;
        std::optional<json> claims; // none: no token at all
        bool shows;
    };
    // Only the first row shows a warning. The others each break one step on the way: the session,
    // the token, the claim, its shape, or the type of a member.
    const Case cases[] = {
        {"a qualifying status", true, json{{"versionStatus", {{"status", "scheduled_deactivation"}, {"showWarning", true}, {"daysUntilDeactivation", 6}}}}, true},
        {"not signed in", false, json{{"versionStatus", {{"status", "scheduled_deactivation"}, {"showWarning", true}}}}, false},
        {"no token", true, std::nullopt, false},
        {"no status", true, json::object(), false},
        {"status not an object", true, json{{"versionStatus", "scheduled_deactivation"}}, false},
        {"days of the wrong type", true, json{{"versionStatus", {{"status", "scheduled_deactivation"}, {"showWarning", true}, {"daysUntilDeactivation", "6"}}}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        // The rows share one fixture, so the reminder and the whole store are reset. A leftover
        // token would spoil the row without one, and a leftover history could hold back a due
        // warning.
        warnings.cancelReminder();
        stack.services.secureStore.clear();
        if (c.claims)
            stack.services.secureStore.insert(u"jwt"_s, test::makeToken(stack.clock, 1h, u"user-1"_s, *c.claims));
        if (c.signedIn)
            test::publishSignedIn(stack.session, u"Worker"_s);
        else
            test::publishSignedOut(stack.session);
        // The task must succeed in every row: a missing or malformed claim means no warning, not
        // an error.
        ASSERT_TRUE(test::runTask(warnings.showFromToken(auth, stack.session, target())));
        // 20 ms is shorter than the 40 ms reminder timing, so a level seen here comes from the
        // first check and not from a tick.
        test::spin(20ms);
        EXPECT_EQ(shown.size(), c.shows ? 1 : 0);
        EXPECT_EQ(warnings.isReminderActive(), c.shows);
    }
    // Text that is no token at all must also pass without an error.
    stack.services.secureStore.insert(u"jwt"_s, u"garbage"_s);
    ASSERT_TRUE(test::runTask(warnings.showFromToken(auth, stack.session, target())));
}

TEST_F(VersionWarningsTest, ATokenWithoutWarningLeavesARunningReminder)
{
    test::publishSignedIn(stack.session, u"Worker"_s);
    warnings.showVersionWarning(target(), scheduledStatus(1));
    stack.services.secureStore.insert(
        u"jwt"_s, test::makeToken(stack.clock, 1h, u"user-1"_s,
                                  json{{"versionStatus", {{"status", "scheduled_deactivation"}, {"showWarning", false}}}}));
    // Unlike a direct showVersionWarning() with a silent status, which stops the reminder, the
    // token route leaves it running with its earlier status of 1 day left.
    ASSERT_TRUE(test::runTask(warnings.showFromToken(auth, stack.session, target())));
    EXPECT_TRUE(warnings.isReminderActive());
    EXPECT_EQ(warnings.reminderStatus(), scheduledStatus(1));
}

TEST(DownloadPageTest, OpensOnlyWhatTheOpenerCanOpen)
{
    engine::Channels channels;
    test::FakeServices services(channels);
    ASSERT_TRUE(test::runTask(openDownloadPage(channels)));
    EXPECT_EQ(services.launchedUrls, QStringList{u"https://tolvane.app/download"_s});

    namespace launcher = engine::services::urlLauncher;
    // This handler takes over the launcher channel and answers false to every method, so the page
    // counts as one that cannot be opened. An attempted launch would add a second entry to the
    // list.
    channels.registerSyncChannel(launcher::Channel, [&](const QString &method, const QCborValue &) {
        if (method == launcher::Launch)
            services.launchedUrls.append(u"unexpected"_s);
        return QCborValue(false);
    });
    ASSERT_TRUE(test::runTask(openDownloadPage(channels, downloadPageUrl(QUrl(u"https://example.test"_s)))));
    EXPECT_EQ(services.launchedUrls.size(), 1);

    // With no handler on the channel the call itself fails, yet the task must still complete
    // normally.
    channels.unregisterChannel(launcher::Channel);
    EXPECT_TRUE(test::runTask(openDownloadPage(channels))) << "a missing opener is swallowed";
}
