/*
 * Runs the assistant's chat: it follows the sign-in state, loads the user's profile and history,
 * sends questions and farm analyses to the server, and adds local messages for application events.
 * Handlers may overlap, so after an await they check that they are still active and that the user
 * is still the same. Changes to a loaded chat go through change(), which makes these checks
 * itself, and are then saved through the memory. A request first shows a Thinking placeholder,
 * whose id later lets the reply take its place. Signing out clears the user id and state at once,
 * so late results find nowhere to go.
 */
#include "assistant/assistantcontroller.h"

#include "assistant/assistanteventbus.h"
#include "assistant/assistantreplies.h"
#include "assistant/logging.h"
#include "locale/translations.h"
#include "net/apierror.h"
#include "net/authcontroller.h"
#include "settings/securestorage.h"

using namespace Qt::StringLiterals;
using nlohmann::json;
using nlohmann::ordered_json;

namespace tolvane::assistant {

namespace {

/// A reply text longer than this is cut: a chat bubble is no place for a book.
constexpr qsizetype MaxReplyLength = 16'000;

bool isThinking(const AssistantMessage &message)
{
    return message.type == messageTypes::Thinking;
}

/// Replaces the message with `id`, or appends `message` when a reload took the placeholder away.
void replaceOrAppend(std::vector<AssistantMessage> &messages, const QString &id, AssistantMessage message)
{
    // The new message takes the position of the old one, so a reply stays where its placeholder
    // stood even if later messages followed.
    for (AssistantMessage &m : messages) {
        if (m.id == id) {
            m = std::move(message);
            return;
        }
    }
    messages.push_back(std::move(message));
}

std::optional<QString> textMember(const json &object, const char *key)
{
    // A member that is absent and one that is not text look the same to callers, which supply
    // their own fallback.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

bool succeeded(const json &reply)
{
    // Only the boolean true counts. A missing member, the text "true" or the number 1 is a
    // failure.
    const auto it = reply.find("success");
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

const json &replyObject(const net::ResponseBody &body)
{
    // The result refers into the body, so the body has to outlive it. The exception for another
    // kind of reply ends in the callers' std::exception handlers and becomes an error message in
    // the chat.
    const json *reply = std::get_if<json>(&body);
    if (!reply || !reply->is_object())
        throw std::runtime_error("the reply is not an object");
    return *reply;
}

// Expects text already in lower case: "Rate Limit" is found only after the caller's toLower().
bool mentionsRateLimit(const QString &lowerText)
{
    return lowerText.contains(u"rate_limit"_s) || lowerText.contains(u"rate limit"_s) ||
           lowerText.contains(u"already performed today"_s) || lowerText.contains(u"once per day"_s);
}

} // namespace

AssistantController::AssistantController(AssistantServices services)
    : StateHolder(AssistantInitialState{}), m_services(std::move(services)), m_memory(m_services.storage),
      m_api(m_services.transport, m_services.apiTimings)
{
    using C = engine::Concurrency;
    // Overlapping lets a handler start while another one is waiting, which is why the handlers
    // look at the state again after an await.
    on<AssistantLoadHistoryEvent>(&AssistantController::onLoadHistory, C::Overlapping);
    on<AssistantSendMessageEvent>(&AssistantController::onSendMessage, C::Overlapping);
    on<AssistantFarmAnalysisEvent>(&AssistantController::onFarmAnalysis, C::Overlapping);
    on<AssistantExplainCardEvent>(&AssistantController::onExplainCard, C::Overlapping);
    on<AssistantTopicEvent>(&AssistantController::onTopic, C::Overlapping);
    on<FarmCreatedAssistantEvent>(&AssistantController::onFarmCreated, C::Overlapping);
    on<FlockAddedAssistantEvent>(&AssistantController::onFlockAdded, C::Overlapping);
    on<DataReportedEvent>(&AssistantController::onDataReported, C::Overlapping);
    // Must come after the handlers are registered: with a user already signed in it adds the load
    // event right away.
    followAuth();
}

std::shared_ptr<const locale::Translations> AssistantController::texts() const
{
    // Both the provider and the table it returns may be missing. The English table then steps in;
    // it is loaded once and shared.
    if (m_services.translations)
        if (std::shared_ptr<const locale::Translations> table = m_services.translations())
            return table;
    static const std::shared_ptr<const locale::Translations> english = locale::Translations::load(u"en"_s);
    return english;
}

QString AssistantController::replyText(const QString &key) const
{
    return texts()->translate(key);
}

AssistantController::~AssistantController()
{
    close();
}

void AssistantController::close()
{
    // The connections go first, so that neither a sign-in change nor a bus event reaches a
    // controller that is closing.
    QObject::disconnect(m_authConnection);
    QObject::disconnect(m_busConnection);
    StateHolder::close();
}

void AssistantController::followAuth()
{
    const auto follow = [this] {
        if (isClosed())
            return;
        // The state is read when the signal arrives, so the reaction fits the present state and
        // not the one that caused the signal.
        const net::AuthState &auth = m_services.auth.state();
        if (const auto *signedIn = std::get_if<net::Authenticated>(&auth)) {
            // A new user, or a chat that is not loaded: load it. Other changes of the signed-in state (a farm
            // switch) keep the chat as it is.
            if (signedIn->userId != m_userId || !isLoaded())
                QCoro::connect(add(AssistantLoadHistoryEvent{signedIn->userId}), this, [] {});
        } else if (std::holds_alternative<net::Unauthenticated>(auth) && !m_userId.isEmpty()) {
            // The test for a user id makes one sign-out act once, since signedOut() clears the id
            // before its first await.
            QCoro::connect(signedOut(), this, [] {});
        }
    };
    m_authConnection = connect(&m_services.auth, &net::AuthController::stateChanged, this, follow);
    // A user who signed in before this controller existed causes no signal, so the present state
    // is handled by hand once.
    follow();
    if (m_services.bus) {
        m_busConnection = m_services.bus->subscribe(this, [this](const AssistantBusEvent &event) {
            // Events from the rest of the application are dropped while nobody is signed in.
            if (isClosed() || !std::holds_alternative<net::Authenticated>(m_services.auth.state()))
                return;
            // The bus event is a variant; visiting it adds the event under its concrete type,
            // which is what the handlers are registered for.
            std::visit([this](const auto &e) { QCoro::connect(add(e), this, [] {}); }, event);
        });
    }
}

QCoro::Task<> AssistantController::signedOut()
{
    // Copied first, because clearing the stored history still needs the id after the member is
    // emptied. The empty member also makes change() refuse updates from handlers still running for
    // this user.
    const QString user = m_userId;
    // At once: nothing of this user's chat stays on screen for whoever signs in next.
    m_userId.clear();
    setState(AssistantInitialState{});
    co_await m_memory.clearChatHistory(user);
}

QDateTime AssistantController::now() const
{
    return m_services.clock.now().toLocalTime();
}

QCoro::Task<std::optional<qint64>> AssistantController::currentFarmId()
{
    // The farm open in the application comes first; the stored choice is only read when there is
    // none.
    if (m_services.selectedFarmId) {
        if (const std::optional<qint64> open = m_services.selectedFarmId())
            co_return open;
    }
    const QString user = m_userId;
    if (user.isEmpty())
        co_return std::nullopt;
    try {
        const std::optional<QString> stored = co_await m_services.storage.read(u"selectedFarmId_"_s + user);
        bool ok = false;
        // Only a positive whole number is accepted: " 42 " gives 42, while "0", "-3", "abc" or
        // nothing stored gives no farm.
        const qint64 id = stored ? stored->trimmed().toLongLong(&ok) : 0;
        if (ok && id > 0)
            co_return id;
    } catch (const std::exception &) {
        // A failed read is logged and then treated like no stored choice, so the caller can go on
        // without a farm.
        qCInfo(lcAssistant) << "the stored farm choice could not be read";
    }
    co_return std::nullopt;
}

// The one way handlers alter a loaded chat. It refuses, without running `apply`, when the emitter
// is inactive, the user has changed or the chat is not loaded. Otherwise `apply` works on a copy
// of the current state, which is then emitted whole. Callers must look at the result, or at a
// value set inside `apply`, before they save.
bool AssistantController::change(Emitter &emit, const QString &userId,
                                 const std::function<void(AssistantLoadedState &)> &apply)
{
    if (!emit.isActive() || userId.isEmpty() || userId != m_userId)
        return false;
    const auto *loaded = std::get_if<AssistantLoadedState>(&state());
    if (!loaded)
        return false;
    AssistantLoadedState next = *loaded;
    apply(next);
    emit(std::move(next));
    return true;
}

QCoro::Task<> AssistantController::saveHistory(QString userId)
{
    // Saves what is loaded now and not what the caller saw, so messages added by overlapping
    // handlers are included.
    const auto *loaded = std::get_if<AssistantLoadedState>(&state());
    if (!loaded || userId != m_userId)
        co_return;
    std::vector<AssistantMessage> kept;
    for (const AssistantMessage &message : loaded->messages) {
        // Placeholders are left out: the request that would replace one does not survive a
        // restart.
        if (!isThinking(message))
            kept.push_back(message);
    }
    co_await m_memory.saveChatHistory(std::move(userId), std::move(kept));
}

QCoro::Task<> AssistantController::appendAndSave(Emitter &emit, QString userId, AssistantMessage message)
{
    // Saves only when the message was really added, so nothing is written for a user who has left.
    if (change(emit, userId, [&](AssistantLoadedState &s) { s.messages.push_back(std::move(message)); }))
        co_await saveHistory(std::move(userId));
}

QCoro::Task<> AssistantController::recordTask(Emitter &emit, QString userId, QString task)
{
    std::optional<AssistantProfile> profile;
    // The optional is filled only if the change was applied, and so also tells whether there is a
    // profile to save.
    change(emit, userId, [&](AssistantLoadedState &s) {
        s.profile = s.profile.withTask(task, now());
        profile = s.profile;
    });
    if (profile)
        co_await m_memory.saveProfile(std::move(*profile));
}

QCoro::Task<> AssistantController::onLoadHistory(const AssistantLoadHistoryEvent &event, Emitter &emit)
{
    const QString user = event.userId;
    // Set before the first await: a later load for another user overwrites it, and this load then
    // stops at its next check.
    m_userId = user;
    try {
        AssistantProfile profile = co_await m_memory.loadProfile(user, now());
        // Repeated after each read, because the user may sign out or change while storage is
        // answering.
        if (!emit.isActive() || m_userId != user)
            co_return;
        std::vector<AssistantMessage> messages = co_await m_memory.loadChatHistory(user, now());
        if (!emit.isActive() || m_userId != user)
            co_return;
        // Another load of this user's chat got there first, and the chat may have moved on since (a message sent
        // as soon as it was loaded): what this load read is older than what is shown.
        if (const auto *shown = std::get_if<AssistantLoadedState>(&state()); shown && shown->profile.userId == user)
            co_return;
        emit(AssistantLoadedState{std::move(profile), std::move(messages)});
    } catch (const std::exception &e) {
        // A failure is shown only to the user whose load it was; for someone else it is dropped.
        if (emit.isActive() && m_userId == user)
            emit(AssistantErrorState{
                texts()->translate(replyTexts::InitFailed, {{u"error"_s, QString::fromUtf8(e.what())}})});
    }
}

QCoro::Task<> AssistantController::onSendMessage(const AssistantSendMessageEvent &event, Emitter &emit)
{
    if (!isLoaded())
        co_return;
    const QString user = m_userId;
    const QString text = event.text;
    // One point in time serves the message, its id and the placeholder. At 1700000000000 ms the
    // ids are "1700000000000" and "thinking_1700000000000", so the two never collide.
    const QDateTime made = now();
    AssistantMessage mine;
    mine.id = QString::number(made.toMSecsSinceEpoch());
    mine.sender = senders::User;
    mine.content = text;
    mine.timestamp = made;
    mine.type = messageTypes::Message;

    if (asksForAnalysis(text)) {
        // Shown at once but not saved yet; the save that follows the analysis result or the error
        // below writes the whole list, this message included.
        change(emit, user, [&](AssistantLoadedState &s) { s.messages.push_back(mine); });
        const std::optional<qint64> farm = co_await currentFarmId();
        if (!emit.isActive() || m_userId != user)
            co_return;
        if (!farm) {
            // Never a made-up farm: without an open or stored farm there is nothing to analyse.
            co_await appendAndSave(emit, user, braskMessage(now(), messageTypes::Error, replyText(replyTexts::NoFarmSelected)));
            co_return;
        }
        // The analysis runs as an event of its own with its own placeholder, and this handler ends
        // without a chat request.
        QCoro::connect(add(AssistantFarmAnalysisEvent{*farm}), this, [] {});
        co_return;
    }

    const QString placeholderId = u"thinking_"_s + QString::number(made.toMSecsSinceEpoch());
    std::vector<AssistantMessage> asked;
    // The order matters: the question goes in first, then the history for the server is collected,
    // and the placeholder comes last. The history therefore ends with the question and holds no
    // placeholder, not even one of another running request.
    change(emit, user, [&](AssistantLoadedState &s) {
        s.messages.push_back(mine);
        for (const AssistantMessage &m : s.messages) {
            if (!isThinking(m))
                asked.push_back(m);
        }
        s.messages.push_back(braskMessage(made, messageTypes::Thinking, replyText(replyTexts::Thinking), std::nullopt, placeholderId));
    });
    const std::optional<qint64> farm = co_await currentFarmId();
    if (!emit.isActive())
        co_return;

    ordered_json history = ordered_json::array();
    // Keeps the newest messages. With 5 more than the limit, `first` is 5 and the oldest 5 are
    // skipped. The comparison comes first because the unsigned subtraction would wrap around for a
    // short chat.
    const std::size_t first = asked.size() > AssistantMemory::HistoryLimit ? asked.size() - AssistantMemory::HistoryLimit : 0;
    for (std::size_t i = first; i < asked.size(); ++i) {
        history.push_back({{"sender", asked[i].sender.toStdString()},
                           {"message", asked[i].content.toStdString()},
                           {"timestamp", isoTimestamp(asked[i].timestamp).toStdString()}});
    }
    ordered_json body = ordered_json::object();
    // Without a farm the member is left out, not sent as null.
    if (farm)
        body["farmId"] = *farm;
    body["message"] = text.toStdString();
    body["chatHistory"] = std::move(history);
    body["context"] = {{"screenContext", "chat_dialog"}, {"userName", user.toStdString()}};

    AssistantMessage reply;
    bool answered = false;
    try {
        const net::ResponseBody response =
            co_await m_api.sendWithRetry(m_api.request(u"POST"_s, u"/api/ai/chat"_s, std::move(body)), u"brask_chat"_s);
        // The reply's message reads the controller's clock: the controller may have gone with a sign-out.
        if (!emit.isActive())
            co_return;
        // Refers into `response`, so it is used only within this block.
        const json &object = replyObject(response);
        if (succeeded(object)) {
            const auto actions = object.find("actions");
            // The reply and actionsFromJson use different JSON types, so the value is written out
            // as text and parsed again. A missing member becomes a null value.
            const ordered_json actionsValue =
                actions == object.end() ? ordered_json() : ordered_json::parse(actions->dump());
            // Missing fields do not fail the reply: the type falls back to Text and the message to
            // a standard text. The server's text is cut at 16,000 UTF-16 units.
            reply = braskMessage(now(), textMember(object, "messageType").value_or(messageTypes::Text),
                                 textMember(object, "message").value_or(replyText(replyTexts::Received)).left(MaxReplyLength),
                                 actionsFromJson(&actionsValue));
            answered = true;
        } else {
            // The server answered but refused. Its own words are shown if it sent some, and
            // `answered` stays false.
            reply = braskMessage(now(), messageTypes::Error,
                                 textMember(object, "message").value_or(replyText(replyTexts::ChatRefused)).left(MaxReplyLength));
        }
    } catch (const net::ApiError &e) {
        if (!emit.isActive())
            co_return;
        // No reply at all is a connection problem; a refusal says what the server said.
        reply = braskMessage(now(), messageTypes::Error,
                             e.statusCode() == 0 ? replyText(replyTexts::Connecting) : u"⚠️ "_s + e.toString());
    } catch (const std::exception &) {
        if (!emit.isActive())
            co_return;
        reply = braskMessage(now(), messageTypes::Error, replyText(replyTexts::Connecting));
    }
    // Success, refusal and failure all meet here, so the placeholder is replaced in each case.
    // False means that the chat is no longer this user's, and nothing is saved.
    if (!change(emit, user, [&](AssistantLoadedState &s) { replaceOrAppend(s.messages, placeholderId, reply); }))
        co_return;
    co_await saveHistory(user);
    // Only an answered question counts as a conversation in the profile; errors and refusals stop
    // here.
    if (!answered || !emit.isActive())
        co_return;
    std::optional<AssistantProfile> profile;
    // The profile is taken from the state again, because another handler may have changed it while
    // this one was waiting.
    change(emit, user, [&](AssistantLoadedState &s) {
        s.profile = s.profile.withConversation(now());
        profile = s.profile;
    });
    if (profile)
        co_await m_memory.saveProfile(std::move(*profile));
}

QCoro::Task<> AssistantController::onFarmAnalysis(const AssistantFarmAnalysisEvent &event, Emitter &emit)
{
    if (!isLoaded())
        co_return;
    const QString user = m_userId;
    const QDateTime made = now();
    // The same id is used at the end to find the placeholder, whether the analysis started, was
    // refused or failed.
    const QString placeholderId = u"thinking_"_s + QString::number(made.toMSecsSinceEpoch());
    change(emit, user, [&](AssistantLoadedState &s) {
        s.messages.push_back(braskMessage(made, messageTypes::Thinking, replyText(replyTexts::Analyzing), std::nullopt, placeholderId));
    });

    AssistantMessage result;
    if (!std::holds_alternative<net::Authenticated>(m_services.auth.state())) {
        // Nothing is sent for a signed-out user: the analysis fails as any other refusal does.
        result = braskMessage(now(), messageTypes::Error, replyText(replyTexts::AnalysisFailed));
    } else {
        try {
            // Both a missing provider and an empty code lead to "en".
            QString language = m_services.languageCode ? m_services.languageCode() : QString();
            if (language.isEmpty())
                language = u"en"_s;
            const ordered_json body{{"farmId", event.farmId}, {"languageCode", language.toStdString()}};
            const net::ResponseBody response = co_await m_api.sendWithRetry(
                m_api.request(u"POST"_s, u"/api/ai/analyze-farm"_s, body), u"analyze_farm"_s);
            if (!emit.isActive())
                co_return;
            const json &object = replyObject(response);
            if (succeeded(object)) {
                // Success means only that the analysis has started; its findings are not part of
                // this message.
                result = braskMessage(now(), messageTypes::AnalysisStarted,
                                      textMember(object, "message").value_or(replyText(replyTexts::AnalysisStarted)));
            } else if (textMember(object, "code") == u"RATE_LIMITED"_s ||
                       textMember(object, "error") == u"rate_limit_exceeded"_s) {
                // A limit can also arrive as a normal reply with success false. This path can name
                // the next possible time when the reply holds one, which the exception path below
                // cannot.
                result = braskMessage(now(), messageTypes::RateLimited,
                                      rateLimitedText(*texts(), textMember(object, "nextAvailable"), false));
            } else {
                result = braskMessage(now(), messageTypes::Error,
                                      textMember(object, "message").value_or(replyText(replyTexts::AnalysisRefused)));
            }
        } catch (const std::exception &e) {
            if (!emit.isActive())
                co_return;
            // One handler takes all failures: an ApiError adds its status code, and other
            // exceptions are judged by their text alone.
            const auto *api = dynamic_cast<const net::ApiError *>(&e);
            const QString lower = (api ? api->toString() : QString::fromUtf8(e.what())).toLower();
            // The limit is tested before the connection. A status of 500 whose text says "Already
            // performed today" still counts as a limit, because the text is put in lower case
            // first.
            if ((api && api->statusCode() == 429) || mentionsRateLimit(lower))
                result = braskMessage(now(), messageTypes::RateLimited, rateLimitedText(*texts(), std::nullopt, true));
            else if ((api && api->statusCode() == 0) || lower.contains(u"network"_s) || lower.contains(u"connection"_s))
                result = braskMessage(now(), messageTypes::Error, replyText(replyTexts::AnalysisNetwork));
            else
                result = braskMessage(now(), messageTypes::Error, replyText(replyTexts::AnalysisFailed));
        }
    }
    // Saves the result together with the question that asked for it, which was only shown until
    // now.
    if (change(emit, user, [&](AssistantLoadedState &s) { replaceOrAppend(s.messages, placeholderId, result); }))
        co_await saveHistory(user);
}

QCoro::Task<> AssistantController::onExplainCard(const AssistantExplainCardEvent &event, Emitter &emit)
{
    if (!isLoaded())
        co_return;
    // The explanation is made from the event alone, so no request and no placeholder are needed.
    co_await appendAndSave(emit, m_userId,
                           braskMessage(now(), messageTypes::WidgetContext, cardExplanation(event.cardKey, event.insight)));
}

QCoro::Task<> AssistantController::onTopic(const AssistantTopicEvent &event, Emitter &emit)
{
    if (!isLoaded())
        co_return;
    std::optional<AssistantProfile> profile;
    // Changes only the profile; the messages stay as they are and the history is not saved.
    change(emit, m_userId, [&](AssistantLoadedState &s) {
        s.profile = s.profile.withTopic(event.topicKey, now());
        profile = s.profile;
    });
    if (profile)
        co_await m_memory.saveProfile(std::move(*profile));
}

QCoro::Task<> AssistantController::react(Emitter &emit, QString task, AssistantMessage message)
{
    if (!isLoaded())
        co_return;
    // One copy of the id serves both steps. If the user signs out while the profile is being
    // saved, change() refuses the message.
    const QString user = m_userId;
    co_await recordTask(emit, user, std::move(task));
    co_await appendAndSave(emit, user, std::move(message));
}

QCoro::Task<> AssistantController::onFarmCreated(const FarmCreatedAssistantEvent &event, Emitter &emit)
{
    // The message is built before react() looks at the chat; when the chat is not loaded, both
    // message and task are dropped.
    co_await react(emit, u"farm_created"_s, buildFarmCreatedMessage(*texts(), now(), event.farmName));
}

QCoro::Task<> AssistantController::onFlockAdded(const FlockAddedAssistantEvent &event, Emitter &emit)
{
    co_await react(emit, u"flock_added"_s, buildFlockAddedMessage(*texts(), now(), event.flockName));
}

QCoro::Task<> AssistantController::onDataReported(const DataReportedEvent &, Emitter &emit)
{
    if (!isLoaded())
        co_return;
    // Unlike a new farm or flock, reported data is only noted in the profile and adds no message.
    co_await recordTask(emit, m_userId, u"data_reported"_s);
}

void startAssistantChat(AssistantController &controller, const net::AuthController &auth)
{
    // Without a signed-in user there is no id to load a chat for, so nothing is started.
    const auto *signedIn = std::get_if<net::Authenticated>(&auth.state());
    if (!signedIn)
        return;
    const AssistantState &state = controller.state();
    // The error state counts as not loaded, so calling this again after a failed load tries once
    // more.
    if (std::holds_alternative<AssistantInitialState>(state) || std::holds_alternative<AssistantErrorState>(state)) {
        QCoro::connect(controller.add(AssistantLoadHistoryEvent{signedIn->userId}), &controller, [] {});
    } else if (const auto *loaded = std::get_if<AssistantLoadedState>(&state); loaded && loaded->messages.empty()) {
        // A loaded but empty chat is opened with a greeting sent like a typed message, so "hello"
        // appears as the user's and gets a reply. A chat with messages is left alone.
        QCoro::connect(controller.add(AssistantSendMessageEvent{u"hello"_s}), &controller, [] {});
    }
}

} // namespace tolvane::assistant
