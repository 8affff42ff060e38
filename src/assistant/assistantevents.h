#pragma once

#include <QtCore/QString>

#include <variant>

// Everything that can be given to the assistant controller. The last three reach it only through the session's
// assistant event bus, posted by the farm operations and the data reports.
namespace tolvane::assistant {

struct AssistantLoadHistoryEvent {
    QString userId;
};
struct AssistantSendMessageEvent {
    QString text;
};
struct AssistantTopicEvent {
    QString topicKey;
};
struct AssistantFarmAnalysisEvent {
    qint64 farmId = 0;
};
struct AssistantExplainCardEvent {
    QString cardKey;
    QString insight;
};
struct FarmCreatedAssistantEvent {
    QString farmName;
};
struct FlockAddedAssistantEvent {
    QString flockName;
};
struct DataReportedEvent {};

/// What the event bus carries.
using AssistantBusEvent = std::variant<FarmCreatedAssistantEvent, FlockAddedAssistantEvent, DataReportedEvent>;

} // namespace tolvane::assistant
