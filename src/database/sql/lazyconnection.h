#pragma once

#include "database/sql/connection.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace tolvane::db::sql {

/// A connection opened on first use. The opener runs at most once for the life of the object: concurrent first
/// users wait for that one opening, and an opener error is kept and raised again to every later user.
class LazyConnection {
public:
    using Opener = std::function<std::unique_ptr<Connection>()>;

    explicit LazyConnection(Opener opener) : m_opener(std::move(opener)) {}

    /// The open connection; runs the opener on the first call. Throws the opener's error (now and on every later
    /// call) or DatabaseClosedError after close().
    Connection &get();

    bool isStarted() const;
    bool isClosed() const;
    /// How often the opener ran (0 or 1).
    int openerRuns() const;

    /// Closes the connection (waiting for an opening in progress). Nothing is opened when it never started.
    /// Throws the retained opener error, or SQLite's error while closing, after marking the object closed.
    void close();

private:
    mutable std::mutex m_mutex;
    Opener m_opener;
    std::unique_ptr<Connection> m_connection;
    std::exception_ptr m_error;
    bool m_started = false;
    bool m_closed = false;
    int m_runs = 0;
};

} // namespace tolvane::db::sql
