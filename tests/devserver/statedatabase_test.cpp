/*
 * Checks the SQLite-backed StateDatabase by itself and then as a DevServer drives it. The fixture
 * opens a new database in a temporary folder and makes one table for each test; the tests bind
 * values through exec() and read them back with query() and queryOne(). A failing statement is
 * expected to throw StateError, and the last test follows such an error through the server's
 * start, where it becomes the error text.
 */
#include "devserver/devserver.h"
#include "devserver/statedatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::StringLiterals;
using tolvane::devserver::DevServer;
using tolvane::devserver::DevServerOptions;
using tolvane::devserver::SqlValue;
using tolvane::devserver::StateDatabase;
using tolvane::devserver::StateError;

namespace {

class StateDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_db.open(path(), &error)) << error.toStdString();
        // The value column has no declared type, so SQLite stores what is bound without converting
        // it.
        m_db.exec("CREATE TABLE things (id INTEGER PRIMARY KEY, value)");
    }
    QString path() const { return QDir(m_folder.path()).filePath(u"state.sqlite"_s); }

    // Declared before m_db so that it is destroyed after it, when the database object no longer
    // uses the folder.
    QTemporaryDir m_folder;
    StateDatabase m_db;
};

} // namespace

TEST_F(StateDatabaseTest, BindsEveryKindOfValueAndReadsItBackUnchanged)
{
    const SqlValue values[] = {
        SqlValue(),
        SqlValue(0),
        SqlValue(std::numeric_limits<qint64>::min()),
        SqlValue(1.5),
        SqlValue(u""_s),
        SqlValue(u"Hønsehus 🐔"_s),
        // Text that would end the statement if it were spliced in.
        SqlValue(u"x'); DROP TABLE things; --"_s),
        SqlValue(QByteArray("\x00\x01\xFF", 3)),
        SqlValue(std::optional<int>()),
    };
    for (const SqlValue &value : values) {
        SCOPED_TRACE(value.toText().toStdString());
        EXPECT_EQ(m_db.exec("INSERT INTO things (value) VALUES (?)", {value}), 1);
        const auto row = m_db.queryOne("SELECT id, value FROM things WHERE id = ?", {m_db.lastInsertId()});
        ASSERT_TRUE(row);
        EXPECT_EQ((*row)[u"value"_s], value);
    }
    // Nine values, nine rows: the text holding DROP TABLE was stored as text and removed nothing.
    EXPECT_EQ(m_db.query("SELECT id FROM things").size(), std::size(values));
    EXPECT_EQ(SqlValue(std::optional<int>(7)), SqlValue(7));
    EXPECT_EQ(SqlValue(true), SqlValue(1));
}

TEST_F(StateDatabaseTest, ReportsFailuresAsStateErrors)
{
    EXPECT_THROW(m_db.exec("INSERT INTO nowhere VALUES (1)"), StateError);
    EXPECT_THROW(m_db.exec("INSERT INTO things (value) VALUES (?)"), StateError);          // a parameter short
    EXPECT_THROW(m_db.exec("INSERT INTO things (value) VALUES (?)", {1, 2}), StateError);  // one too many
    EXPECT_THROW(m_db.exec("DELETE FROM things; DROP TABLE things"), StateError);         // one statement at a time
    // SQLite refuses text it cannot turn into an integer for an INTEGER PRIMARY KEY, whereas the
    // value column would take it.
    EXPECT_THROW(m_db.exec("INSERT INTO things (id) VALUES (?)", {SqlValue(u"not a number"_s)}), StateError);
    // The five failures may leave no trace: no row was added, and the count can be taken only if
    // the table is still there.
    const auto row = m_db.queryOne("SELECT count(*) AS n FROM things");
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[u"n"_s].toInt(), 0);
    EXPECT_THROW((void)(*row)[u"no_such_column"_s], std::out_of_range);

    m_db.close();
    EXPECT_THROW(m_db.query("SELECT 1"), StateError);
}

TEST_F(StateDatabaseTest, KeepsItsFilesOwnerOnly)
{
    m_db.exec("INSERT INTO things (value) VALUES (?)", {1});
    for (const QString &file : QStringList{path(), path() + u"-wal"_s}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(QFile::exists(file));
        // The "User" flags repeat the owner's for the current user; only owner, group and others matter.
        const auto mode = QFile::permissions(file) & ~QFileDevice::Permissions(0x0F00);
        // A file its owner may read and write reports 0x6600; without the 0x0600 of the "User"
        // flags 0x6000 is left, which is ReadOwner | WriteOwner.
        EXPECT_EQ(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

TEST(DevServerState, RunsDatabaseSetupsAtStartAndFailsOnTheirErrors)
{
    QTemporaryDir folder;
    {
        // The block destroys this server before the next one opens the same folder.
        DevServer server(DevServerOptions{folder.path(), 0, 0});
        server.setUpDatabase([](StateDatabase &db) {
            db.exec("CREATE TABLE IF NOT EXISTS users (id INTEGER PRIMARY KEY, email TEXT NOT NULL)");
            db.exec("INSERT INTO users (email) VALUES (?)", {u"a@b.c"_s});
        });
        QString error;
        ASSERT_TRUE(server.start(&error)) << error.toStdString();
        EXPECT_EQ(server.database().query("SELECT email FROM users").size(), 1u);
    }
    {
        // The state outlives the server; a failing setup stops the start with its reason.
        DevServer server(DevServerOptions{folder.path(), 0, 0});
        server.setUpDatabase([](StateDatabase &db) {
            EXPECT_EQ(db.query("SELECT email FROM users").size(), 1u);
            // nullptr binds NULL, which the email column forbids; the exception leaves the setup,
            // and start() returns false with SQLite's message in error.
            db.exec("INSERT INTO users (email) VALUES (?)", {nullptr});
        });
        QString error;
        EXPECT_FALSE(server.start(&error));
        EXPECT_TRUE(error.contains(u"NOT NULL"_s)) << error.toStdString();
        EXPECT_FALSE(server.isRunning());
        EXPECT_EQ(server.apiPort(), 0);
    }
}
