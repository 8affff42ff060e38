#include "realtime/framequeue.h"
#include "realtime/messageparser.h"

#include "support/core/coro.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace tolvane;
using namespace tolvane::realtime;
using nlohmann::json;
using test::waitUntil;

namespace {

// --- the parser ------------------------------------------------------------------------------------------------

std::vector<std::uint8_t> bytesOf(const json &value)
{
    if (!value.is_binary())
        return {};
    return value.get_binary();
}

TEST(MessageParserTest, ReadsEveryMessageAsJsonParseDoesButNodeBuffers)
{
    // Texts whose document must equal json::parse's in every respect.
    const char *same[] = {
        R"({"type":"sync_response","success":true,"retryCount":0})",
        R"({"data":[1,2,3]})",                                  // not a buffer object: a list stays a list
        R"({"type":"Buffer","data":[1,2,3],"extra":1})",        // a third member: not a buffer object
        R"({"type":"buffer","data":[1,2]})",                    // the type is compared exactly
        R"({"type":"Buffer","data":[1,256]})",                  // not a byte
        R"({"type":"Buffer","data":[1,-2]})",
        R"({"type":"Buffer","data":[1,2.0]})",
        R"({"type":"Buffer","data":[1,2e0]})",
        R"({"type":"Buffer","data":[1,"2"]})",
        R"({"type":"Buffer","data":[1,[2]]})",
        R"({"type":"Buffer","data":[1,{"a":2}]})",
        R"({"type":"Buffer","data":[null]})",
        R"({"type":"Buffer","data":[1000]})",
        R"({"list":["data",[1,2]],"data":"text"})",
        R"({"notes":"\"data\":[1,2]","n":[1,2]})",              // inside a text nothing is a list
        R"({"a":{"data":[]}, "b":[{"data":[7]}]})",
        R"({"x":1,"x":2})",                                     // a later duplicate wins
        R"([1,2,3])",
        R"({"rows":[1, 22 ,333,4444,9999999999999999999,0]})", // whole-number lists elsewhere: as the lexer reads them
        R"({"rows":[18446744073709551615,18446744073709551616,123456789012345678901]})",
        R"({"rows":[1,-2,3.5,4e2,0]})",
        R"({"rows":[[1,2],[],[3,[4]]]})",
        R"({"type":"Buffer","data":[255,256,1]})",
        R"("text")",
        R"(42)",
    };
    for (const char *text : same) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseServerMessage(text), json::parse(text));
    }

    struct BufferCase {
        const char *text;
        std::vector<std::uint8_t> bytes;
    };
    const BufferCase buffers[] = {
        {R"({"type":"Buffer","data":[0,1,127,128,255]})", {0, 1, 127, 128, 255}},
        {R"({"data":[ 9 , 10 ,11 ],"type":"Buffer"})", {9, 10, 11}},
        {"{\"type\":\"Buffer\",\"data\":[\n1,\r\t2]}", {1, 2}},
        {R"({"type":"Buffer","data":[]})", {}},
        {R"({"type":"Buffer","data":[ ]})", {}},
        {R"({"d\u0061ta":[1,2],"type":"Buffer"})", {1, 2}}, // an escaped key is still "data"
    };
    for (const BufferCase &c : buffers) {
        SCOPED_TRACE(c.text);
        const json parsed = parseServerMessage(c.text);
        ASSERT_TRUE(parsed.at("data").is_binary());
        EXPECT_EQ(bytesOf(parsed.at("data")), c.bytes);
        EXPECT_EQ(parsed.at("type"), "Buffer");
    }

    // Nested in a reply, next to other members, and large.
    std::string large = R"({"type":"sync_response","syncData":{"animals":{"type":"Buffer","data":[)";
    for (int i = 0; i < 5000; ++i)
        large += std::to_string(i % 256) + (i + 1 < 5000 ? "," : "");
    large += R"(]}},"activeRowIds":{"animals":{"rows":[1,2],"count":2}}})";
    const json reply = parseServerMessage(large);
    const std::vector<std::uint8_t> bytes = bytesOf(reply["syncData"]["animals"]["data"]);
    ASSERT_EQ(bytes.size(), 5000u);
    EXPECT_EQ(bytes[4999], 4999 % 256);
    EXPECT_EQ(reply["activeRowIds"], json::parse(large)["activeRowIds"]);
}

TEST(MessageParserTest, MalformedTextIsDiscardedAsJsonParseDiscardsIt)
{
    const char *malformed[] = {
        R"({"type":"Buffer","data":[1,2})",  R"({"type":"Buffer","data":[1,2,]})", R"({"rows":[1,2,]})", R"({"rows":[00]})", R"({"type":"Buffer","data":[01]})",
        R"({"type":"Buffer","data":[1 2]})", R"({"type":"Buffer","data":[1,,2]})", R"({"type":"Buffer","data":[)",
        R"({"a":1} trailing)",               "",                                     R"({"a":1e999})",
        "{\"a\":\"\xff\"}",
    };
    for (const char *text : malformed) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(parseServerMessage(text).is_discarded());
        EXPECT_TRUE(json::parse(text, nullptr, false).is_discarded());
    }
}

// --- the queue -------------------------------------------------------------------------------------------------

QString message(const char *type, int index, int padding = 0)
{
    json m{{"type", type}, {"index", index}};
    if (padding > 0)
        m["padding"] = std::string(static_cast<std::size_t>(padding), 'x');
    return QString::fromStdString(m.dump());
}

struct Received {
    std::vector<int> order;
    std::vector<json> messages;
};

class FrameQueueTest : public ::testing::Test {
protected:
    static constexpr qsizetype Threshold = 1024;
    Received received;
    std::unique_ptr<FrameQueue> queue = std::make_unique<FrameQueue>(
        [this](json m) {
            received.order.push_back(m.value("index", -1));
            received.messages.push_back(std::move(m));
        },
        Threshold);
};

TEST_F(FrameQueueTest, SmallFramesAreHandedOnAtOnce)
{
    queue->push(message("a", 1));
    queue->push(u"not json"_s);
    queue->push(u"[1,2]"_s); // not an object: dropped
    queue->push(message("a", 2));
    EXPECT_EQ(received.order, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue->waiting(), 0u);
}

TEST_F(FrameQueueTest, LaterFramesAndActionsNeverOvertakeALargeOneBeingParsed)
{
    queue->push(message("small", 1));
    queue->push(message("large", 2, 200'000));
    queue->push(message("small", 3));
    int actionSawFrames = -1;
    queue->pushAction([&] { actionSawFrames = static_cast<int>(received.order.size()); });
    queue->push(message("large", 4, 100'000));
    queue->push(u"broken {"_s); // dropped where it stands
    queue->push(message("small", 5));

    // The rest waits for the first large frame (which a loaded machine may have parsed before its push returned).
    const std::vector<int> all{1, 2, 3, 4, 5};
    ASSERT_FALSE(received.order.empty());
    EXPECT_TRUE(std::equal(received.order.begin(), received.order.end(), all.begin())) << received.order.size();
    ASSERT_TRUE(waitUntil([&] { return received.order.size() == 5; }));
    EXPECT_EQ(received.order, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(actionSawFrames, 3);
    EXPECT_EQ(received.messages[1]["padding"].get_ref<const std::string &>().size(), 200'000u);
    EXPECT_EQ(queue->waiting(), 0u);

    // With nothing waiting, an action runs at once.
    bool ran = false;
    queue->pushAction([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST_F(FrameQueueTest, ALargeFrameThatIsNoMessageLetsTheNextOnesThrough)
{
    queue->push(QString(2 * Threshold, u'x'));
    queue->push(message("small", 1));
    ASSERT_TRUE(waitUntil([&] { return received.order.size() == 1; }));
    EXPECT_EQ(received.order, (std::vector<int>{1}));
    EXPECT_EQ(queue->waiting(), 0u);
}

TEST_F(FrameQueueTest, ClearedOrDestroyedQueueHandsOnNothingOfAParseUnderWay)
{
    // On a loaded machine the test thread can lose its core long enough for the background parse to end before
    // the push returns; then the frames are no longer under way when the queue is cleared, and were handed on in
    // order. What the queue must never do is hand on a frame that still waited when it was cleared.
    queue->push(message("large", 1, 500'000));
    queue->push(message("small", 2));
    std::vector<int> expected = received.order;
    ASSERT_TRUE(expected.empty() || expected == (std::vector<int>{1, 2}));
    queue->clear();
    queue->push(message("small", 3)); // a fresh start: nothing waits before it
    expected.push_back(3);
    EXPECT_EQ(received.order, expected);
    test::spin(std::chrono::milliseconds(200));
    EXPECT_EQ(received.order, expected);

    queue->push(message("large", 4, 500'000));
    queue->push(message("small", 5));
    expected = received.order;
    queue.reset(); // the job still runs; its end must touch nothing of the queue
    test::spin(std::chrono::milliseconds(300));
    EXPECT_EQ(received.order, expected);
}

TEST_F(FrameQueueTest, AHandlerThatClearsTheQueueStopsTheFramesAfterIt)
{
    queue = std::make_unique<FrameQueue>(
        [this](json m) {
            received.order.push_back(m.value("index", -1));
            if (m["type"] == "close")
                queue->clear();
        },
        Threshold);
    // Large enough that its parse is still under way when the next two are pushed: a parse finished before
    // "close" arrives hands frame 1 on at once, and "small" is then pushed after the clear, not dropped by it.
    queue->push(message("large", 1, 4'000'000));
    queue->push(message("close", 2));
    queue->push(message("small", 3));
    ASSERT_TRUE(waitUntil([&] { return received.order.size() >= 2; }));
    test::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(received.order, (std::vector<int>{1, 2}));
}

} // namespace
