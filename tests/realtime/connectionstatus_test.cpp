/*
 * Checks how the online flag and the connection status combine into one state, and how error
 * texts, retry counts and ids turn into error kinds, delays and socket addresses. Fake services
 * publish connectivity lists, the monitor signals changes, and the controller folds them together
 * with status events into its state. The state is first set some time after construction, so tests
 * that depend on it poll with waitUntil before reading. The remaining tests call plain functions
 * and need no services.
 */
#include "net/connectionerror.h"
#include "realtime/connectionmanager.h"
#include "realtime/connectionstatuscontroller.h"
#include "realtime/connectivitymonitor.h"

#include "engine/servicechannels.h"
#include "support/core/coro.h"
#include "support/core/fakeservices.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace tolvane;
using namespace tolvane::net;
using namespace tolvane::realtime;
using test::waitUntil;

namespace {

// Members are built in declaration order and destroyed in reverse. Each one takes an earlier one
// in its constructor, so the order from channels to controller must stay.
class ConnectionStatusTest : public ::testing::Test {
protected:
    // ASSERT_TRUE returns only from this helper, so after a failed add the test body still runs
    // on.
    void add(auto event) { ASSERT_TRUE(test::runTask(controller.add(std::move(event)))); }
    // std::get throws std::bad_variant_access while the controller holds another alternative of
    // its state.
    ConnectionStatusState current() const { return std::get<ConnectionStatusState>(controller.state()); }

    engine::Channels channels;
    test::FakeServices services{channels};
    ConnectivityMonitor monitor{channels};
    ConnectionStatusController controller{monitor};
};

TEST_F(ConnectionStatusTest, StartsFromTheConnectivityCheck)
{
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<ConnectionStatusState>(controller.state()); }));
    EXPECT_EQ(current(), (ConnectionStatusState{ConnectionStatus::initial, true}));
}

TEST(ConnectionStatusStartTest, CheckResultsDecideOnline)
{
    struct Case {
        const char *name;
        std::optional<QStringList> kinds; // nullopt: no connectivity service at all
        bool online;
    };
    const Case cases[] = {
        {"wifi", QStringList{u"wifi"_s}, true},
        {"wifi and none", QStringList{u"wifi"_s, u"none"_s}, true},
        {"none", QStringList{u"none"_s}, false},
        {"empty", QStringList{}, false},
        {"no backend", std::nullopt, true},
    };
    for (const Case &c : cases) {
        engine::Channels channels;
        test::FakeServices services{channels};
        // The optional is tested for presence, not content: the "empty" case holds a list with no
        // entries and takes this branch, while only nullopt removes the channel.
        if (c.kinds)
            services.connectivity = *c.kinds;
        else
            channels.unregisterChannel(engine::services::connectivity::Channel);
        // Built after the fake is set up, so that the starting state already reflects this case.
        ConnectivityMonitor monitor{channels};
        ConnectionStatusController controller{monitor};
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<ConnectionStatusState>(controller.state()); }))
            << c.name;
        EXPECT_EQ(std::get<ConnectionStatusState>(controller.state()).online, c.online) << c.name;
    }
}

TEST_F(ConnectionStatusTest, LosingTheNetworkTurnsTheStatusToReconnectingUntilTheManagerReports)
{
    add(ConnectionStatusChanged{ConnectionStatus::connected});
    services.setConnectivity({});
    ASSERT_TRUE(waitUntil([&] { return !current().online; }));
    // Going offline replaced the connected status; no event asked for that.
    EXPECT_EQ(current().status, ConnectionStatus::reconnecting);

    add(ConnectionStatusChanged{ConnectionStatus::connected}); // reported while offline
    EXPECT_EQ(current(), (ConnectionStatusState{ConnectionStatus::connected, false}));
    // The list differs from the empty one before it, yet both mean offline. Only the step from
    // online to offline forces reconnecting, so the reported connected stays.
    services.setConnectivity({u"none"_s}); // offline again: nothing changes
    EXPECT_EQ(current(), (ConnectionStatusState{ConnectionStatus::connected, false}));

    add(ConnectionStatusChanged{ConnectionStatus::reconnecting});
    services.setConnectivity({u"wifi"_s});
    ASSERT_TRUE(waitUntil([&] { return current().online; }));
    EXPECT_EQ(current().status, ConnectionStatus::reconnecting); // the network alone connects nothing
}

TEST_F(ConnectionStatusTest, RepeatedResultListsCountOnce)
{
    int changes = 0;
    QObject::connect(&monitor, &ConnectivityMonitor::changed, &monitor, [&] { ++changes; });
    services.setConnectivity({u"wifi"_s, u"none"_s});
    services.setConnectivity({u"wifi"_s, u"none"_s});
    services.setConnectivity({u"none"_s, u"wifi"_s});
    // The first list counts, its exact repeat does not, and the swapped order counts again because
    // lists are compared entry by entry.
    EXPECT_EQ(changes, 2);
}

TEST(ConnectionStatusTextTest, EnumerationName)
{
    EXPECT_EQ(toString(ConnectionStatus::initial), u"ConnectionStatus.initial"_s);
    EXPECT_EQ(toString(ConnectionStatus::reconnecting), u"ConnectionStatus.reconnecting"_s);
}

TEST(ConnectionErrorTest, RefusedSessionTextsSignOutEverythingElseReconnects)
{
    struct Case {
        const char *text;
        ConnectionErrorKind kind;
    };
    const Case cases[] = {
        {"Unauthorized", ConnectionErrorKind::AuthenticationFailure},
        {"request UNAUTHORIZED by server", ConnectionErrorKind::AuthenticationFailure},
        {"This device has been logged out", ConnectionErrorKind::AuthenticationFailure},
        {"Your refresh token is invalid", ConnectionErrorKind::AuthenticationFailure},
        {"Login from another device", ConnectionErrorKind::AuthenticationFailure},
        {"Version Deactivated", ConnectionErrorKind::AuthenticationFailure},
        {"Failed to process connection data", ConnectionErrorKind::Disconnect},
        {"Connection refused", ConnectionErrorKind::Disconnect},
        {"SSL handshake failed", ConnectionErrorKind::Disconnect},
        {"", ConnectionErrorKind::Disconnect},
    };
    // The texts match anywhere in the message and in any letter case, as "request UNAUTHORIZED by
    // server" shows; an empty text falls to Disconnect.
    for (const Case &c : cases)
        EXPECT_EQ(classifyConnectionError(QString::fromUtf8(c.text)), c.kind) << c.text;
    // Adding or removing a text fails here even when the cases above still pass.
    EXPECT_EQ(authenticationFailureTexts().size(), 15);
}

TEST(ReconnectDelayTest, TableThenThirtySeconds)
{
    const ConnectionTimings timings;
    // Pairs run from attempts already made to the wait: 0 gives 1 s and 6 gives 25 s. Both 7 and
    // 10 give 30 s, so higher counts keep the last delay.
    const std::vector<std::pair<int, engine::Duration>> expected{{0, 1s},  {1, 2s},  {2, 5s},  {3, 10s}, {4, 15s},
                                                                 {5, 20s}, {6, 25s}, {7, 30s}, {10, 30s}};
    for (const auto &[attempts, delay] : expected)
        EXPECT_EQ(timings.reconnectDelay(attempts), delay) << attempts;
}

TEST(SocketAddressTest, IdsArePercentEncodedSegments)
{
    const QUrl base(u"wss://api.tolvane.app:8443"_s);
    EXPECT_EQ(ConnectionManager::socketAddress(base, u"42"_s, u"dev-1"_s).toString(QUrl::FullyEncoded),
              u"wss://api.tolvane.app:8443/42/dev-1"_s);
    // Left raw, the slash would split the first id into two segments, "?" would start a query and
    // "#" a fragment. FullyEncoded keeps the space visible as %20.
    EXPECT_EQ(ConnectionManager::socketAddress(base, u"a/b?c"_s, u"d e#f"_s).toString(QUrl::FullyEncoded),
              u"wss://api.tolvane.app:8443/a%2Fb%3Fc/d%20e%23f"_s);
}

} // namespace
