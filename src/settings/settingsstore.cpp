/*
 * Reads and writes settings as JSON values and converts them at the border of two stores: the
 * preferences store takes CBOR values, the secure one plain text. Device keys are checked against
 * a fixed list, while user keys are prefixed with the user id and routed by userPreferenceKeys.
 * Getter and setter consult the same list, so moving a key in or out of it makes values saved
 * earlier unreachable through them. The stored form does not always reveal the type, since a map
 * is kept as text, so readers state which type they expect.
 */
#include "settings/settingsstore.h"

#include "settings/preferencesstore.h"
#include "settings/securestorage.h"

#include <QtCore/QCborArray>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::settings {

namespace {

// User "u1" and key "dateFormat" give "u1_dateFormat". clearUserData finds a user's entries by
// this prefix, so the two must change together.
QString userKey(const QString &userId, const QString &key)
{
    return userId + u"_"_s + key;
}

// An empty array counts as a text list, because the loop meets no other kind of item.
bool isTextList(const json &value)
{
    if (!value.is_array())
        return false;
    for (const json &item : value) {
        if (!item.is_string())
            return false;
    }
    return true;
}

// A text comes out with its JSON quotes, which is why the callers treat strings separately.
QString jsonText(const json &value)
{
    return QString::fromStdString(value.dump());
}

std::optional<json> parseJson(const QString &text)
{
    const std::string utf8 = text.toStdString();
    // The last argument turns exceptions off, so malformed text yields a discarded value. The text
    // "null" is valid JSON and gives a null value, not nullopt.
    json parsed = json::parse(utf8, nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

// Whatever is not a text, a bool or a text list ends up as JSON text: the number 5 is stored as
// the string "5", and so is a mixed array in its dumped form.
QCborValue encodeForPreferences(const json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>();
    if (isTextList(value)) {
        QCborArray list;
        for (const json &item : value)
            list.append(QString::fromStdString(item.get<std::string>()));
        return list;
    }
    return jsonText(value);
}

// Nothing is converted between types: a stored text "true" read as Bool gives nullopt.
std::optional<json> decodeFromPreferences(const QCborValue &stored, SettingType type)
{
    switch (type) {
    case SettingType::Text:
        if (stored.isString())
            return json(stored.toString().toStdString());
        return std::nullopt;
    case SettingType::Bool:
        if (stored.isBool())
            return json(stored.toBool());
        return std::nullopt;
    case SettingType::TextList: {
        if (!stored.isArray())
            return std::nullopt;
        json list = json::array();
        for (const QCborValue &item : stored.toArray()) {
            // One item that is not text rejects the whole list, so callers never get a shortened
            // one.
            if (!item.isString())
                return std::nullopt;
            list.push_back(item.toString().toStdString());
        }
        return list;
    }
    case SettingType::Map:
        if (stored.isString()) {
            auto parsed = parseJson(stored.toString());
            // Other valid JSON, such as "[1]", parses but is no map and reads as none.
            if (parsed && parsed->is_object())
                return parsed;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

SettingsStore::SettingsStore(PreferencesStore &preferences, settings::SecureStorage &secure)
    : m_preferences(preferences), m_secure(secure)
{
}

const QStringList &SettingsStore::deviceKeys()
{
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const QStringList keys{u"theme"_s, u"language"_s, u"language_dialog_shown"_s};
    return keys;
}

const QStringList &SettingsStore::userPreferenceKeys()
{
    static const QStringList keys{u"dateFormat"_s,     u"timeFormat"_s,       u"pushNotifications"_s,
                                  u"emailNotifications"_s, u"criticalAlerts"_s, u"biometricEnabled"_s,
                                  u"autoLockEnabled"_s, u"autoLockTimeout"_s};
    return keys;
}

QCoro::Task<std::optional<json>> SettingsStore::readPreference(QString key, SettingType type)
{
    const std::optional<QCborValue> stored = co_await m_preferences.get(key);
    if (!stored)
        co_return std::nullopt;
    co_return decodeFromPreferences(*stored, type);
}

QCoro::Task<void> SettingsStore::writePreference(QString key, json value)
{
    co_await m_preferences.set(key, encodeForPreferences(value));
}

QCoro::Task<std::optional<json>> SettingsStore::readSecure(QString key, SettingType type)
{
    const std::optional<QString> stored = co_await m_secure.read(key);
    if (!stored)
        co_return std::nullopt;
    // Text was stored without quotes and is returned as it is; parsing it would fail for most
    // words. The other types were stored as JSON text.
    if (type == SettingType::Text)
        co_return json(stored->toStdString());
    co_return parseJson(*stored);
}

QCoro::Task<std::optional<json>> SettingsStore::getDeviceSetting(QString key, SettingType type)
{
    // The exception is raised inside the coroutine, so the caller meets it when awaiting the task.
    if (!deviceKeys().contains(key))
        throw SettingKeyError(QString(key + u" is not a device-specific setting"_s).toStdString());
    co_return co_await readPreference(key, type);
}

QCoro::Task<void> SettingsStore::setDeviceSetting(QString key, json value)
{
    // Checked before the write, so a refused key leaves the store untouched.
    if (!deviceKeys().contains(key))
        throw SettingKeyError(QString(key + u" is not a device-specific setting"_s).toStdString());
    co_await writePreference(key, std::move(value));
}

QCoro::Task<std::optional<json>> SettingsStore::getUserSetting(QString userId, QString key, SettingType type)
{
    co_await m_preferences.keys(); // the preferences store is obtained first, whichever store answers
    if (userPreferenceKeys().contains(key))
        co_return co_await readPreference(userKey(userId, key), type);
    co_return co_await readSecure(userKey(userId, key), type);
}

QCoro::Task<void> SettingsStore::setUserSetting(QString userId, QString key, json value)
{
    // Runs before either write, so if it throws, nothing has been changed.
    co_await m_preferences.keys();
    if (userPreferenceKeys().contains(key)) {
        co_await writePreference(userKey(userId, key), std::move(value));
        co_return;
    }
    // Computed before the wait: GCC 12 mis-evaluates conditional operands inside co_await arguments.
    QString stored = jsonText(value);
    // Replaces the quoted JSON form, so that readSecure can return the text directly: abc is
    // stored as abc, not as "abc" with quotes.
    if (value.is_string())
        stored = QString::fromStdString(value.get<std::string>());
    co_await m_secure.write(userKey(userId, key), stored);
}

QCoro::Task<nlohmann::ordered_json> SettingsStore::getUserSettings(QString userId)
{
    // The ordered variant keeps the order of insertion, where plain json would sort the keys by
    // name.
    nlohmann::ordered_json settings = nlohmann::ordered_json::object();
    for (const QString &key : userPreferenceKeys()) {
        const std::optional<QCborValue> stored = co_await m_preferences.get(userKey(userId, key));
        if (!stored)
            continue;
        // No expected type is applied here, so a number saved through setUserSetting shows up as
        // text: 5 was stored as "5". Arrays match none of the branches and are left out.
        if (stored->isString())
            settings[key.toStdString()] = stored->toString().toStdString();
        else if (stored->isBool())
            settings[key.toStdString()] = stored->toBool();
        else if (stored->isInteger())
            settings[key.toStdString()] = stored->toInteger();
        else if (stored->isDouble())
            settings[key.toStdString()] = stored->toDouble();
    }
    co_return settings;
}

QCoro::Task<void> SettingsStore::clearUserData(QString userId)
{
    // The underscore keeps user "u1" from matching the entries of "u10".
    const QString prefix = userId + u"_"_s;
    for (const QString &key : co_await m_preferences.keys()) {
        if (key.startsWith(prefix))
            co_await m_preferences.remove(key);
    }
    // A local copy, so removing entries from the store does not disturb the loop. An exception
    // partway leaves the remaining entries in place, and calling again removes those.
    const QMap<QString, QString> secure = co_await m_secure.readAll();
    for (auto it = secure.cbegin(); it != secure.cend(); ++it) {
        if (it.key().startsWith(prefix))
            co_await m_secure.remove(it.key());
    }
}

} // namespace tolvane::settings
