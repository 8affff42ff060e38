// The assistant's records in their stored form, and its memory per user in the key store.
#include "assistant/assistantmemory.h"
#include "assistant/assistantrecords.h"

#include "settings/securestorage.h"
#include "support/core/coro.h"
#include "support/core/fakeservices.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::assistant;
using nlohmann::ordered_json;

namespace {

// Passed in as the current time, so whatever falls back to "now" has a value that the tests can
// compare exactly.
const QDateTime Now(QDate(2026, 3, 4), QTime(10, 30));

// Gives each message its own id, text and time. The time is n seconds after eight, so message 51
// stands at 08:00:51 and the order by number is also the order by time.
AssistantMessage message(int n)
{
    AssistantMessage m;
    m.id = QString::number(n);
    m.sender = senders::User;
    m.content = u"message %1"_s.arg(n);
    m.timestamp = QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(n);
    return m;
}

class AssistantMemoryTest : public ::testing::Test {
protected:
    // Comes first because the fake services and the storage below are both built on it: what the
    // memory saves travels through these channels into the fake store.
    engine::Channels channels;
    test::FakeServices services{channels};
    settings::SecureStorage storage{channels};
    AssistantMemory memory{storage};

    std::vector<AssistantMessage> load(const QString &user)
    {
        // A load that gives no result reads as an empty history, so a test that expects messages
        // fails on their number.
        return test::runTask(memory.loadChatHistory(user, Now)).value_or(std::vector<AssistantMessage>{});
    }
};

TEST(AssistantRecordsTest, StoredMessagesReadWithTheirDefaultsAndWrongKindsFail)
{
    struct Case {
        const char *name;
        const char *stored;
        bool reads;
        std::function<void(const AssistantMessage &)> check;
    };
    // Missing or unreadable values fall back to a default, whereas a value of the wrong kind makes
    // the whole message fail. The zoned case also shows the conversion: 08:00 at +02:00 becomes
    // 06:00 UTC, and .123456 seconds are written back as .123.
    const Case cases[] = {
        {"no type reads as a plain message", R"({"id":"1","sender":"User","content":"hi","timestamp":"2026-03-01T08:00:00.000"})",
         true, [](const AssistantMessage &m) { EXPECT_EQ(m.type, u"message"_s); }},
        {"an unreadable time is now", R"({"id":"1","timestamp":"yesterday","type":"text"})", true,
         [](const AssistantMessage &m) { EXPECT_EQ(m.timestamp, Now); }},
        {"null actions stay none and go back as null", R"({"id":"1","actions":null,"timestamp":""})", true,
         [](const AssistantMessage &m) {
             EXPECT_FALSE(m.actions);
             EXPECT_TRUE(toJson(m)["actions"].is_null());
         }},
        {"a zoned time reads as UTC and writes back with Z", R"({"timestamp":"2026-03-01T08:00:00.123456+02:00"})", true,
         [](const AssistantMessage &m) {
             EXPECT_EQ(m.timestamp.timeSpec(), Qt::UTC);
             EXPECT_EQ(toJson(m)["timestamp"], "2026-03-01T06:00:00.123Z");
         }},
        {"actions with their parameters", R"({"actions":[{"label":"Go","action":"navigate","route":"/farm","parameters":{"reportType":"Feed"}}]})",
         true, [](const AssistantMessage &m) {
             ASSERT_TRUE(m.actions);
             ASSERT_EQ(m.actions->size(), 1u);
             EXPECT_EQ(m.actions->front().route, u"/farm"_s);
             EXPECT_EQ((*m.actions->front().parameters)["reportType"], "Feed");
         }},
        {"a number where text belongs", R"({"content":5})", false, nullptr},
        {"actions that are not a list", R"({"actions":{"label":"x"}})", false, nullptr},
        {"an action that is not an object", R"({"actions":["x"]})", false, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ordered_json stored = ordered_json::parse(c.stored);
        if (!c.reads) {
            EXPECT_THROW(messageFromJson(stored, Now), std::invalid_argument);
            // Needed because the failing cases have no check function to call.
            continue;
        }
        const AssistantMessage read = messageFromJson(stored, Now);
        c.check(read);
        // Compares the message once read with its second reading, not with the stored text, since
        // defaults and shortened times make the text differ.
        EXPECT_EQ(messageFromJson(toJson(read), Now), read) << "the stored form reads back the same";
    }
}

TEST_F(AssistantMemoryTest, HistoryKeepsTheLastFiftyAndSkipsAnUnreadableMessage)
{
    std::vector<AssistantMessage> messages;
    // One more than the history keeps, so exactly message 1 has to go and the stored list runs
    // from 2 to 51.
    for (int n = 1; n <= 51; ++n)
        messages.push_back(message(n));
    ASSERT_TRUE(test::runTask(memory.saveChatHistory(u"user-1"_s, messages)));
    std::vector<AssistantMessage> loaded = load(u"user-1"_s);
    ASSERT_EQ(loaded.size(), 50u);
    EXPECT_EQ(loaded.front().id, u"2"_s);
    EXPECT_EQ(loaded.back().id, u"51"_s);

    // One message of the wrong shape costs that message only.
    ordered_json stored = ordered_json::parse(services.secureStore.value(AssistantMemory::historyKey(u"user-1"_s)).toStdString());
    // Index 3 is the message with id 5, as the list starts at 2. A number in its content makes
    // that one unreadable, which leaves 49 of the 50.
    stored[3]["content"] = 42;
    // Writes past the memory straight into the fake store, because the memory itself would not
    // save such a message.
    services.secureStore.insert(AssistantMemory::historyKey(u"user-1"_s), QString::fromStdString(stored.dump()));
    loaded = load(u"user-1"_s);
    EXPECT_EQ(loaded.size(), 49u);

    // Each user has a history of their own; clearing one leaves the other and every profile.
    ASSERT_TRUE(test::runTask(memory.saveProfile(AssistantProfile::fresh(u"user-1"_s, Now))));
    EXPECT_TRUE(load(u"user-2"_s).empty());
    // The task has to finish and report true; a result that never came would not equal true
    // either.
    ASSERT_EQ(test::runTask(memory.clearChatHistory(u"user-1"_s)), true);
    EXPECT_TRUE(load(u"user-1"_s).empty());
    EXPECT_TRUE(services.secureStore.contains(AssistantMemory::profileKey(u"user-1"_s)));
}

TEST_F(AssistantMemoryTest, AnUnreadableOrMissingProfileIsAFreshOne)
{
    // An absent stored text means that the key is removed for that case, which differs from a text
    // that cannot be read.
    struct Case {
        const char *name;
        std::optional<QString> stored;
        qint64 conversations;
    };
    // One wrong field discards the whole profile: the count as text does not become 3 but gives a
    // fresh profile with 0. A profile that names another user is treated the same way, so its
    // count of 4 must not show up.
    const Case cases[] = {
        {"none stored", std::nullopt, 0},
        {"a count as text", uR"({"userId":"user-1","conversationCount":"3"})"_s, 0},
        {"not JSON", u"{oops"_s, 0},
        {"another user's profile under this key", uR"({"userId":"user-9","conversationCount":4})"_s, 0},
        {"a good one", uR"({"userId":"user-1","completedTasks":["farm_created"],"conversationCount":3})"_s, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            services.secureStore.insert(AssistantMemory::profileKey(u"user-1"_s), *c.stored);
        else
            services.secureStore.remove(AssistantMemory::profileKey(u"user-1"_s));
        // If the load gives no result, the blank profile used instead has no user id and fails the
        // next check.
        const AssistantProfile profile = test::runTask(memory.loadProfile(u"user-1"_s, Now)).value_or(AssistantProfile{});
        EXPECT_EQ(profile.userId, u"user-1"_s);
        EXPECT_EQ(profile.conversationCount, c.conversations);
    }
    // Pins the key's exact form. Profiles already saved are found under it, so a changed prefix
    // would make each user start afresh.
    EXPECT_EQ(AssistantMemory::profileKey(u"user-1"_s), u"brask_profile_user-1"_s);
}

} // namespace
