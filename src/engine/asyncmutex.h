#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>

namespace tolvane::engine {

/// A mutex for coroutines on one thread: `co_await mutex.lock()` waits (without blocking the event loop) until
/// no other holder has it. The returned guard releases it when it goes out of scope. Waiters get the lock in
/// the order they asked for it.
class AsyncMutex final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AsyncMutex)
public:
    /// Outlives its mutex in the frame of a coroutine whose object was destroyed while it held the lock: it then
    /// releases nothing.
    class Guard {
    public:
        explicit Guard(AsyncMutex *mutex) : m_mutex(mutex) {}
        Guard(Guard &&other) noexcept : m_mutex(std::exchange(other.m_mutex, nullptr)) {}
        Guard &operator=(Guard &&) = delete;
        ~Guard()
        {
            if (m_mutex)
                m_mutex->unlock();
        }

    private:
        QPointer<AsyncMutex> m_mutex;
    };

    explicit AsyncMutex(QObject *parent = nullptr) : QObject(parent) {}
    bool isLocked() const { return m_locked; }

    QCoro::Task<Guard> lock()
    {
        if (m_locked)
            co_await Waiter{this}; // resumed holding the lock, handed over by unlock()
        else
            m_locked = true;
        co_return Guard(this);
    }

private:
    // A waiter is resumed from the event loop, never from inside the releasing holder's code, and only once:
    // awaiting a signal here instead could resume a finished wait when two releases were queued.
    struct Waiter {
        AsyncMutex *mutex;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting) { mutex->m_waiters.push_back(waiting); }
        void await_resume() const noexcept {}
    };

    void unlock()
    {
        if (m_waiters.empty()) {
            m_locked = false;
            return;
        }
        const std::coroutine_handle<> next = m_waiters.front();
        m_waiters.pop_front();
        QMetaObject::invokeMethod(this, [next] { next.resume(); }, Qt::QueuedConnection);
    }

    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};

} // namespace tolvane::engine
