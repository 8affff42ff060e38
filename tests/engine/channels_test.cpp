/*
 * Exercises the registry that routes a call to a handler by channel name, with handlers that
 * answer at once or as coroutines. Failures come back to the caller as a ChannelError whose code
 * tells them apart, and this also covers a registry destroyed while a call is still waiting.
 * Published events take a separate route, through a signal.
 */
#include "engine/channels.h"

#include "support/core/coro.h"

#include <qcoro/qcorotimer.h>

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
    // A second channel with a different answer: 42 can only come from "a", since "b" would give
    // -1.
    channels.registerSyncChannel(u"b"_s, [](const QString &, const QCborValue &) { return QCborValue(-1); });
    const auto reply = runTask(channels.invoke(u"a"_s, u"double"_s, QCborValue(21)));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->toInteger(), 42);
    EXPECT_EQ(seenMethod, u"double"_s);
    EXPECT_EQ(channels.channelNames(), (QStringList{u"a"_s, u"b"_s}));
}

TEST(Channels, ErrorsReachTheCaller)
{
    Channels channels;
    channels.registerSyncChannel(u"auth"_s, [](const QString &, const QCborValue &) -> QCborValue {
        throw ChannelError(u"not_available"_s, u"no biometrics"_s);
    });
    channels.registerSyncChannel(u"broken"_s, [](const QString &, const QCborValue &) -> QCborValue {
        throw std::runtime_error("boom");
    });
    struct Case {
        QString channel;
        QString expectedCode;
    };
    // A ChannelError keeps the code its handler chose, any other exception is turned into
    // "channel_failed", and a name nobody registered gives "missing_channel".
    const Case cases[] = {
        {u"auth"_s, u"not_available"_s},
        {u"broken"_s, u"channel_failed"_s},
        {u"nobody"_s, u"missing_channel"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channel.toStdString());
        try {
            runTask(channels.invoke(c.channel, u"m"_s));
            // Not fatal, so the remaining cases still run when one call returns without throwing.
            ADD_FAILURE() << "expected an error";
        } catch (const ChannelError &e) {
            EXPECT_EQ(e.code(), c.expectedCode);
        }
    }
}

TEST(Channels, AsyncHandlerRepliesLaterAndEventsReachListeners)
{
    Channels channels;
    // args is a reference that is read after the suspension, so the value has to stay alive until
    // the handler finishes.
    channels.registerChannel(u"slow"_s, [](const QString &, const QCborValue &args) -> QCoro::Task<QCborValue> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return QCborValue(args.toString() + u"!"_s);
    });
    auto pending = channels.invoke(u"slow"_s, u"m"_s, QCborValue(u"hi"_s));
    // The handler is asleep at this point, which shows that invoke() returns without waiting for
    // the answer.
    EXPECT_FALSE(pending.isReady());
    const auto reply = runTask(std::move(pending));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->toString(), u"hi!"_s);

    QSignalSpy spy(&channels, &Channels::eventPublished);
    channels.publish(u"tolvane/connectivity"_s, QCborValue(u"none"_s));
    // Checked without running the event loop: publish() emits the signal before it returns.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), u"tolvane/connectivity"_s);
}

TEST(Channels, AnAnswerAfterTheRegistryIsGoneEndsTheCallAsClosed)
{
    // The native side answers after the window, and the registry with it, went: the waiting caller is ended with
    // "channel_closed" (so its frame unwinds and is freed) and never sees the answer, whichever it was.
    struct Case {
        const char *name;
        bool handlerFails;
    };
    for (const Case c : {Case{"a reply", false}, Case{"a failure", true}}) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block because the caller's coroutine writes to them after the
        // registry has been destroyed.
        std::optional<QString> code;
        bool replied = false;
        {
            auto channels = std::make_unique<Channels>();
            channels->registerChannel(u"slow"_s, [fails = c.handlerFails](const QString &,
                                                                          const QCborValue &) -> QCoro::Task<QCborValue> {
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                if (fails)
                    throw ChannelError(u"keyring_locked"_s, u"locked"_s);
                co_return QCborValue(1);
            });
            // Takes references as parameters instead of captures: parameters live in the
            // coroutine's frame, while captures would live in this lambda object, which is gone
            // when the block ends.
            auto caller = [](Channels &registry, std::optional<QString> &seen, bool &answered) -> QCoro::Task<> {
                try {
                    co_await registry.invoke(u"slow"_s, u"m"_s);
                    answered = true;
                } catch (const ChannelError &e) {
                    seen = e.code();
                }
            };
            // The task is dropped on purpose. A QCoro task starts right away and keeps running
            // without its handle, so the call is already pending when the block's end destroys the
            // registry.
            caller(*channels, code, replied);
        }
        EXPECT_TRUE(tolvane::test::waitUntil([&] { return code.has_value(); }, std::chrono::seconds(2)));
        // The same code is expected in both cases, so "keyring_locked" must not get through when
        // the handler fails late.
        EXPECT_EQ(code.value_or(QString()), u"channel_closed"_s);
        EXPECT_FALSE(replied);
    }
}
