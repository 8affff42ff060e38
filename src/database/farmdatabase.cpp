#include "database/farmdatabase.h"

#include <QtCore/QDir>
#include <QtCore/QStandardPaths>
#include <chrono>
#include <thread>

#include <sqlite3.h>

namespace tolvane::db {

Q_LOGGING_CATEGORY(lcDatabase, "tolvane.database")

namespace {

constexpr auto kFileName = "farm_db.sqlite";

} // namespace

QString farmDatabaseFilePath(const QString &directory)
{
    return QDir(directory).filePath(QString::fromLatin1(kFileName));
}

QString defaultFarmDatabaseDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

void applyConnectionPragmas(sql::Connection &connection)
{
    // Two connections switching a fresh file to WAL at the same moment: SQLite answers one of them "locked"
    // at once instead of waiting out the busy timeout, so that one tries again shortly (the other connection
    // is done within milliseconds).
    constexpr int kAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        try {
            connection.executeScript("PRAGMA journal_mode = WAL");
            break;
        } catch (const sql::SqlError &error) {
            if ((error.primaryCode() != SQLITE_BUSY && error.primaryCode() != SQLITE_LOCKED) || attempt == kAttempts)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    connection.executeScript("PRAGMA synchronous = NORMAL");
    connection.executeScript("PRAGMA foreign_keys = OFF");
    // A REPLACE (how a sync writes its rows) then runs the delete triggers of the rows it replaces: the local
    // search index keeps no entry of a replaced booking.
    connection.executeScript("PRAGMA recursive_triggers = ON");
}

std::unique_ptr<sql::Connection> openFarmDatabaseFile(const FarmDatabaseOptions &options)
{
    const QString directory = options.directory.isEmpty() ? defaultFarmDatabaseDirectory() : options.directory;
    if (directory.isEmpty())
        throw sql::DatabaseError(QStringLiteral("The platform reports no application data folder for the database"));
    if (!QDir().mkpath(directory))
        throw sql::DatabaseError(QStringLiteral("Cannot create the database folder %1").arg(directory));
    const QString path = farmDatabaseFilePath(directory);
    try {
        auto connection = sql::Connection::open(path, {.createOwnerOnly = true, .busyTimeout = options.timings.busyTimeout});
        applyConnectionPragmas(*connection);
        return connection;
    } catch (const sql::DatabaseError &error) {
        qCWarning(lcDatabase) << "Opening the database failed:" << error.message();
        throw;
    }
}

sql::DatabaseBase::Opener openFarmDatabaseConnection(FarmDatabaseOptions options)
{
    return [options = std::move(options)] { return openFarmDatabaseFile(options); };
}

FarmDatabase::FarmDatabase() : FarmDatabase(FarmDatabaseOptions{}) {}

FarmDatabase::FarmDatabase(FarmDatabaseOptions options)
    : FarmDatabaseBase(openFarmDatabaseConnection(options)), m_options(std::move(options))
{
}

FarmDatabase::~FarmDatabase()
{
    try {
        closeConnection();
    } catch (const std::exception &) {
        // The error was reported to the operations that met it.
    }
}

FarmDatabase &FarmDatabase::shared()
{
    static FarmDatabase instance;
    return instance;
}

void FarmDatabase::notifyChanged()
{
    m_changes.add(DatabaseChanged{});
}

void FarmDatabase::close()
{
    m_changes.close();
    closeConnection();
}

sql::CustomSelect selectOneQuery(FarmDatabase &db)
{
    return db.customSelect(QStringLiteral("SELECT 1"));
}

} // namespace tolvane::db
