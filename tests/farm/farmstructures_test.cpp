// The structure change request: what goes out, and how the server's answer comes back.
#include "farm/structureupdates.h"
#include "net/apiclient.h"
#include "net/requestfailure.h"
#include "sync/syncresultreply.h"

#include "support/core/nettestkit.h"
#include "support/core/coro.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace tolvane;
using nlohmann::json;

namespace {

// The fixture answers in the server's place. A test fills `answer` and sends a request; the
// handler records the request in `sent` and replies with whatever `answer` holds at that moment,
// under status 200, so a refusal in these tests comes from the body and not from the HTTP status.
class FarmStructuresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        stack.storeSession();
        stack.http.handler = [this](const net::HttpRequest &request) -> QCoro::Task<net::Reply> {
            sent.push_back(request);
            co_return test::jsonReply(200, answer);
        };
    }
    /// The failure text of the request, or "<none>".
    QString failure()
    {
        // The prefix tells the two kinds of failure apart: "refused" for an answer that declines
        // the change, "parse" for one that cannot be read. Another exception type would pass
        // through and fail the test.
        try {
            test::runTask(farm::updateFarmStructures(stack.api, 12, {{"buildings", json::array()}}));
        } catch (const sync::OperationFailed &e) {
            return u"refused: "_s + e.message();
        } catch (const net::RequestFailure &e) {
            return u"parse: "_s + e.message();
        }
        return u"<none>"_s;
    }

    test::NetStack stack;
    std::vector<net::HttpRequest> sent;
    json answer;
};

} // namespace

TEST_F(FarmStructuresTest, PutsTheChangesAndYieldsTheParsedReply)
{
    answer = {{"success", true}, {"message", "Updated"}, {"count", 2}, {"deletedCoopIds", {4}}};
    const json changes{{"buildings", {{{"buildingName", "Barn"}}}}, {"deletedCoops", {4}}};
    const std::optional<sync::OperationReply> reply = test::runTask(farm::updateFarmStructures(stack.api, 12, changes));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->message, u"Updated"_s);
    EXPECT_EQ(reply->count, 2);
    // The ids sent back as `deletedCoopIds` are filed under the plain key `coops`.
    EXPECT_EQ(reply->parsed.deletedKeys.keys(), QStringList{u"coops"_s});

    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].url.path(), u"/farm/update/structures/12"_s);
    EXPECT_TRUE(sent[0].headers.contains(u"Authorization"_s));
    // Both sides are compared as parsed JSON, so key order and spacing do not matter.
    EXPECT_EQ(json::parse(sent[0].body.value_or(QByteArray()).toStdString()), changes);
}

TEST_F(FarmStructuresTest, ARefusalKeepsTheServersReason)
{
    // A body without `success` counts as a refusal too, and a missing message gets the fallback
    // text. In the last row `success` is true, yet a string for `count` still fails.
    const std::vector<std::pair<json, QString>> cases{
        {{{"success", false}, {"message", "Building limit reached"}}, u"refused: Building limit reached"_s},
        {{{"success", false}}, u"refused: Failed to update farm structures"_s},
        {json::object(), u"refused: Failed to update farm structures"_s},
        {{{"success", true}, {"count", "2"}}, u"parse: Failed to parse server response: \"count\" is not an integer"_s},
    };
    for (const auto &[reply, expected] : cases) {
        SCOPED_TRACE(reply.dump());
        answer = reply;
        EXPECT_EQ(failure(), expected);
    }
    EXPECT_EQ(sent.size(), cases.size()); // a refusal is an answer: never sent again
}
