#pragma once

#include "assistant/assistantevents.h"
#include "assistant/assistantmemory.h"
#include "assistant/assistantrecords.h"
#include "engine/clock.h"
#include "engine/stateholder.h"
#include "net/apiclient.h"

#include <functional>
#include <optional>
#include <variant>

namespace tolvane::net {
class AuthController;
class HttpTransport;
} // namespace tolvane::net
namespace tolvane::locale {
class Translations;
}
namespace tolvane::settings {
class SecureStorage;
}

namespace tolvane::assistant {

class AssistantEventBus;

struct AssistantInitialState {
    bool operator==(const AssistantInitialState &) const = default;
};
struct AssistantLoadedState {
    AssistantProfile profile;
    std::vector<AssistantMessage> messages; ///< oldest first
    bool operator==(const AssistantLoadedState &) const = default;
};
struct AssistantErrorState {
    QString message;
    bool operator==(const AssistantErrorState &) const = default;
};
using AssistantState = std::variant<AssistantInitialState, AssistantLoadedState, AssistantErrorState>;

struct AssistantServices {
    net::AuthController &auth;
    settings::SecureStorage &storage;
    net::HttpTransport &transport;
    /// The farm the session has open (the farm data store's); nullopt when none is.
    std::function<std::optional<qint64>()> selectedFarmId;
    /// The language of the settings; "en" when unset or empty.
    std::function<QString()> languageCode;
    /// The session's bus; null: no farm events reach this controller.
    AssistantEventBus *bus = nullptr;
    const engine::Clock &clock = engine::systemClock();
    net::ApiClientTimings apiTimings = {};
    /// The table of the language in force, asked each time a fixed text is written; unset or null: English.
    std::function<std::shared_ptr<const locale::Translations>()> translations = {};
};

/// The assistant of the signed-in user: its chat with the server, the daily farm analysis, the explanations of
/// dashboard cards, and its reactions to what the user did elsewhere. It follows the auth controller: each
/// Authenticated state loads that user's profile and chat history; a sign-out deletes that user's history.
///
/// Handlers overlap (a chat reply may still be awaited when a farm event comes). Each change is applied to the
/// state as it is when the change is made (append a message, replace the handler's own placeholder), so no
/// handler loses what another one added meanwhile.
class AssistantController final : public engine::StateHolder<AssistantState> {
    Q_DISABLE_COPY_MOVE(AssistantController)
public:
    explicit AssistantController(AssistantServices services);
    ~AssistantController() override;

    void close() override;

    /// The assistant's fixed texts in the language in force (the panel's too).
    std::shared_ptr<const locale::Translations> texts() const;
    QString replyText(const QString &key) const;

    /// The user whose chat is loaded or loading; empty while none is.
    const QString &userId() const { return m_userId; }
    /// The farm that a chat or an analysis is about: the session's open farm, else the user's stored choice.
    QCoro::Task<std::optional<qint64>> currentFarmId();

private:
    QCoro::Task<> onLoadHistory(const AssistantLoadHistoryEvent &event, Emitter &emit);
    QCoro::Task<> onSendMessage(const AssistantSendMessageEvent &event, Emitter &emit);
    QCoro::Task<> onFarmAnalysis(const AssistantFarmAnalysisEvent &event, Emitter &emit);
    QCoro::Task<> onExplainCard(const AssistantExplainCardEvent &event, Emitter &emit);
    QCoro::Task<> onTopic(const AssistantTopicEvent &event, Emitter &emit);
    QCoro::Task<> onFarmCreated(const FarmCreatedAssistantEvent &event, Emitter &emit);
    QCoro::Task<> onFlockAdded(const FlockAddedAssistantEvent &event, Emitter &emit);
    QCoro::Task<> onDataReported(const DataReportedEvent &event, Emitter &emit);

    void followAuth();
    QCoro::Task<> signedOut();
    QDateTime now() const;
    bool isLoaded() const { return std::holds_alternative<AssistantLoadedState>(state()); }
    /// Applies `change` to the loaded state as it is now and emits it; false when the chat is no longer loaded
    /// (or is another user's).
    bool change(Emitter &emit, const QString &userId, const std::function<void(AssistantLoadedState &)> &change);
    /// Saves the current messages, placeholders left out.
    QCoro::Task<> saveHistory(QString userId);
    QCoro::Task<> recordTask(Emitter &emit, QString userId, QString task);
    QCoro::Task<> appendAndSave(Emitter &emit, QString userId, AssistantMessage message);
    /// Records `task` and adds the reaction to it, both for the loaded chat.
    QCoro::Task<> react(Emitter &emit, QString task, AssistantMessage message);

    AssistantServices m_services;
    AssistantMemory m_memory;
    net::ApiClient m_api;
    QString m_userId;
    QMetaObject::Connection m_authConnection;
    QMetaObject::Connection m_busConnection;
};

/// What the assistant panel does to get the chat going: loads the signed-in user's chat when none is loaded, or
/// greets with "hello" when the loaded chat is empty. Nothing while nobody is signed in.
void startAssistantChat(AssistantController &controller, const net::AuthController &auth);

} // namespace tolvane::assistant
