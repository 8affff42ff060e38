// The files survive a process that dies at any moment. A child copy of this executable (KillChild.Run, active
// only when TOLVANE_KILL_CHILD names its folder) applies round after round of one large sync reply (three
// tables, every row stamped with the round), then the reply's change marks, then queues one offline report,
// into a real database file and a key store kept in a file. It prints each step before it starts it. The parent
// kills it with SIGKILL a random moment after a step began, opens the files, checks them and starts the next
// child on the same files.
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/datareport.pb.h"

#include "database/farmdatabase.h"
#include "engine/channels.h"
#include "engine/servicechannels.h"
#include "realtime/connectionstatuscontroller.h"
#include "realtime/connectivitymonitor.h"
#include "settings/securestorage.h"
#include "support/core/coro.h"
#include "support/core/fakeservices.h"
#include "support/server/protolists.h"
#include "sync/changemarks.h"
#include "sync/offlinereportqueue.h"
#include "sync/syncjob.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>

using namespace Qt::StringLiterals;
using namespace tolvane;
using nlohmann::json;

namespace {

constexpr qint64 kFarm = 7;
const QString kUser = u"user-1"_s;

/// The tables of the reply and their row counts: together a reply of about 1.2 MB of base64 text.
struct ReplyTable {
    const char *key;
    int rows;
};
constexpr std::array<ReplyTable, 3> kTables{{{"animals", 20000}, {"buildings", 500}, {"data_reports", 8000}}};

// The rows of round `round`: the same keys every round, each row's "updated_at" the round.
json tablePayload(const ReplyTable &table, qint64 round)
{
    const std::string key = table.key;
    if (key == "animals") {
        devserver::AnimalList list;
        for (int id = 1; id <= table.rows; ++id) {
            devserver::Animal *a = list.add_items();
            a->set_animal_id(id);
            a->set_flock_id(1 + id % 40);
            a->set_status(1);
            a->set_farm_id(kFarm);
            a->set_updated_at(round);
        }
        return test::base64List(list);
    }
    if (key == "buildings") {
        devserver::BuildingList list;
        for (int id = 1; id <= table.rows; ++id) {
            devserver::Building *b = list.add_items();
            b->set_building_id(id);
            b->set_building_name("Barn " + std::to_string(id) + " of round " + std::to_string(round));
            b->set_farm_id(kFarm);
            b->set_updated_at(round);
        }
        return test::base64List(list);
    }
    devserver::DataReportList list;
    for (int id = 1; id <= table.rows; ++id) {
        devserver::DataReport *r = list.add_items();
        r->set_report_id(id);
        r->set_report_type_id(1);
        r->set_raw_data_json(R"({"count":)" + std::to_string(round) + "}");
        r->set_report_date(2000 + id % 300);
        r->set_farm_id(kFarm);
        r->set_updated_at(round);
    }
    return test::base64List(list);
}

json marksOf(qint64 round)
{
    json entries = json::array();
    for (const ReplyTable &table : kTables)
        entries.push_back({{"entity_table", table.key}, {"last_modified", round}, {"is_high_volume", false},
                           {"farm_id", kFarm}});
    return {{"entity_syncs", entries}};
}

QString keyStorePath(const QString &folder)
{
    return folder + u"/keystore.json"_s;
}

QString ackPath(const QString &folder)
{
    return folder + u"/queued.txt"_s;
}

/// The key store as one JSON object in a file, replaced whole on every write (as the desktop keyring replaces
/// an item): the stand-in for the keyring, which a test cannot kill halfway.
class FileKeyStore {
public:
    FileKeyStore(engine::Channels &channels, QString path) : m_path(std::move(path))
    {
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            m_values = json::parse(file.readAll().toStdString(), nullptr, false);
        if (!m_values.is_object())
            m_values = json::object();
        namespace store = engine::services::secureStorage;
        channels.registerSyncChannel(store::Channel, [this](const QString &method, const QCborValue &args) {
            const std::string key = args.toMap().value(u"key"_s).toString().toStdString();
            if (method == store::Read)
                return m_values.contains(key) ? QCborValue(QString::fromStdString(m_values[key].get<std::string>()))
                                              : QCborValue(nullptr);
            if (method == store::Write) {
                m_values[key] = args.toMap().value(u"value"_s).toString().toStdString();
                save();
                return QCborValue();
            }
            if (method == store::Delete) {
                m_values.erase(key);
                save();
                return QCborValue();
            }
            if (method == store::ContainsKey)
                return QCborValue(m_values.contains(key));
            if (method == store::IsPersistent)
                return QCborValue(true);
            throw engine::ChannelError(u"unsupported"_s, method);
        });
    }

private:
    void save()
    {
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::fromStdString(m_values.dump())) < 0
            || !file.commit())
            throw engine::ChannelError(u"write_failed"_s, m_path);
    }

    QString m_path;
    json m_values;
};

class LoadedFarmData final : public sync::OfflineFarmDataWatch {
public:
    sync::FarmDataPhase phase() const override { return sync::FarmDataPhase::loaded; }
};

class NoReplay final : public sync::OfflineReportReplayer {
public:
    QCoro::Task<sync::ReplayOutcome> replay(sync::ReportCreateEvent, json) override
    {
        co_return sync::ReplayOutcome{false, u"offline"_s};
    }
};

void say(const char *step, qint64 round)
{
    std::printf("%s %lld\n", step, static_cast<long long>(round));
    std::fflush(stdout);
}

/// The rounds whose report the child saw saved, in order.
std::vector<qint64> ackedRounds(const QString &folder)
{
    std::vector<qint64> rounds;
    QFile file(ackPath(folder));
    if (!file.open(QIODevice::ReadOnly))
        return rounds;
    for (const QByteArray &line : file.readAll().split('\n')) {
        bool ok = false;
        const qint64 round = line.toLongLong(&ok);
        if (ok)
            rounds.push_back(round);
    }
    return rounds;
}

} // namespace

TEST(KillChild, Run)
{
    const QString folder = qEnvironmentVariable("TOLVANE_KILL_CHILD");
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the kill test's child";

    const db::FarmDatabaseOptions options{folder};
    db::FarmDatabase database(options);
    say("open", 0);
    db::selectOneQuery(database).get(); // the first child creates the schema here
    engine::Channels channels;
    test::FakeServices services(channels);
    services.setConnectivity({}); // offline: the queue only keeps its reports
    FileKeyStore keyStore(channels, keyStorePath(folder));
    settings::SecureStorage storage(channels);
    realtime::ConnectivityMonitor monitor(channels);
    realtime::ConnectionStatusController status(monitor);
    LoadedFarmData farmData;
    NoReplay replayer;
    sync::OfflineReportQueue queue(storage, status, farmData, replayer,
                                   [] { return sync::OfflineQueueSession{kUser, kFarm}; });
    ASSERT_TRUE(test::waitUntil([&] { return std::holds_alternative<sync::OfflineReportsState>(queue.state()); }));

    // A round whose report was stored is done, noted or not: queueing it again would be a second report.
    qint64 done = 0;
    for (const sync::QueuedReport &report : std::get<sync::OfflineReportsState>(queue.state()).reports)
        done = std::max(done, report.reportData.value("round", qint64(0)));
    QFile ack(ackPath(folder));
    ASSERT_TRUE(ack.open(QIODevice::Append));
    sync::SyncTimings timings;
    timings.resetSettle = timings.farmsSettle = timings.marksSettle = engine::Duration(0);
    for (qint64 round = done + 1;; ++round) {
        sync::SyncJob job;
        job.farmId = kFarm;
        job.database = options;
        job.timings = timings;
        for (const ReplyTable &table : kTables)
            job.syncData[table.key] = tablePayload(table, round);
        say("apply", round);
        const sync::SyncJobResult applied = sync::runSyncJob(job);
        ASSERT_TRUE(applied.success()) << applied.results.dump();

        say("marks", round);
        const std::set<QString> tables(applied.successfulTables.begin(), applied.successfulTables.end());
        ASSERT_EQ(sync::saveChangeMarks(database, marksOf(round), kFarm, tables), kTables.size());

        say("queue", round);
        const QString name = u"report of round %1"_s.arg(round);
        ASSERT_TRUE(test::runTask(queue.add(sync::QueueReport{u"CreateMortalityReport"_s,
                                                              {{"round", round}}, name, kFarm})));
        ack.write(QByteArray::number(round) + '\n');
        ack.flush();
    }
}

namespace {

/// What the parent reads of the files after a kill.
struct Snapshot {
    /// Table -> the round its rows are at (0: no rows).
    std::map<std::string, qint64> tableRounds;
    /// Table -> its stored change mark (absent: none).
    std::map<std::string, qint64> marks;
    /// The rounds of the queued reports, in their stored order.
    std::vector<qint64> queuedRounds;
};

class KillTest : public ::testing::Test {
protected:
    QString folder() const { return m_folder.path(); }

    /// Opens the file with SQLite alone (no schema upgrade, no pragmas of ours) and checks it.
    Snapshot inspect()
    {
        Snapshot snapshot;
        sqlite3 *raw = nullptr;
        const QByteArray path = (folder() + u"/farm_db.sqlite"_s).toUtf8();
        if (sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "the database does not open: " << sqlite3_errmsg(raw);
            sqlite3_close(raw);
            return snapshot;
        }
        const auto rows = [&](const std::string &sql) {
            std::vector<std::vector<std::string>> out;
            sqlite3_stmt *statement = nullptr;
            if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
                ADD_FAILURE() << sql << ": " << sqlite3_errmsg(raw);
                return out;
            }
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const auto *text = sqlite3_column_text(statement, i);
                    row.emplace_back(text ? reinterpret_cast<const char *>(text) : "");
                }
                out.push_back(std::move(row));
            }
            sqlite3_finalize(statement);
            return out;
        };
        const auto check = rows("PRAGMA integrity_check");
        EXPECT_TRUE(check.size() == 1 && check[0][0] == "ok") << "integrity_check: " << (check.empty() ? "" : check[0][0]);
        const bool hasSchema = !rows("SELECT name FROM sqlite_master WHERE name = 'entity_syncs'").empty();
        for (const ReplyTable &table : kTables) {
            if (!hasSchema)
                break;
            const auto counts = rows("SELECT COUNT(*), COUNT(DISTINCT updated_at), IFNULL(MIN(updated_at), 0) FROM "
                                     + std::string(table.key) + " WHERE farm_id = 7");
            const qint64 count = std::stoll(counts.at(0).at(0));
            // A table holds one whole round: all its rows, each with that round's stamp, or none before the first.
            EXPECT_TRUE(count == 0 || count == table.rows) << table.key << " holds " << count << " rows";
            EXPECT_LE(std::stoll(counts.at(0).at(1)), 1) << table.key << " mixes rows of two rounds";
            snapshot.tableRounds[table.key] = std::stoll(counts.at(0).at(2));
        }
        if (hasSchema) {
            for (const auto &row : rows("SELECT entity_table, last_modified FROM entity_syncs WHERE farm_id = 7"))
                snapshot.marks[row.at(0)] = std::stoll(row.at(1));
        }
        sqlite3_close(raw);

        QFile store(keyStorePath(folder()));
        if (store.open(QIODevice::ReadOnly)) {
            const json values = json::parse(store.readAll().toStdString(), nullptr, false);
            EXPECT_TRUE(values.is_object()) << "the key store file is not whole";
            if (values.is_object() && values.contains("offline_reports")) {
                const json reports = json::parse(values["offline_reports"].get<std::string>(), nullptr, false);
                EXPECT_TRUE(reports.is_array());
                std::set<std::string> ids;
                for (const json &report : reports.is_array() ? reports : json::array()) {
                    EXPECT_TRUE(ids.insert(report.value("id", std::string())).second) << "a report id repeats";
                    snapshot.queuedRounds.push_back(report["reportData"].value("round", qint64(0)));
                }
            }
        }
        return snapshot;
    }

    QTemporaryDir m_folder;
};

} // namespace

TEST_F(KillTest, FilesStayWholeWhenTheProcessDiesAtAnyMoment)
{
    ASSERT_TRUE(m_folder.isValid());
    constexpr int kWantedKills = 240;
    constexpr int kLeastKills = 100;
    // The budget for the kills wanted; a loaded machine gets more time for the least that say something, up to
    // the cap.
    const qint64 budgetMs = 60'000;
    const qint64 capMs = 180'000;
    const std::array<QByteArray, 4> steps{"open", "apply", "marks", "queue"};
    std::map<QByteArray, int> killsAfter;
    int kills = 0;
    int cleanExits = 0;
    Snapshot last;
    QElapsedTimer clock;
    clock.start();
    QRandomGenerator random(20261216);

    while (kills < kWantedKills && (clock.elapsed() < budgetMs || kills < kLeastKills) && clock.elapsed() < capMs
           && !HasFailure()) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"TOLVANE_KILL_CHILD"_s, folder());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=KillChild.Run"_s});
        ASSERT_TRUE(child.waitForStarted(10'000));

        // Kill a random moment after the chosen step began: at once, inside it, or (for the long apply) deep in.
        const QByteArray &target = steps[static_cast<std::size_t>(kills) % steps.size()];
        const int maxDelay = target == "apply" ? 400 : (target == "open" ? 40 : 15);
        const int delay = static_cast<int>(random.bounded(maxDelay + 1));
        QByteArray seen;
        QElapsedTimer waited;
        waited.start();
        while (child.state() == QProcess::Running && waited.elapsed() < 20'000) {
            child.waitForReadyRead(50);
            seen += child.readAllStandardOutput();
            const QByteArray marker = target + ' ';
            if (seen.contains(QByteArray('\n' + marker)) || seen.startsWith(marker))
                break;
        }
        if (child.state() != QProcess::Running) {
            ++cleanExits;
            ADD_FAILURE() << "the child ended by itself: " << seen.toStdString()
                          << child.readAllStandardError().toStdString();
            break;
        }
        QElapsedTimer sleeping;
        sleeping.start();
        while (sleeping.elapsed() < delay)
            ;
        child.kill();
        child.waitForFinished(10'000);
        ++kills;
        ++killsAfter[target];

        const Snapshot now = inspect();
        for (const auto &[table, round] : now.tableRounds) {
            // Old or new content, never older than what a previous look found.
            EXPECT_GE(round, last.tableRounds[table]) << table << " went back";
            const auto mark = now.marks.find(table);
            if (mark != now.marks.end())
                EXPECT_LE(mark->second, round) << "the mark of " << table << " runs ahead of its rows";
        }
        const std::vector<qint64> acked = ackedRounds(folder());
        const std::set<qint64> queued(now.queuedRounds.begin(), now.queuedRounds.end());
        EXPECT_EQ(queued.size(), now.queuedRounds.size()) << "a queued report is stored twice";
        for (qint64 round : acked)
            EXPECT_TRUE(queued.contains(round)) << "the report of round " << round << " was lost";
        // Each round queues one report after the last one's save: the stored rounds run from 1 without a gap,
        // the ones whose note the kill prevented included.
        if (!queued.empty()) {
            EXPECT_EQ(*queued.begin(), 1);
            EXPECT_EQ(*queued.rbegin(), static_cast<qint64>(queued.size())) << "a queued report is missing";
        }
        last = now;
    }

    std::printf("kills: %d (after open %d, apply %d, marks %d, queue %d) in %lld ms; rounds reached: %lld\n",
                kills, killsAfter["open"], killsAfter["apply"], killsAfter["marks"], killsAfter["queue"],
                static_cast<long long>(clock.elapsed()), static_cast<long long>(last.tableRounds["animals"]));
    EXPECT_EQ(cleanExits, 0);
    EXPECT_GE(kills, kLeastKills) << "too few kills in the time budget";
    EXPECT_GT(last.tableRounds["animals"], 1) << "the child never got past its first round";
}
