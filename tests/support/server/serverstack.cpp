/*
 * Runs the real client stack against an in-process server and gives tests shortcuts into both
 * ends. Construction starts the server, then builds the session, HTTP client, transport and API
 * client on its address and certificates. post() goes through the transport, and signIn() builds
 * on it and saves the tokens that come back. createUser() and the mail lookups skip HTTP and use
 * the server's database directly.
 */
#include "support/server/serverstack.h"

#include "support/core/coro.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tolvane::test {

namespace {

bool startServer(LocalFarmServer &server)
{
    // Set before start(), so the password is in the environment while the server comes up.
    qputenv("TOLVANE_DEMO_PASSWORD", ServerStack::DemoPassword);
    const bool started = server.start();
    // Records a test failure but does not end the constructor; `started` tells a test whether it
    // can go on.
    EXPECT_TRUE(started) << server.error().toStdString();
    return started;
}

net::HttpTransportTimings transportTimings()
{
    using namespace std::chrono_literals;
    return {.attemptTimeout = 10s, .backoffBase = 1ms, .backoffCap = 5ms, .backoffJitter = 2ms};
}

} // namespace

// Members are initialized in the order the struct declares them. `server` and `started` have to
// stay ahead of `http` and `transport`, because the port is chosen at start and apiBase() is read
// here.
ServerStack::ServerStack(net::SessionTimings sessionTimings)
    : started(startServer(server)),
      session(channels, engine::systemClock(), sessionTimings),
      http(server.sslConfiguration()),
      transport(http, session, server.apiBase(), transportTimings()),
      api(transport, {.attemptTimeout = std::chrono::seconds(10), .retryPauseUnit = std::chrono::milliseconds(1)})
{
}

devserver::accounts::User ServerStack::createUser(const QString &email, const QString &password,
                                                  const std::vector<devserver::accounts::FarmMembership> &farms)
{
    devserver::accounts::AccountsStore store(database());
    const auto user = store.createUser(email, email.section(u'@', 0, 0), u"Test"_s, u"FarmOwner"_s,
                                       devserver::accounts::hashPassword(password), QString(), u"US"_s, QString());
    for (const auto &farm : farms)
        store.addFarmMember(user.id, farm);
    return user;
}

nlohmann::json ServerStack::post(const QString &path, const nlohmann::json &body, int *status)
{
    const auto reply = runTask(transport.send(QByteArray::fromStdString(body.dump()), path,
                                              {{u"Content-Type"_s, net::HttpTransport::jsonContentType()}}));
    // Without a reply the result is null JSON and `status` keeps its old value.
    if (!reply)
        return {};
    if (status)
        *status = reply->statusCode;
    // Parses without exceptions: a body that is not JSON comes back as a discarded value.
    return nlohmann::json::parse(reply->text().toStdString(), nullptr, false);
}

nlohmann::json ServerStack::signIn(const QString &login, const QString &password, int *status)
{
    const QString device = *runTask(session.deviceId());
    const nlohmann::json reply = post(u"/user/login"_s,
                                      {{"deviceId", device.toStdString()},
                                       {"login", login.toStdString()},
                                       {"password", password.toStdString()},
                                       {"clientVersion", "1.0.0"},
                                       {"clientPlatform", "macos"}},
                                      status);
    // contains() is false for anything but an object, so a null or discarded reply stores nothing,
    // and neither does one with a single token.
    if (reply.contains("token") && reply.contains("refreshToken"))
        runTask(session.saveSession(QString::fromStdString(reply["token"].get<std::string>()),
                                    QString::fromStdString(reply["refreshToken"].get<std::string>())));
    return reply;
}

QString ServerStack::lastMail(const QString &email)
{
    const auto row = database().queryOne("SELECT body FROM account_outbox WHERE email = ? ORDER BY id DESC LIMIT 1",
                                         {email});
    return row ? (*row)[u"body"_s].toText() : QString();
}

int ServerStack::lastMailedCode(const QString &email)
{
    // Takes the first six digits in a row, so "code 481920" gives 481920. A leading zero is lost
    // in the number, and 0 stands for no match.
    const auto match = QRegularExpression(u"(\\d{6})"_s).match(lastMail(email));
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

} // namespace tolvane::test
