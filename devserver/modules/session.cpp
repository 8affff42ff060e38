// The realtime session: the WSS endpoint with its path and header checks and its announcement.
#include "devserver/devserver.h"
#include "devserver/sessionendpoint.h"

namespace tolvane::devserver::modules {

void session(DevServer &server)
{
    new SessionEndpoint(server);
}

} // namespace tolvane::devserver::modules
