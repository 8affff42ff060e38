// Decoding 100 000 animals and 100 000 data reports: our decoders against the classes libprotobuf generates,
// on the same bytes in the same run. After the benchmark table, prints MB/s of both and the ratio (above 1: ours
// is faster) from alternating rounds.
#include "devserver/proto/animal.pb.h"
#include "devserver/proto/datareport.pb.h"

#include "wire/entitydecoders.h"

#include <QtCore/QByteArray>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>
#include <random>
#include <string>

namespace pb = tolvane::devserver;

namespace {

// Rows in each payload. The labels in main spell this number out, so the two have to change
// together.
constexpr int kRows = 100000;

// The pointer and size constructor copies the bytes, so the result outlives the temporary string
// that SerializeAsString() returns.
QByteArray toBytes(const std::string &s)
{
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

// The list is built and serialised on the first call and kept for the life of the process. Both
// animal benchmarks and the summary in main therefore decode one and the same buffer. The
// benchmarks pass it to run() as an argument, so building it happens before the timed loop.
const QByteArray &animalPayload()
{
    static const QByteArray bytes = [] {
        // The fixed seed gives each run of a build the same rows. The engine's sequence is set by
        // the C++ standard, while that of the library's distributions is not, hence the plain
        // remainders below. Adding or moving a random() call changes the rows that follow.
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
            // Decimal text of a number from 0 to range - 1: n(6) gives "0" to "5". The range has
            // to be above zero, being a divisor.
            const auto n = [&](int range) { return std::to_string(random() % range); };
            d->set_report_id(500000 + i);
            d->set_report_type_id(1 + static_cast<int>(random() % 9));
            d->set_reported_by_staff_id(1 + static_cast<int>(random() % 30));
            // Gives, for example, {"scopeTypeId":3,"scopeId":120,"feed":{"7":45000},...}. With the
            // JSON below, it makes text the bulk of each row, where the animal rows above set only
            // numbers.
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
    // The benchmark library times this loop and decides how many passes it takes. DoNotOptimize
    // uses the returned row count, so the decoding can't be dropped as dead code.
    for (auto _ : state)
        benchmark::DoNotOptimize(decode(bytes));
    // Set after the loop, when the number of passes is final. The library turns the total into the
    // bytes per second of the table.
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void oursAnimals(benchmark::State &state)
{
    run(state, animalPayload(), [](const QByteArray &b) {
        // The rows die inside the lambda, so the measured time includes freeing them. The
        // libprotobuf lambdas free their list in the same way.
        const auto rows = tolvane::wire::decodeAnimalList(b);
        return rows.size();
    });
}
void protobufAnimals(benchmark::State &state)
{
    run(state, animalPayload(), [](const QByteArray &b) {
        // A new list for each pass. One kept across passes would let libprotobuf reuse the memory
        // of its earlier rows, while our decoder returns new rows each time.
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

} // namespace

int main(int argc, char **argv)
{
    // Keep freed memory in the process: otherwise every iteration of either side maps its rows afresh, and on
    // a virtual machine the page faults, not the decoding, decide the figures (and their order of running).
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    // 1 << 30 is 1 GiB: free memory at the top of the heap goes back to the system only beyond
    // that.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    // A filter given on the command line narrows this table only; the rounds below run in any
    // case.
    benchmark::RunSpecifiedBenchmarks();
    // The machine is shared: the summary comes from rounds that alternate ours and libprotobuf on each list,
    // so both sides meet the same load; medians of the rounds.
    constexpr int kRounds = 15;
    // Wall time of one decode, freeing included. The steady clock can't jump when the system time
    // is set.
    const auto seconds = [](const auto &decode) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(decode());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Takes its own copy, so sorting leaves the caller's order alone. With 15 rounds it returns
    // index 7, the true middle; an even count would give the upper of the two middle values. The
    // vector must not be empty.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // Holds a reference to the payload, which is fine for the function-local statics used here but
    // would dangle with a temporary.
    struct Pair {
        const char *label;
        const QByteArray &bytes;
        std::function<std::size_t()> ours, theirs;
    };
    // If a filter left out the benchmarks of a list, its payload is built here, still ahead of the
    // timed rounds.
    const QByteArray &animals = animalPayload();
    const QByteArray &reports = dataReportPayload();
    const Pair pairs[] = {
        {"100000 animals", animals, [&] { return tolvane::wire::decodeAnimalList(animals).size(); },
         [&] {
             pb::AnimalList list;
             list.ParseFromArray(animals.constData(), static_cast<int>(animals.size()));
             return static_cast<std::size_t>(list.items_size());
         }},
        {"100000 data reports", reports, [&] { return tolvane::wire::decodeDataReportList(reports).size(); },
         [&] {
             pb::DataReportList list;
             list.ParseFromArray(reports.constData(), static_cast<int>(reports.size()));
             return static_cast<std::size_t>(list.items_size());
         }},
    };
    std::printf("\nmedian of %d alternating rounds:\n", kRounds);
    for (const Pair &pair : pairs) {
        std::vector<double> ours, theirs, ratios;
        for (int round = 0; round < kRounds; ++round) {
            ours.push_back(seconds(pair.ours));
            theirs.push_back(seconds(pair.theirs));
            // Taken within a round, from two decodes run one after the other: 10 ms for ours and
            // 25 ms for libprotobuf give 2.5.
            ratios.push_back(theirs.back() / ours.back());
        }
        const double megabytes = static_cast<double>(pair.bytes.size()) / 1e6;
        // A megabyte is 1e6 bytes here: 5 MB at a median of 0.01 s prints as 500 MB/s. The ratio
        // is the median of the rounds' ratios, so it can differ a little from the quotient of the
        // two speeds printed beside it.
        std::printf("%s (%.1f MB): ours %.0f MB/s, libprotobuf %.0f MB/s, ratio %.2f (aim: at least 2.0)\n",
                    pair.label, megabytes, megabytes / median(ours), megabytes / median(theirs), median(ratios));
    }
    benchmark::Shutdown();
    return 0;
}
