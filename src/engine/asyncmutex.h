#pragma once

#include <QtCore/QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace tolvane::engine {

/// A mutex for coroutines on one thread: `co_await mutex.lock()` waits (without blocking the event loop) until
/// no other holder has it. The returned guard releases it when it goes out of scope.
class AsyncMutex final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AsyncMutex)
public:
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
        AsyncMutex *m_mutex;
    };

    explicit AsyncMutex(QObject *parent = nullptr) : QObject(parent) {}
    bool isLocked() const { return m_locked; }

    QCoro::Task<Guard> lock()
    {
        while (m_locked)
            co_await qCoro(this, &AsyncMutex::released);
        m_locked = true;
        co_return Guard(this);
    }

Q_SIGNALS:
    void released();

private:
    void unlock()
    {
        m_locked = false;
        Q_EMIT released();
    }
    bool m_locked = false;
};

} // namespace tolvane::engine
