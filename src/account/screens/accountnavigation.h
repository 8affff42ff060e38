#pragma once

#include "engine/completion.h"

#include <memory>

class QWidget;

// How the account screens change screens: pages without transition, named after the screen's class.
namespace tolvane::account {

/// The route name of a screen: its class name without the namespace ("SignInScreen").
QString screenRouteName(const QWidget *screen);

/// Pushes `screen` above the page `from` lies in; the completion finishes when that page is popped or
/// removed. Without a navigator above `from` the screen is deleted and the completion is already finished.
std::shared_ptr<engine::Completion> pushScreen(QWidget *from, QWidget *screen);

/// Makes `screen` the only page of the navigator `from` lies in: every earlier page and sheet is removed.
void resetToScreen(QWidget *from, QWidget *screen);

/// Takes the keyboard focus away from whatever field inside `from` has it.
void dismissKeyboard(QWidget *from);

} // namespace tolvane::account
