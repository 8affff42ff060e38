#pragma once

#include "engine/timings.h"

namespace tolvane::flocks {

/// Every duration of the flock screens; tests shrink them.
struct FlockTimings {
    /// A wizard page slides over this long.
    engine::Duration page{std::chrono::milliseconds(300)};
    /// An inline status banner hides itself after this.
    engine::Duration banner{std::chrono::seconds(3)};
    /// The count keypad opens this long after the location dialog closed.
    engine::Duration countDialog{std::chrono::milliseconds(100)};
    /// A creation request still running after this is reported as taking long (its button stays disabled).
    engine::Duration wizardNotice{std::chrono::seconds(30)};
    /// A tile's selection border changes over this long.
    engine::Duration tileAnimation{std::chrono::milliseconds(200)};
    /// The success page's check mark grows over this long.
    engine::Duration checkGrow{std::chrono::milliseconds(600)};
    /// The keypad's refusal of a count of 0 stays this long.
    engine::Duration countWarning{std::chrono::seconds(3)};
    /// Messages at the bottom of the flock screens.
    engine::Duration snack{std::chrono::seconds(4)};
};

} // namespace tolvane::flocks
