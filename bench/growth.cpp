// How the costs grow with the farm: the farm load, a full sync, the four dashboards and the overview on generated
// farms of 1x, 5x and 25x the year-of-data farm of bench_dashboard (scale 10, a year of reports): 5x is scale 50
// over a year, 25x scale 50 over five years. Each step runs in a child process of its own, so its peak memory
// is its own: the child reports the growth of its maximum resident size (getrusage) across the step, from after
// its setup (Qt, the database opened) to its end. The sync step's setup stops before the frame's text is read,
// so its peak counts the text as the socket would hold it.
//
// bench_growth [--sizes=1,5,25] [--folder=DIR]   the table (DIR keeps the farms; a temporary folder otherwise)
// bench_growth --step=NAME --farm=DIR            one step on a prepared farm (what the table runs)

#include "dashboardactivity.h"
#include "dashboardfinance.h"
#include "dashboardlists.h"
#include "dashboardoverview.h"
#include "replyapply.h"
#include "signedinowner.h"
#include "storeload.h"
#include "database/farmdatabase.h"
#include "devserver/farmgenerator.h"
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "engine/channels.h"
#include "support/core/fakeservices.h"
#include "support/server/generatedfarm.h"
#include "wire/decodeerror.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <sys/resource.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

using bench::kFarm;
using bench::kOwner;

struct Size {
    int times;
    int scale;
    int years;
};
constexpr Size kSizes[] = {{1, 10, 1}, {5, 50, 1}, {25, 50, 5}};

/// The tables whose rows come day by day: the later years of a many-year farm add only these.
const std::set<std::string> &dailyTables()
{
    static const std::set<std::string> tables{"activity_completions",  "animal_feed_and_produce_weight_direct",
                                              "daily_health_status",   "daily_sanitation_status",
                                              "data_reports",          "farm_visits",
                                              "feed_and_produce_weight_reports", "item_movements",
                                              "mortality_reports",     "produce_sales",
                                              "transactions"};
    return tables;
}

long peakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/// What one step prints for the table: one line the parent reads.
void report(double seconds, long peakBeforeKb, std::size_t rowsRead, std::size_t result, double stallMs = -1)
{
    std::printf("GROWTH seconds=%.4f peak_kb=%ld rows=%zu result=%zu stall_ms=%.1f\n", seconds,
                peakKb() - peakBeforeKb, rowsRead, result, stallMs);
    std::fflush(stdout);
}

long availableKb()
{
    QFile meminfo(u"/proc/meminfo"_s);
    if (!meminfo.open(QIODevice::ReadOnly))
        return 4L << 20;
    for (const QByteArray &line : meminfo.readAll().split('\n'))
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').front().toLong();
    return 4L << 20;
}

// --- preparing a farm: the client's database, and the server's full sync reply as a file ------------------

/// Moves a later year's row past the ids of the years before it (its first field is its id); the pair table
/// keeps its key, which holds the day.
void shiftId(google::protobuf::Message &row, qint64 offset)
{
    const google::protobuf::FieldDescriptor *id = row.GetDescriptor()->field(0);
    const google::protobuf::Reflection *r = row.GetReflection();
    if (id->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_INT64)
        r->SetInt64(&row, id, r->GetInt64(row, id) + offset);
    else if (id->cpp_type() == google::protobuf::FieldDescriptor::CPPTYPE_INT32)
        r->SetInt32(&row, id, r->GetInt32(row, id) + qint32(offset));
    else
        throw std::runtime_error("no integer id in " + row.GetDescriptor()->name());
}

/// The one table keyed by two fields (an animal and a day).
constexpr const char *kPairTable = "animal_feed_and_produce_weight_direct";
/// Tables keyed by their day: a later year's rows have keys of their own already.
bool keyedByDay(const std::string &table)
{
    return table == kPairTable || table == "daily_health_status" || table == "daily_sanitation_status";
}

/// Generates the farm year by year into the database in `folder`/client, and writes the server's full sync
/// reply of it to `folder`/frame.json as the socket would deliver it (each table one "Buffer" of its list).
int prepare(const QString &folder, const Size &size)
{
    QDir(folder).mkpath(u"client"_s);
    QDir(folder).mkpath(u"tables"_s);
    db::FarmDatabase database(db::FarmDatabaseOptions{.directory = folder + u"/client"_s});
    const qint64 today = QDate(2020, 1, 1).daysTo(QDateTime::currentDateTimeUtc().date());
    std::vector<std::string> order;
    std::map<std::string, std::size_t> counts;
    std::size_t stored = 0;
    for (int year = 0; year < size.years; ++year) {
        devserver::FarmShape shape = devserver::yearOfDataFarmShape(size.scale);
        shape.lastReportDay = today - 365 * year;
        std::vector<devserver::GeneratedRow> rows = devserver::generateFarm(kFarm, kOwner, shape, 1);
        if (year > 0) {
            std::erase_if(rows, [](const devserver::GeneratedRow &r) { return !dailyTables().contains(r.tableKey); });
            for (devserver::GeneratedRow &r : rows)
                if (!keyedByDay(r.tableKey)) {
                    const std::string before = devserver::FarmStore::rowKeyOf(r.tableKey, *r.record);
                    shiftId(*r.record, qint64(year) * 100'000'000);
                    if (devserver::FarmStore::rowKeyOf(r.tableKey, *r.record) == before)
                        throw std::runtime_error("the first field of " + r.tableKey + " is not its key");
                }
        }
        // The client's decoder takes at most PayloadLimits::rows records in one payload: the farm is stored in
        // slices below it (the sync reply below is not sliced: the server sends each table whole).
        constexpr std::size_t slice = wire::PayloadLimits::rows / 2;
        for (std::size_t from = 0; from < rows.size(); from += slice) {
            std::vector<devserver::GeneratedRow> part;
            for (std::size_t i = from; i < std::min(rows.size(), from + slice); ++i)
                part.push_back({rows[i].tableKey, std::move(rows[i].record)});
            stored += test::storeGeneratedFarm(database, part);
            for (std::size_t i = from; i < std::min(rows.size(), from + slice); ++i)
                rows[i].record = std::move(part[i - from].record);
        }
        std::map<std::string, std::ofstream> files;
        for (const devserver::GeneratedRow &r : rows) {
            if (!counts.contains(r.tableKey))
                order.push_back(r.tableKey);
            std::ofstream &bytes = files[r.tableKey];
            if (!bytes.is_open())
                bytes.open(QString(folder + u"/tables/"_s).toStdString() + r.tableKey + ".pb",
                           std::ios::binary | std::ios::app);
            std::string list;
            devserver::appendListItem(list, r.record->SerializeAsString());
            bytes << list;
            ++counts[r.tableKey];
        }
        std::printf("  year %d: %zu rows\n", year + 1, rows.size());
        std::fflush(stdout);
    }
    database.customStatement(u"UPDATE transactions SET deleted_at = 1 WHERE transaction_id % 100 = 0"_s);
    database.close();

    // The server's answer as its pages (devserver/modules/sync.cpp, the server's default bounds): whole tables
    // while they fit, a table's rows over as many pages as they fill, its key count with its last rows. Each
    // byte of a list is a decimal number in the text.
    static const std::array<std::string, 256> decimal = [] {
        std::array<std::string, 256> d;
        for (int i = 0; i < 256; ++i)
            d[std::size_t(i)] = std::to_string(i);
        return d;
    }();
    const auto tableFile = [&](const std::string &table, const char *suffix) {
        return QString(folder + u"/tables/"_s).toStdString() + table + suffix;
    };
    devserver::SyncPaging paging;
    // BENCH_PAGE_BYTES=N cuts the pages at N bytes of rows instead of the server's default.
    if (const int bytes = qEnvironmentVariableIntValue("BENCH_PAGE_BYTES"); bytes > 0)
        paging.pageBytes = bytes;
    QDir(folder).mkpath(u"pages"_s);
    qint64 frameBytes = 0, largestPage = 0;
    int pages = 0;
    std::string syncData, activeRowIds, partial;
    qsizetype pageBytes = 0;
    int pageRows = 0;
    const auto flush = [&](bool hasMore) {
        const QString name = folder + u"/pages/"_s + QString::number(pages).rightJustified(6, u'0') + u".json"_s;
        std::ofstream page(name.toStdString(), std::ios::binary);
        page << R"({"type":"sync_response","success":true,"farmId":)" << kFarm << R"(,"retryCount":0,"syncData":{)"
             << syncData << R"(},"activeRowIds":{)" << activeRowIds << R"(},"hasMore":)" << (hasMore ? "true" : "false");
        if (!partial.empty())
            page << R"(,"partialTables":[")" << partial << R"("])";
        page << '}';
        page.close();
        const qint64 size = QFileInfo(name).size();
        frameBytes += size;
        largestPage = std::max(largestPage, size);
        ++pages;
        syncData.clear();
        activeRowIds.clear();
        partial.clear();
        pageBytes = 0;
        pageRows = 0;
    };
    for (const std::string &table : order) {
        std::ifstream in(tableFile(table, ".pb"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string chunk;
        bool inPage = false;
        const auto addChunk = [&] {
            syncData += (syncData.empty() ? "" : ",") + ('"' + table) + R"(":{"type":"Buffer","data":[)" + chunk + "]}";
            chunk.clear();
        };
        for (std::size_t at = 0; at < bytes.size();) {
            // An item: its tag, its length as a varint, its bytes.
            std::size_t p = at + 1;
            std::size_t length = 0;
            for (int shift = 0;; shift += 7) {
                const auto b = static_cast<unsigned char>(bytes[p++]);
                length |= std::size_t(b & 0x7f) << shift;
                if (!(b & 0x80))
                    break;
            }
            const std::size_t end = p + length;
            const auto size = qsizetype(end - at);
            if (pageRows > 0 && (pageRows >= paging.pageRows || pageBytes + size > paging.pageBytes)) {
                if (inPage) {
                    addChunk();
                    partial = table;
                }
                flush(true);
                inPage = false;
            }
            for (std::size_t i = at; i < end; ++i) {
                if (!chunk.empty())
                    chunk.push_back(',');
                chunk += decimal[static_cast<unsigned char>(bytes[i])];
            }
            inPage = true;
            pageBytes += size;
            ++pageRows;
            at = end;
        }
        addChunk();
        // A full answer sends every row of a table, and so its key count instead of its keys.
        activeRowIds += (activeRowIds.empty() ? "" : ",") + ('"' + table) + R"(":{"count":)" +
                        std::to_string(counts[table]) + R"(,"isComposite":)" + (table == kPairTable ? "true" : "false") +
                        R"(,"rowsSent":true})";
        if (pageRows >= paging.pageRows || pageBytes >= paging.pageBytes)
            flush(&table != &order.back());
    }
    if (!syncData.empty() || !activeRowIds.empty())
        flush(false);
    const bool write = true;
    QDir(folder + u"/tables"_s).removeRecursively();
    QFile ready(folder + u"/ready"_s);
    ready.open(QIODevice::WriteOnly);
    ready.write(QByteArray("GROWTH rows=") + QByteArray::number(qulonglong(stored)) + " frame_bytes=" +
                QByteArray::number(frameBytes) + " frame_written=" + (write ? "1" : "0") + " pages=" +
                QByteArray::number(pages) + " tables=" + QByteArray::number(qulonglong(order.size())) + " largest_page=" + QByteArray::number(largestPage) + "\n");
    return 0;
}

/// The values of a line "GROWTH key=value ...".
std::map<std::string, double> parseValues(const QByteArray &line)
{
    std::map<std::string, double> values;
    for (const QByteArray &pair : line.trimmed().mid(7).split(' ')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq > 0)
            values[pair.left(eq).toStdString()] = pair.mid(eq + 1).toDouble();
    }
    return values;
}

std::map<std::string, double> readValues(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? parseValues(file.readAll()) : std::map<std::string, double>{};
}

// --- the steps ---------------------------------------------------------------------------------------------

int farmLoad(const QString &folder)
{
    engine::Channels channels;
    test::FakeServices services{channels};
    settings::SecureStorage secure{channels};
    bench::SignedInOwner auth;
    db::FarmDatabase database(db::FarmDatabaseOptions{.directory = folder + u"/client"_s});
    db::selectOneQuery(database).get();
    const long before = peakKb();
    const bench::StoreRun run = bench::loadThroughStore(auth, secure, database);
    report(run.seconds, before, run.animals, run.animals, run.longestPauseMs);
    return 0;
}

int fullSync(const QString &folder)
{
    QTemporaryDir target(folder + u"/sync-XXXXXX"_s);
    {
        db::FarmDatabase schema(db::FarmDatabaseOptions{.directory = target.path()});
        db::selectOneQuery(schema).get();
    }
    const long before = peakKb();
    QStringList pages = QDir(folder + u"/pages"_s).entryList({u"*.json"_s}, QDir::Files, QDir::Name);
    if (pages.isEmpty()) {
        std::fprintf(stderr, "no reply pages\n");
        return 3;
    }
    const int tables = int(readValues(folder + u"/ready"_s)["tables"]);
    // The network delivers a page's bytes while the one before is handed on: they are read ahead on another
    // thread, and only their decoding into the socket's text stays on the UI thread, as QWebSocket does it.
    int next = 0;
    const auto readPage = [&folder](const QString &name) {
        return QtConcurrent::run([path = QString(folder + u"/pages/"_s + name)] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        });
    };
    QFuture<QByteArray> ahead = readPage(pages[0]);
    const bench::ReplyApplied applied = bench::applyReplies(
        target.path(), kFarm,
        [&] {
            if (next == pages.size())
                return QString();
            while (!ahead.isFinished()) // the bytes are still on their way: the UI thread goes on meanwhile
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
            const QByteArray bytes = ahead.result();
            ahead = ++next < pages.size() ? readPage(pages[next]) : QFuture<QByteArray>();
            return QString::fromUtf8(bytes);
        },
        tables);
    if (!applied.ok)
        std::printf("    the reply was not applied whole: %d of %d tables (refused: %s%s)\n", applied.tablesApplied,
                    tables, qPrintable(applied.failed.join(u", "_s)),
                    qPrintable(applied.error ? u"; "_s + *applied.error : QString()));
    std::printf("    longest UI-thread stall %lld ms, ending %.1f s into the apply; handing the frame over took %lld ms, the engine's taking the "
                "parsed reply %lld ms\n",
                static_cast<long long>(applied.longestStallMs), applied.longestStallAt,
                static_cast<long long>(applied.handOverMs),
                static_cast<long long>(applied.takeOverMs));
    std::printf("GROWTH seconds=%.4f peak_kb=%ld rows=0 result=%lld stall_ms=%lld refused=%d\n", applied.seconds,
                peakKb() - before, static_cast<long long>(QFileInfo(db::farmDatabaseFilePath(target.path())).size()),
                static_cast<long long>(applied.longestStallMs), tables - applied.tablesApplied);
    return 0;
}

int figures(const QString &folder, std::vector<bench::FigureRun> (*run)(const db::FarmDatabaseOptions &))
{
    const db::FarmDatabaseOptions options{.directory = folder + u"/client"_s};
    {
        db::FarmDatabase database(options);
        db::selectOneQuery(database).get();
    }
    const long before = peakKb();
    double seconds = 0;
    std::size_t rows = 0, entries = 0;
    for (const bench::FigureRun &f : run(options)) {
        std::printf("    %-34s %8.1f ms, %9zu rows read, %6zu entries\n", f.name, f.seconds * 1000, f.rowsRead,
                    f.entries);
        seconds += f.seconds;
        rows += f.rowsRead;
        entries += f.entries;
    }
    report(seconds, before, rows, entries);
    return 0;
}

int overview(const QString &folder)
{
    const db::FarmDatabaseOptions options{.directory = folder + u"/client"_s};
    {
        db::FarmDatabase database(options);
        db::selectOneQuery(database).get();
    }
    const long before = peakKb();
    const bench::OverviewRun run = bench::wholeOverview(options);
    report(run.seconds, before, run.rowsRead, 0, run.longestPauseMs);
    return 0;
}

int runStep(const std::string &step, const QString &folder)
{
    if (step == "farm-load")
        return farmLoad(folder);
    if (step == "full-sync")
        return fullSync(folder);
    if (step == "farm-home")
        return figures(folder, &bench::farmHomeFigures);
    if (step == "analytics")
        return figures(folder, &bench::analyticsFigures);
    if (step == "finance")
        return figures(folder, &bench::financeFigures);
    if (step == "activity")
        return figures(folder, &bench::activityFigures);
    if (step == "overview")
        return overview(folder);
    std::fprintf(stderr, "unknown step %s\n", step.c_str());
    return 2;
}

// --- the table ---------------------------------------------------------------------------------------------

/// One child's line "GROWTH key=value ...", and whether it ended well.
struct ChildRun {
    std::map<std::string, double> values;
    bool ok = false;
    QString error;
};

ChildRun runChild(const QStringList &arguments, long limitKb)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The machine is shared: a step that would need more than this stops itself instead of starving the rest.
    child.setChildProcessModifier([limitKb] {
        const rlim_t bytes = rlim_t(limitKb) * 1024;
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
    });
    child.start(QCoreApplication::applicationFilePath(), arguments);
    ChildRun run;
    child.waitForFinished(-1);
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("GROWTH ")) {
            if (!line.isEmpty())
                std::printf("%s\n", line.constData());
            continue;
        }
        run.values = parseValues(line);
    }
    run.ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!run.ok)
        run.error = child.exitStatus() == QProcess::NormalExit ? u"exit %1"_s.arg(child.exitCode())
                                                               : u"stopped (over the memory limit?)"_s;
    return run;
}

int table(const QString &root, const std::vector<int> &wanted)
{
    const char *steps[] = {"farm-load", "full-sync", "farm-home", "analytics", "finance", "activity", "overview"};
    struct Line {
        int times;
        std::string step;
        ChildRun run;
    };
    std::vector<Line> lines;
    std::map<int, std::map<std::string, double>> farms;
    for (const Size &size : kSizes) {
        if (std::find(wanted.begin(), wanted.end(), size.times) == wanted.end())
            continue;
        const QString folder = root + u"/x"_s + QString::number(size.times);
        if (!QFileInfo::exists(folder + u"/ready"_s)) {
            QDir(folder).removeRecursively();
            std::printf("preparing the %dx farm (scale %d, %d year(s) of reports)\n", size.times, size.scale,
                        size.years);
            std::fflush(stdout);
            const ChildRun made = runChild({u"--prepare"_s, folder, QString::number(size.scale),
                                            QString::number(size.years)},
                                           availableKb() * 3 / 4);
            if (!made.ok || !QFileInfo::exists(folder + u"/ready"_s)) {
                std::printf("  the %dx farm could not be made: %s\n", size.times, qPrintable(made.error));
                continue;
            }
        }
        farms[size.times] = readValues(folder + u"/ready"_s);
        for (const char *step : steps) {
            const long limit = std::min(availableKb() * 3 / 4, 12L << 20);
            std::printf("%dx %s\n", size.times, step);
            std::fflush(stdout);
            lines.push_back({size.times, step, runChild({u"--step"_s, QString::fromLatin1(step), folder}, limit)});
            if (!lines.back().run.ok)
                std::printf("  %s (limit %.1f GB)\n", qPrintable(lines.back().run.error), double(limit) / (1 << 20));
        }
    }

    double load[3] = {};
    getloadavg(load, 3);
    std::printf("\ngrowth table (load average %.1f %.1f %.1f; peak = growth of the step's own maximum resident "
                "size):\n",
                load[0], load[1], load[2]);
    for (const auto &[times, values] : farms) {
        const auto value = [&values](const char *key) { return values.contains(key) ? values.at(key) : 0.0; };
        std::printf("  %2dx farm: %.0f rows, full sync frame %.0f MB of JSON%s\n", times, value("rows"),
                    value("frame_bytes") / 1e6,
                    value("frame_written") ? "" : " (its buffers alone; too large to hold as text, not written)");
    }
    std::printf("  %-4s %-10s %10s %10s %12s %12s %14s %10s\n", "farm", "step", "time ms", "peak MB", "rows read",
                "ms/100k rows", "result", "stall ms");
    for (const Line &l : lines) {
        if (!l.run.ok) {
            std::printf("  %3dx %-10s %s\n", l.times, l.step.c_str(), qPrintable(l.run.error));
            continue;
        }
        const auto &v = l.run.values;
        const bool sync = l.step == "full-sync";
        // A full sync writes every row of the farm; its result is the database it leaves.
        const double ms = v.at("seconds") * 1000, rows = sync ? farms[l.times]["rows"] : v.at("rows");
        const int refused = v.contains("refused") ? int(v.at("refused")) : 0;
        const QString result = sync ? u"%1 MB db%2"_s.arg(v.at("result") / 1e6, 0, 'f', 1)
                                          .arg(refused ? u", %1 refused"_s.arg(refused) : QString())
                                    : u"%1 entries"_s.arg(v.at("result"), 0, 'f', 0);
        std::printf("  %3dx %-10s %10.1f %10.1f %12.0f %12s %14s %10s\n", l.times, l.step.c_str(), ms,
                    v.at("peak_kb") / 1024, rows,
                    rows > 0 ? qPrintable(QString::number(ms / rows * 1e5, 'f', 2)) : "-", qPrintable(result),
                    v.at("stall_ms") >= 0 ? qPrintable(QString::number(v.at("stall_ms"), 'f', 0)) : "-");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == u"--prepare"_s)
        return prepare(args[2], {0, args[3].toInt(), args[4].toInt()});
    if (args.size() == 4 && args[1] == u"--step"_s)
        return runStep(args[2].toStdString(), args[3]);

    std::vector<int> sizes{1, 5, 25};
    QString root;
    for (const QString &a : args.mid(1)) {
        if (a.startsWith(u"--sizes="_s)) {
            sizes.clear();
            for (const QString &n : a.mid(8).split(u','))
                sizes.push_back(n.toInt());
        } else if (a.startsWith(u"--folder="_s)) {
            root = a.mid(9);
        }
    }
    QTemporaryDir temporary;
    if (root.isEmpty())
        root = temporary.path();
    QDir().mkpath(root);
    return table(root, sizes);
}
