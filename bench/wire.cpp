// Decoding 100 000 animals and 100 000 data reports: our decoders against the classes libprotobuf generates,
// on the same bytes in the same run. Prints MB/s of both and the ratio (above 1: ours is faster).
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/datareport.pb.h"

#include "wire/entitydecoders.h"

#include <QtCore/QByteArray>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

namespace pb = tolvane::devserver;

namespace {

constexpr int kRows = 100000;

QByteArray toBytes(const std::string &s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

const QByteArray &animalPayload()
{
    static const QByteArray bytes = [] {
        std::mt19937_64 random(7);
        pb::AnimalList list;
        for (int i = 0; i < kRows; ++i) {
            pb::Animal *a = list.add_items();
            a->set_animal_id(100000 + i);
            a->set_path_id(1 + static_cast<int>(random() % 400));
            a->set_flock_id(1 + static_cast<int>(random() % 60));
            a->set_animal_type_id(1 + static_cast<int>(random() % 12));
            a->set_birth_date(1200 + static_cast<int>(random() % 900));
            a->set_status(static_cast<int>(random() % 32));
            a->set_farm_id(42);
            a->set_created_at(150000000 + static_cast<qint64>(random() % 10000000));
            a->set_updated_at(160000000 + static_cast<qint64>(random() % 10000000));
        }
        return toBytes(list.SerializeAsString());
    }();
    return bytes;
}

const QByteArray &dataReportPayload()
{
    static const QByteArray bytes = [] {
        std::mt19937_64 random(11);
        pb::DataReportList list;
        for (int i = 0; i < kRows; ++i) {
            pb::DataReport *d = list.add_items();
            const auto n = [&](int range) { return std::to_string(random() % range); };
            d->set_report_id(500000 + i);
            d->set_report_type_id(1 + static_cast<int>(random() % 9));
            d->set_reported_by_staff_id(1 + static_cast<int>(random() % 30));
            d->set_raw_data_json(R"({"scopeTypeId":)" + n(6) + R"(,"scopeId":)" + n(400) + R"(,"feed":{")" + n(40)
                                 + R"(":)" + n(90000) + R"(},"produce":{")" + n(40) + R"(":)" + n(3000)
                                 + R"(},"water":)" + n(200000) + R"(,"notes":"checked by the morning shift"})");
            d->set_affected_rows_json(R"([{"table":"feed_produce_weight_reports","id":)" + n(900000) + "}]");
            d->set_report_date(1800 + static_cast<int>(random() % 365));
            d->set_report_time(static_cast<int>(random() % 86400));
            d->set_farm_id(42);
            d->set_created_at(150000000 + static_cast<qint64>(random() % 10000000));
            d->set_updated_at(160000000 + static_cast<qint64>(random() % 10000000));
        }
        return toBytes(list.SerializeAsString());
    }();
    return bytes;
}

template<typename Decode>
void run(benchmark::State &state, const QByteArray &bytes, Decode decode)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(decode(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void oursAnimals(benchmark::State &state)
{
    run(state, animalPayload(), [](const QByteArray &b) {
        const auto rows = tolvane::wire::decodeAnimalList(b);
        return rows.size();
    });
}
void protobufAnimals(benchmark::State &state)
{
    run(state, animalPayload(), [](const QByteArray &b) {
        pb::AnimalList list;
        list.ParseFromArray(b.constData(), static_cast<int>(b.size()));
        return list.items_size();
    });
}
void oursDataReports(benchmark::State &state)
{
    run(state, dataReportPayload(), [](const QByteArray &b) {
        const auto rows = tolvane::wire::decodeDataReportList(b);
        return rows.size();
    });
}
void protobufDataReports(benchmark::State &state)
{
    run(state, dataReportPayload(), [](const QByteArray &b) {
        pb::DataReportList list;
        list.ParseFromArray(b.constData(), static_cast<int>(b.size()));
        return list.items_size();
    });
}

BENCHMARK(oursAnimals)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(protobufAnimals)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(oursDataReports)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(protobufDataReports)->Unit(benchmark::kMillisecond)->MinTime(2.0);

/// Prints the usual table and keeps each benchmark's throughput for the summary.
class ThroughputReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            const auto it = run.counters.find("bytes_per_second");
            if (it != run.counters.end())
                megabytesPerSecond[run.run_name.function_name] = it->second.value / 1e6;
        }
    }
    std::map<std::string, double> megabytesPerSecond;
};

} // namespace

int main(int argc, char **argv)
{
    // Keep freed memory in the process: otherwise every iteration of either side maps its rows afresh, and on
    // a virtual machine the page faults, not the decoding, decide the figures (and their order of running).
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    ThroughputReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &mbps = reporter.megabytesPerSecond;
    for (const auto &[label, ours, theirs, size] :
         {std::tuple{"100000 animals", "oursAnimals", "protobufAnimals", animalPayload().size()},
          std::tuple{"100000 data reports", "oursDataReports", "protobufDataReports", dataReportPayload().size()}}) {
        if (!mbps.contains(ours) || !mbps.contains(theirs))
            continue;
        std::printf("%s (%.1f MB): ours %.0f MB/s, libprotobuf %.0f MB/s, ratio %.2f\n", label,
                    static_cast<double>(size) / 1e6, mbps.at(ours), mbps.at(theirs), mbps.at(ours) / mbps.at(theirs));
    }
    benchmark::Shutdown();
    return 0;
}
