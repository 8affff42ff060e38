#pragma once

#include "database/sql/errors.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvane::db {

/// Put on a database object's change stream after a completed write; it only says that something changed.
struct DatabaseChanged {
    friend bool operator==(const DatabaseChanged &, const DatabaseChanged &) = default;
};

/// A broadcast stream of DatabaseChanged events with asynchronous delivery: each listener receives, on its
/// context object's thread and from its event loop, the events added after it started listening. An event
/// that finds no listener is lost.
class ChangeStream {
public:
    using Listener = std::function<void(const DatabaseChanged &)>;

    /// Listening lasts as long as this handle (or until cancel()).
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription &&) noexcept = default;
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { cancel(); }
        void cancel();
        bool isActive() const { return m_active && m_active->load(); }

    private:
        friend class ChangeStream;
        std::shared_ptr<std::atomic<bool>> m_active;
    };

    ChangeStream() = default;
    ChangeStream(const ChangeStream &) = delete;
    ChangeStream &operator=(const ChangeStream &) = delete;

    [[nodiscard]] Subscription listen(QObject *context, Listener listener);

    /// Queues the event for every current listener and returns at once. Throws after close().
    void add(const DatabaseChanged &event = {});
    /// Ends the stream without waiting for deliveries; later adds fail.
    void close();
    bool isClosed() const;

private:
    struct Subscriber {
        QPointer<QObject> context;
        std::shared_ptr<Listener> listener;
        std::shared_ptr<std::atomic<bool>> active;
    };

    mutable std::mutex m_mutex;
    std::vector<Subscriber> m_subscribers;
    bool m_closed = false;
};

/// Adding to a closed change stream.
class StreamClosedError : public sql::DatabaseError {
public:
    StreamClosedError() : DatabaseError(QStringLiteral("Cannot add an event after the change stream was closed.")) {}
};

} // namespace tolvane::db
