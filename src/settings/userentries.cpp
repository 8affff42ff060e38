/*
 * Hands an entry saved under a shared key to one user by copying it to that user's own key and
 * then removing the shared one.
 */
#include "settings/userentries.h"

#include "settings/preferencesstore.h"

#include <QtCore/QLoggingCategory>

namespace tolvane::settings {

namespace {
Q_LOGGING_CATEGORY(lcUserEntries, "tolvane.settings.userentries")
}

QString userEntryKey(const QString &base, const QString &userId)
{
    // The base comes first, the reverse of SettingsStore's user keys: "codes" and "u1" give
    // "codes_u1".
    return base + u'_' + userId;
}

QCoro::Task<> adoptDeviceEntry(PreferencesStore &preferences, QString base, QString userId)
{
    if (userId.isEmpty())
        co_return;
    try {
        const std::optional<QCborValue> device = co_await preferences.get(base);
        if (!device)
            co_return;
        const QString own = userEntryKey(base, userId);
        if (!(co_await preferences.get(own)))
            co_await preferences.set(own, *device);
        // Comes after the copy: if this removal fails, the next run finds the user's own entry,
        // leaves it alone and only removes this one.
        co_await preferences.remove(base);
    } catch (const std::exception &e) {
        // Left where it is: the next sign-in tries again, and no other user's screen reads it meanwhile.
        qCWarning(lcUserEntries) << "the device's own entry could not be handed to its user:" << e.what();
    }
}

} // namespace tolvane::settings
