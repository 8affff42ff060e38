#pragma once

#include "settings/settingscontroller.h"

#include <QtGui/QColor>
#include <QtGui/QPalette>

namespace tolvane::app {

/// The theme mode and locale an application frame is built with.
struct FrameSettings {
    settings::ThemeMode themeMode = settings::ThemeMode::Dark;
    QString locale = QStringLiteral("en");
    bool operator==(const FrameSettings &) const = default;
};

/// The loaded settings' theme mode and locale; dark and "en" while the settings are not loaded.
FrameSettings frameSettingsFor(const settings::SettingsState &state);

/// "light", "dark" or "system".
QString themeModeName(settings::ThemeMode mode);

/// Whether a frame in `mode` is dark: dark, or system while the desktop's own scheme is dark.
bool isDarkTheme(settings::ThemeMode mode, bool desktopDark);

/// Whether `palette` is a dark one: its window lighter text on a darker window.
bool paletteIsDark(const QPalette &palette);

namespace theme {
inline const QColor Primary{0x4c, 0xaf, 0x50};
inline const QColor LightBackground{0xf0, 0xf8, 0xf0};
inline const QColor DarkBackground{0x09, 0x0e, 0x09};
/// The bars of the dark theme (tab bar, system bars).
inline const QColor DarkBar{0x12, 0x12, 0x12};
} // namespace theme

/// The light or dark theme as a palette: green primary, the theme's background, black or white foreground.
QPalette themePalette(bool dark);

} // namespace tolvane::app
