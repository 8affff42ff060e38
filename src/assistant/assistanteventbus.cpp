/*
 * Carries assistant events from posters to subscribed listeners through the Qt event loop.
 * announce turns an event name into an event and hands it to post, which queues it; delivered
 * later reaches the listeners connected at that moment.
 */
#include "assistant/assistanteventbus.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

using namespace Qt::StringLiterals;

namespace tolvane::assistant {

AssistantEventBus::AssistantEventBus(QObject *parent) : QObject(parent) {}

AssistantEventBus::~AssistantEventBus() = default;

void AssistantEventBus::post(AssistantBusEvent event)
{
    // Never during the post: the poster's own work finishes before any listener runs.
    QMetaObject::invokeMethod(
        this, [this, event = std::move(event)] { Q_EMIT delivered(event); }, Qt::QueuedConnection);
}

// The listener runs in the thread of `context`; the returned handle lets the caller disconnect
// before `context` is destroyed.
QMetaObject::Connection AssistantEventBus::subscribe(QObject *context,
                                                     std::function<void(const AssistantBusEvent &)> listener)
{
    return connect(this, &AssistantEventBus::delivered, context, std::move(listener));
}

void AssistantEventBus::announce(const QString &event, const QString &name)
{
    const QString trimmed = name.trimmed();
    if (event == u"FarmCreatedAssistantEvent"_s)
        post(FarmCreatedAssistantEvent{trimmed});
    else if (event == u"FlockAddedAssistantEvent"_s)
        post(FlockAddedAssistantEvent{trimmed});
}

} // namespace tolvane::assistant
