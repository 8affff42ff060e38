// The runner's key store on a real desktop keyring (gnome-keyring in a D-Bus session of its own, see
// CMakeLists.txt), whose login collection the test locks through the Secret Service. Skipped where no keyring
// service runs (the plain "runner" test has no session bus).
#include "engine/servicechannels.h"
#include "engine/widgets/engine.h"
#include "net/sessionservice.h"
#include "net/sessionuser.h"
#include "runner/nativeservices.h"

#include "support/core/coro.h"
#include "support/core/nettestkit.h"

#include <QtCore/QCborMap>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tolvane::engine::ChannelError;
using tolvane::engine::Engine;
using tolvane::test::runTask;
namespace ks = tolvane::engine::services::secureStorage;

namespace {

const QString Secrets = u"org.freedesktop.secrets"_s;
const QString SecretsPath = u"/org/freedesktop/secrets"_s;
const QString ServiceInterface = u"org.freedesktop.Secret.Service"_s;
using Paths = QList<QDBusObjectPath>;

/// (unlocked, locked) items of one key of ours, as the Secret Service lists them.
std::pair<Paths, Paths> search(const QString &key)
{
    QMap<QString, QString> attributes{{u"server"_s, u"app.tolvane.desktop"_s}, {u"user"_s, key}};
    QDBusMessage call = QDBusMessage::createMethodCall(Secrets, SecretsPath, ServiceInterface, u"SearchItems"_s);
    call << QVariant::fromValue(attributes);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return {};
    const auto paths = [](const QVariant &v) { return qdbus_cast<Paths>(v); };
    return {paths(reply.arguments().at(0)), paths(reply.arguments().at(1))};
}

/// Locks the collection that holds `item`, as the desktop does on a screen lock or a timeout.
bool lockCollectionOf(const QDBusObjectPath &item)
{
    const QString path = item.path();
    const QDBusObjectPath collection(path.left(path.lastIndexOf(u'/')));
    QDBusMessage call = QDBusMessage::createMethodCall(Secrets, SecretsPath, ServiceInterface, u"Lock"_s);
    call << QVariant::fromValue(Paths{collection});
    return QDBusConnection::sessionBus().call(call).type() == QDBusMessage::ReplyMessage;
}

/// What a new login does to the keyring: a fresh daemon (replacing this one) that opens the login collection with
/// the password. True once the new daemon owns the service name; the name is never called before that, so D-Bus
/// cannot start a locked daemon of its own.
bool restartWithUnlockedKeyring()
{
    QDBusConnectionInterface *bus = QDBusConnection::sessionBus().interface();
    const QString before = bus->serviceOwner(Secrets).value();
    QProcess daemon;
    daemon.start(u"sh"_s, {u"-c"_s, u"printf '%s' \"$TOLVANE_TEST_KEYRING_PASSWORD\" | gnome-keyring-daemon "
                                    u"--replace --unlock --daemonize --components=secrets >/dev/null 2>&1"_s});
    if (!daemon.waitForFinished(30000) || daemon.exitCode() != 0)
        return false;
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const QString owner = bus->serviceOwner(Secrets).value();
        if (!owner.isEmpty() && owner != before)
            return true;
        QThread::msleep(50);
    }
    return false;
}

class RealKeyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()->isServiceRegistered(Secrets).value()) {
            if (qEnvironmentVariableIsSet("TOLVANE_EXPECT_KEYRING"))
                FAIL() << "the keyring of this test session is not there";
            GTEST_SKIP() << "no desktop keyring runs in this session";
        }
        // Every test starts from a fresh login: an earlier test may have left the collection locked.
        ASSERT_TRUE(restartWithUnlockedKeyring());
        engine = std::make_unique<Engine>();
        tolvane::runner::registerNativeServices(engine->plugins(), window);
    }
    QCborValue call(const QString &method, const QCborMap &args = {})
    {
        return runTask(engine->channels().invoke(ks::Channel, method, args), 30s)
            .value_or(QCborValue(QCborValue::Undefined));
    }
    QString failure(const QString &method, const QCborMap &args)
    {
        try {
            call(method, args);
        } catch (const ChannelError &e) {
            return e.code();
        }
        return QString();
    }
    static QCborMap key(const QString &k) { return QCborMap{{u"key"_s, k}}; }
    static QCborMap entry(const QString &k, const QString &v) { return QCborMap{{u"key"_s, k}, {u"value"_s, v}}; }

    QWidget window;
    std::unique_ptr<Engine> engine;
};

TEST_F(RealKeyring, DeletesInALockedKeyringAreReportedAndNeverStopAtTheMemoryCopy)
{
    ASSERT_EQ(failure(ks::Write, entry(u"jwt"_s, u"token-1"_s)), QString());
    EXPECT_EQ(call(ks::IsPersistent), QCborValue(true));
    EXPECT_EQ(call(ks::Read, key(u"jwt"_s)), QCborValue(u"token-1"_s));
    const auto [unlocked, lockedBefore] = search(u"jwt"_s);
    ASSERT_EQ(unlocked.size(), 1);
    ASSERT_TRUE(lockCollectionOf(unlocked.first()));
    ASSERT_EQ(search(u"jwt"_s).second.size(), 1) << "the entry is in a locked collection";

    // No unlock prompt can be answered here (no display): the store must say the keyring is locked.
    EXPECT_EQ(failure(ks::Read, key(u"jwt"_s)), u"keyring_locked"_s) << "a locked entry is not an absent one";
    EXPECT_EQ(failure(ks::Delete, key(u"jwt"_s)), u"keyring_locked"_s) << "a delete that left the entry is no delete";
    EXPECT_EQ(search(u"jwt"_s).second.size(), 1) << "the entry is still there";

    // A write the locked keyring refuses moves the store to memory; deletes still go to the keyring.
    EXPECT_EQ(failure(ks::Write, entry(u"refreshToken"_s, u"refresh-1"_s)), QString());
    EXPECT_EQ(call(ks::IsPersistent), QCborValue(false));
    EXPECT_EQ(failure(ks::Delete, key(u"jwt"_s)), u"keyring_locked"_s);
    EXPECT_EQ(failure(ks::Delete, key(u"refreshToken"_s)), QString()) << "never in the keyring: nothing to delete";
    EXPECT_TRUE(call(ks::Read, key(u"refreshToken"_s)).isNull());
}

TEST_F(RealKeyring, ASignedOutUserIsNeverBroughtBackByAnotherUsersSignInWhileTheKeyringWasLocked)
{
    namespace prefs = tolvane::engine::services::preferences;
    using tolvane::net::SessionService;
    const auto clearMarkers = [this] {
        for (const char16_t *k : {SessionService::SignedOutKey, tolvane::net::SessionUserKey})
            runTask(engine->channels().invoke(prefs::Channel, prefs::Remove, key(QString::fromUtf16(k))), 5s);
    };
    clearMarkers();
    const auto &clock = tolvane::engine::systemClock();
    {
        SessionService session(engine->channels(), clock);
        ASSERT_EQ(runTask(session.saveSession(tolvane::test::makeToken(clock, 1h, u"user-a"_s),
                                              tolvane::test::makeToken(clock, 24h, u"user-a"_s)),
                          30s),
                  true);
        const auto [unlocked, locked] = search(u"jwt"_s);
        ASSERT_EQ(unlocked.size(), 1);
        ASSERT_TRUE(lockCollectionOf(unlocked.first()));

        EXPECT_EQ(runTask(session.clearSession(), 30s), false) << "the locked keyring keeps user-a's tokens";
        // Another user signs in in the same run: the locked keyring sends the tokens to memory.
        ASSERT_EQ(runTask(session.saveSession(tolvane::test::makeToken(clock, 1h, u"user-b"_s),
                                              tolvane::test::makeToken(clock, 24h, u"user-b"_s)),
                          30s),
                  true);
        EXPECT_EQ(call(ks::IsPersistent), QCborValue(false));
    }

    // The next start, after a login that opened the keyring.
    engine.reset();
    ASSERT_TRUE(restartWithUnlockedKeyring());
    engine = std::make_unique<Engine>();
    tolvane::runner::registerNativeServices(engine->plugins(), window);
    ASSERT_EQ(search(u"jwt"_s).first.size(), 1) << "user-a's token is readable again";
    SessionService nextStart(engine->channels(), clock);
    std::optional<QString> restoredUser;
    QObject::connect(&nextStart, &SessionService::snapshotPublished, &window,
                     [&](const tolvane::net::SessionSnapshot &s) { restoredUser = s.userId; });
    EXPECT_EQ(runTask(nextStart.restore(), 30s), false);
    EXPECT_FALSE(restoredUser) << "nobody is signed in with the signed-out user's tokens";
    // The keyring takes the deletes in its own time: a loaded machine answers the search before the last one.
    EXPECT_TRUE(tolvane::test::waitUntil([] { return search(u"jwt"_s).first.isEmpty(); }, 15s))
        << "what the failed clear left is deleted now";
    EXPECT_TRUE(tolvane::test::waitUntil([] { return search(u"refreshToken"_s).first.isEmpty(); }, 15s));
    clearMarkers();
}

} // namespace
