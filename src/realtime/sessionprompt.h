#pragma once

#include <QtCore/QString>

#include <functional>

namespace tolvane::realtime {

/// The screens a realtime session was started from, as far as the session needs them: whether they are still
/// shown, the session-expired notice and the way back to the first page. The UI layer implements it.
class SessionPrompt {
public:
    virtual ~SessionPrompt() = default;
    /// Whether the screens are still shown.
    virtual bool isMounted() const = 0;
    /// Shows the modal "Authentication Error" notice with `message` (the server's own words) as its body, or the
    /// notice's own text in the chosen language when `message` is empty; a tap outside does not close it.
    /// `acknowledged` runs after the user closed it with its one button.
    virtual void showSessionExpired(const QString &message, std::function<void()> acknowledged) = 0;
    /// Closes every page and sheet above the first page of the root navigation.
    virtual void popToFirstRoute() = 0;
};

} // namespace tolvane::realtime
