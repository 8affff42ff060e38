#pragma once

#include <chrono>

// Every duration a component uses (timeouts, debounces, retry pauses, animation lengths) lives in that
// component's own `...Timings` struct, with the documented values as member defaults. The component takes the
// struct in its constructor, so tests pass shrunken values instead of waiting out real time:
//
//     struct ReconnectTimings { Duration firstRetry{std::chrono::seconds(1)}; ... };
//     explicit ConnectionManager(..., ReconnectTimings timings = {});
namespace tolvane::engine {

using Duration = std::chrono::milliseconds;

/// A duration as the int milliseconds QTimer takes, clamped to what it can hold.
constexpr int toTimerMs(Duration d)
{
    const auto ms = d.count();
    return ms < 0 ? 0 : (ms > 2147483647 ? 2147483647 : static_cast<int>(ms));
}

} // namespace tolvane::engine
