/*
 * Keeps one table that pairs a registrar key with the function that sets up that service, and
 * derives both public functions from it. Because the key list and the registration walk the same
 * table, they agree in content and order. Registration asks the registry for a registrar under
 * each key and passes it, with the window, to the entry's function, which adds its handlers to the
 * registrar's channels.
 */
#include "runner/nativeservices.h"

#include "engine/servicechannels.h"
#include "runner/services/services.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace tolvane::runner {

namespace {

struct Service {
    QString key;
    std::function<void(const engine::Registrar &, QWidget &)> registerWith;
};

// The position in this list decides the order of registration and of the returned keys. Each
// lambda takes both arguments so that it fits the one function type; entries whose service needs
// no window leave that parameter unnamed.
std::vector<Service> serviceTable()
{
    namespace s = services;
    namespace ch = engine::services;
    return {
        {u"ConnectivityPlugin"_s, [](auto &r, auto &) { s::registerConnectivity(r); }},
        {u"DeviceInfoPlugin"_s, [](auto &r, auto &) { s::registerDeviceInfo(r); }},
        {u"FileSelectorPlugin"_s, [](auto &r, auto &w) { s::registerFileSelector(r, w); }},
        {u"SecureStoragePlugin"_s, [](auto &r, auto &) { s::registerSecureStorage(r); }},
        {u"GeolocationPlugin"_s, [](auto &r, auto &) { s::registerGeolocation(r); }},
        {u"LocalAuthPlugin"_s, [](auto &r, auto &) { s::registerLocalAuth(r); }},
        {u"PackageInfoPlugin"_s, [](auto &r, auto &) { s::registerPackageInfo(r); }},
        {u"PathProviderPlugin"_s, [](auto &r, auto &) { s::registerPaths(r); }},
        {u"ScreenRetrieverPlugin"_s, [](auto &r, auto &) { s::registerScreen(r); }},
        {u"SharePlugin"_s, [](auto &r, auto &w) { s::registerShare(r, w); }},
        {u"PreferencesPlugin"_s, [](auto &r, auto &) { s::registerPreferences(r); }},
        {u"SqlitePlugin"_s, [](auto &r, auto &) { s::registerSqlite(r); }},
        // The native SQLite library is linked in directly: its registrar is requested, nothing registers.
        {ch::sqlite::NativeLibraryPlugin, [](auto &, auto &) {}},
        {u"UrlLauncherPlugin"_s, [](auto &r, auto &) { s::registerUrlLauncher(r); }},
        {u"WebViewPlugin"_s, [](auto &r, auto &) { s::registerWebView(r); }},
        {u"WindowManagerPlugin"_s, [](auto &r, auto &w) { s::registerWindowManager(r, w); }},
    };
}

} // namespace

QStringList nativeServiceKeys()
{
    QStringList keys;
    for (const Service &service : serviceTable())
        keys.append(service.key);
    return keys;
}

void registerNativeServices(engine::PluginRegistry &registry, QWidget &window)
{
    for (const Service &service : serviceTable())
        service.registerWith(registry.registrarFor(service.key), window);
}

} // namespace tolvane::runner
