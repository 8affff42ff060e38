#pragma once

#include "database/farmdatabase.h"

#include <QtCore/QException>
#include <QtCore/QString>

#include <memory>
#include <type_traits>

namespace tolvane::farm {

/// A failure of a job on its own database, carried across the background pool with its text (the pool keeps
/// only QException subclasses as they are).
class DatabaseJobError final : public QException {
public:
    explicit DatabaseJobError(QString text) : m_text(std::move(text)), m_bytes(m_text.toUtf8()) {}
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_bytes.constData(); }
    void raise() const override { throw *this; }
    DatabaseJobError *clone() const override { return new DatabaseJobError(*this); }

private:
    QString m_text;
    QByteArray m_bytes;
};

/// Opens a database object of the caller's own on the file. A failed opening is tried once more after a pause,
/// with a new object (another connection may be upgrading or checkpointing the file, and an object keeps its
/// opening error for good); the second failure is passed on.
std::unique_ptr<db::FarmDatabase> openOwnDatabase(const db::FarmDatabaseOptions &options);

/// Runs `job` on a database object of its own, closed whatever happens; the job's failure is passed on as it
/// is. For background jobs, which never share the UI thread's object.
template<typename Fn>
auto withOwnDatabase(const db::FarmDatabaseOptions &options, Fn &&job) -> std::invoke_result_t<Fn, db::FarmDatabase &>
{
    std::unique_ptr<db::FarmDatabase> database = openOwnDatabase(options);
    struct Closer {
        db::FarmDatabase &db;
        ~Closer()
        {
            try {
                db.close();
            } catch (const std::exception &) {
                // the job's own result or error says more
            }
        }
    } closer{*database};
    return job(*database);
}

} // namespace tolvane::farm
