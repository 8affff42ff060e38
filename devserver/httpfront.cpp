/*
 * Turns each HTTP request Qt delivers into the server's own Request, has the router answer it and
 * writes the answer back through a Qt responder. A request that cannot be parsed gets a 400
 * without reaching the router. The reply-loss hook can drop the connection instead, after the
 * router has run.
 */
#include "devserver/httpfront.h"

#include "devserver/logging.h"
#include "devserver/router.h"

#include <QtHttpServer/QHttpServerRequest>
#include <QtHttpServer/QHttpServerResponder>
#include <QtHttpServer/QHttpServerResponse>

using namespace Qt::StringLiterals;

namespace tolvane::devserver {

namespace {

void write(const Response &response, QHttpServerResponder &&responder)
{
    QHttpServerResponse out(response.contentType(), response.body(), response.status());
    for (const auto &[name, value] : response.headers())
        out.setHeader(name, value);
    out.write(std::move(responder));
}

} // namespace

HttpFront::HttpFront(const Router &router, const ReplyLoss &replyLoss, QObject *parent)
    : QAbstractHttpServer(parent), m_router(router), m_replyLoss(replyLoss)
{
}

bool HttpFront::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QString error;
    std::optional<Request> parsed = Request::from(request, &error);
    // Asked before dispatch, which moves the parsed request away. An unset hook or an unparsed
    // request loses nothing.
    const bool lost = parsed && m_replyLoss && m_replyLoss(parsed->method, parsed->path);
    const Response response =
        parsed ? m_router.dispatch(std::move(*parsed)) : Response::failure(Status::BadRequest, error);
    // The path only: queries and bodies may carry credentials.
    qCDebug(lcDevServer) << request.method() << request.url().path() << int(response.status());
    if (lost) {
        qCDebug(lcDevServer) << "reply lost on purpose";
        // The work is done, but the client sees only a broken connection; true tells Qt that the
        // request was handled.
        socket->abort();
        return true;
    }
    write(response, makeResponder(request, socket));
    return true;
}

void HttpFront::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Not reached: handleRequest answers everything.
    write(Response::failure(Status::NotFound, u"Not found"_s), makeResponder(request, socket));
}

} // namespace tolvane::devserver
