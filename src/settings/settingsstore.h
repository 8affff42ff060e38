#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace tolvane::settings {
class SecureStorage;
}

namespace tolvane::settings {

class PreferencesStore;

/// The type a caller wants a stored setting read as; a stored value of another type reads as none.
enum class SettingType { Text, Bool, TextList, Map };

/// Thrown for a device setting outside the device keys.
class SettingKeyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// Device settings (theme, language, first-run prompt) and the signed-in user's settings. Device settings and
/// the user preference keys live in the preferences store; every other user setting in the secure key store.
/// A user's setting is stored under the user id, "_" and the key. Values are JSON values: texts, bools, lists of
/// texts and maps (maps and other values are stored as their JSON text).
class SettingsStore {
public:
    SettingsStore(PreferencesStore &preferences, settings::SecureStorage &secure);

    static const QStringList &deviceKeys();
    static const QStringList &userPreferenceKeys();

    QCoro::Task<std::optional<nlohmann::json>> getDeviceSetting(QString key, SettingType type);
    QCoro::Task<void> setDeviceSetting(QString key, nlohmann::json value);

    QCoro::Task<std::optional<nlohmann::json>> getUserSetting(QString userId, QString key, SettingType type);
    QCoro::Task<void> setUserSetting(QString userId, QString key, nlohmann::json value);
    /// The user's preference-key settings, in the order of `userPreferenceKeys`; absent ones left out.
    QCoro::Task<nlohmann::ordered_json> getUserSettings(QString userId);
    /// Removes every entry of both stores whose key begins with the user id and "_".
    QCoro::Task<void> clearUserData(QString userId);

private:
    QCoro::Task<std::optional<nlohmann::json>> readPreference(QString key, SettingType type);
    QCoro::Task<void> writePreference(QString key, nlohmann::json value);
    QCoro::Task<std::optional<nlohmann::json>> readSecure(QString key, SettingType type);

    PreferencesStore &m_preferences;
    settings::SecureStorage &m_secure;
};

} // namespace tolvane::settings
