#include "support/gui/appscreenfixture.h"

namespace tolvane::test {

void AppScreenFixture::SetUp()
{
    navigator = new engine::Navigator(nullptr, engine::NavigatorTimings{std::chrono::milliseconds(0), std::chrono::seconds(4)});
    navigator->setRoot(new QLabel(QStringLiteral("home")), QStringLiteral("/home"));
    show(navigator);
    stack.http.handler = [](const net::HttpRequest &) -> QCoro::Task<net::Reply> {
        co_return jsonReply(200, nlohmann::json::object());
    };
}

void AppScreenFixture::signIn(const QString &userId, const nlohmann::json &claims)
{
    nlohmann::json all = claims;
    if (!all.contains("selectedFarmId"))
        all["selectedFarmId"] = 1;
    stack.storeSession(userId, all);
    ASSERT_TRUE(runTask(auth.add(net::CheckAuthStatus{})));
    ASSERT_TRUE(std::holds_alternative<net::Authenticated>(auth.state()));
}

void AppScreenFixture::loadSettings()
{
    ASSERT_TRUE(runTask(settings.add(settings::LoadSettingsEvent{})));
}

} // namespace tolvane::test
