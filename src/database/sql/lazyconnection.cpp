/*
 * Opens a connection on first use and hands that one to later callers until it is closed. One
 * mutex guards all state and stays held while the opener runs, so even the state getters wait for
 * it, and the opener must not call back into this object.
 */
#include "database/sql/lazyconnection.h"

#include "database/sql/errors.h"

namespace tolvane::db::sql {

Connection &LazyConnection::get()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        throw DatabaseClosedError();
    if (m_error)
        std::rethrow_exception(m_error);
    if (!m_started) {
        // Set before the opener runs, so a failed opening is not tried again.
        m_started = true;
        ++m_runs;
        try {
            m_connection = m_opener();
            if (!m_connection)
                throw DatabaseError(QStringLiteral("The database opener returned no connection"));
        } catch (...) {
            m_error = std::current_exception();
            throw;
        }
    }
    return *m_connection;
}

bool LazyConnection::isStarted() const
{
    std::lock_guard lock(m_mutex);
    return m_started;
}

bool LazyConnection::isClosed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

int LazyConnection::openerRuns() const
{
    std::lock_guard lock(m_mutex);
    return m_runs;
}

void LazyConnection::close()
{
    std::lock_guard lock(m_mutex);
    if (m_closed)
        return;
    // Set before anything below can throw, so a repeated close() returns quietly.
    m_closed = true;
    if (m_error)
        std::rethrow_exception(m_error);
    if (m_connection) {
        auto connection = std::move(m_connection);
        connection->close();
    }
}

} // namespace tolvane::db::sql
