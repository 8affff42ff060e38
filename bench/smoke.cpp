// Smoke benchmark: the cost of one channel round trip against a plain function call, in the same run.
#include "engine/channels.h"

#include <QtCore/QCoreApplication>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

QCborValue echo(const QCborValue &v)
{
    return v;
}

void BM_DirectCall(benchmark::State &state)
{
    QCborValue v(42);
    for (auto _ : state)
        benchmark::DoNotOptimize(echo(v));
}
BENCHMARK(BM_DirectCall);

void BM_ChannelInvoke(benchmark::State &state)
{
    tolvane::engine::Channels channels;
    channels.registerSyncChannel(u"echo"_s, [](const QString &, const QCborValue &v) { return v; });
    for (auto _ : state) {
        auto task = channels.invoke(u"echo"_s, u"m"_s, QCborValue(42));
        benchmark::DoNotOptimize(task.isReady());
    }
}
BENCHMARK(BM_ChannelInvoke);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
