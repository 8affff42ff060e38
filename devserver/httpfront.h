#pragma once

#include <QtHttpServer/QAbstractHttpServer>

#include <functional>

namespace tolvane::devserver {

class Router;

/// Qt HttpServer's front end handing every request to our router. The router, not Qt's, because modules name
/// their path parameters and add routes at run time, while Qt's binds them to a handler's argument types.
class HttpFront final : public QAbstractHttpServer
{
public:
    using ReplyLoss = std::function<bool(const QString &method, const QString &path)>;

    /// `replyLoss` (the server's, which may be set later) says which replies are lost after their request ran.
    HttpFront(const Router &router, const ReplyLoss &replyLoss, QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    const Router &m_router;
    const ReplyLoss &m_replyLoss;
};

} // namespace tolvane::devserver
