// The live-support web view stays on the chat's origin.
#include "runner/webengineview.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(WebEngineView, NavigatesOnlyWithinTheAllowedOrigin)
{
    const tolvane::engine::WebViewRules rules{QUrl(u"https://127.0.0.1:5443"_s)};
    struct Case {
        QString url;
        bool allowed;
    };
    const Case cases[] = {
        {u"https://127.0.0.1:5443/ext/livechat/chat/demo/default?name=A"_s, true},
        {u"about:blank"_s, true},
        {u"https://127.0.0.1:5444/ext/livechat/chat/demo/default"_s, false},
        {u"http://127.0.0.1:5443/ext/livechat/chat/demo/default"_s, false},
        {u"https://evil.example/phish"_s, false},
        {u"file:///etc/passwd"_s, false},
        {u"javascript:alert(1)"_s, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tolvane::runner::isAllowedNavigation(QUrl(c.url), rules), c.allowed) << c.url.toStdString();
    // Default rules name no origin, so even the address whose origin was accepted above is
    // refused.
    EXPECT_FALSE(tolvane::runner::isAllowedNavigation(QUrl(u"https://127.0.0.1:5443/"_s), {}));
}
