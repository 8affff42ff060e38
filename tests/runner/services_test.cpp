/*
 * Drives the registered native services through an engine's channels and compares the CBOR
 * replies. The fixture builds a fresh engine and window for each test and registers the services
 * on them. Its helper sends one request, waits for the reply and unpacks it, while the tests that
 * expect a ChannelError mostly invoke the channel themselves. Preferences outlive an engine, so
 * their test clears them before writing. The connectivity table needs no engine and checks a plain
 * function.
 */
#include "engine/servicechannels.h"
#include "engine/widgets/engine.h"
#include "runner/nativeservices.h"
#include "runner/services/connectivitykinds.h"

#include "support/core/coro.h"

#include <QtCore/QCborArray>
#include <QtCore/QCborMap>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tolvane::engine::Engine;
using tolvane::test::runTask;
namespace ch = tolvane::engine::services;

namespace {

class ServicesTest : public ::testing::Test {
protected:
    // Both members are constructed before this body runs, although they are declared further down,
    // so registration gets live objects.
    ServicesTest() { tolvane::runner::registerNativeServices(engine.plugins(), window); }
    QCborValue call(const QString &channel, const QString &method, const QCborMap &args = {})
    {
        // An empty result from runTask becomes Undefined, which is neither Null nor false, so a
        // request that gave no answer can't pass the isNull() and QCborValue(false) checks below.
        return runTask(engine.channels().invoke(channel, method, args), 10s).value_or(QCborValue(QCborValue::Undefined));
    }
    Engine engine;
    QWidget window;
};

} // namespace

TEST(Connectivity, KindsFollowWhatTheSystemReports)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    struct Case {
        R reachability;
        M medium;
        bool backend;
        QString kind;
    };
    // Reachability outranks the medium: a disconnected system gives "none" even while the medium
    // still says WiFi. Site reachability counts as connected, and a medium without a name of its
    // own gives "other".
    const Case cases[] = {
        {R::Online, M::Ethernet, true, u"ethernet"_s}, {R::Online, M::WiFi, true, u"wifi"_s},
        {R::Site, M::Cellular, true, u"mobile"_s},     {R::Online, M::Unknown, true, u"other"_s},
        {R::Disconnected, M::WiFi, true, u"none"_s},   {R::Unknown, M::Unknown, false, u"other"_s}, // no backend: online
    };
    for (const Case &c : cases)
        EXPECT_EQ(tolvane::runner::services::connectivityKinds(c.reachability, c.medium, c.backend), QStringList{c.kind});
}

TEST_F(ServicesTest, PreferencesKeepTheirTypesAcrossAFreshStore)
{
    // Values left by an earlier run would still be in the store, so it is emptied first.
    call(ch::preferences::Channel, ch::preferences::Clear);
    call(ch::preferences::Channel, ch::preferences::Set, {{u"key"_s, u"language_dialog_shown"_s}, {u"value"_s, true}});
    call(ch::preferences::Channel, ch::preferences::Set, {{u"key"_s, u"42_dateFormat"_s}, {u"value"_s, u"dd/MM/yyyy"_s}});
    call(ch::preferences::Channel, ch::preferences::Set, {{u"key"_s, u"count"_s}, {u"value"_s, 7}});

    // A second registration reads the file anew.
    Engine other;
    QWidget otherWindow;
    tolvane::runner::registerNativeServices(other.plugins(), otherWindow);
    // This goes to the second engine directly, because call() is bound to the fixture's own
    // engine.
    const auto all = runTask(other.channels().invoke(ch::preferences::Channel, ch::preferences::GetAll)).value().toMap();
    // QCborValue equality compares the type too: a count that came back as the text "7" or the
    // double 7.0 would fail.
    EXPECT_EQ(all.value(u"language_dialog_shown"_s), QCborValue(true));
    EXPECT_EQ(all.value(u"42_dateFormat"_s), QCborValue(u"dd/MM/yyyy"_s));
    EXPECT_EQ(all.value(u"count"_s), QCborValue(7));
    call(ch::preferences::Channel, ch::preferences::Remove, {{u"key"_s, u"count"_s}});
    EXPECT_TRUE(call(ch::preferences::Channel, ch::preferences::Get, {{u"key"_s, u"count"_s}}).isNull());
}

TEST_F(ServicesTest, KeyStoreWithoutKeyringKeepsEntriesInMemoryOnly)
{
    namespace ks = ch::secureStorage;
    call(ks::Channel, ks::Write, {{u"key"_s, u"jwt"_s}, {u"value"_s, u"token-1"_s}});
    call(ks::Channel, ks::Write, {{u"key"_s, u"selected_farm_id"_s}, {u"value"_s, u"12"_s}});
    EXPECT_EQ(call(ks::Channel, ks::IsPersistent), QCborValue(false));
    EXPECT_EQ(call(ks::Channel, ks::Read, {{u"key"_s, u"jwt"_s}}), QCborValue(u"token-1"_s));
    // Exactly two entries also shows that the store held nothing before this test wrote to it.
    EXPECT_EQ(call(ks::Channel, ks::ReadAll).toMap().size(), 2);
    call(ks::Channel, ks::Delete, {{u"key"_s, u"jwt"_s}});
    EXPECT_TRUE(call(ks::Channel, ks::Read, {{u"key"_s, u"jwt"_s}}).isNull());
    EXPECT_EQ(call(ks::Channel, ks::ContainsKey, {{u"key"_s, u"selected_farm_id"_s}}), QCborValue(true));
    // A missing "key" argument is an error, whereas a key that is merely unknown reads as null, as
    // just above.
    EXPECT_THROW(runTask(engine.channels().invoke(ks::Channel, ks::Read, QCborMap{})), tolvane::engine::ChannelError);
}

TEST_F(ServicesTest, UnavailableServicesSaySoAndOnlyWebAddressesOpen)
{
    EXPECT_EQ(call(ch::localAuth::Channel, ch::localAuth::IsDeviceSupported), QCborValue(false));
    // EXPECT_THROW would check just the exception's type; the catch block is needed to look at its
    // code.
    try {
        runTask(engine.channels().invoke(ch::localAuth::Channel, ch::localAuth::Authenticate));
        ADD_FAILURE() << "biometrics must not succeed";
    } catch (const tolvane::engine::ChannelError &e) {
        EXPECT_EQ(e.code(), ch::NotAvailable);
    }
    EXPECT_THROW(runTask(engine.channels().invoke(ch::screen::Channel, u"all"_s)), tolvane::engine::ChannelError);
    for (const QString &url : {u"file:///etc/passwd"_s, u"javascript:alert(1)"_s, u"not a url"_s})
        EXPECT_EQ(call(ch::urlLauncher::Channel, ch::urlLauncher::CanLaunch, {{u"url"_s, url}}), QCborValue(false)) << url.toStdString();
    EXPECT_EQ(call(ch::urlLauncher::Channel, ch::urlLauncher::CanLaunch, {{u"url"_s, u"https://tolvane.app/download"_s}}),
              QCborValue(true));
    // A reply that is not a string turns into an empty one here, so a failed request fails this
    // check too.
    EXPECT_FALSE(call(ch::paths::Channel, ch::paths::Documents).toString().isEmpty());
    EXPECT_EQ(call(ch::packageInfo::Channel, ch::packageInfo::Info).toMap().value(u"packageName"_s), QCborValue(u"app.tolvane.desktop"_s));
}
