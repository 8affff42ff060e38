/*
 * Counts the screens as shown only while the owner lives and the prompt reports them mounted.
 */
#include "realtime/sessioncontext.h"

#include "realtime/sessionprompt.h"

namespace tolvane::realtime {

bool SessionContext::isMounted() const
{
    // Null once the owner is gone, so the raw prompt pointer is not followed after that.
    const SessionPrompt *screens = sessionPrompt();
    return screens && screens->isMounted();
}

} // namespace tolvane::realtime
