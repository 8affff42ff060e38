// The database object's life: lazy opening shared by concurrent first users, kept errors, closing, owner-only
// files, the change stream, and several threads and connections writing at once.
#include "fixture.h"

#include "support/core/coro.h"

#include <QtCore/QFileInfo>
#include <QtCore/QThread>

#include <sys/stat.h>

#include <thread>


using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane::db;
namespace sql = tolvane::db::sql;
using test::DatabaseFolder;

namespace {

// Gives the read, write and execute bits for owner, group and others. A failed stat gives 0, which
// can't be mistaken for the 0600 the test expects.
unsigned permissions(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

} // namespace

TEST(FarmDatabaseOpening, NothingIsOpenedBeforeTheFirstOperation)
{
    DatabaseFolder folder;
    {
        // The inner scope ends the object's life before the last check, so a destructor that
        // created the file would be noticed too.
        FarmDatabase db(folder.options());
        (void)db.coops(); // table objects touch no file
        EXPECT_FALSE(QFileInfo::exists(folder.filePath()));
        db.close(); // closing an unopened object opens nothing
        EXPECT_EQ(db.openerRuns(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(folder.filePath()));
}

TEST(FarmDatabaseOpening, FirstOperationCreatesAnOwnerOnlyFileAndItsJournals)
{
    DatabaseFolder folder;
    FarmDatabase db(folder.options());
    // A write makes SQLite create the journal files. They are looked at while `db` is still open,
    // because SQLite normally removes them when the last connection closes.
    db.into(db.coops()).insert({.coopId = 1, .coopName = u"C"_s, .farmId = 1});
    EXPECT_EQ(QFileInfo(folder.filePath()).fileName(), u"farm_db.sqlite"_s);
    // The empty suffix stands for the database file itself.
    for (const QString &suffix : {QString(), u"-wal"_s, u"-shm"_s}) {
        ASSERT_TRUE(QFileInfo::exists(folder.filePath() + suffix)) << suffix.toStdString();
        EXPECT_EQ(permissions(folder.filePath() + suffix), 0600u) << suffix.toStdString();
    }
}

TEST(FarmDatabaseOpening, ConcurrentFirstUsersShareOneOpening)
{
    DatabaseFolder folder;
    FarmDatabase db(folder.options());
    constexpr int kThreads = 8;
    // Odd threads read and even ones insert, so reads and writes both compete to be the first
    // operation. Threads 0, 2, 4 and 6 leave four rows, which is kThreads / 2.
    const auto firstUse = [&](int i) {
        if (i % 2)
            selectOneQuery(db).get();
        else
            db.into(db.coops()).insert({.coopId = i, .coopName = u"C"_s, .farmId = 1});
    };
    EXPECT_EQ(test::runOnThreads(kThreads, firstUse), 0);
    // The opener must have run once for all eight threads, not once for each.
    EXPECT_EQ(db.openerRuns(), 1);
    EXPECT_EQ(db.select(db.coops()).get().size(), std::size_t(kThreads / 2));
}

TEST(FarmDatabaseOpening, SeparateConnectionsOpeningOneFreshFileAtOnceAllSwitchToWal)
{
    // Each round starts from a file nobody has opened yet: that is when the switch to WAL can collide.
    for (int round = 0; round < 5; ++round) {
        DatabaseFolder folder;
        constexpr int kThreads = 6;
        // Each thread builds its own object and so its own connection, unlike the test above where
        // one object is shared.
        const auto open = [&](int i) {
            FarmDatabase db(folder.options());
            db.into(db.coops()).insert({.coopId = i, .coopName = u"C"_s, .farmId = 1});
        };
        // Fatal, so that the first round with a failure ends the test and names itself.
        ASSERT_EQ(test::runOnThreads(kThreads, open), 0) << "round " << round;
        FarmDatabase db(folder.options());
        EXPECT_EQ(db.select(db.coops()).get().size(), std::size_t(kThreads));
    }
}

TEST(FarmDatabaseOpening, AnOpenerErrorIsKeptUntilCloseAndANewObjectTriesAgain)
{
    DatabaseFolder folder;
    // An ordinary file stands where the database's folder should be, so opening cannot succeed.
    const QString blocker = folder.path() + u"/not-a-folder"_s;
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    FarmDatabase db(FarmDatabaseOptions{.directory = blocker});
    EXPECT_THROW(selectOneQuery(db).get(), sql::DatabaseError);
    EXPECT_THROW(db.select(db.farms()).get(), sql::DatabaseError);
    // Two operations failed but the opener ran once: the second received the kept error without
    // another attempt.
    EXPECT_EQ(db.openerRuns(), 1);
    // close ends with the opener's error; afterwards the object is closed for good.
    EXPECT_THROW(db.close(), sql::DatabaseError);
    EXPECT_THROW(selectOneQuery(db).get(), sql::DatabaseClosedError);

    ASSERT_TRUE(QFile::remove(blocker));
    // The path is free now, so the new object has to create the folder as well as the file. That
    // shows the error belonged to the old object and not to the path.
    FarmDatabase again(FarmDatabaseOptions{.directory = blocker});
    EXPECT_EQ(selectOneQuery(again).get().size(), 1u);
}

TEST(FarmDatabaseOpening, AClosedObjectRefusesEveryOperation)
{
    DatabaseFolder folder;
    FarmDatabase db(folder.options());
    // Opens the database first, so that the refusals below come from a close after real use.
    selectOneQuery(db).get();
    db.close();
    EXPECT_THROW(selectOneQuery(db).get(), sql::DatabaseClosedError);
    EXPECT_THROW(db.select(db.coops()).get(), sql::DatabaseClosedError);
    EXPECT_THROW(db.batch([&](sql::Batch &b) { b.insert(db.coops(), {.coopId = 1, .coopName = u"C"_s, .farmId = 1}); }),
                 sql::DatabaseClosedError);
    EXPECT_THROW(db.notifyChanged(), StreamClosedError);
    // Closing again is harmless after a successful opening.
    EXPECT_NO_THROW(db.close());
}

TEST(FarmDatabaseTables, OneTableObjectPerDatabaseObject)
{
    DatabaseFolder folder;
    FarmDatabase a(folder.options());
    FarmDatabase b(folder.options());
    EXPECT_EQ(&a.coops(), &a.coops());
    EXPECT_NE(static_cast<const void *>(&a.coops()), static_cast<const void *>(&b.coops()));
    // A table object knows the database object it came from, which is why two objects can't share
    // one.
    EXPECT_EQ(a.coops().database(), &a);
    EXPECT_EQ(&FarmDatabase::shared(), &FarmDatabase::shared());
}

TEST(ChangeStream, DeliversLaterEventsAsynchronouslyAndDropsUnheardOnes)
{
    DatabaseFolder folder;
    FarmDatabase db(folder.options());
    QObject context;
    // Sent before anyone listens, this event must not be counted below; otherwise `first` would
    // reach 4.
    db.notifyChanged(); // nobody listens: lost

    int first = 0;
    auto subscription = db.changes().listen(&context, [&](const DatabaseChanged &) { ++first; });
    db.notifyChanged();
    db.notifyChanged();
    // Delivery needs the event loop, which has not run since the events were added.
    EXPECT_EQ(first, 0); // not delivered inside notifyChanged
    int late = 0;
    auto lateSubscription = db.changes().listen(&context, [&](const DatabaseChanged &) { ++late; });
    db.notifyChanged();
    EXPECT_TRUE(tolvane::test::waitUntil([&] { return first == 3; }, 2s));
    // The extra turn of the event loop gives a surplus delivery time to arrive before the counts
    // are compared.
    tolvane::test::spin(20ms);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(late, 1); // only what was added after it listened

    subscription.cancel();
    db.notifyChanged();
    tolvane::test::spin(20ms);
    EXPECT_EQ(first, 3);
    // The fourth event reaches only the listener that is still subscribed: `first` stays at 3
    // while `late` goes from 1 to 2.
    EXPECT_EQ(late, 2);
}

TEST(ChangeStream, AnEventAddedOnAnotherThreadReachesTheListenerOnItsContextsThread)
{
    DatabaseFolder folder;
    FarmDatabase db(folder.options());
    QObject context;
    QThread *heardOn = nullptr;
    auto subscription =
        db.changes().listen(&context, [&](const DatabaseChanged &) { heardOn = QThread::currentThread(); });
    std::thread writer([&] { db.notifyChanged(); });
    // This thread is blocked until the writer has ended, so the event has to be handed over by
    // then and heard afterwards, when the event loop runs here.
    writer.join();
    EXPECT_TRUE(tolvane::test::waitUntil([&] { return heardOn != nullptr; }, 2s));
    EXPECT_EQ(heardOn, context.thread());
}

TEST(FarmDatabaseConcurrency, OneObjectSerialisesTheStatementsOfSeveralThreads)
{
    DatabaseFolder folder;
    FarmDatabase db(folder.options());
    constexpr int kThreads = 4, kRows = 200;
    const auto insertCoop = [&](qint64 id) {
        db.into(db.coops()).insert({.coopId = id, .coopName = u"C"_s, .farmId = 1});
    };
    const auto writer = [&](int t) {
        for (int i = 0; i < kRows; ++i) {
            // Ids must not collide between threads. Thread t uses t * 1000 + 0 to 199, and its
            // extra rows in transactions start at t * 1000 + 500.
            const qint64 id = t * 1000 + i;
            if (i % 50 == 0) {
                // A transaction keeps the object to itself: the other threads' statements wait for it.
                db.transaction([&] {
                    // These inserts go through the same object, so they have to join the running
                    // transaction. If they waited for it to end, the thread would block itself.
                    insertCoop(id);
                    insertCoop(id + 500);
                });
            } else {
                insertCoop(id);
            }
        }
    };
    EXPECT_EQ(test::runOnThreads(kThreads, writer), 0);
    // Every 50th step adds a second row, at i = 0, 50, 100 and 150, so each thread writes 204 rows
    // and the four together 816.
    EXPECT_EQ(db.select(db.coops()).get().size(), std::size_t(kThreads * (kRows + kRows / 50)));
}

TEST(FarmDatabaseConcurrency, TwoConnectionsWritingAtOnceWaitForEachOtherInsteadOfFailing)
{
    DatabaseFolder folder;
    selectOneQuery(*folder.open()).get(); // the file exists before the writers start
    constexpr int kWriters = 3, kBatches = 40, kRows = 100;
    const auto writer = [&](int w) {
        FarmDatabase db(folder.options()); // its own connection, as a background job has
        for (int b = 0; b < kBatches; ++b) {
            std::vector<AnimalsCompanion> rows;
            for (int i = 0; i < kRows; ++i)
                rows.push_back({.animalId = (b * kRows) + i, .isAlive = true, .farmId = w});
            // All writers use the same animal ids and differ only in the farm id. The upsert must
            // therefore keep rows of different farms apart, or the final count would fall short.
            db.batch([&](sql::Batch &batch) {
                batch.insertAllOnConflictUpdate(db.animals(), std::span(std::as_const(rows)));
            });
            // A read between writes sees a consistent file too.
            db.select(db.animals()).where(db.animals().farmId().eq(w)).limit(1).get();
        }
        // Closing inside the thread's work makes an error from close count as a failure of that
        // writer.
        db.close();
    };
    EXPECT_EQ(test::runOnThreads(kWriters, writer), 0);
    // The count is read through plain sqlite3, independent of the typed layer. It is 3 * 40 * 100
    // = 12000, compared as text because `scalar` returns text.
    test::RawFile raw(folder.filePath());
    EXPECT_EQ(raw.scalar("SELECT count(*) FROM animals"), std::to_string(kWriters * kBatches * kRows));
}
