#include "engine/channels.h"

#include "support/core/coro.h"

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::engine::ChannelError;
using tolvane::engine::Channels;
using tolvane::test::runTask;

TEST(Channels, CallReachesTheNamedHandlerWithMethodAndArguments)
{
    Channels channels;
    QString seenMethod;
    channels.registerSyncChannel(u"a"_s, [&](const QString &m, const QCborValue &args) {
        seenMethod = m;
        return QCborValue(args.toInteger() * 2);
    });
    channels.registerSyncChannel(u"b"_s, [](const QString &, const QCborValue &) { return QCborValue(-1); });
    const auto reply = runTask(channels.invoke(u"a"_s, u"double"_s, QCborValue(21)));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->toInteger(), 42);
    EXPECT_EQ(seenMethod, u"double"_s);
    EXPECT_EQ(channels.channelNames(), (QStringList{u"a"_s, u"b"_s}));
}
