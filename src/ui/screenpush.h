#pragma once

#include "engine/completion.h"
#include "engine/widgets/navigator.h"

#include <qcoro/qcorotask.h>

#include <any>
#include <memory>
#include <optional>

class QWidget;

// Opening a full screen over the current one: a page of the nearest navigator, shown at once (no slide or
// fade), named after the screen's class, kept alive while covered.
namespace tolvane::ui {

/// The route name of a screen: its class name without the namespace ("ProfileScreen"). Two screen classes
/// give two names.
QString screenRouteName(const QWidget *screen);

/// Pushes `screen` on the navigator above `context`; the completion finishes with the value the page is closed
/// with. Without a navigator above `context` the screen is deleted and the completion is already finished.
std::shared_ptr<engine::Completion> pushScreenPage(QWidget *context, QWidget *screen);

/// Pushes `screen` and completes with the `T` it is closed with, or none (back button, another type).
template<typename T>
QCoro::Task<std::optional<T>> pushScreen(QWidget *context, QWidget *screen)
{
    const std::any value = co_await engine::Completion::wait(pushScreenPage(context, screen));
    co_return engine::Navigator::valueAs<T>(value);
}

/// The same for callers that name no type: whatever value the screen was closed with (empty for none).
QCoro::Task<std::any> pushScreenDynamic(QWidget *context, QWidget *screen);

} // namespace tolvane::ui
