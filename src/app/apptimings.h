#pragma once

#include "engine/timings.h"
#include "account/accounttimings.h"
#include "realtime/connectiontimings.h"

namespace tolvane::app {

/// The waits of a home shell after its first frame.
struct ShellTimings {
    /// The first-run language chooser opens this long after the shell first shows.
    engine::Duration languagePrompt{std::chrono::milliseconds(500)};
    /// After a sign-in state, the realtime session is made sure of this much later.
    engine::Duration connectAfterSignIn{std::chrono::milliseconds(100)};
    /// The global access-denied listeners are installed this long after the first frame.
    engine::Duration installDenyListeners{std::chrono::milliseconds(500)};
};

/// The loading view's animation.
struct LoadingViewTimings {
    /// One cycle of the scene (fade, pop, sway, bob), repeating.
    engine::Duration cycle{std::chrono::seconds(3)};
    /// The status line types one character per step.
    engine::Duration typingStep{std::chrono::milliseconds(30)};
    /// The pause after a message before the next one starts.
    engine::Duration messagePause{std::chrono::seconds(1)};
    /// Once per appearance: the title fades from 0.8 to 1 and the sun grows from 0.8 to 1.
    engine::Duration titleFade{std::chrono::seconds(1)};
    engine::Duration sunGrowth{std::chrono::milliseconds(1500)};
    /// Between two painted frames.
    engine::Duration frame{std::chrono::milliseconds(16)};
};

/// Every wait of the application, in one place so tests can shrink them.
struct AppTimings {
    ShellTimings shell;
    LoadingViewTimings loading;
    realtime::SessionWatchTimings sessionWatch;
    realtime::ConnectionTimings connection;
    account::AccountTimings account;
    /// Sheet slide and snack-bar time of every application's navigator.
    engine::Duration sheetAnimation{std::chrono::milliseconds(250)};
    /// The fade from one theme to the other.
    engine::Duration themeChange{std::chrono::milliseconds(200)};
};

} // namespace tolvane::app
