#pragma once

#include "database/farmdatabase.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <atomic>
#include <barrier>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

namespace tolvane::db::test {

/// A database folder of its own for one test; the file lives on disk, as in the application.
class DatabaseFolder {
public:
    DatabaseFolder() { EXPECT_TRUE(m_dir.isValid()); }

    QString path() const { return m_dir.path(); }
    QString filePath() const { return farmDatabaseFilePath(m_dir.path()); }
    FarmDatabaseOptions options() const { return {.directory = m_dir.path()}; }
    std::unique_ptr<FarmDatabase> open() const { return std::make_unique<FarmDatabase>(options()); }

private:
    QTemporaryDir m_dir;
};

/// Plain sqlite3 access to a file, to prepare old files and to look at what the database object wrote.
class RawFile {
public:
    explicit RawFile(const QString &path)
    {
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        EXPECT_EQ(rc, SQLITE_OK);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawFile() { sqlite3_close_v2(m_db); }
    RawFile(const RawFile &) = delete;
    RawFile &operator=(const RawFile &) = delete;

    /// Runs statements; returns SQLite's result code.
    int exec(const std::string &sql)
    {
        char *error = nullptr;
        const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
        sqlite3_free(error);
        return rc;
    }
    /// The first column of every row, as text ("" for NULL).
    std::vector<std::string> column(const std::string &sql)
    {
        std::vector<std::string> out;
        sqlite3_stmt *stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            out.emplace_back(text ? text : "");
        }
        sqlite3_finalize(stmt);
        return out;
    }
    std::string scalar(const std::string &sql)
    {
        const auto values = column(sql);
        return values.empty() ? std::string() : values.front();
    }
    std::vector<std::string> tableNames()
    {
        // The local search index's tables (its virtual table and SQLite's shadow tables of it) are not the farm's.
        return column("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'local\\_%' ESCAPE "
                      "'\\' ORDER BY rowid");
    }
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

/// Runs `work(i)` for i in 0..threads-1, each on its own thread, all released at once. Every exception is
/// reported as a test failure; returns how many threads failed.
inline int runOnThreads(int threads, const std::function<void(int)> &work)
{
    std::barrier start(threads);
    std::atomic<int> failures{0};
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&, i] {
            start.arrive_and_wait();
            try {
                work(i);
            } catch (const std::exception &e) {
                ADD_FAILURE() << "thread " << i << ": " << e.what();
                ++failures;
            }
        });
    }
    for (auto &t : running)
        t.join();
    return failures;
}

/// The lines of the golden CREATE text, one table per line, in catalogue order.
std::vector<std::string> goldenSchema();

} // namespace tolvane::db::test
