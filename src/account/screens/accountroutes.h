#pragma once

namespace tolvane::engine {
class Navigator;
}

namespace tolvane::account {

class AccountServices;

/// The account application's named routes: "/signin", "/initialsignup", "/recoverpassword" and
/// "/resetpassword". A route carries no proof of a verified reset code, so "/resetpassword" starts the
/// recovery for the address it is given instead of opening the new-password form.
void registerAccountRoutes(engine::Navigator &navigator, AccountServices &services);

} // namespace tolvane::account
