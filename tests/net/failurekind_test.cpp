// Log lines name the kind of a failure and never quote what the failure carried.
#include "engine/channels.h"
#include "net/apierror.h"
#include "net/failurekind.h"
#include "net/jwt.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using namespace tolvane;

namespace {

// One way to fail and the log text expected for it. The name serves only test output.
struct KindCase {
    const char *name;
    // Has to throw something derived from std::exception; a call that returns normally fails the
    // test.
    std::function<void()> raise;
    QString kind;
    /// Text carried by the failure that must not reach the log line.
    QString secret;
};

// GoogleTest finds this overload by the argument's namespace and prints the row's name instead of
// the raw bytes of the struct.
void PrintTo(const KindCase &c, std::ostream *os) { *os << c.name; }

class FailureKindTest : public ::testing::TestWithParam<KindCase> {};

} // namespace

TEST_P(FailureKindTest, NamesTheKindWithoutTheFailuresText)
{
    const KindCase &c = GetParam();
    try {
        c.raise();
        // FAIL records the failure and returns without throwing, so it does not end up in the
        // handler below.
        FAIL() << "nothing was raised";
    } catch (const std::exception &e) {
        const QString line = net::failureKind(e);
        EXPECT_EQ(line, c.kind);
        // Every string contains the empty string, so a row without a secret has to skip this
        // check.
        if (!c.secret.isEmpty()) {
            EXPECT_FALSE(line.contains(c.secret));
        }
    }
}

// Test names allow no spaces or punctuation, so the rows are numbered from 0 by their index and
// their readable names appear only as parameter text.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureKindTest,
    ::testing::Values(
        KindCase{"json fragment of a token reply",
                 [] { [[maybe_unused]] auto j = nlohmann::json::parse(R"({"accessToken":"eyJsecret)"); }, u"malformed JSON"_s,
                 u"eyJsecret"_s},
        KindCase{"server error keeps status and code, not the message",
                 [] { throw net::ApiError(401, net::ApiErrorCode::TOKEN_EXPIRED, u"token eyJabc expired"_s); },
                 u"request failed: 401 TOKEN_EXPIRED"_s, u"eyJabc"_s},
        KindCase{"no reply", [] { throw net::ApiError::network(u"timeout"_s, u"slow"_s); },
                 u"request failed: 0 CONNECTION_TIMEOUT"_s, u"slow"_s},
        KindCase{"key store", [] { throw engine::ChannelError(u"unavailable"_s, u"value=hunter2"_s); },
                 u"key store: unavailable"_s, u"hunter2"_s},
        KindCase{"anything else", [] { throw std::runtime_error("value=hunter2"); }, u"unexpected content"_s,
                 u"hunter2"_s}),
    [](const ::testing::TestParamInfo<KindCase> &info) { return std::to_string(info.index); });
