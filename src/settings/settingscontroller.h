#pragma once

#include "engine/stateholder.h"

#include <QtCore/QString>

#include <functional>
#include <variant>

namespace tolvane::settings {

class SettingsStore;

enum class ThemeMode { Light, Dark, System };

/// "light", "dark" and "system" name their modes; anything else is dark.
ThemeMode themeModeFromText(const QString &text);

struct LoadSettingsEvent {};
struct ThemeChangeRequested {
    QString theme;
};
struct LanguageChangeRequested {
    QString languageCode;
};
struct LanguageDialogDismissed {};

struct SettingsInitial {
    bool operator==(const SettingsInitial &) const = default;
};
struct SettingsLoaded {
    ThemeMode themeMode = ThemeMode::Dark;
    QString themeName;
    QString languageCode;
    QString locale; ///< a locale of the language only: the language code
    bool showLanguageDialog = false;
    bool operator==(const SettingsLoaded &) const = default;
};
struct SettingsFailed {
    bool operator==(const SettingsFailed &) const = default;
};
using SettingsState = std::variant<SettingsInitial, SettingsLoaded, SettingsFailed>;

/// The device settings of the whole application: theme and language, and whether the first-run language
/// chooser is wanted. Its handlers overlap: each event starts at once, and each emits a copy of the state it
/// finds when it is about to emit, so later emits build on earlier ones.
class SettingsController final : public engine::StateHolder<SettingsState> {
public:
    /// `deviceLocale` answers the platform's locale name (QLocale::system() by default).
    explicit SettingsController(SettingsStore &store, std::function<QString()> deviceLocale = {});

    /// The language the device runs in, as one of the supported codes ("en" when it is not one).
    QString deviceLanguage() const;

private:
    QCoro::Task<> onLoad(const LoadSettingsEvent &, Emitter &emit);
    QCoro::Task<> onThemeChange(const ThemeChangeRequested &event, Emitter &emit);
    QCoro::Task<> onLanguageChange(const LanguageChangeRequested &event, Emitter &emit);
    QCoro::Task<> onDialogDismissed(const LanguageDialogDismissed &, Emitter &emit);

    SettingsStore &m_store;
    std::function<QString()> m_deviceLocale;
};

} // namespace tolvane::settings
