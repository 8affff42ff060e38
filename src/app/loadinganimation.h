#pragma once

#include "app/apptimings.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tolvane::locale { class Translations; }

namespace tolvane::app {

/// The values of the loading scene at one point `t` (0 to 1) of its repeating cycle.
struct LoadingFrame {
    /// Opacity of the whole content: 0 to 1 over the first 30 % of the cycle, then 1.
    double fade = 0;
    /// Scale of the whole content: 0.8 until 20 %, popping (with a slight overshoot) to 1 by 50 %.
    double scale = 0.8;
    /// Sway amplitude of the barn: 0 in the first half, rising to 0.05 by the end.
    double sway = 0;
    /// How far the title is moved down: 0 in the first half, then 0 to 10 and back.
    double floatOffset = 0;
    /// The barn's rotation in radians: sway × sin(10 t).
    double barnAngle = 0;
    /// Left distance of the first cloud and right distance of the second.
    double cloudOneLeft = 20;
    double cloudTwoRight = 40;
};

LoadingFrame loadingFrameAt(double t);

/// The status messages in the language of `t`, typed one after the other, forever.
QStringList loadingMessages(const locale::Translations &t);

/// The status line `elapsed` after the view first showed: the message being typed, its typed part and whether
/// the cursor is shown.
struct LoadingStatus {
    int messageIndex = 0;
    QString typed;
    bool cursor = true;
    /// The typed text with the "_" cursor when it shows.
    QString text() const { return cursor ? typed + u'_' : typed; }
};
LoadingStatus loadingStatusAt(engine::Duration elapsed, const QStringList &messages,
                              const LoadingViewTimings &timings = {});

} // namespace tolvane::app
