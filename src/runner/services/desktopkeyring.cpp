// The desktop keyring: QtKeychain's jobs for the entries, and the Secret Service's D-Bus interface for what
// QtKeychain does not tell: a lookup or delete in a locked collection reports "entry not found" (a delete simply
// passes the locked entry by), so whether an entry is still there, and unlocking its collection, are asked of
// the service itself. QtKeychain stores through libsecret under the attributes "server" (our service name) and
// "user" (the key).
#include "runner/services/keyringstore.h"

#include <QtCore/QLibrary>
#include <QtCore/QLoggingCategory>
#include <QtCore/QPointer>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingReply>
#include <QtDBus/QDBusVariant>

#include <qcoro/qcorodbuspendingcall.h>
#include <qcoro/qcorosignal.h>

#include <coroutine>

using namespace Qt::StringLiterals;

namespace tolvane::runner::services {

namespace {

Q_LOGGING_CATEGORY(lcKeyring, "tolvane.runner.keyring")

const QString ServiceName = u"app.tolvane.desktop"_s;
const QString SecretsService = u"org.freedesktop.secrets"_s;
const QString SecretsPath = u"/org/freedesktop/secrets"_s;
const QString ServiceInterface = u"org.freedesktop.Secret.Service"_s;
const QString PromptInterface = u"org.freedesktop.Secret.Prompt"_s;
/// The prompt path of an answer that needs no prompt.
const QString SecretsPrompt = u"/"_s;

using Attributes = QMap<QString, QString>;
using Paths = QList<QDBusObjectPath>;

/// Waits for a key-store job to finish. The job is resumed from the event loop once, whatever the job emits
/// after that: awaiting the signal itself could resume a finished wait again when two emissions were queued.
struct JobFinished {
    QKeychain::Job &job;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        QObject::connect(
            &job, &QKeychain::Job::finished, &job, [waiting](QKeychain::Job *) { waiting.resume(); },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    void await_resume() const noexcept {}
};

template<typename Job> void prepare(Job &job, const QString &key)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
}

/// Receives the prompt's "Completed" signal, which QDBusConnection delivers to a slot by name.
class PromptWatcher final : public QObject {
    Q_OBJECT
public:
    bool dismissed = true;
Q_SIGNALS:
    void done();
public Q_SLOTS:
    void completed(bool wasDismissed, const QDBusVariant &)
    {
        dismissed = wasDismissed;
        Q_EMIT done();
    }
};

class DesktopKeyring final : public KeyringBackend {
public:
    explicit DesktopKeyring(KeyringTimings timings) : m_timings(timings) { qDBusRegisterMetaType<Attributes>(); }

    QCoro::Task<KeyringResult> read(QString key) override
    {
        QKeychain::ReadPasswordJob job(ServiceName);
        prepare(job, key);
        job.start();
        co_await JobFinished{job};
        KeyringResult result;
        result.error = job.error();
        if (result.error == QKeychain::NoError)
            result.text = job.textData();
        co_return result;
    }

    QCoro::Task<KeyringResult> write(QString key, QString value) override
    {
        QKeychain::WritePasswordJob job(ServiceName);
        prepare(job, key);
        job.setTextData(value);
        job.start();
        co_await JobFinished{job};
        KeyringResult result;
        result.error = job.error();
        co_return result;
    }

    QCoro::Task<KeyringResult> remove(QString key) override
    {
        QKeychain::DeletePasswordJob job(ServiceName);
        prepare(job, key);
        job.start();
        co_await JobFinished{job};
        KeyringResult result;
        result.error = job.error();
        co_return result;
    }

    QCoro::Task<EntryState> entryState(QString key) override
    {
        const std::optional<std::pair<Paths, Paths>> found = co_await search(key);
        if (!found)
            co_return m_noService ? EntryState::NoService : EntryState::Unknown;
        if (!found->second.isEmpty())
            co_return EntryState::Locked;
        co_return found->first.isEmpty() ? EntryState::Absent : EntryState::Unlocked;
    }

    QCoro::Task<bool> unlock(QString key) override
    {
        const std::optional<std::pair<Paths, Paths>> found = co_await search(key);
        if (!found || found->second.isEmpty())
            co_return found.has_value();
        QDBusMessage call = QDBusMessage::createMethodCall(SecretsService, SecretsPath, ServiceInterface, u"Unlock"_s);
        call << QVariant::fromValue(found->second);
        const QDBusMessage answer = co_await QDBusConnection::sessionBus().asyncCall(call, callTimeout());
        QDBusPendingReply<Paths, QDBusObjectPath> reply(answer);
        if (reply.isError()) {
            qCWarning(lcKeyring) << "the keyring refused to unlock:" << reply.error().name();
            co_return false;
        }
        const QString prompt = reply.argumentAt<1>().path();
        if (prompt != SecretsPrompt) {
            const bool answered = co_await answerPrompt(prompt);
            if (!answered)
                co_return false;
        }
        const EntryState state = co_await entryState(key);
        co_return state != EntryState::Locked;
    }

    void reconnect() override
    {
        // QtKeychain reaches the service through libsecret, which keeps one connection and one transfer session
        // per process and goes on using them after the daemon that made them is gone. Its own call drops them.
        using Disconnect = void (*)();
        static const auto disconnect =
            reinterpret_cast<Disconnect>(QLibrary::resolve(u"secret-1"_s, 0, "secret_service_disconnect"));
        if (disconnect)
            disconnect();
    }

private:
    int callTimeout() const { return static_cast<int>(engine::toTimerMs(m_timings.call)); }

    /// (unlocked, locked) items of the key, or nullopt when the service did not answer.
    QCoro::Task<std::optional<std::pair<Paths, Paths>>> search(QString key)
    {
        m_noService = false;
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            m_noService = true;
            co_return std::nullopt;
        }
        Attributes attributes;
        attributes.insert(u"server"_s, ServiceName);
        attributes.insert(u"user"_s, key);
        QDBusMessage call =
            QDBusMessage::createMethodCall(SecretsService, SecretsPath, ServiceInterface, u"SearchItems"_s);
        call << QVariant::fromValue(attributes);
        const QDBusMessage answer = co_await bus.asyncCall(call, callTimeout());
        QDBusPendingReply<Paths, Paths> reply(answer);
        if (reply.isError()) {
            const QDBusError::ErrorType type = reply.error().type();
            m_noService = type == QDBusError::ServiceUnknown || type == QDBusError::Disconnected;
            if (!m_noService)
                qCWarning(lcKeyring) << "the keyring did not answer a search:" << reply.error().name();
            co_return std::nullopt;
        }
        co_return std::make_pair(reply.argumentAt<0>(), reply.argumentAt<1>());
    }

    /// Shows the keyring's unlock prompt and waits for the user's answer; true unless dismissed or timed out.
    QCoro::Task<bool> answerPrompt(QString prompt)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        PromptWatcher watcher;
        if (!bus.connect(SecretsService, prompt, PromptInterface, u"Completed"_s, &watcher,
                         SLOT(completed(bool, QDBusVariant)))) {
            co_return false;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(SecretsService, prompt, PromptInterface, u"Prompt"_s);
        call << QString();
        const QDBusMessage answer = co_await bus.asyncCall(call, callTimeout());
        bool answered = false;
        if (answer.type() != QDBusMessage::ErrorMessage) {
            const auto done = co_await qCoro(&watcher, &PromptWatcher::done, m_timings.unlockPrompt);
            answered = done.has_value();
        }
        bus.disconnect(SecretsService, prompt, PromptInterface, u"Completed"_s, &watcher,
                       SLOT(completed(bool, QDBusVariant)));
        co_return answered && !watcher.dismissed;
    }

    KeyringTimings m_timings;
    bool m_noService = false;
};

} // namespace

std::unique_ptr<KeyringBackend> desktopKeyring(KeyringTimings timings)
{
    return std::make_unique<DesktopKeyring>(timings);
}

} // namespace tolvane::runner::services

#include "desktopkeyring.moc"
