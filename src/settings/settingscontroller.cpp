/*
 * Loads the theme and language from the settings store, applies changes to them and publishes the
 * result as state. A change handler writes to the store first and emits only after the write
 * succeeded, so the state does not run ahead of what is stored. Only onLoad creates a loaded
 * state; the other handlers alter a copy of an existing one, so a change requested before loading
 * is stored but emits nothing. An exception in a handler is logged and puts SettingsFailed in
 * place of the state, and it takes another load event to leave that.
 */
#include "settings/settingscontroller.h"

#include "settings/settingsstore.h"
#include "locale/translations.h"

#include <QtCore/QLocale>
#include <QtCore/QLoggingCategory>

using namespace Qt::StringLiterals;

namespace tolvane::settings {

namespace {

Q_LOGGING_CATEGORY(lcSettings, "tolvane.settings")

QString chineseAlias(QString code)
{
    // "cn" is a country code, while the language code for Chinese is "zh". Other codes pass
    // unchanged.
    return code == u"cn"_s ? u"zh"_s : code;
}

// Emits a changed copy of the loaded state as it is now; before a load (or after a failure) nothing.
template<typename Emitter, typename Change>
void emitLoadedCopy(const SettingsState &current, Emitter &emit, Change change)
{
    // The change is made on a copy, so the current state stays as it was until the emit.
    if (const auto *loaded = std::get_if<SettingsLoaded>(&current)) {
        SettingsLoaded next = *loaded;
        change(next);
        emit(next);
    }
}

// A missing value and one that is not text both give nullopt, which lets the caller supply its own
// default.
std::optional<QString> text(const std::optional<nlohmann::json> &value)
{
    if (value && value->is_string())
        return QString::fromStdString(value->get<std::string>());
    return std::nullopt;
}

} // namespace

// The comparison is exact and case-sensitive, so "Light" gives Dark.
ThemeMode themeModeFromText(const QString &text)
{
    if (text == u"light"_s)
        return ThemeMode::Light;
    if (text == u"system"_s)
        return ThemeMode::System;
    return ThemeMode::Dark;
}

SettingsController::SettingsController(SettingsStore &store, std::function<QString()> deviceLocale)
    : StateHolder(SettingsInitial{}), m_store(store), m_deviceLocale(std::move(deviceLocale))
{
    // Calling an empty std::function throws std::bad_function_call, so deviceLanguage relies on
    // this default being filled in.
    if (!m_deviceLocale)
        m_deviceLocale = [] { return QLocale::system().name(); };
    on<LoadSettingsEvent>(&SettingsController::onLoad, engine::Concurrency::Overlapping);
    on<ThemeChangeRequested>(&SettingsController::onThemeChange, engine::Concurrency::Overlapping);
    on<LanguageChangeRequested>(&SettingsController::onLanguageChange, engine::Concurrency::Overlapping);
    on<LanguageDialogDismissed>(&SettingsController::onDialogDismissed, engine::Concurrency::Overlapping);
}

// The alias is applied before the lookup, so a canonical code of "cn" is searched for as "zh". The
// locale is asked for on each call, not remembered.
QString SettingsController::deviceLanguage() const
{
    const QString code = chineseAlias(locale::Translations::canonicalLanguageCode(m_deviceLocale()));
    return locale::Translations::supportedLanguageCodes().contains(code) ? code : u"en"_s;
}

QCoro::Task<> SettingsController::onLoad(const LoadSettingsEvent &, Emitter &emit)
{
    try {
        const QString theme = text(co_await m_store.getDeviceSetting(u"theme"_s, SettingType::Text)).value_or(u"dark"_s);
        const std::optional<QString> stored = text(co_await m_store.getDeviceSetting(u"language"_s, SettingType::Text));
        const auto shown = co_await m_store.getDeviceSetting(u"language_dialog_shown"_s, SettingType::Bool);
        // The emitter can become inactive during the waits above, and the loaded values are then
        // dropped.
        if (!emit.isActive())
            co_return;
        // An absent entry or one that is not a bool counts as not shown. The order matters, as
        // each test guards the next.
        const bool dialogShown = shown && shown->is_boolean() && shown->get<bool>();
        SettingsLoaded loaded;
        loaded.themeMode = themeModeFromText(theme);
        // Keeps the stored text even when it names no known mode: "blue" gives the mode Dark with
        // the name "blue".
        loaded.themeName = theme;
        // A supported stored language settles the matter, whatever the dialog flag says. Otherwise
        // the device's language is used without being stored, and the chooser is wanted unless the
        // flag is set.
        if (stored && locale::Translations::supportedLanguageCodes().contains(*stored)) {
            loaded.languageCode = *stored;
            loaded.showLanguageDialog = false;
        } else {
            loaded.languageCode = deviceLanguage();
            loaded.showLanguageDialog = !dialogShown;
        }
        loaded.locale = loaded.languageCode;
        emit(loaded);
    } catch (const std::exception &e) {
        qCWarning(lcSettings) << "loading the settings failed:" << e.what();
        emit(SettingsFailed{});
    }
}

QCoro::Task<> SettingsController::onThemeChange(const ThemeChangeRequested &event, Emitter &emit)
{
    // A copy held by the coroutine, so the code after the wait does not depend on the event still
    // existing.
    const QString theme = event.theme;
    try {
        co_await m_store.setDeviceSetting(u"theme"_s, theme.toStdString());
        if (!emit.isActive())
            co_return;
        emitLoadedCopy(state(), emit, [&](SettingsLoaded &next) {
            next.themeMode = themeModeFromText(theme);
            next.themeName = theme;
        });
    } catch (const std::exception &e) {
        qCWarning(lcSettings) << "storing the theme failed:" << e.what();
        emit(SettingsFailed{});
    }
}

QCoro::Task<> SettingsController::onLanguageChange(const LanguageChangeRequested &event, Emitter &emit)
{
    const QString code = chineseAlias(event.languageCode);
    try {
        // The language goes first: if writing the flag then fails, the next load still finds a
        // supported language and does not ask again.
        co_await m_store.setDeviceSetting(u"language"_s, code.toStdString());
        co_await m_store.setDeviceSetting(u"language_dialog_shown"_s, true);
        if (!emit.isActive())
            co_return;
        emitLoadedCopy(state(), emit, [&](SettingsLoaded &next) {
            next.showLanguageDialog = false;
            next.languageCode = code;
            next.locale = code;
        });
    } catch (const std::exception &e) {
        qCWarning(lcSettings) << "storing the language failed:" << e.what();
        emit(SettingsFailed{});
    }
}

QCoro::Task<> SettingsController::onDialogDismissed(const LanguageDialogDismissed &, Emitter &emit)
{
    try {
        // Only the flag is written. With no language stored, later loads keep following the
        // device's language without opening the chooser.
        co_await m_store.setDeviceSetting(u"language_dialog_shown"_s, true);
        if (!emit.isActive())
            co_return;
        emitLoadedCopy(state(), emit, [](SettingsLoaded &next) { next.showLanguageDialog = false; });
    } catch (const std::exception &e) {
        qCWarning(lcSettings) << "storing the dismissed chooser failed:" << e.what();
        emit(SettingsFailed{});
    }
}

} // namespace tolvane::settings
