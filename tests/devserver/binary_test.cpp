/*
 * Runs the built development server as a separate process and judges it from outside, by its
 * output, its HTTPS answer and its exit code. The main test reads the certificate path and the
 * ports from standard output, uses them to make a request, then sends a signal and expects an
 * orderly end. A second test starts the program with bad arguments and expects it to quit by
 * itself.
 */
#include "fetch.h"

#include "support/core/coro.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslCertificate>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using tolvane::test::fetch;
using tolvane::test::waitUntil;

namespace {

const QString Binary = QString::fromUtf8(TOLVANE_DEVSERVER_BINARY);

} // namespace

// The parameter is the number of the signal that ends the server, so the whole run is repeated for
// each signal.
class DevServerBinary : public ::testing::TestWithParam<int>
{
};

TEST_P(DevServerBinary, PrintsWhereItListensServesAndStopsOnTheSignal)
{
    QTemporaryDir folder;
    const QString dataDir = QDir(folder.path()).filePath(u"data"_s);
    QProcess process;
    // Keeping the channels apart means that text on standard error cannot upset the count of two
    // output lines.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the system pick free ports, so runs do not collide. The real numbers are known
    // only from the printed line.
    process.start(Binary, {u"--data-dir"_s, dataDir, u"--api-port"_s, u"0"_s, u"--ws-port"_s, u"0"_s});
    ASSERT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();

    QByteArray out;
    // Output may arrive in pieces, so it is collected until two line ends are there. An early exit
    // also ends the wait, instead of using up the 20 seconds.
    const bool ready = waitUntil(
        [&] {
            out += process.readAllStandardOutput();
            return out.count('\n') >= 2 || process.state() == QProcess::NotRunning;
        },
        20s);
    ASSERT_TRUE(ready) << "stderr: " << process.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    // The wait also succeeds when the process has died, so this count is what proves that both
    // lines came.
    ASSERT_EQ(lines.size(), 2) << out.toStdString() << process.readAllStandardError().toStdString();

    EXPECT_EQ(lines.at(0), u"CA: "_s + QDir(dataDir).filePath(u"ca.pem"_s));
    const QRegularExpression listening(u"^Listening: https://127\\.0\\.0\\.1:(\\d+) wss://127\\.0\\.0\\.1:(\\d+)$"_s);
    const QRegularExpressionMatch match = listening.match(lines.at(1));
    ASSERT_TRUE(match.hasMatch()) << lines.at(1).toStdString();
    EXPECT_NE(match.captured(1).toInt(), 0);
    EXPECT_NE(match.captured(2).toInt(), 0);

    // What it printed is enough for a client to reach it.
    QNetworkRequest request(QUrl(u"https://127.0.0.1:%1/health"_s.arg(match.captured(1))));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // mid(4) drops the four characters of "CA: " and leaves the path.
    tls.addCaCertificates(QSslCertificate::fromPath(lines.at(0).mid(4)));
    request.setSslConfiguration(tls);
    QNetworkAccessManager network;
    const tolvane::test::Fetched reply = fetch(network, request);
    EXPECT_EQ(reply.json(), nlohmann::json({{"status", "ok"}}));

    ASSERT_EQ(::kill(pid_t(process.processId()), GetParam()), 0);
    ASSERT_TRUE(process.waitForFinished(10000));
    // A process killed by the signal itself would count as CrashExit, so this shows that the
    // program handled it.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Signals, DevServerBinary, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names.
                             return info.param == SIGTERM ? std::string("Sigterm") : std::string("Sigint");
                         });

TEST(DevServerBinaryArguments, RejectsBadOptionsWithAMessage)
{
    QTemporaryDir folder;
    // In turn: above the highest port 65535, below zero, not a number, and an argument that
    // belongs to no option.
    const QStringList bad[] = {
        {u"--api-port"_s, u"70000"_s},
        {u"--ws-port"_s, u"-1"_s},
        {u"--api-port"_s, u"abc"_s},
        {u"stray"_s},
    };
    for (const QStringList &arguments : bad) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        QProcess process;
        process.start(Binary, QStringList{u"--data-dir"_s, folder.path()} + arguments);
        // A server that accepted the arguments would keep running and fail here by timeout.
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        EXPECT_FALSE(process.readAllStandardError().isEmpty());
    }
}
