/*
 * Hands out one shared system clock, built on the first call.
 */
#include "engine/clock.h"

namespace tolvane::engine {

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace tolvane::engine
