/*
 * Answers a load event by reading each preference from the secure store, one after another, and
 * emitting a single loaded state at the end. A read that fails or finds nothing yields that
 * preference's own fallback, so one bad entry does not stop the others.
 */
#include "settings/preferencescontroller.h"

#include "settings/securestorage.h"

using namespace Qt::StringLiterals;

namespace tolvane::settings {

PreferencesController::PreferencesController(settings::SecureStorage &secure)
    : StateHolder(PreferencesInitial{}), m_secure(secure)
{
    on<LoadPreferencesEvent>(&PreferencesController::onLoad);
}

QCoro::Task<> PreferencesController::onLoad(const LoadPreferencesEvent &, Emitter &emit)
{
    // The controller may go (with the window) while a read waits: the next reads then ask nothing of it.
    auto read = [this, &emit](QString key, QString fallback) -> QCoro::Task<QString> {
        // Checked before `m_secure` is touched, since that goes through `this`, which may no
        // longer exist once the emitter is inactive.
        if (!emit.isActive())
            co_return fallback;
        try {
            const std::optional<QString> value = co_await m_secure.read(key);
            // Only an absent entry takes the fallback; a stored empty text is returned as it is.
            co_return value.value_or(fallback);
        } catch (const std::exception &) {
            co_return fallback;
        }
    };
    PreferencesLoaded loaded;
    const QString theme = co_await read(u"themeMode"_s, u"system"_s);
    // Anything but the exact texts "light" and "dark" means the system theme, so "Light" does too.
    loaded.themeMode = theme == u"light"_s ? ThemeMode::Light : (theme == u"dark"_s ? ThemeMode::Dark : ThemeMode::System);
    loaded.language = co_await read(u"language"_s, u"en"_s);
    bool ok = false;
    const qint64 produce = (co_await read(u"preferred_produce_id"_s, u"1"_s)).toLongLong(&ok, 10);
    // A text that is not wholly a number, such as "12a" or an empty one, clears `ok` and gives 1.
    loaded.preferredProduceId = ok ? produce : 1;
    loaded.units.emplace_back(u"weight"_s, co_await read(u"unit_weight"_s, u"kg"_s));
    loaded.units.emplace_back(u"volume"_s, co_await read(u"unit_volume"_s, u"L"_s));
    loaded.units.emplace_back(u"temperature"_s, co_await read(u"unit_temperature"_s, u"°C"_s));
    loaded.units.emplace_back(u"area"_s, co_await read(u"unit_area"_s, u"ha"_s));
    loaded.dateFormat = u"MM/dd/yyyy"_s;
    loaded.timeFormat = u"HH:mm"_s;
    // The controller may have gone during the last read, so the check is needed again here.
    if (emit.isActive())
        emit(std::move(loaded));
}

} // namespace tolvane::settings
