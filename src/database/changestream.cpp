/*
 * Fans each change event out to the listeners as queued calls on their context objects. One mutex
 * guards the subscriber list and the closed flag. An atomic flag, shared by the handle, the list
 * entry and the calls already queued, lets a cancel work without that mutex.
 */
#include "database/changestream.h"

#include <QtCore/QMetaObject>

#include <algorithm>

namespace tolvane::db {

ChangeStream::Subscription &ChangeStream::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        // Without this, the flag of the replaced subscription would stay true with no handle left
        // to clear it.
        cancel();
        m_active = std::move(other.m_active);
    }
    return *this;
}

void ChangeStream::Subscription::cancel()
{
    if (m_active)
        m_active->store(false);
    m_active.reset();
}

ChangeStream::Subscription ChangeStream::listen(QObject *context, Listener listener)
{
    Subscription subscription;
    subscription.m_active = std::make_shared<std::atomic<bool>>(true);
    std::lock_guard lock(m_mutex);
    m_subscribers.push_back(
        {context, std::make_shared<Listener>(std::move(listener)), subscription.m_active});
    return subscription;
}

void ChangeStream::add(const DatabaseChanged &event)
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        throw StreamClosedError();
    // Cancelled listeners and destroyed contexts leave the list here, so it does not grow without bound.
    std::erase_if(m_subscribers, [](const Subscriber &s) { return !s.context || !s.active->load(); });
    for (const Subscriber &s : m_subscribers) {
        // Queued even for a context on the calling thread, so no listener runs while the mutex is
        // held.
        QMetaObject::invokeMethod(
            s.context.data(),
            [listener = s.listener, active = s.active, event] {
                // Read again at delivery, so an event queued before a cancel is dropped.
                if (active->load())
                    (*listener)(event);
            },
            Qt::QueuedConnection);
    }
}

void ChangeStream::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_subscribers.clear();
}

bool ChangeStream::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

} // namespace tolvane::db
