#pragma once

#include "app/apptimings.h"
#include "app/localdataowner.h"
#include "settings/biometricauth.h"
#include "settings/preferencesstore.h"
#include "app/screentracker.h"
#include "settings/settingscontroller.h"
#include "settings/settingsstore.h"
#include "locale/translations.h"
#include "engine/clock.h"
#include "engine/runneroptions.h"
#include "engine/webviewfactory.h"
#include "account/accountservices.h"
#include "realtime/applifecycle.h"
#include "net/authcontroller.h"
#include "realtime/connectivitymonitor.h"
#include "net/httptransport.h"
#include "net/networkhttpclient.h"
#include "realtime/sessioncontext.h"
#include "net/sessionservice.h"
#include "realtime/sessionwatch.h"
#include "realtime/syncengines.h"
#include "access/versionwarnings.h"

#include <QtCore/QObject>
#include <QtNetwork/QSslConfiguration>

#include <map>
#include <memory>
#include <optional>

namespace tolvane::engine {
class Channels;
}

namespace tolvane::app {

/// How the application's process-wide objects are made.
struct AppServicesOptions {
    engine::ServerAddress server = engine::ServerAddress::builtIn();
    /// TLS settings that add a trusted authority (tests); the process default otherwise.
    std::optional<QSslConfiguration> tls;
    const engine::Clock *clock = &engine::systemClock();
    AppTimings timings;
    /// The platform's locale name; QLocale::system() when empty.
    std::function<QString()> deviceLocale;
    /// The sync engines of each realtime session; NoSyncEngines when empty.
    realtime::SyncEnginesFactory syncEngines;
    /// The runner's embedded web views; none when empty.
    engine::WebViewFactory webViews;
    /// Where the outside services are found instead of their public hosts.
    std::optional<QUrl> outsideBase;
    /// Whether the desktop's own colour scheme is dark (the "system" theme follows it); light when empty.
    std::function<bool()> desktopDark;
};

/// Everything that lives as long as the program: the session service and the account transport, the settings
/// and auth controllers of the root, the translation table of the chosen language, the realtime session watch,
/// the connectivity monitor, the lifecycle notifications, the version warnings and the screen tracker. The
/// applications the root shows borrow them; a signed-in application lends its session back for the websocket.
class AppServices final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppServices)
public:
    /// The assistant's first-run flags, deleted at every start.
    static const QStringList &firstRunFlags();

    AppServices(engine::Channels &channels, AppServicesOptions options = {}, QObject *parent = nullptr);
    ~AppServices() override;

    /// The start-up steps that do not wait: loads ".env" (a failure is ignored), deletes the first-run flags
    /// (failures are swallowed) and loads the settings.
    void start();

    engine::Channels &channels() { return m_channels; }
    const engine::Clock &clock() const { return *m_options.clock; }
    const AppTimings &timings() const { return m_options.timings; }
    net::SessionService &session() { return m_session; }
    settings::SecureStorage &secureStorage() { return m_session.secureStorage(); }
    net::HttpTransport &transport() { return m_transport; }
    /// Plain HTTPS requests to hosts other than the farm server's.
    net::HttpClient &httpClient() { return m_http; }
    const AppServicesOptions &options() const { return m_options; }
    bool desktopDark() const { return m_options.desktopDark && m_options.desktopDark(); }
    account::AccountServices &accounts() { return *m_accounts; }
    settings::SettingsController &settings() { return m_settings; }
    settings::SettingsStore &settingsStore() { return m_settingsStore; }
    /// The platform preferences store (device settings, the finance labels).
    settings::PreferencesStore &preferences() { return m_preferences; }
    settings::BiometricAuth &biometrics() { return m_biometrics; }
    /// Created on first use, and then asked to restore the stored session.
    net::AuthController &auth();
    /// Whose farms the local database holds; made on first use, over the shared database.
    LocalDataOwner &localData();
    realtime::ConnectivityMonitor &connectivity() { return m_connectivity; }
    realtime::AppLifecycle &lifecycle() { return m_lifecycle; }
    realtime::SessionWatch &sessionWatch() { return *m_watch; }
    access::VersionWarnings &versionWarnings() { return m_versionWarnings; }
    ScreenTracker &screenTracker() { return m_screenTracker; }
    /// The table of the language in force (English until the settings are loaded).
    std::shared_ptr<const locale::Translations> translations() const { return m_translations; }
    /// The code of the language in force ("en", "ar", ...).
    const QString &languageCode() const { return m_languageCode; }
    /// The parsed ".env" entries; nothing in the program reads them.
    const std::map<QString, QString> &environment() const { return m_environment; }

    /// The realtime session context of the signed-in application on screen, so that a sign-in's start of the
    /// websocket session serves that application. Cleared when it goes.
    void setActiveSession(std::optional<realtime::SessionContext> context) { m_activeSession = std::move(context); }
    const std::optional<realtime::SessionContext> &activeSession() const { return m_activeSession; }

    /// Reads "KEY=VALUE" lines (comments, blank lines and lines without "=" skipped; quotes around a value
    /// removed). Throws std::runtime_error for an empty text.
    static std::map<QString, QString> parseEnvironment(const QString &text);

Q_SIGNALS:
    void translationsChanged();

private:
    QCoro::Task<> deleteFirstRunFlags();
    QCoro::Task<> startSessionChannel();
    void loadEnvironment();
    void onSettingsChanged();

    engine::Channels &m_channels;
    AppServicesOptions m_options;
    net::SessionService m_session;
    net::NetworkHttpClient m_http;
    net::HttpTransport m_transport;
    settings::PreferencesStore m_preferences;
    settings::SettingsStore m_settingsStore;
    settings::SettingsController m_settings;
    settings::BiometricAuth m_biometrics;
    std::unique_ptr<net::AuthController> m_auth;
    std::unique_ptr<LocalDataOwner> m_localData;
    realtime::ConnectivityMonitor m_connectivity;
    realtime::AppLifecycle m_lifecycle;
    std::unique_ptr<realtime::SessionWatch> m_watch;
    access::VersionWarnings m_versionWarnings;
    ScreenTracker m_screenTracker;
    std::shared_ptr<const locale::Translations> m_translations;
    QString m_languageCode = QStringLiteral("en");
    std::unique_ptr<account::AccountServices> m_accounts;
    std::map<QString, QString> m_environment;
    std::optional<realtime::SessionContext> m_activeSession;
};

} // namespace tolvane::app
