#include "support/server/localfarmserver.h"

#include "devserver/modules.h"

using namespace Qt::StringLiterals;

namespace tolvane::test {

namespace {

QUrl withPath(QUrl base, const QString &path)
{
    const qsizetype query = path.indexOf(u'?');
    base.setPath(query < 0 ? path : path.left(query));
    if (query >= 0)
        base.setQuery(path.mid(query + 1));
    return base;
}

} // namespace

LocalFarmServer::LocalFarmServer()
{
    devserver::DevServerOptions options;
    options.dataFolder = m_folder.path();
    options.apiPort = 0;
    options.socketPort = 0;
    m_server = std::make_unique<devserver::DevServer>(options);
    devserver::installModules(*m_server);
}

bool LocalFarmServer::start()
{
    if (!m_folder.isValid()) {
        m_error = u"Cannot create a temporary folder: %1"_s.arg(m_folder.errorString());
        return false;
    }
    return m_server->start(&m_error);
}

QUrl LocalFarmServer::apiUrl(const QString &path) const
{
    return withPath(apiBase(), path);
}

QUrl LocalFarmServer::socketUrl(const QString &path) const
{
    return withPath(socketBase(), path);
}

QList<QSslCertificate> LocalFarmServer::caCertificates() const
{
    return {m_server->caCertificate()};
}

QSslConfiguration LocalFarmServer::sslConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(caCertificates());
    return configuration;
}

QNetworkRequest LocalFarmServer::request(const QString &path) const
{
    QNetworkRequest request(apiUrl(path));
    request.setSslConfiguration(sslConfiguration());
    return request;
}

} // namespace tolvane::test
