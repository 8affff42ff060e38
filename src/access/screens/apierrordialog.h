#pragma once

#include <exception>
#include <functional>
#include <memory>

class QWidget;

namespace tolvane::locale { class Translations; }
namespace tolvane::net { class AuthController; }
namespace tolvane::access {


/// Shows the error notice of `error` (an ApiError by its status and code, anything else by its text) in the
/// shared error dialog over the context's navigator, and returns at once. `openSignIn` is what the notices
/// that lead to the sign-in do (see `signInAction`).
void showApiErrorDialog(QWidget *context, const std::exception_ptr &error,
                        std::shared_ptr<const locale::Translations> translations, std::function<void()> openSignIn = {});

/// Leads the user to the sign-in from where `context` is: the account application's "/signin" route when its
/// navigator has one, otherwise signing out through `auth`, upon which the root view replaces every screen
/// of the signed-in application with the sign-in.
std::function<void()> signInAction(QWidget *context, net::AuthController *auth);

} // namespace tolvane::access
