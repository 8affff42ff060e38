#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

// The assistant's chat records and its memory of a user, with the JSON forms they are stored and sent in.
namespace tolvane::assistant {

/// A button under an assistant message.
struct AssistantAction {
    QString label;
    QString action; ///< "navigate", "topic", "help" or "dismiss"
    std::optional<QString> route;
    std::optional<nlohmann::ordered_json> parameters;
    bool operator==(const AssistantAction &) const = default;
};

namespace senders {
inline const QString User = QStringLiteral("User");
inline const QString Brask = QStringLiteral("Brask");
} // namespace senders

/// One chat message. `timestamp` is local time, or UTC when it was read with a zone designator.
struct AssistantMessage {
    QString id;
    QString sender;
    QString content;
    QDateTime timestamp;
    QString type = QStringLiteral("message");
    std::optional<std::vector<AssistantAction>> actions;
    std::optional<QString> topicKey;
    bool operator==(const AssistantMessage &) const = default;
};

/// The assistant's memory of one user.
struct AssistantProfile {
    QString userId;
    QStringList completedTasks;  ///< a set in insertion order
    QStringList discussedTopics; ///< a set in insertion order
    std::vector<std::pair<QString, qint64>> screenVisits;
    QDateTime lastInteraction;
    qint64 conversationCount = 0;
    bool operator==(const AssistantProfile &) const = default;

    /// A fresh profile of `userId`, last changed `now`.
    static AssistantProfile fresh(const QString &userId, const QDateTime &now);
    /// A copy with `task` added to completedTasks (once) and lastInteraction `now`.
    AssistantProfile withTask(const QString &task, const QDateTime &now) const;
    AssistantProfile withTopic(const QString &topic, const QDateTime &now) const;
    AssistantProfile withConversation(const QDateTime &now) const;
};

/// ISO 8601 with milliseconds: no zone designator for local times, "Z" for UTC ones.
QString isoTimestamp(const QDateTime &time);
/// The time of an ISO 8601 text; a text with a zone designator reads as UTC; nullopt when it does not parse.
std::optional<QDateTime> parseIsoTimestamp(const QString &text);

// The readers throw std::invalid_argument for a value of the wrong JSON kind; a missing or null value takes
// its default. `now` stands in for an unreadable time.
nlohmann::ordered_json toJson(const AssistantAction &action);
nlohmann::ordered_json toJson(const AssistantMessage &message);
nlohmann::ordered_json toJson(const AssistantProfile &profile);
AssistantAction actionFromJson(const nlohmann::ordered_json &object);
AssistantMessage messageFromJson(const nlohmann::ordered_json &object, const QDateTime &now);
AssistantProfile profileFromJson(const nlohmann::ordered_json &object, const QDateTime &now);
/// An "actions" value of a server reply or a stored message: none for null or missing.
std::optional<std::vector<AssistantAction>> actionsFromJson(const nlohmann::ordered_json *value);

} // namespace tolvane::assistant
