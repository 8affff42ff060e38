#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tolvane::settings {

class SettingsController;
class SettingsStore;

/// The signed-in user's own settings as the general settings screen shows them. Only the theme and the
/// language act on anything (through the settings controller); the rest is stored and shown.
struct GeneralSettings {
    QString theme = QStringLiteral("dark");
    QString language = QStringLiteral("en");
    QString dateFormat = QStringLiteral("MM/dd/yyyy");
    QString timeFormat = QStringLiteral("HH:mm");
    bool pushNotifications = true;
    bool emailNotifications = true;
    bool criticalAlerts = true;
    bool biometricEnabled = false;
    bool autoLockEnabled = true;
    QString autoLockTimeout = QStringLiteral("5");

    /// The user's stored values over the defaults (a failing read keeps the defaults), then the theme and
    /// language of the settings controller once it has loaded. Without a user id: the defaults.
    static QCoro::Task<GeneralSettings> load(SettingsStore &store, const SettingsController &controller,
                                             std::optional<QString> userId);

    bool operator==(const GeneralSettings &) const = default;
};

// The choices of the drop-downs and what they show (translation keys, or fixed labels for date patterns).
const QStringList &dateFormatChoices();
const QStringList &timeFormatChoices();
const QStringList &autoLockTimeoutChoices();
QString dateFormatLabel(const QString &pattern);
QString timeFormatKey(const QString &pattern);
QString autoLockTimeoutKey(const QString &timeout);

/// The translation key of a theme's name ("dark" for anything unknown).
QString themeNameKey(const QString &theme);
/// The translation key of a language's name, or nullopt when the code is shown upper-cased instead.
std::optional<QString> languageNameKey(const QString &code);

} // namespace tolvane::settings
