// The assistant against the local farm server: the real client over TLS chats, starts the daily farm analysis
// (whose progress reaches another session of the farm through sync) and is refused a second one that day; a
// sign-out takes the user's chat with it.
#include "assistant/assistantcontroller.h"
#include "assistant/assistantmemory.h"
#include "assistant/assistantreplies.h"

#include "database/rowqueries.h"
#include "devserver/farmstore.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/sessionendpoint.h"
#include "net/apierror.h"
#include "net/authcontroller.h"
#include "support/core/coro.h"
#include "support/server/serversignin.h"
#include "support/server/serverstack.h"
#include "support/server/synceddevice.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::assistant;

namespace {

// The user owns this farm; the membership test uses the next id, 52, for a farm the user does not
// belong to.
constexpr qint64 Farm = 51;

// Gives each test its own server, a signed-in owner with a loaded assistant, and a second session
// on the same farm. A fatal failure in SetUp keeps the test body from running, so the tests may
// use all of these without checking them.
class AssistantServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Long enough for the other session to see the analysis under way before it completes.
        qputenv("TOLVANE_ANALYSIS_DELAY_MS", "4000");
        ASSERT_TRUE(stack.started) << stack.server.error().toStdString();
        new devserver::SessionEndpoint(stack.server.server());
        devserver::FarmStore *store = devserver::FarmStore::of(stack.server.server());
        ASSERT_NE(store, nullptr);
        devserver::Farm farm;
        farm.set_farm_id(Farm);
        farm.set_farm_owner("owner");
        farm.set_farm_name("Brook Farm");
        farm.set_farm_type("Poultry");
        store->putRow(Farm, "farms", farm);

        // Membership is set up apart from the farm row above, so both must carry the same id. The
        // role matters too: this user is the owner, while the second session below joins as a
        // manager and therefore receives fewer insights.
        stack.createUser(u"brook@example.com"_s, QString::fromLatin1(test::ServerStack::DemoPassword),
                         {{Farm, u"Brook Farm"_s, u"Poultry"_s, u"FarmOwner"_s}});
        access = test::signInOnServer(stack, auth, u"brook@example.com"_s, {{"farmowner", {1300}}});
        ASSERT_TRUE(access);
        // The callback answers with the same farm every time, so the chat does not depend on a
        // farm having been selected in the session.
        controller = std::make_unique<AssistantController>(AssistantServices{
            auth, stack.session.secureStorage(), stack.transport, [] { return std::optional<qint64>(Farm); }, {},
            nullptr, engine::systemClock(), test::serverApiTimings()});
        // Both last() and ask() dereference loaded() without a check, so the loaded state has to
        // be there before any test body runs.
        ASSERT_TRUE(test::waitUntil([&] { return loaded() != nullptr; }));
        // This device has a database of its own, so a row read from it shows what reached another
        // session, not what the assistant's own side knows.
        other = test::connectedMember(stack, u"watcher-51"_s, {Farm, u"Brook Farm"_s, u"Poultry"_s, u"FarmManager"_s});
        ASSERT_TRUE(other);
    }
    // The variable belongs to the whole process and would slow the analysis in later tests.
    // GoogleTest calls TearDown even when SetUp failed, so it is removed in that case as well.
    void TearDown() override { qunsetenv("TOLVANE_ANALYSIS_DELAY_MS"); }

    // Null in any other state. The pointer leads into the controller's current state, so fetch it
    // anew after each wait instead of keeping it.
    const AssistantLoadedState *loaded() const { return std::get_if<AssistantLoadedState>(&controller->state()); }
    const AssistantMessage &last() const { return loaded()->messages.back(); }
    /// Sends `text` and waits for the assistant's answer to it.
    void ask(const QString &text)
    {
        // Counted before sending, because the wait below needs two more messages: the question and
        // its answer. A Thinking message in last place keeps the wait going even when the count is
        // reached.
        const std::size_t before = loaded()->messages.size();
        ASSERT_TRUE(test::runTask(controller->add(AssistantSendMessageEvent{text}), 30s));
        ASSERT_TRUE(test::waitUntil(
            [&] { return loaded()->messages.size() >= before + 2 && last().type != messageTypes::Thinking; }, 30s));
    }
    std::optional<QString> statusThere()
    {
        // No farm row and a row without a status both give nullopt, so neither can match a status
        // the test waits for.
        const auto farm = db::selectFarmById(*other->database, Farm);
        return farm ? farm->lastAiAnalysisStatus : std::nullopt;
    }

    // Members are destroyed in reverse order: the second device, the controller and the sign-in go
    // before the stack they were built on.
    test::ServerStack stack;
    net::AuthController auth{stack.transport, stack.session};
    std::unique_ptr<access::AccessController> access;
    std::unique_ptr<AssistantController> controller;
    std::unique_ptr<test::SyncedDevice> other;
};

TEST_F(AssistantServerTest, ChatAnalysisOnceADayAndSignOut)
{
    ask(u"hello"_s);
    EXPECT_EQ(last().type, u"text"_s);
    ASSERT_TRUE(last().actions);
    EXPECT_GE(last().actions->size(), 2u);
    EXPECT_EQ(loaded()->profile.conversationCount, 1);

    // The count is 0 because SetUp stores a farm row and no flocks.
    ask(u"how many animals?"_s);
    EXPECT_TRUE(last().content.startsWith(u"Brook Farm has 0 flocks"_s)) << last().content.toStdString();

    ask(u"Analyze my farm today"_s);
    EXPECT_EQ(last().type, messageTypes::AnalysisStarted);
    // The two states are awaited in order; the 4000 ms set in SetUp keeps the first one visible
    // long enough to be caught.
    EXPECT_TRUE(test::waitUntil([&] { return statusThere() == u"in_progress"_s; }, 20s));
    EXPECT_TRUE(test::waitUntil([&] { return statusThere() == u"completed"_s; }, 20s));
    const auto farm = db::selectFarmById(*other->database, Farm);
    ASSERT_TRUE(farm);
    // The date is stored as whole days since 1 January 2020 in UTC, so 2 January 2020 would be 1.
    EXPECT_EQ(farm->lastAiAnalysisDate, QDate(2020, 1, 1).daysTo(QDateTime::currentDateTimeUtc().date()));
    // Three insights; the finance one reaches only a member with finance access, which this manager lacks.
    const auto insights = other->database->select(other->database->farmWidgetInsights()).get();
    EXPECT_EQ(insights.size(), 2u);
    for (const auto &insight : insights)
        EXPECT_FALSE(insight.widgetKey.startsWith(u"finance"_s)) << insight.widgetKey.toStdString();

    // Worded and spelled differently from the first request, yet it must still be taken as a
    // request for an analysis and meet the daily limit.
    ask(u"please analyse my farm"_s);
    EXPECT_EQ(last().type, messageTypes::RateLimited);
    EXPECT_TRUE(last().content.startsWith(u"⏰ **Analysis Already Complete Today**"_s));

    // Read before the sign-out, since the storage keys checked afterwards are built from it.
    const QString user = controller->userId();
    ASSERT_FALSE(user.isEmpty());
    ASSERT_TRUE(stack.services.secureStore.contains(AssistantMemory::historyKey(user)));
    ASSERT_TRUE(test::runTask(auth.add(net::SignOutRequested{}), 20s));
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<AssistantInitialState>(controller->state()); }));
    // Waited for separately, as the initial state alone does not show that the history has been
    // erased. The profile checked next must outlive the sign-out.
    EXPECT_TRUE(test::waitUntil([&] { return !stack.services.secureStore.contains(AssistantMemory::historyKey(user)); }));
    EXPECT_TRUE(stack.services.secureStore.contains(AssistantMemory::profileKey(user)));
}

TEST_F(AssistantServerTest, OnlyAMemberOfTheFarmIsAnswered)
{
    devserver::FarmStore *store = devserver::FarmStore::of(stack.server.server());
    devserver::Farm foreign;
    foreign.set_farm_id(Farm + 1);
    foreign.set_farm_name("Not Yours");
    // The farm exists on the server, so the 403 answers below come from the missing membership and
    // not from an unknown id.
    store->putRow(Farm + 1, "farms", foreign);
    net::ApiClient &api = stack.api;
    // Returns the status of the refusal, or 200 when the request goes through, so an unexpected
    // success shows up as a plain mismatch.
    const auto refused = [&](const QString &path, const nlohmann::ordered_json &body) {
        try {
            test::runTask(api.sendWithRetry(api.request(u"POST"_s, path, body), u"test"_s), 20s);
        } catch (const net::ApiError &e) {
            return e.statusCode();
        }
        return 200;
    };
    EXPECT_EQ(refused(u"/api/ai/chat"_s, {{"farmId", Farm + 1}, {"message", "hello"}}), 403);
    EXPECT_EQ(refused(u"/api/ai/analyze-farm"_s, {{"farmId", Farm + 1}, {"languageCode", "en"}}), 403);
    EXPECT_EQ(refused(u"/api/ai/chat"_s, {{"farmId", Farm}, {"message", 5}}), 400);
    // The body is over 307200 bytes and names no farm; the expected 413 means that size is judged
    // before the fields are.
    EXPECT_EQ(refused(u"/api/ai/chat"_s, {{"message", std::string(300 * 1024, 'x')}}), 413);
    EXPECT_FALSE(db::selectFarmById(*other->database, Farm + 1));
}

} // namespace
