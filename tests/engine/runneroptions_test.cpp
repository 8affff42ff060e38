/*
 * Checks how RunnerOptions::parse turns a list of arguments into settings, and that bad input
 * yields no value. In the table of server addresses each rejection must also leave a message in
 * the error string. The last test covers trustExtraCertificateAuthority, which reports an
 * unreadable file and a file without a certificate in different words.
 */
#include "engine/runneroptions.h"
#include "engine/outsidebase.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using tolvane::engine::RunnerOptions;

TEST(RunnerOptions, ParsesServerAddressesAndRejectsBadInput)
{
    struct Case {
        QStringList args;
        bool ok;
        QString api;
        QString socket;
        QString caFile;
    };
    // With no arguments both addresses come from the defaults. When only the API base is given,
    // the socket base takes over its host but keeps its own default port 8443; it does not follow
    // the port 6000.
    const Case cases[] = {
        {{}, true, u"https://api.tolvane.app:5443"_s, u"wss://api.tolvane.app:8443"_s, {}},
        {{u"--api-base"_s, u"https://127.0.0.1:6000"_s}, true, u"https://127.0.0.1:6000"_s, u"wss://127.0.0.1:8443"_s, {}},
        {{u"--api-base=https://localhost:1"_s, u"--ws-base=wss://localhost:2"_s, u"--ca-file"_s, u"/tmp/ca.pem"_s},
         true, u"https://localhost:1"_s, u"wss://localhost:2"_s, u"/tmp/ca.pem"_s},
        {{u"--api-base"_s, u"http://127.0.0.1:6000"_s}, false, {}, {}, {}},    // never plain HTTP
        {{u"--api-base"_s, u"https://host/path"_s}, false, {}, {}, {}},        // a base has no path
        {{u"--api-base"_s}, false, {}, {}, {}},                                // missing value
        {{u"--insecure"_s}, false, {}, {}, {}},                                // unknown option
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(u' ').toStdString());
        QString error;
        const auto options = RunnerOptions::parse(c.args, &error);
        // An assertion and not an expectation, because the checks below dereference the options
        // for each case that should parse.
        ASSERT_EQ(options.has_value(), c.ok) << error.toStdString();
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        EXPECT_EQ(options->server.apiBase.toString(), c.api);
        EXPECT_EQ(options->server.socketBase.toString(), c.socket);
        EXPECT_EQ(options->caFile, c.caFile);
    }
}

TEST(RunnerOptions, StartupTraceTakesItsTarget)
{
    QString error;
    EXPECT_TRUE(RunnerOptions::parse({}, &error)->startupTrace.isEmpty());
    // A lone dash is accepted as the option's value and not read as another option.
    EXPECT_EQ(RunnerOptions::parse({u"--startup-trace"_s, u"-"_s}, &error)->startupTrace, u"-"_s);
    EXPECT_EQ(RunnerOptions::parse({u"--startup-trace=/tmp/t.txt"_s}, &error)->startupTrace, u"/tmp/t.txt"_s);
    EXPECT_FALSE(RunnerOptions::parse({u"--startup-trace"_s}, &error).has_value());
}

TEST(RunnerOptions, OutsideServicesBaseIsAnHttpsAddressWithAPath)
{
    QString error;
    const QStringList given{u"--api-base"_s, u"https://127.0.0.1:5443"_s, u"--outside-base"_s, u"https://127.0.0.1:5443/ext"_s};
    const auto options = RunnerOptions::parse(given, &error);
    ASSERT_TRUE(options) << error.toStdString();
    EXPECT_EQ(options->outsideBase, QUrl(u"https://127.0.0.1:5443/ext"_s));
    EXPECT_EQ(RunnerOptions::parse({u"--outside-base=https://h/x"_s}, &error)->outsideBase, QUrl(u"https://h/x"_s));
    // Without the option the base is absent, which differs from an empty address.
    EXPECT_FALSE(RunnerOptions::parse({}, &error)->outsideBase);
    EXPECT_FALSE(RunnerOptions::parse({u"--outside-base"_s, u"http://127.0.0.1/ext"_s}, &error)) << "never plain HTTP";
    // A path is allowed in this base, unlike in the API base, but a query string is not.
    EXPECT_FALSE(RunnerOptions::parse({u"--outside-base=https://h/ext?x=1"_s}, &error));
}

TEST(RunnerOptions, ExtraCertificateAuthorityMustBeAReadablePemFile)
{
    QTemporaryDir dir;
    const QString notPem = dir.filePath(u"ca.pem"_s);
    QFile f(notPem);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a certificate");
    // Closing flushes the text to disk, so the later read finds a file that has content but no
    // certificate.
    f.close();
    QString error;
    EXPECT_FALSE(tolvane::engine::trustExtraCertificateAuthority(dir.filePath(u"missing.pem"_s), &error));
    EXPECT_TRUE(error.contains(u"Cannot read"_s));
    EXPECT_FALSE(tolvane::engine::trustExtraCertificateAuthority(notPem, &error));
    EXPECT_TRUE(error.contains(u"no PEM certificate"_s));
}
