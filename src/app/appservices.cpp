/*
 * Builds and owns the application's long-lived services and connects them: session, transport,
 * settings, realtime watch and accounts. start() sets off the environment, flag and settings
 * loading without waiting for it, while local data and the auth controller are made on first use.
 * A settings change flows into the translations, then to the accounts, then out as a signal.
 * Services refer to one another, so the order of creation and teardown matters.
 */
#include "app/appservices.h"

#include "database/farmdatabase.h"
#include "engine/startuptrace.h"

#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QTimer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

Q_LOGGING_CATEGORY(lcApp, "tolvane.app")

realtime::ConnectionSetup connectionSetup(AppServices &services, const AppServicesOptions &options)
{
    // The clock is dereferenced here, so the options must carry one.
    return realtime::ConnectionSetup{
        .session = services.session(),
        .clock = *options.clock,
        .socketBase = options.server.socketBase,
        .lifecycle = &services.lifecycle(),
        .tls = options.tls,
        .syncEngines = options.syncEngines,
        .timings = options.timings.connection,
    };
}

} // namespace

// The secure storage keys that start() has deleted. The list is static, so the returned reference
// stays valid while the deleting coroutine is suspended.
const QStringList &AppServices::firstRunFlags()
{
    static const QStringList flags{u"brask_signin_shown"_s, u"brask_intro_shown"_s, u"brask_completion_shown"_s};
    return flags;
}

// The options parameter is moved into m_options early, so later initialisers must read m_options.
// Members are initialised in the order the class declares them, not the order listed here, and
// several take earlier ones by argument; moving a declaration can break this.
AppServices::AppServices(engine::Channels &channels, AppServicesOptions options, QObject *parent)
    : QObject(parent),
      m_channels(channels),
      m_options(std::move(options)),
      m_session(channels, *m_options.clock),
      m_http(m_options.tls),
      m_transport(m_http, m_session, m_options.server.apiBase),
      m_preferences(channels),
      m_settingsStore(m_preferences, m_session.secureStorage()),
      m_settings(m_settingsStore, m_options.deviceLocale),
      m_biometrics(channels),
      m_connectivity(channels),
      m_versionWarnings(m_session.secureStorage(), *m_options.clock),
      m_translations(locale::Translations::load(u"en"_s))
{
    // Created in the body because connectionSetup() asks this object for its session and
    // lifecycle, which must exist by then.
    m_watch = std::make_unique<realtime::SessionWatch>(connectionSetup(*this, m_options), m_connectivity,
                                                  m_options.timings.sessionWatch);
    m_accounts = std::make_unique<account::AccountServices>(
        m_transport, m_translations, m_options.timings.account,
        [this]() -> QCoro::Task<> { return startSessionChannel(); }, *m_options.clock);
    // Connected last, since onSettingsChanged() uses m_accounts.
    connect(&m_settings, &engine::StateHolderBase::stateChanged, this, &AppServices::onSettingsChanged);
}

AppServices::~AppServices()
{
    // The session's sockets and timers go before the holders they report to.
    m_watch->teardownAll();
}

// The zero timer puts off reading the environment until the event loop runs. Dropping a QCoro task
// does not cancel it, so both coroutines carry on after this returns.
void AppServices::start()
{
    QTimer::singleShot(0, this, &AppServices::loadEnvironment);
    QCoro::Task<> deleting = deleteFirstRunFlags();
    Q_UNUSED(deleting);
    QCoro::Task<> loading = m_settings.add(settings::LoadSettingsEvent{});
    Q_UNUSED(loading);
}

LocalDataOwner &AppServices::localData()
{
    if (!m_localData)
        m_localData = std::make_unique<LocalDataOwner>(m_session.secureStorage(), db::FarmDatabase::shared());
    return *m_localData;
}

// The first call creates the controller and starts the check for a stored session; later calls
// return the same controller without a second check. The listener is connected before
// CheckAuthStatus is added, so it sees the changes that check causes.
net::AuthController &AppServices::auth()
{
    if (!m_auth) {
        m_auth = std::make_unique<net::AuthController>(m_transport, m_session);
        connect(m_auth.get(), &engine::StateHolderBase::stateChanged, this, [this] {
            if (std::holds_alternative<net::Authenticated>(m_auth->state()))
                engine::startup::mark("signed in (stored session restored from the keyring)");
            else if (std::holds_alternative<net::Unauthenticated>(m_auth->state()))
                engine::startup::mark("no stored session");
        });
        QCoro::Task<> checking = m_auth->add(net::CheckAuthStatus{});
        Q_UNUSED(checking);
    }
    return *m_auth;
}

// The object may be destroyed while a removal is pending, so self is tested after each wait,
// before m_session is used again. A failed removal does not stop the remaining flags.
QCoro::Task<> AppServices::deleteFirstRunFlags()
{
    QPointer<AppServices> self(this);
    for (const QString &flag : firstRunFlags()) {
        try {
            co_await m_session.secureStorage().remove(flag);
        } catch (const std::exception &) {
            // Only a greeting shows again.
        }
        if (!self)
            co_return;
    }
}

// Handed to the account services as a callback in the constructor.
QCoro::Task<> AppServices::startSessionChannel()
{
    // Without a signed-in application on screen there is nothing to serve yet: its shell starts the session
    // itself after its first frame.
    if (!m_activeSession || !m_activeSession->isAlive())
        co_return;
    co_await m_watch->connectIfSignedIn(*m_activeSession);
}

// Clears the map first, so a missing or blank file leaves it empty and not with old entries.
// Failure is logged at debug level and goes no further.
void AppServices::loadEnvironment()
{
    m_environment.clear();
    QFile file(u":/assets/.env"_s);
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("no environment file");
        m_environment = parseEnvironment(QString::fromUtf8(file.readAll()));
    } catch (const std::exception &) {
        qCDebug(lcApp) << "no environment file loaded";
    }
}

// Splits at the first equals sign: NAME = "a=b" gives the key NAME and the value a=b. Trimming
// also removes the carriage return of Windows line ends. Lines without an equals sign or with
// nothing before it are skipped, and a repeated key keeps its last value. Throws when the text is
// blank.
std::map<QString, QString> AppServices::parseEnvironment(const QString &text)
{
    if (text.trimmed().isEmpty())
        throw std::runtime_error("empty environment file");
    std::map<QString, QString> entries;
    for (const QString &raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        const qsizetype equals = line.indexOf(u'=');
        if (line.isEmpty() || line.startsWith(u'#') || equals <= 0)
            continue;
        QString value = line.mid(equals + 1).trimmed();
        // The length test stops a single quote mark from counting as its own pair. Unmatched
        // quotes stay in the value.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        entries[line.left(equals).trimmed()] = value;
    }
    return entries;
}

// A state other than SettingsLoaded counts as English. An unchanged language returns early, so
// other settings changes do not reload the translations.
void AppServices::onSettingsChanged()
{
    const auto *loaded = std::get_if<settings::SettingsLoaded>(&m_settings.state());
    if (loaded)
        engine::startup::mark("settings and translations loaded");
    const QString code = loaded ? loaded->languageCode : u"en"_s;
    if (code == m_languageCode)
        return;
    // The signal comes last, so its listeners find the new translations in place here and in the
    // account services.
    m_languageCode = code;
    m_translations = locale::Translations::load(code);
    m_accounts->setTranslations(m_translations);
    Q_EMIT translationsChanged();
}

} // namespace tolvane::app
