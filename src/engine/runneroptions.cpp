/*
 * Reads the command line into RunnerOptions and builds the server addresses, with a separate step
 * for trusting extra certificates. The socket address follows the API host unless one is given.
 * Parsing stops at the first bad argument and reports it through error, which must not be null.
 * The CA file path is merely recorded while parsing.
 */
#include "engine/runneroptions.h"

#include "engine/outsidebase.h"

#include <QtCore/QFile>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>

using namespace Qt::StringLiterals;

namespace tolvane::engine {

QString ServerAddress::builtInHost()
{
    return u"api.tolvane.app"_s;
}

ServerAddress ServerAddress::builtIn()
{
    QUrl api;
    api.setScheme(u"https"_s);
    api.setHost(builtInHost());
    api.setPort(ApiPort);
    return {api, socketBaseFor(api)};
}

// Takes just the host, so a custom API port does not carry over; SocketPort is used instead.
QUrl ServerAddress::socketBaseFor(const QUrl &apiBase)
{
    QUrl socket;
    socket.setScheme(u"wss"_s);
    socket.setHost(apiBase.host());
    socket.setPort(SocketPort);
    return socket;
}

namespace {

std::optional<QUrl> parseBase(const QString &text, const QString &scheme, QString *error)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != scheme || url.host().isEmpty() || (!url.path().isEmpty() && url.path() != u"/"_s)
        || url.hasQuery() || url.hasFragment()) {
        *error = u"Expected an address like %1://host:port, got \"%2\""_s.arg(scheme, text);
        return std::nullopt;
    }
    // Copying just scheme, host and port drops a trailing slash. A missing port reads as -1, which
    // setPort takes as unset.
    QUrl clean;
    clean.setScheme(url.scheme());
    clean.setHost(url.host());
    clean.setPort(url.port());
    return clean;
}

} // namespace

std::optional<RunnerOptions> RunnerOptions::parse(const QStringList &arguments, QString *error)
{
    RunnerOptions options;
    std::optional<QUrl> socketBase;
    // Starts at 0, so the list must come without the program name, which would be refused as
    // unknown.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments.at(i);
        QString value;
        const qsizetype eq = name.indexOf(u'=');
        // The prefix test lets --ca-file=x through before the split. A longer name such as
        // --ca-files=x passes too and is refused by the exact comparisons below.
        const bool known = name.startsWith(u"--api-base"_s) || name.startsWith(u"--ws-base"_s)
                           || name.startsWith(u"--ca-file"_s) || name.startsWith(u"--outside-base"_s)
                           || name.startsWith(u"--startup-trace"_s);
        if (!known) {
            // Qt's own options (-platform, -style, ...) were already consumed by QApplication.
            *error = u"Unknown option \"%1\""_s.arg(name);
            return std::nullopt;
        }
        if (eq >= 0) {
            // Splits at the first =, so --ca-file=a=b gives the value a=b.
            value = name.mid(eq + 1);
            name = name.left(eq);
        } else if (i + 1 < arguments.size()) {
            // Takes the next argument as the value even when it starts with two dashes.
            value = arguments.at(++i);
        } else {
            *error = u"Option %1 needs a value"_s.arg(name);
            return std::nullopt;
        }
        if (name == u"--api-base"_s) {
            const auto url = parseBase(value, u"https"_s, error);
            if (!url)
                return std::nullopt;
            options.server.apiBase = *url;
        } else if (name == u"--ws-base"_s) {
            socketBase = parseBase(value, u"wss"_s, error);
            if (!socketBase)
                return std::nullopt;
        } else if (name == u"--ca-file"_s) {
            options.caFile = value;
        } else if (name == u"--startup-trace"_s) {
            options.startupTrace = value;
        } else if (name == u"--outside-base"_s) {
            options.outsideBase = parseOutsideBase(value, error);
            if (!options.outsideBase)
                return std::nullopt;
        } else {
            *error = u"Unknown option \"%1\""_s.arg(name);
            return std::nullopt;
        }
    }
    // Decided after the loop so that --ws-base and --api-base work in either order.
    options.server.socketBase = socketBase ? *socketBase : ServerAddress::socketBaseFor(options.server.apiBase);
    return options;
}

bool trustExtraCertificateAuthority(const QString &pemPath, QString *error)
{
    QFile file(pemPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"Cannot read the CA file %1"_s.arg(pemPath);
        return false;
    }
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty()) {
        *error = u"The CA file %1 holds no PEM certificate"_s.arg(pemPath);
        return false;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    // defaultConfiguration returned a copy, so it has to be stored back. The added authorities
    // join the existing ones and apply to connections started afterwards, so call this before
    // opening those.
    QSslConfiguration::setDefaultConfiguration(configuration);
    return true;
}

} // namespace tolvane::engine
