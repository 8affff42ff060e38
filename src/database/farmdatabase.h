#pragma once

// The local database: open it, write partial rows, read records. This header is all another folder needs.
//
//     FarmDatabase db;                                   // a background job's own object; the UI uses shared()
//     db.batch([&](sql::Batch &b) { b.insertAllOnConflictUpdate(db.coops(), std::span(rows)); });
//     db.notifyChanged();
//     const auto coops = db.select(db.coops()).where(db.coops().farmId().eq(farmId)).get();

#include "database/changestream.h"
#include "database/farmdatabasebase.h"
#include "database/rows/tables.h"
#include "database/sql/batch.h"
#include "database/sql/statements.h"

#include <QtCore/QLoggingCategory>
#include <QtCore/QString>

#include <chrono>
#include <memory>

namespace tolvane::db {

Q_DECLARE_LOGGING_CATEGORY(lcDatabase)

/// The durations of a database object.
struct FarmDatabaseTimings {
    /// How long a statement waits for another connection's write lock before it fails.
    std::chrono::milliseconds busyTimeout{5000};
};

/// Where and how a database object opens its file.
struct FarmDatabaseOptions {
    /// The folder of "farm_db.sqlite"; empty for the application data folder.
    QString directory{};
    FarmDatabaseTimings timings{};
};

/// The database object over the file "farm_db.sqlite". Nothing is opened until the first operation, which
/// opens the file (created owner-only when missing), applies the pragmas and brings the schema to version 6;
/// concurrent first operations share that one opening, and an opening error is kept and raised by every later
/// operation. The UI thread uses shared(); each background job makes its own object and closes it when done.
/// One object may be used from several threads: it serialises its statements.
class FarmDatabase final : public FarmDatabaseBase {
public:
    FarmDatabase();
    explicit FarmDatabase(FarmDatabaseOptions options);
    ~FarmDatabase() override;

    /// The UI thread's database object, made on first use and never closed.
    static FarmDatabase &shared();

    const FarmDatabaseOptions &options() const { return m_options; }

    /// Writers announce a completed write here; see notifyChanged().
    ChangeStream &changes() { return m_changes; }
    /// Adds one DatabaseChanged to the change stream and returns at once. Throws after close().
    void notifyChanged();

    /// Closes the change stream, then the connection (after an opening in progress). A closed object cannot
    /// be opened again: every later operation throws DatabaseClosedError. When the opening itself failed
    /// (folder, file or pragmas), close ends by raising that error.
    void close();

private:
    FarmDatabaseOptions m_options;
    ChangeStream m_changes;
};

/// The file path of the database in `directory`.
QString farmDatabaseFilePath(const QString &directory);
/// The application data folder, where the database lives; empty when the platform reports none.
QString defaultFarmDatabaseDirectory();
/// journal_mode WAL, synchronous NORMAL, foreign_keys OFF, in this order, on a freshly opened connection.
void applyConnectionPragmas(sql::Connection &connection);
/// Opens the file for `options` with its set-up.
std::unique_ptr<sql::Connection> openFarmDatabaseFile(const FarmDatabaseOptions &options);
/// The opener of every FarmDatabase's lazily opened connection: openFarmDatabaseFile on first use.
sql::DatabaseBase::Opener openFarmDatabaseConnection(FarmDatabaseOptions options);
/// "SELECT 1": a liveness probe that also forces the opening and the migration.
sql::CustomSelect selectOneQuery(FarmDatabase &db);

} // namespace tolvane::db
