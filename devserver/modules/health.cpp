// Liveness of the server, as JSON and as a protobuf message (which keeps the protobuf build exercised).
#include "devserver/devserver.h"
#include "devserver/proto/health.pb.h"

#include <QtCore/QDateTime>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

void health(DevServer &server)
{
    server.route(u"GET"_s, u"/health"_s, [](const Request &) { return Response::json({{"status", "ok"}}); });
    server.route(u"GET"_s, u"/health.pb"_s, [](const Request &) {
        HealthStatus status;
        status.set_status("ok");
        status.set_server_time(QDateTime::currentMSecsSinceEpoch());
        return Response::protobuf(status);
    });
}

} // namespace tolvane::devserver::modules
