#pragma once

// What the UI thread does while it does not tick: a watchdog thread watches the ticks of the UI thread's 1 ms
// timer, and while none has come for longer than the threshold it interrupts the UI thread every few
// milliseconds with a signal whose handler records the thread's stack. When the thread ticks again the stall is
// kept with its stacks, its length and the CPU time the thread spent in it (a stall without CPU time is a wait:
// a lock, a page fault, the scheduler). print() names the frames of the longest stalls' commonest stacks.

#include <QtCore/QProcess>
#include <QtCore/QString>

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace tolvane::bench {

class StallSampler {
public:
    explicit StallSampler(std::chrono::milliseconds threshold = std::chrono::milliseconds(16))
        : m_threshold(threshold), m_thread(pthread_self())
    {
        std::array<void *, 4> warm{};
        backtrace(warm.data(), int(warm.size())); // loads the unwinder now, not inside the handler
        instance() = this;
        struct sigaction action{};
        action.sa_handler = &StallSampler::onSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(signalNumber(), &action, &m_previous);
        m_lastTick.store(nowNs());
        m_cpuAtTick = threadCpuNs();
        m_watchdog = std::thread([this] { watch(); });
    }
    ~StallSampler()
    {
        m_stop.store(true);
        m_watchdog.join();
        sigaction(signalNumber(), &m_previous, nullptr);
        instance() = nullptr;
    }
    StallSampler(const StallSampler &) = delete;
    StallSampler &operator=(const StallSampler &) = delete;

    /// Called by the UI thread at each tick of its timer.
    void tick()
    {
        const qint64 now = nowNs();
        const qint64 cpu = threadCpuNs();
        const qint64 gap = now - m_lastTick.load();
        if (gap > qint64(std::chrono::nanoseconds(m_threshold).count())) {
            Stall stall;
            stall.endNs = now - m_startNs;
            stall.lengthNs = gap;
            stall.cpuNs = cpu - m_cpuAtTick;
            stall.firstSample = m_taken;
            const int collected = std::min(m_written.load(), int(m_samples.size()));
            stall.samples = collected - m_taken;
            m_taken = collected;
            m_stalls.push_back(stall);
        }
        m_taken = std::min(m_written.load(), int(m_samples.size()));
        m_lastTick.store(now);
        m_cpuAtTick = cpu;
    }

    /// The `top` longest stalls, each with its commonest stacks.
    void print(std::size_t top = 4) const
    {
        std::vector<Stall> stalls = m_stalls;
        std::sort(stalls.begin(), stalls.end(), [](const Stall &a, const Stall &b) { return a.lengthNs > b.lengthNs; });
        std::printf("    UI-thread stalls over %lld ms: %zu\n", static_cast<long long>(m_threshold.count()),
                    stalls.size());
        for (std::size_t i = 0; i < std::min(top, stalls.size()); ++i) {
            const Stall &s = stalls[i];
            std::printf("    stall %.0f ms ending %.2f s in, %.0f ms of it on the CPU, %d samples\n", s.lengthNs / 1e6,
                        s.endNs / 1e9, s.cpuNs / 1e6, s.samples);
            std::map<std::vector<void *>, int> stacks;
            for (int k = s.firstSample; k < s.firstSample + s.samples; ++k) {
                const Sample &sample = m_samples[std::size_t(k)];
                stacks[std::vector<void *>(sample.frames.begin(), sample.frames.begin() + sample.depth)]++;
            }
            std::vector<std::pair<int, std::vector<void *>>> ranked;
            for (const auto &[stack, count] : stacks)
                ranked.emplace_back(count, stack);
            std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            for (std::size_t r = 0; r < std::min<std::size_t>(2, ranked.size()); ++r) {
                std::printf("      %d of %d samples:\n", ranked[r].first, s.samples);
                // The handler's own frames and the signal trampoline come first.
                const std::vector<void *> &frames = ranked[r].second;
                for (std::size_t f = 2; f < std::min<std::size_t>(frames.size(), 26); ++f)
                    std::printf("        %s\n", symbol(frames[f]).c_str());
            }
        }
        std::fflush(stdout);
    }

private:
    struct Sample {
        std::array<void *, 40> frames{};
        int depth = 0;
    };
    struct Stall {
        qint64 endNs = 0, lengthNs = 0, cpuNs = 0;
        int firstSample = 0, samples = 0;
    };

    static int signalNumber() { return SIGRTMIN + 3; }
    static StallSampler *&instance()
    {
        static StallSampler *sampler = nullptr;
        return sampler;
    }
    static qint64 nowNs()
    {
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    static qint64 threadCpuNs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    }
    static void onSignal(int)
    {
        StallSampler *self = instance();
        if (!self)
            return;
        const int at = self->m_written.load();
        if (at >= int(self->m_samples.size()))
            return;
        Sample &sample = self->m_samples[std::size_t(at)];
        sample.depth = backtrace(sample.frames.data(), int(sample.frames.size()));
        self->m_written.store(at + 1);
    }

    void watch()
    {
        while (!m_stop.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
            if (nowNs() - m_lastTick.load() > qint64(std::chrono::nanoseconds(m_threshold).count()))
                pthread_kill(m_thread, signalNumber());
        }
    }

    /// "function (file:line)" of a return address, by addr2line on its module.
    static std::string symbol(void *address)
    {
        Dl_info info{};
        if (!dladdr(address, &info) || !info.dli_fname)
            return "?";
        const auto offset = reinterpret_cast<std::uintptr_t>(address) - reinterpret_cast<std::uintptr_t>(info.dli_fbase) - 1;
        QProcess addr2line;
        addr2line.start(QStringLiteral("addr2line"), {QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-e"),
                                                       QString::fromLocal8Bit(info.dli_fname),
                                                       QStringLiteral("0x%1").arg(offset, 0, 16)});
        addr2line.waitForFinished();
        QString text = QString::fromLocal8Bit(addr2line.readAllStandardOutput()).trimmed().replace(u'\n', QStringLiteral("  @ "));
        if (text.size() > 220)
            text = text.left(110) + QStringLiteral(" ... ") + text.right(105);
        return text.toStdString();
    }

    std::chrono::milliseconds m_threshold;
    pthread_t m_thread;
    struct sigaction m_previous{};
    std::thread m_watchdog;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_lastTick{0};
    qint64 m_cpuAtTick = 0;
    const qint64 m_startNs = nowNs();
    std::vector<Sample> m_samples = std::vector<Sample>(8192);
    std::atomic<int> m_written{0};
    int m_taken = 0;
    std::vector<Stall> m_stalls;
};

} // namespace tolvane::bench
