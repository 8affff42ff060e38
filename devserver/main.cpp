// tolvane-devserver [--data-dir DIR] [--api-port N] [--ws-port N]
// Runs the local farm server on 127.0.0.1 until SIGINT or SIGTERM. Once it listens, it prints
//   CA: <absolute path of the CA PEM>
//   Listening: https://127.0.0.1:<port> wss://127.0.0.1:<port>
// so a script can hand the CA to the client (--ca-file) and point it at the ports (0 takes free ones).
#include "devserver/devserver.h"
#include "devserver/modules.h"
#include "devserver/quitonsignal.h"
#include "devserver/sessionendpoint.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStandardPaths>

#include <cstdio>
#include <exception>
#include <optional>

using namespace Qt::StringLiterals;
using namespace tolvane::devserver;

namespace {

void printLine(std::FILE *stream, const QString &line)
{
    std::fputs(line.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

std::optional<quint16> parsePort(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port > 65535)
        return std::nullopt;
    return quint16(port);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tolvane-devserver"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"The local farm server: HTTPS API and WSS session on 127.0.0.1."_s);
    parser.addHelpOption();
    const QCommandLineOption dataDir(u"data-dir"_s, u"Folder for certificates and state (default: %1)."_s.arg(
                                         QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)),
                                     u"DIR"_s);
    const QCommandLineOption apiPort(u"api-port"_s, u"HTTPS port, 0 for any free one (default: 5443)."_s, u"N"_s,
                                     u"5443"_s);
    const QCommandLineOption wsPort(u"ws-port"_s, u"WSS port, 0 for any free one (default: 8443)."_s, u"N"_s,
                                    u"8443"_s);
    parser.addOptions({dataDir, apiPort, wsPort});
    parser.process(app);
    if (!parser.positionalArguments().isEmpty()) {
        printLine(stderr, u"tolvane-devserver: unexpected argument \"%1\""_s.arg(parser.positionalArguments().first()));
        return 2;
    }

    DevServerOptions options;
    options.dataFolder = parser.isSet(dataDir) ? parser.value(dataDir)
                                               : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const std::optional<quint16> api = parsePort(parser.value(apiPort));
    const std::optional<quint16> socket = parsePort(parser.value(wsPort));
    if (!api || !socket) {
        printLine(stderr, u"tolvane-devserver: a port is a number from 0 to 65535"_s);
        return 2;
    }
    options.apiPort = *api;
    options.socketPort = *socket;

    QuitOnSignal quitOnSignal;
    if (!quitOnSignal.isInstalled()) {
        printLine(stderr, u"tolvane-devserver: cannot install the signal handlers"_s);
        return 1;
    }

    DevServer server(options);
    QString error;
    try {
        installModules(server);
        new SessionEndpoint(server); // the realtime session; in-process test servers add it where they test it
    } catch (const std::exception &e) {
        // Two modules claiming one route or message type: a programming error, named plainly.
        printLine(stderr, u"tolvane-devserver: %1"_s.arg(QString::fromUtf8(e.what())));
        return 1;
    }
    if (!server.start(&error)) {
        printLine(stderr, u"tolvane-devserver: %1"_s.arg(error));
        return 1;
    }
    printLine(stdout, u"CA: "_s + server.caPath());
    printLine(stdout, u"Listening: %1 %2"_s.arg(server.apiBase().toString(), server.socketBase().toString()));
    return app.exec();
}
