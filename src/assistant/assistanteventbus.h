#pragma once

#include "assistant/assistantevents.h"

#include <QtCore/QObject>

#include <functional>

namespace tolvane::assistant {

/// What the other features of one signed-in session tell the assistant. Owned by the session, so a timer that
/// one session's farm operation started never reaches the next session's assistant. A post returns at once;
/// the listeners subscribed then receive the event later, in the order of posting. Nothing is kept: an event
/// posted while nobody listens is lost.
class AssistantEventBus final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AssistantEventBus)
public:
    explicit AssistantEventBus(QObject *parent = nullptr);
    ~AssistantEventBus() override;

    void post(AssistantBusEvent event);
    /// Delivers every later event to `listener` while `context` lives.
    QMetaObject::Connection subscribe(QObject *context, std::function<void(const AssistantBusEvent &)> listener);

    /// The event a farm operation names ("FarmCreatedAssistantEvent" with the farm name, "FlockAddedAssistantEvent"
    /// with the flock name; an empty name is kept empty: the message names it in the language); nothing for any other.
    void announce(const QString &event, const QString &name);

Q_SIGNALS:
    void delivered(const tolvane::assistant::AssistantBusEvent &event);
};

} // namespace tolvane::assistant
