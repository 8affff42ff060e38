// The runner's key store over a keyring that reports what QtKeychain and the Secret Service report: a locked
// collection makes lookups and deletes say "entry not found" while the entry stays. Deletes count only once
// the entry is gone, and never stop at the memory copy.
#include "engine/channels.h"
#include "engine/servicechannels.h"
#include "runner/services/keyringstore.h"

#include "support/core/coro.h"

#include <QtCore/QCborMap>

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane::runner::services;
using tolvane::engine::ChannelError;
using tolvane::test::runTask;
namespace ks = tolvane::engine::services::secureStorage;

namespace {

/// A keyring with one collection that can be locked. Calls wait a moment, as D-Bus calls do.
class FakeKeyring final : public KeyringBackend {
public:
    QMap<QString, QString> entries;
    bool locked = false;
    bool serviceAvailable = true;
    bool unlockGranted = false;
    /// Writes fail with this (a keyring that cannot store).
    QKeychain::Error writeFailure = QKeychain::NoError;
    /// Deletes report success and leave the entry (a keyring that fails silently).
    bool deletesIgnored = false;
    /// The next this many reads, writes and deletes fail with "other error" (a keyring daemon just restarted).
    int passingFailures = 0;
    int unlockRequests = 0;
    int removes = 0;
    int reconnects = 0;

    bool failsNow()
    {
        if (passingFailures <= 0)
            return false;
        --passingFailures;
        return true;
    }

    QCoro::Task<KeyringResult> read(QString key) override
    {
        co_await QCoro::sleepFor(1ms);
        KeyringResult result;
        if (!serviceAvailable)
            result.error = QKeychain::NoBackendAvailable;
        else if (failsNow())
            result.error = QKeychain::OtherError;
        else if (locked || !entries.contains(key))
            result.error = QKeychain::EntryNotFound; // a dismissed unlock prompt reads as "not found"
        else
            result.text = entries.value(key);
        co_return result;
    }
    QCoro::Task<KeyringResult> write(QString key, QString value) override
    {
        co_await QCoro::sleepFor(1ms);
        KeyringResult result;
        if (!serviceAvailable)
            result.error = QKeychain::NoBackendAvailable;
        else if (failsNow())
            result.error = QKeychain::OtherError;
        else if (writeFailure != QKeychain::NoError)
            result.error = writeFailure;
        else if (locked)
            result.error = QKeychain::AccessDenied;
        else
            entries.insert(key, value);
        co_return result;
    }
    QCoro::Task<KeyringResult> remove(QString key) override
    {
        co_await QCoro::sleepFor(1ms);
        ++removes;
        KeyringResult result;
        if (!serviceAvailable)
            result.error = QKeychain::NoBackendAvailable;
        else if (failsNow())
            result.error = QKeychain::OtherError;
        else if (locked || !entries.contains(key))
            result.error = QKeychain::EntryNotFound; // a delete passes a locked entry by
        else if (!deletesIgnored)
            entries.remove(key);
        co_return result;
    }
    QCoro::Task<EntryState> entryState(QString key) override
    {
        co_await QCoro::sleepFor(1ms);
        if (!serviceAvailable)
            co_return EntryState::NoService;
        if (!entries.contains(key))
            co_return EntryState::Absent;
        co_return locked ? EntryState::Locked : EntryState::Unlocked;
    }
    void reconnect() override { ++reconnects; }
    QCoro::Task<bool> unlock(QString) override
    {
        co_await QCoro::sleepFor(1ms);
        ++unlockRequests;
        if (unlockGranted)
            locked = false;
        co_return !locked;
    }
};

class KeyringStoreTest : public ::testing::Test {
protected:
    KeyringStoreTest()
    {
        auto backend = std::make_unique<FakeKeyring>();
        keyring = backend.get();
        store = std::make_shared<KeyringStore>(std::move(backend));
    }
    QCborValue call(const QString &method, const QCborMap &args = {})
    {
        return runTask(handleKeyStoreCall(store, method, args)).value_or(QCborValue(QCborValue::Undefined));
    }
    /// The error code a call failed with; empty when it succeeded.
    QString failure(const QString &method, const QCborMap &args = {})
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

    FakeKeyring *keyring;
    std::shared_ptr<KeyringStore> store;
};

TEST_F(KeyringStoreTest, DeletesCountOnlyOnceTheEntryIsGone)
{
    struct Case {
        const char *name;
        std::function<void(FakeKeyring &)> scene;
        QString error;
        bool entryLeft;
        int unlockRequests;
    };
    const Case cases[] = {
        {"unlocked", [](FakeKeyring &) {}, QString(), false, 0},
        {"locked, and the user unlocks it", [](FakeKeyring &k) { k.locked = k.unlockGranted = true; }, QString(), false,
         1},
        {"locked, and the unlock is refused", [](FakeKeyring &k) { k.locked = true; }, u"keyring_locked"_s, true, 1},
        {"the delete fails silently", [](FakeKeyring &k) { k.deletesIgnored = true; }, u"keyring_failed"_s, true, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        *keyring = FakeKeyring();
        ASSERT_EQ(failure(ks::Write, entry(u"refreshToken"_s, u"r-1"_s)), QString());
        c.scene(*keyring);
        EXPECT_EQ(failure(ks::Delete, key(u"refreshToken"_s)), c.error);
        EXPECT_EQ(keyring->entries.contains(u"refreshToken"_s), c.entryLeft);
        EXPECT_EQ(keyring->unlockRequests, c.unlockRequests);
    }
}

TEST_F(KeyringStoreTest, ALockedKeyringIsNeverTakenForAnAbsentEntry)
{
    ASSERT_EQ(failure(ks::Write, entry(u"jwt"_s, u"token-1"_s)), QString());
    keyring->locked = true;
    EXPECT_EQ(failure(ks::Read, key(u"jwt"_s)), u"keyring_locked"_s);
    EXPECT_EQ(failure(ks::ContainsKey, key(u"jwt"_s)), u"keyring_locked"_s);
    EXPECT_TRUE(call(ks::Read, key(u"never-written"_s)).isNull()) << "an entry that is not there is absent";
    keyring->locked = false;
    EXPECT_EQ(call(ks::Read, key(u"jwt"_s)), QCborValue(u"token-1"_s));
}

TEST_F(KeyringStoreTest, AfterAFallBackToMemoryDeletesStillReachTheKeyring)
{
    // A session stored while the keyring worked; then a write fails and the store keeps entries in memory.
    ASSERT_EQ(failure(ks::Write, entry(u"refreshToken"_s, u"old"_s)), QString());
    keyring->writeFailure = QKeychain::OtherError;
    ASSERT_EQ(failure(ks::Write, entry(u"refreshToken"_s, u"new"_s)), QString());
    EXPECT_EQ(call(ks::IsPersistent), QCborValue(false));
    EXPECT_EQ(call(ks::Read, key(u"refreshToken"_s)), QCborValue(u"new"_s));

    const int removesBefore = keyring->removes;
    EXPECT_EQ(failure(ks::Delete, key(u"refreshToken"_s)), QString());
    EXPECT_GT(keyring->removes, removesBefore) << "the delete went to the keyring";
    EXPECT_FALSE(keyring->entries.contains(u"refreshToken"_s)) << "the keyring's old token is gone too";
    EXPECT_TRUE(call(ks::Read, key(u"refreshToken"_s)).isNull());

    // Locked by then: the delete says so instead of stopping at the memory copy.
    ASSERT_EQ(failure(ks::Write, entry(u"jwt"_s, u"in-memory"_s)), QString());
    keyring->entries.insert(u"jwt"_s, u"from-an-earlier-run"_s);
    keyring->locked = true;
    EXPECT_EQ(failure(ks::Delete, key(u"jwt"_s)), u"keyring_locked"_s);
    EXPECT_TRUE(call(ks::Read, key(u"jwt"_s)).isNull()) << "the memory copy went";
}

TEST_F(KeyringStoreTest, AFailureThatPassesCostsNeitherTheKeyringNorTheEntry)
{
    // A keyring daemon restarted under the running application fails the next call, then works again.
    ASSERT_EQ(failure(ks::Write, entry(u"jwt"_s, u"token-1"_s)), QString());
    for (const QString &method : {ks::Read, ks::Write}) {
        SCOPED_TRACE(method.toStdString());
        keyring->passingFailures = 1;
        if (method == ks::Read)
            EXPECT_EQ(call(ks::Read, key(u"jwt"_s)), QCborValue(u"token-1"_s)) << "a signed-in user stays signed in";
        else
            EXPECT_EQ(failure(ks::Write, entry(u"jwt"_s, u"token-1"_s)), QString());
        EXPECT_EQ(call(ks::IsPersistent), QCborValue(true));
    }
    EXPECT_EQ(keyring->reconnects, 2) << "each retry on a connection made again";
    keyring->passingFailures = 1;
    EXPECT_EQ(failure(ks::Delete, key(u"jwt"_s)), QString());
    EXPECT_FALSE(keyring->entries.contains(u"jwt"_s));

    // A keyring that keeps failing still sends the store to memory.
    ASSERT_EQ(failure(ks::Write, entry(u"jwt"_s, u"token-2"_s)), QString());
    keyring->passingFailures = 100;
    EXPECT_TRUE(call(ks::Read, key(u"jwt"_s)).isNull());
    EXPECT_EQ(call(ks::IsPersistent), QCborValue(false));
}

TEST_F(KeyringStoreTest, WithoutAnyKeyringServiceEntriesLiveInMemoryAndDeletesSucceed)
{
    keyring->serviceAvailable = false;
    ASSERT_EQ(failure(ks::Write, entry(u"jwt"_s, u"token-1"_s)), QString());
    EXPECT_EQ(call(ks::IsPersistent), QCborValue(false));
    EXPECT_EQ(call(ks::Read, key(u"jwt"_s)), QCborValue(u"token-1"_s));
    EXPECT_EQ(failure(ks::Delete, key(u"jwt"_s)), QString());
    EXPECT_TRUE(call(ks::Read, key(u"jwt"_s)).isNull());
}

TEST_F(KeyringStoreTest, DeleteAllKeepsTheIndexOfWhatIsLeft)
{
    ASSERT_EQ(failure(ks::Write, entry(u"jwt"_s, u"a"_s)), QString());
    ASSERT_EQ(failure(ks::Write, entry(u"refreshToken"_s, u"b"_s)), QString());
    keyring->locked = true;
    EXPECT_EQ(failure(ks::DeleteAll), u"keyring_locked"_s);
    keyring->locked = false;
    EXPECT_EQ(call(ks::ReadAll).toMap().size(), 2) << "the index still names both";
    EXPECT_EQ(failure(ks::DeleteAll), QString());
    EXPECT_TRUE(keyring->entries.isEmpty());
}

} // namespace
