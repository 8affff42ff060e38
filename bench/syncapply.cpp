// Applying one sync reply of 50 000 rows over three tables (animals, flocks, buildings) end to end: the JSON
// text as the websocket delivers it is parsed, each table's payload decoded, written in one batch and checked
// against the server's key list, all in the background job the app runs. The baseline is raw sqlite3 prepared
// inserts of the same rows into the same tables in one transaction. While the job runs, the main thread's event
// loop ticks every millisecond and the longest gap between ticks is reported: the UI thread must stay free.
// The frame is handed to the app as the socket hands it: as text on the UI thread, whose longest stall from then
// to the end of the apply is reported. Prints rows/s of both, the stall, and last their ratio (end to end / raw),
// from alternating rounds.
#include "replyapply.h"
#include "database/farmdatabase.h"
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/building.pb.h"
#include "devserver/proto/flock.pb.h"
#include "engine/background.h"
#include "realtime/framequeue.h"
#include "sync/entitysyncengine.h"
#include "sync/synclink.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using nlohmann::json;
using namespace tolvane;

namespace {

constexpr qint64 kFarm = 1;
constexpr int kAnimals = 40000;
constexpr int kFlocks = 5000;
constexpr int kBuildings = 5000;
constexpr int kRows = kAnimals + kFlocks + kBuildings;
constexpr int kRounds = 5;

json buffer(const google::protobuf::Message &list)
{
    const std::string bytes = list.SerializeAsString();
    json data = json::array();
    for (const char byte : bytes)
        data.push_back(static_cast<unsigned char>(byte));
    return json{{"type", "Buffer"}, {"data", std::move(data)}};
}

json keys(int count)
{
    json rows = json::array();
    for (int i = 1; i <= count; ++i)
        rows.push_back(i);
    return json{{"rows", rows}, {"count", count}, {"isComposite", false}};
}

/// The reply's JSON text, as the server sends it.
std::string replyText()
{
    devserver::AnimalList animals;
    for (int i = 1; i <= kAnimals; ++i) {
        devserver::Animal *a = animals.add_items();
        a->set_animal_id(i);
        a->set_path_id(1 + i % 40);
        a->set_flock_id(1 + i % kFlocks);
        a->set_animal_type_id(3 + i % 4);
        a->set_birth_date(1000 + i % 700);
        a->set_status(i % 512);
        a->set_farm_id(kFarm);
        a->set_created_at(100000 + i);
        a->set_updated_at(200000 + i);
    }
    devserver::FlockList flocks;
    for (int i = 1; i <= kFlocks; ++i) {
        devserver::Flock *f = flocks.add_items();
        f->set_flock_id(i);
        f->set_flock_name("Flock " + std::to_string(i));
        f->set_flock_type_id(2);
        f->set_initial_animal_count(100);
        f->set_current_animal_count(90);
        f->set_farm_id(kFarm);
    }
    devserver::BuildingList buildings;
    for (int i = 1; i <= kBuildings; ++i) {
        devserver::Building *b = buildings.add_items();
        b->set_building_id(i);
        b->set_building_name("Barn " + std::to_string(i));
        b->set_path_id(i);
        b->set_farm_id(kFarm);
    }
    const json reply{{"type", "sync_response"},
                     {"success", true},
                     {"retryCount", 0},
                     {"syncData", {{"animals", buffer(animals)}, {"flocks", buffer(flocks)}, {"buildings", buffer(buildings)}}},
                     {"activeRowIds", {{"animals", keys(kAnimals)}, {"flocks", keys(kFlocks)}, {"buildings", keys(kBuildings)}}}};
    return reply.dump();
}

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

/// Raw prepared inserts of the same rows into the same tables, one transaction; seconds.
double rawInsert(const QString &folder)
{
    db::FarmDatabase schema(db::FarmDatabaseOptions{.directory = folder});
    db::selectOneQuery(schema).get(); // the tables, as the app creates them
    schema.close();

    sqlite3 *db = nullptr;
    check(sqlite3_open(db::farmDatabaseFilePath(folder).toUtf8().constData(), &db), db);
    check(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr), db);
    QElapsedTimer timer;
    timer.start();
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db);
    const auto run = [&](const char *sql, int count, const auto &bind) {
        sqlite3_stmt *stmt = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db);
        for (int i = 1; i <= count; ++i) {
            bind(stmt, i);
            check(sqlite3_step(stmt), db);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    };
    run("INSERT INTO animals (animal_id, path_id, flock_id, animal_type_id, birth_date, farm_id, created_at,"
        " updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        kAnimals, [](sqlite3_stmt *s, int i) {
            const sqlite3_int64 values[] = {i, 1 + i % 40, 1 + i % kFlocks, 3 + i % 4, 1000 + i % 700, kFarm,
                                            100000 + i, 200000 + i};
            for (int c = 0; c < 8; ++c)
                sqlite3_bind_int64(s, c + 1, values[c]);
        });
    run("INSERT INTO flocks (flock_id, flock_name, flock_type_id, initial_animal_count, current_animal_count,"
        " farm_id) VALUES (?, ?, 2, 100, 90, ?)",
        kFlocks, [](sqlite3_stmt *s, int i) {
            const std::string name = "Flock " + std::to_string(i);
            sqlite3_bind_int64(s, 1, i);
            sqlite3_bind_text(s, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 3, kFarm);
        });
    run("INSERT INTO buildings (building_id, building_name, path_id, farm_id) VALUES (?, ?, ?, ?)", kBuildings,
        [](sqlite3_stmt *s, int i) {
            const std::string name = "Barn " + std::to_string(i);
            sqlite3_bind_int64(s, 1, i);
            sqlite3_bind_text(s, 2, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(s, 3, i);
            sqlite3_bind_int64(s, 4, kFarm);
        });
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    sqlite3_close(db);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string text = replyText();
    const QString frame = QString::fromStdString(text);
    std::printf("sync reply: %d rows over 3 tables, %.1f MB of JSON\n", kRows, static_cast<double>(text.size()) / 1e6);

    std::vector<double> raw, full;
    std::vector<qint64> stalls;
    for (int round = 0; round < kRounds; ++round) {
        QTemporaryDir rawFolder, appFolder;
        raw.push_back(rawInsert(rawFolder.path()));
        const bench::ReplyApplied e = bench::applyReply(appFolder.path(), kFarm, frame, 3);
        if (!e.ok) {
            std::fprintf(stderr, "the reply was not applied\n");
            return 1;
        }
        full.push_back(e.seconds);
        stalls.push_back(e.longestStallMs);
    }
    std::sort(raw.begin(), raw.end());
    std::sort(full.begin(), full.end());
    std::sort(stalls.begin(), stalls.end());
    const double rawRate = kRows / raw[kRounds / 2];
    const double fullRate = kRows / full[kRounds / 2];
    std::printf("raw sqlite3 inserts:   %10.0f rows/s (median of %d)\n", rawRate, kRounds);
    std::printf("sync reply end to end: %10.0f rows/s (frame text, JSON, decode, upsert, verify)\n", fullRate);
    std::printf("longest UI-thread stall from the frame's arrival to the end of its apply: %lld ms (median), "
                "%lld ms (worst) (aim: at most 16)\n",
                static_cast<long long>(stalls[kRounds / 2]), static_cast<long long>(stalls.back()));
    std::printf("ratio end to end / raw: %.3f (aim: at least 0.5)\n", fullRate / rawRate);
    return 0;
}
