// The account endpoints: sign-up, sign-in, password recovery, token refresh and farm selection.
#include "devserver/accounts.h"

namespace tolvane::devserver::modules {

void accounts(DevServer &server)
{
    accounts::install(server);
}

} // namespace tolvane::devserver::modules
