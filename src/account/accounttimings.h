#pragma once

#include "engine/timings.h"

namespace tolvane::account {

using namespace std::chrono_literals;

/// The waits of the account screens and their requests.
struct AccountTimings {
    /// After a sign-in or registration stored its tokens: the wait before the websocket session starts and
    /// the user id is read back.
    engine::Duration sessionStartDelay{2s};
    /// The assistant's greeting on the sign-in screen, its introduction on the get-started screen and its
    /// message on the registration screen appear this long after the screen opened.
    engine::Duration signInWelcomeDelay{1s};
    engine::Duration introDelay{800ms};
    engine::Duration completionDelay{1s};
    /// A focused field scrolls the form after this pause, over this long.
    engine::Duration focusScrollDelay{300ms};
    engine::Duration focusScrollAnimation{300ms};
    /// "Password reset successful" stands this long before the sign-in screen replaces the flow.
    engine::Duration resetDoneDelay{3s};
    /// The keyboard goes away this long before the role sheet opens.
    engine::Duration roleSheetDelay{100ms};
    /// A referral code is checked once typing has paused this long.
    engine::Duration referralDebounce{500ms};
    /// The resend countdown: its step and how long the button stays disabled before the last step.
    engine::Duration countdownStep{1s};
    int resendCountdownSteps = 60;
    /// How often a running countdown looks at the clock.
    engine::Duration countdownPoll{1s};
    /// One turn of a busy button's progress ring.
    engine::Duration spinnerTurn{1s};
    engine::Duration roleUpdatedSnack{2s};
    engine::Duration roleFailedSnack{3s};
};

} // namespace tolvane::account
