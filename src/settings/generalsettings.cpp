/*
 * Assembles the values of the general settings screen and maps them to the labels or translation
 * keys it shows. Loading layers three sources: the struct's defaults, the user's stored JSON, then
 * the settings controller's theme and language. The lookup functions share one table search and
 * mostly settle unknown values with a fallback, so a stray stored value still has something to
 * show.
 */
#include "settings/generalsettings.h"

#include "settings/settingscontroller.h"
#include "settings/settingsstore.h"

#include <QtCore/QLoggingCategory>

#include <nlohmann/json.hpp>

#include <exception>

using namespace Qt::StringLiterals;

namespace tolvane::settings {

namespace {

Q_LOGGING_CATEGORY(lcGeneralSettings, "tolvane.settings.general")

void copyText(const nlohmann::ordered_json &stored, const char *key, QString &field)
{
    // A missing key or a value of another type leaves the field at its default; find() also
    // returns end() when the JSON is not an object, so a null document changes nothing.
    const auto it = stored.find(key);
    if (it != stored.end() && it->is_string())
        field = QString::fromStdString(it->get<std::string>());
}

void copyBool(const nlohmann::ordered_json &stored, const char *key, bool &field)
{
    const auto it = stored.find(key);
    if (it != stored.end() && it->is_boolean())
        field = it->get<bool>();
}

} // namespace

// The store and controller are held by reference across the wait, so both must stay alive until
// the task ends.
QCoro::Task<GeneralSettings> GeneralSettings::load(SettingsStore &store, const SettingsController &controller,
                                                   std::optional<QString> userId)
{
    GeneralSettings settings;
    // Returns before the controller is consulted, so without a user the theme stays "dark" even if
    // the controller has loaded another.
    if (!userId)
        co_return settings;
    try {
        const nlohmann::ordered_json stored = co_await store.getUserSettings(*userId);
        copyText(stored, "dateFormat", settings.dateFormat);
        copyText(stored, "timeFormat", settings.timeFormat);
        copyBool(stored, "pushNotifications", settings.pushNotifications);
        copyBool(stored, "emailNotifications", settings.emailNotifications);
        copyBool(stored, "criticalAlerts", settings.criticalAlerts);
        copyBool(stored, "biometricEnabled", settings.biometricEnabled);
        copyBool(stored, "autoLockEnabled", settings.autoLockEnabled);
        copyText(stored, "autoLockTimeout", settings.autoLockTimeout);
    } catch (const std::exception &e) {
        // The screen still opens, on the defaults.
        qCWarning(lcGeneralSettings) << "reading the user's settings failed:" << e.what();
        // Drops any fields copied before the exception, so the result never mixes stored values
        // and defaults because of a failure.
        settings = GeneralSettings{};
    }
    // Looked at after the wait, so it sees the controller's state at that moment, and it applies
    // even when the read above failed. Until the controller has loaded, the defaults stand.
    if (const auto *loaded = std::get_if<SettingsLoaded>(&controller.state())) {
        settings.theme = loaded->themeName;
        settings.language = loaded->languageCode;
    }
    co_return settings;
}

const QStringList &dateFormatChoices()
{
    static const QStringList choices{u"MM/dd/yyyy"_s, u"dd/MM/yyyy"_s, u"yyyy-MM-dd"_s};
    return choices;
}

const QStringList &timeFormatChoices()
{
    static const QStringList choices{u"HH:mm"_s, u"hh:mm a"_s};
    return choices;
}

const QStringList &autoLockTimeoutChoices()
{
    static const QStringList choices{u"1"_s, u"5"_s, u"10"_s, u"30"_s, u"Never"_s};
    return choices;
}

namespace {

using Names = std::initializer_list<std::pair<QStringView, QStringView>>;

// Matches exactly, case included. The table lasts only for the caller's full expression, so the
// name is copied into a QString rather than returned as a view.
std::optional<QString> lookUp(const QString &value, Names names)
{
    for (const auto &[known, name] : names) {
        if (value == known)
            return name.toString();
    }
    return std::nullopt;
}

} // namespace

// An unknown pattern is its own label: "dd.MM.yyyy" comes back unchanged.
QString dateFormatLabel(const QString &pattern)
{
    return lookUp(pattern, {{u"MM/dd/yyyy", u"MM/DD/YYYY"}, {u"dd/MM/yyyy", u"DD/MM/YYYY"}, {u"yyyy-MM-dd", u"YYYY-MM-DD"}})
        .value_or(pattern);
}

// Only the exact text "hh:mm a" gives the 12-hour key; "HH:mm" and anything else get the 24-hour
// one.
QString timeFormatKey(const QString &pattern)
{
    return lookUp(pattern, {{u"hh:mm a", u"generalSettings.time_format.12_hour"}})
        .value_or(u"generalSettings.time_format.24_hour"_s);
}

// "5" is left out of the table because the fallback covers it; an unlisted value such as "15" is
// therefore also shown as 5 minutes.
QString autoLockTimeoutKey(const QString &timeout)
{
    return lookUp(timeout, {{u"1", u"generalSettings.auto_lock.1_minute"},
                            {u"10", u"generalSettings.auto_lock.10_minutes"},
                            {u"30", u"generalSettings.auto_lock.30_minutes"},
                            {u"Never", u"generalSettings.auto_lock.never"}})
        .value_or(u"generalSettings.auto_lock.5_minutes"_s);
}

QString themeNameKey(const QString &theme)
{
    return lookUp(theme, {{u"light", u"generalSettings.theme.light"}, {u"system", u"generalSettings.theme.system"}})
        .value_or(u"generalSettings.theme.dark"_s);
}

// Has no fallback key, unlike the theme: "de" gives nullopt and leaves the display to the caller.
std::optional<QString> languageNameKey(const QString &code)
{
    return lookUp(code, {{u"en", u"generalSettings.language.english"},
                         {u"es", u"generalSettings.language.spanish"},
                         {u"fr", u"generalSettings.language.french"},
                         {u"zh", u"generalSettings.language.chinese"}});
}

} // namespace tolvane::settings
