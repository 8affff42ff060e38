#pragma once

#include "app/appsession.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

class QWidget;

namespace tolvane::access { class AccessDeniedListeners; }
namespace tolvane::app {

class AppServices;

/// The tabs of a home shell.
enum class HomeTab { Finance, Analytics, Farm, Activity, Discover };

/// Where the screens of other features plug into the shell. Every hook may be left empty.
struct ShellHooks {
    /// Opens the first-run language chooser over `shell` with the current language code.
    std::function<void(QWidget *shell, const QString &languageCode)> showLanguageChooser;
    /// The screen of a tab (owned by the tab view); a placeholder page when empty or when it returns null.
    std::function<QWidget *(HomeTab tab, AppSession &session)> tabScreen;
    /// The farm data of a new session (the farm data store); a stand-in with nothing to load when empty.
    std::function<std::unique_ptr<FarmDataSource>(AppServices &services)> farmData;
};

/// What the root hands every application it builds.
struct AppEnvironment {
    AppServices &services;
    /// The global access-denied listeners, installed by the home shell on screen.
    access::AccessDeniedListeners &denyListeners;
    ShellHooks hooks;
};

} // namespace tolvane::app
