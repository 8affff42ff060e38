// The assistant controller over a scripted server: what each reply, refusal and failure leaves in the chat,
// what the requests carry, the farm events of the session's bus, and the chat of each user.
#include "assistant/assistantactions.h"
#include "assistant/assistantcontroller.h"
#include "assistant/assistanteventbus.h"
#include "assistant/assistantmemory.h"
#include "assistant/assistantreplies.h"

#include "engine/servicechannels.h"
#include "locale/translations.h"
#include "net/authcontroller.h"
#include "net/sessionsnapshot.h"
#include "support/core/coro.h"
#include "support/core/nettestkit.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::assistant;
using nlohmann::json;

namespace {

// Reads the expected text from the English table by key, so expectations written with it follow a
// change of wording. It would also agree with a wrong table entry, which is why some tests check a
// literal beginning as well.
QString english(const QString &key)
{
    return locale::Translations::load(u"en"_s)->translate(key);
}

// Runs one controller against a handler that plays the server. A test sets answer, status, failure
// and pause, sends a text or an event, then reads the chat from the controller's state and the
// sent requests from bodies and paths. The knobs are plain members that the handler reads while it
// runs, so a test can change them between two sends without rebuilding anything.
class AssistantControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stack.storeSession(u"user-1"_s);
        signIn(u"user-1"_s);
        // The order in here matters. The body and path are recorded before the pause, so a test
        // can wait for them to know that a request is on its way. The failure, status and answer
        // are read after the pause, so a change made meanwhile still decides the outcome.
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            // A request without a body is recorded as an empty object, which keeps the parser from
            // throwing and bodies as long as paths.
            bodies.push_back(json::parse(request.body.value_or(QByteArray("{}")).toStdString()));
            paths.push_back(request.url.path());
            if (pause > 0ms)
                co_await QCoro::sleepFor(pause);
            // A set failure wins over status and answer, so a case that goes offline may leave
            // those two at whatever it likes.
            if (failure)
                throw test::failureFor(request, *failure);
            co_return test::jsonReply(status, answer);
        };
        // The controller is built after the sign-in signal has gone out, so it has to find the
        // signed-in user in the objects that were there before it and load that user's chat by
        // itself.
        makeController();
    }
    void makeController()
    {
        // The farm and the table are handed over as functions that read the members, so openFarm
        // and table can change under a living controller. The language code is fixed at "sw" while
        // the texts default to English, which shows that the code in a request and the language of
        // the replies are separate inputs.
        controller = std::make_unique<AssistantController>(AssistantServices{
            auth, stack.session.secureStorage(), stack.transport, [this] { return openFarm; },
            [] { return u"sw"_s; }, &bus, stack.clock, test::fastApiTimings(), [this] { return table; }});
        // Loading is asynchronous. Without this wait, loaded() could still be null and last()
        // would dereference it in the tests that follow.
        ASSERT_TRUE(test::waitUntil([this] { return loaded() != nullptr; }));
    }

    // Publishes a valid snapshot directly on the session's signal, with no sign-in request, so
    // bodies holds what the assistant sent and nothing else. The snapshot names farm 7 too, yet a
    // test that resets openFarm expects no farm in the request: this field does not stand in for
    // an open farm.
    void signIn(const QString &user)
    {
        net::SessionSnapshot snapshot = net::SessionSnapshot::withStatus(net::TokenStatus::valid);
        snapshot.userId = user;
        snapshot.deviceId = u"device-1"_s;
        snapshot.userRole = u"FarmOwner"_s;
        snapshot.selectedFarmId = u"7"_s;
        Q_EMIT stack.session.snapshotPublished(snapshot);
    }
    // Null in the other states, such as the initial one after a sign-out. The pointer leads into
    // the controller's own state, so fetch it again after anything that may change the state
    // instead of keeping it.
    const AssistantLoadedState *loaded() const { return std::get_if<AssistantLoadedState>(&controller->state()); }
    // Returns a copy, empty when no chat is loaded. Two calls give two separate vectors, so
    // iterators from different calls must not be mixed.
    std::vector<AssistantMessage> messages() const { return loaded() ? loaded()->messages : std::vector<AssistantMessage>{}; }
    // Runs the event's task to its end or for ten seconds at most. For a chat message the reply
    // has then taken its place; the analysis test still waits for its reply afterwards.
    void send(const QString &text) { ASSERT_TRUE(test::runTask(controller->add(AssistantSendMessageEvent{text}), 10s)); }
    // Needs a loaded chat with at least one message, as it checks neither.
    const AssistantMessage &last() const { return loaded()->messages.back(); }

    test::NetStack stack;
    net::AuthController auth{stack.transport, stack.session};
    AssistantEventBus bus;
    // Without a value no farm is open; the controller then looks for the user's stored choice.
    std::optional<qint64> openFarm = 7;
    json answer = json{{"success", true}};
    int status = 200;
    std::optional<net::TransportFailure::Kind> failure;
    std::chrono::milliseconds pause{0};
    std::vector<json> bodies;
    QStringList paths;
    /// The language in force; null reads as English.
    std::shared_ptr<const locale::Translations> table;
    // Declared last so that it is destroyed first: it holds references to the session, the
    // transport, auth, the clock and the bus above, and its functions read openFarm and table.
    std::unique_ptr<AssistantController> controller;
};

TEST_F(AssistantControllerTest, EachChatReplyOrFailureReplacesTheThinkingBubble)
{
    struct Case {
        const char *name;
        json answer;
        int status;
        std::optional<net::TransportFailure::Kind> failure;
        QString type;
        QString content;
        qint64 conversations; ///< added by this case
    };
    // A successful reply is the one outcome that adds to the conversation count. The texts tell
    // the failures apart: an error status with a message shows that message behind a warning sign,
    // while a reply that is no object and a lost connection share the connecting text.
    const Case cases[] = {
        {"a bare success", {{"success", true}}, 200, std::nullopt, u"text"_s, english(replyTexts::Received), 1},
        {"a reply with its type and actions",
         {{"success", true}, {"message", "Hi!"}, {"messageType", "greeting"},
          {"actions", {{{"label", "Go"}, {"action", "navigate"}, {"route", "/farm"}}}}},
         200, std::nullopt, u"greeting"_s, u"Hi!"_s, 1},
        {"a refusal", {{"success", false}}, 200, std::nullopt, u"error"_s, english(replyTexts::ChatRefused), 0},
        {"not an object", json::array({1}), 200, std::nullopt, u"error"_s, english(replyTexts::Connecting), 0},
        {"a server error", {{"message", "Upstream model failed"}}, 500, std::nullopt, u"error"_s,
         u"⚠️ Upstream model failed"_s, 0},
        {"offline", json(), 200, net::TransportFailure::Kind::Connection, u"error"_s, english(replyTexts::Connecting), 0},
    };
    // The cases share one chat and one profile, so messages and counts pile up. That is why the
    // count is compared as a difference from before.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        status = c.status;
        failure = c.failure;
        const qint64 before = loaded()->profile.conversationCount;
        send(u"how are my hens?"_s);
        const std::vector<AssistantMessage> shown = messages();
        ASSERT_GE(shown.size(), 2u);
        // Each send leaves the user's message and then one message from the assistant. The user's
        // is therefore second to last, provided the placeholder was replaced and not left beside
        // the reply.
        const AssistantMessage &mine = shown[shown.size() - 2];
        EXPECT_EQ(mine.sender, senders::User);
        EXPECT_EQ(last().sender, senders::Brask);
        EXPECT_EQ(last().type, c.type);
        EXPECT_EQ(last().content, c.content);
        EXPECT_EQ(loaded()->profile.conversationCount - before, c.conversations);
        for (const AssistantMessage &m : messages())
            EXPECT_NE(m.type, messageTypes::Thinking) << "no placeholder stays behind";
    }
    // The stored chat is the one on screen.
    const auto stored = test::runTask(AssistantMemory(stack.session.secureStorage()).loadChatHistory(u"user-1"_s, {}));
    ASSERT_TRUE(stored);
    // Six cases with two messages each make twelve, well under the fifty that the stored history
    // keeps, so the two sizes can be compared directly.
    EXPECT_EQ(stored->size(), messages().size());
}

TEST_F(AssistantControllerTest, TheChatRequestCarriesTheOpenFarmAndTheChatWithoutPlaceholders)
{
    send(u"first"_s);
    // Takes the open farm away between two sends of the same controller, so the second request
    // shows that the farm is asked for anew each time.
    openFarm.reset();
    send(u"second"_s);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(paths.front(), u"/api/ai/chat"_s);
    EXPECT_EQ(bodies[0]["farmId"], 7);
    EXPECT_FALSE(bodies[1].contains("farmId")) << "never a made-up farm";
    const json &history = bodies[1]["chatHistory"];
    ASSERT_EQ(history.size(), 3u); // first, its reply, second
    // The text being sent is itself the newest entry of the history. The placeholder shown at that
    // moment is not in it, or there would be four entries.
    EXPECT_EQ(history.back()["message"], "second");
    // Compares the whole object, so a key added to the context fails here. The user id serves as
    // the name in this set-up.
    EXPECT_EQ(bodies[1]["context"], json({{"screenContext", "chat_dialog"}, {"userName", "user-1"}}));

    // The user's stored farm choice stands in for an open farm.
    stack.services.secureStore.insert(u"selectedFarmId_user-1"_s, u"12"_s);
    // The choice is kept as text under a key that ends in the user's id, and goes out as the
    // number 12. It is picked up without a new sign-in or a new controller.
    send(u"third"_s);
    EXPECT_EQ(bodies.back()["farmId"], 12);
}

TEST_F(AssistantControllerTest, AnalysisRepliesAndAskingWithoutAFarm)
{
    struct Case {
        const char *name;
        json answer;
        int status;
        QString type;
        QString startsWith;
        QString holds;
    };
    // The daily limit comes in two shapes: status 200 with the RATE_LIMITED code, and status 429.
    // Both end as the same message type. The first names the date it was given; the second has
    // none and speaks of tomorrow. A plain refusal shows the server's message with nothing before
    // it.
    const Case cases[] = {
        {"started", {{"success", true}}, 200, u"analysis_started"_s, english(replyTexts::AnalysisStarted), QString()},
        {"done today", {{"success", false}, {"code", "RATE_LIMITED"}, {"nextAvailable", "2026-03-05"}}, 200,
         u"rate_limited"_s, u"⏰ **Analysis Already Complete Today**"_s, u"🔄 Next analysis available: 2026-03-05"_s},
        {"too many requests", {{"message", "Slow down"}}, 429, u"rate_limited"_s, u"⏰"_s,
         u"🔄 You can request a new analysis tomorrow."_s},
        {"refused", {{"success", false}, {"message", "No data yet"}}, 200, u"error"_s, u"No data yet"_s, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        status = c.status;
        const std::size_t before = messages().size();
        // The request phrase is found inside a longer sentence, in capitals and in the British
        // spelling. Further down the American spelling in small letters has to work too.
        send(u"Please ANALYSE MY FARM now"_s);
        // The size alone is not enough: the user's message and the thinking bubble already make
        // two more. The reply has arrived when the last message is no longer the bubble.
        ASSERT_TRUE(test::waitUntil(
            [&] { return messages().size() == before + 2 && last().type != messageTypes::Thinking; }, 10s));
        EXPECT_EQ(paths.back(), u"/api/ai/analyze-farm"_s);
        EXPECT_EQ(bodies.back(), json({{"farmId", 7}, {"languageCode", "sw"}}));
        EXPECT_EQ(last().type, c.type);
        EXPECT_TRUE(last().content.startsWith(c.startsWith)) << last().content.toStdString();
        EXPECT_TRUE(last().content.contains(c.holds)) << last().content.toStdString();
    }

    // With no farm open or stored, nothing is sent for farm 1 or any other.
    openFarm.reset();
    // Counts the requests so far, since the cases above have left theirs in bodies.
    const auto sent = bodies.size();
    send(u"analyze my farm"_s);
    EXPECT_EQ(bodies.size(), sent);
    EXPECT_EQ(last().content, english(replyTexts::NoFarmSelected));
}

TEST_F(AssistantControllerTest, TheFixedRepliesFollowTheLanguageInForce)
{
    openFarm.reset();
    send(u"analyze my farm"_s);
    EXPECT_EQ(last().content, english(replyTexts::NoFarmSelected));
    // The line above compares two lookups of one key, which would match even if the table held
    // something else. The literal beginning pins the real wording.
    EXPECT_TRUE(last().content.startsWith(u"No farm is selected."_s));

    // The language chosen later writes the next fixed texts; the farm-less name and the buttons too.
    table = locale::Translations::load(u"de"_s);
    send(u"analyze my farm"_s);
    // The controller is the same one as before; swapping the table was enough for the next fixed
    // text.
    EXPECT_EQ(last().content, table->translate(replyTexts::NoFarmSelected));
    EXPECT_TRUE(last().content.startsWith(u"Kein Betrieb ausgewählt."_s));
    // A name made of blanks counts as no name, so the message falls back to the translated "Ihre
    // Herde". Without trimming, the quotes would enclose two spaces.
    bus.announce(u"FlockAddedAssistantEvent"_s, u"  "_s);
    // An announced event is handled later and not within the call, so the test waits for the
    // message it produces.
    ASSERT_TRUE(test::waitUntil([&] { return last().type == messageTypes::Progress; }));
    EXPECT_TRUE(last().content.contains(u"„Ihre Herde“"_s)) << last().content.toStdString();
    // Stops here if the message carries no actions, because the next line dereferences them.
    ASSERT_TRUE(last().actions);
    EXPECT_EQ(last().actions->front().label, u"Meinen Betrieb ansehen"_s);

    // A failed chat reads in the language as well.
    openFarm = 7;
    failure = net::TransportFailure::Kind::Connection;
    send(u"hello"_s);
    EXPECT_TRUE(last().content.contains(u"Verbindungsprobleme"_s)) << last().content.toStdString();
}

TEST_F(AssistantControllerTest, AFarmEventDuringAChatRequestKeepsBothMessages)
{
    // Keeps the chat request open long enough for the farm event to arrive between the question
    // and its reply.
    pause = 300ms;
    answer = {{"success", true}, {"message", "Reply"}};
    // The task starts running at once and is kept instead of awaited, so the event can be
    // announced while it waits for the server.
    auto chat = controller->add(AssistantSendMessageEvent{u"slow question"_s});
    // A recorded body means that the request is in its pause and the placeholder is still waiting
    // to be replaced.
    ASSERT_TRUE(test::waitUntil([&] { return !bodies.empty(); }));
    bus.announce(u"FarmCreatedAssistantEvent"_s, u"Hill Farm"_s);
    ASSERT_TRUE(test::runTask(std::move(chat), 10s));
    ASSERT_TRUE(test::waitUntil([&] {
        const std::vector<AssistantMessage> shown = messages(); // one copy: begin and end of the same vector
        return std::any_of(shown.begin(), shown.end(),
                           [](const AssistantMessage &m) { return m.type == messageTypes::Celebration; });
    }));
    QStringList types;
    for (const AssistantMessage &m : messages())
        types.append(m.type);
    // The reply takes its placeholder's place; the celebration that came meanwhile stays.
    EXPECT_EQ(types, (QStringList{u"message"_s, u"text"_s, u"celebration"_s}));
    EXPECT_TRUE(messages()[2].content.contains(u"\"Hill Farm\""_s));
    // A celebration also records its task in the profile, under a key that does not depend on the
    // farm's name.
    EXPECT_EQ(loaded()->profile.completedTasks, QStringList{u"farm_created"_s});

    // A second farm is celebrated again; its task is recorded once.
    bus.announce(u"FarmCreatedAssistantEvent"_s, QString());
    // The three messages from before and the second celebration make four.
    ASSERT_TRUE(test::waitUntil([&] { return messages().size() == 4; }));
    EXPECT_EQ(last().type, messageTypes::Celebration);
    EXPECT_TRUE(last().content.contains(u"\"Your Farm\""_s));
    EXPECT_EQ(loaded()->profile.completedTasks, QStringList{u"farm_created"_s});
}

TEST_F(AssistantControllerTest, SignOutForgetsTheChatAndTheNextUserNeverSeesIt)
{
    send(u"my secret plans"_s);
    // Puts something into the profile that must outlive the sign-out, in contrast to the chat,
    // which must not.
    ASSERT_TRUE(test::runTask(controller->add(AssistantTopicEvent{u"financial_setup"_s})));
    Q_EMIT stack.session.snapshotPublished(net::SessionSnapshot::withStatus(net::TokenStatus::invalid));
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<AssistantInitialState>(controller->state()); }));
    // Waited for separately: the state can already be back at the start while the delete in the
    // key store is still under way.
    ASSERT_TRUE(test::waitUntil([&] { return !stack.services.secureStore.contains(AssistantMemory::historyKey(u"user-1"_s)); }));
    EXPECT_TRUE(stack.services.secureStore.contains(AssistantMemory::profileKey(u"user-1"_s))) << "the profile stays";

    // Farm events while nobody is signed in are dropped.
    bus.post(DataReportedEvent{});
    // Nothing should happen, so there is nothing to wait for. The spin gives a wrongly kept event
    // the time to show itself; the last check of this test looks for its trace.
    test::spin(50ms);

    signIn(u"user-2"_s);
    // Checks the user id as well as the state. When one user follows another directly, as below,
    // the previous user's loaded chat would satisfy a bare check for loaded().
    ASSERT_TRUE(test::waitUntil([&] { return loaded() && loaded()->profile.userId == u"user-2"_s; }));
    EXPECT_TRUE(messages().empty());

    // Goes from one user to the next with no sign-out between them, so the controller has to
    // notice the changed id.
    signIn(u"user-1"_s);
    ASSERT_TRUE(test::waitUntil([&] { return loaded() && loaded()->profile.userId == u"user-1"_s; }));
    EXPECT_TRUE(messages().empty()) << "the history went with the sign-out";
    EXPECT_EQ(loaded()->profile.discussedTopics, QStringList{u"financial_setup"_s});
    // The data report posted while nobody was signed in has left no completed task behind.
    EXPECT_TRUE(loaded()->profile.completedTasks.isEmpty());
}

TEST_F(AssistantControllerTest, AMessageTypedWhileTheChatLoadsStaysWithItsReply)
{
    // The set-up has already loaded this user's chat. Signing out first brings back the state in
    // which a load is still to come.
    Q_EMIT stack.session.snapshotPublished(net::SessionSnapshot::withStatus(net::TokenStatus::invalid));
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<AssistantInitialState>(controller->state()); }));
    // A key store that takes its time over the chat history, as a desktop keyring may: the second read longer.
    namespace store = engine::services::secureStorage;
    // Shared with the handler below, so that the count of reads carries over from one call to the
    // next.
    auto historyReads = std::make_shared<int>(0);
    // Answers the secure storage calls in place of the fixture's own store, but works on the same
    // map, so checks on secureStore still see what the controller saves.
    stack.channels.registerChannel(store::Channel, [this, historyReads](const QString &method,
                                                                        const QCborValue &args) -> QCoro::Task<QCborValue> {
        const QString key = args.toMap().value(u"key"_s).toString();
        // The first read takes 40 ms and later ones 150 ms. A second load therefore ends after the
        // first, when the question is already in the chat, and would wipe it out if its result
        // were applied.
        if (method == store::Read && key == AssistantMemory::historyKey(u"user-1"_s))
            co_await QCoro::sleepFor(++*historyReads == 1 ? 40ms : 150ms);
        QMap<QString, QString> &kept = stack.services.secureStore;
        // A missing key answers null and not an empty text, so that "nothing stored" stays
        // distinct from a stored value.
        if (method == store::Read)
            co_return kept.contains(key) ? QCborValue(kept.value(key)) : QCborValue(nullptr);
        if (method == store::Write)
            kept.insert(key, args.toMap().value(u"value"_s).toString());
        else if (method == store::Delete)
            kept.remove(key);
        else if (method == store::ContainsKey)
            co_return QCborValue(kept.contains(key));
        else if (method == store::IsPersistent)
            co_return QCborValue(true);
        co_return QCborValue(nullptr);
    });
    // Longer than the slow read: the second load ends at about 150 ms, while the reply comes 300
    // ms after the question went out. The late result so arrives while the placeholder is still
    // waiting.
    pause = 300ms;
    answer = {{"success", true}, {"message", "Reply"}};
    // Signing in starts the load; the text sent before it ends waits for it (and asks for the chat once more).
    signIn(u"user-1"_s);
    // Proves that the text below really is early; with a load that ended at once the test would
    // check nothing.
    ASSERT_TRUE(std::holds_alternative<AssistantInitialState>(controller->state()));
    bool sent = false;
    // The coroutine uses variables through the lambda's captures, and the lambda is a temporary.
    // It lives until the end of this full expression, so the task has to be run to its end in here
    // and not stored for later.
    ASSERT_TRUE(test::runTask(
        [&]() -> QCoro::Task<> { sent = co_await sendAssistantText(*controller, auth, u"early question"_s, 5s); }(), 10s));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(test::waitUntil([&] {
        const std::vector<AssistantMessage> shown = messages();
        return !shown.empty() && shown.back().content == u"Reply"_s;
    }));
    // Outlasts the slow read of 150 ms, so a load that came late has had its chance to replace the
    // messages.
    test::spin(200ms);
    QStringList shown;
    for (const AssistantMessage &m : messages())
        shown.append(m.content);
    EXPECT_EQ(shown, (QStringList{u"early question"_s, u"Reply"_s})) << "no later load replaces the chat";
    EXPECT_TRUE(stack.services.secureStore.value(AssistantMemory::historyKey(u"user-1"_s)).contains(u"early question"_s))
        << "the saved history has the question";
}

TEST_F(AssistantControllerTest, ACardsAskTheAssistantDoorBringsItsExplanationAlsoBeforeTheChatLoaded)
{
    // Returns whether the explanation got into the chat. It uses EXPECT because a fatal assertion
    // can return no value, and this lambda has to return one.
    const auto explain = [&](const QString &key, const QString &insight) {
        bool explained = false;
        EXPECT_TRUE(test::runTask(
            [&]() -> QCoro::Task<> {
                explained = co_await explainAssistantCard(*controller, auth, key, insight, 5s);
            }(),
            10s));
        return explained;
    };
    ASSERT_TRUE(explain(u"activity_active_schedules"_s, u"Two due"_s));
    EXPECT_EQ(last().type, messageTypes::WidgetContext);
    // The heading is the card's key with its underscores as spaces, in capitals; the insight
    // follows below it unchanged.
    EXPECT_EQ(last().content, u"📊 **ACTIVITY ACTIVE SCHEDULES**\n\nTwo due"_s);

    // Straight after a sign-in the chat is still loading: the explanation waits for it, and is its last message.
    Q_EMIT stack.session.snapshotPublished(net::SessionSnapshot::withStatus(net::TokenStatus::invalid));
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<AssistantInitialState>(controller->state()); }));
    signIn(u"user-1"_s);
    // Called with no wait after the sign-in, so the call itself has to hold the explanation back
    // until the chat is there.
    ASSERT_TRUE(explain(u"produce_sales"_s, u"Eggs sell best on Fridays"_s));
    ASSERT_TRUE(test::waitUntil([&] { return loaded() && !messages().empty(); }));
    // Leaves time for a greeting that would push the explanation from its last place.
    test::spin(50ms);
    EXPECT_EQ(last().content, u"📊 **PRODUCE SALES**\n\nEggs sell best on Fridays"_s);
    EXPECT_TRUE(bodies.empty()) << "no greeting or question went to the server";
}

TEST_F(AssistantControllerTest, StartingTheChatLoadsItOrGreets)
{
    startAssistantChat(*controller, auth);
    // An empty chat is opened by sending "hello" in the user's name, so the two messages are that
    // greeting and what follows it.
    ASSERT_TRUE(test::waitUntil([&] { return messages().size() == 2; }));
    EXPECT_EQ(messages().front().content, u"hello"_s);
    startAssistantChat(*controller, auth);
    test::spin(50ms);
    // A second greeting would have made a second request.
    EXPECT_EQ(bodies.size(), 1u) << "a chat that has messages is left as it is";

    ASSERT_TRUE(test::runTask(controller->add(AssistantExplainCardEvent{u"activity_active_schedules"_s, u"Two due"_s})));
    EXPECT_EQ(last().type, messageTypes::WidgetContext);
    EXPECT_EQ(last().content, u"📊 **ACTIVITY ACTIVE SCHEDULES**\n\nTwo due"_s);
}

} // namespace

TEST_F(AssistantControllerTest, AControllerDestroyedWhileItsRequestIsOnItsWayIsNotTouchedAgain)
{
    // A sign-out or a farm switch deletes the controller while the chat or the analysis waits for its reply: the
    // reply, an answer or a failure, must find nothing of it (the sanitized run shows a touch of freed memory).
    struct Case {
        const char *name;
        std::optional<net::TransportFailure::Kind> failure;
        bool analysis;
    };
    // Chat and analysis, each with an answer and with a failure: the four ways in which a waiting
    // request can resume.
    const Case cases[] = {
        {"a chat answered", std::nullopt, false},
        {"a chat failing", net::TransportFailure::Kind::Connection, false},
        {"an analysis answered", std::nullopt, true},
        {"an analysis failing", net::TransportFailure::Kind::Connection, true},
    };
    // Keeps each request open while the controller is deleted. Without the pause the reply could
    // be in before the reset.
    pause = 30ms;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs a controller of its own, since the round before has deleted its one.
        makeController();
        failure = c.failure;
        // paths grows over the rounds, so the new request is recognised by the count and not by a
        // path being there.
        const qsizetype before = paths.size();
        QCoro::Task<> running = c.analysis ? controller->add(AssistantFarmAnalysisEvent{7})
                                           : controller->add(AssistantSendMessageEvent{u"how are my hens?"_s});
        ASSERT_TRUE(test::waitUntil([&] { return paths.size() > before; })) << "the request is on its way";
        // Deletes the controller while its coroutine is suspended. The task is held outside the
        // controller and still has to run to its end below.
        controller.reset();
        EXPECT_TRUE(test::runTask(std::move(running), 10s));
        test::spin(60ms); // every retry and reply has come and gone
    }
}
