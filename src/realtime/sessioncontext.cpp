#include "net/sessioncontext.h"

#include "net/sessionprompt.h"

namespace tolvane::net {

bool SessionContext::isMounted() const
{
    const SessionPrompt *screens = sessionPrompt();
    return screens && screens->isMounted();
}

} // namespace tolvane::net
