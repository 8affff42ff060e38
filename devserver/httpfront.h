#pragma once

#include <QtHttpServer/QAbstractHttpServer>

namespace tolvane::devserver {

class Router;

/// Qt HttpServer's front end handing every request to our router. The router, not Qt's, because modules name
/// their path parameters and add routes at run time, while Qt's binds them to a handler's argument types.
class HttpFront final : public QAbstractHttpServer
{
public:
    explicit HttpFront(const Router &router, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    const Router &m_router;
};

} // namespace tolvane::devserver
