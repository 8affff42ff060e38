// Farm operations the client can already send and this server does not carry out yet. Each answers a member of
// the farm with 501 and says so, instead of a bare 404, so the client shows why. The module that builds one of
// them removes its line here.
#include "devserver/devserver.h"
#include "devserver/operationkit.h"

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

void pendingroutes(DevServer &server)
{
    const struct {
        const char *method;
        QString pattern;
        QString what;
    } routes[] = {
        {"PUT", u"/farm/update/staff/<farmId>/<staffId>"_s, u"Updating staff"_s},
        {"DELETE", u"/farm/update/staff/<farmId>/<staffId>"_s, u"Deleting staff"_s},
    };
    for (const auto &route : routes) {
        ops::addRoute(server, QString::fromLatin1(route.method), route.pattern,
                      [&server, what = route.what](const Request &request) -> Response {
                          accounts::Identity caller = ops::authenticate(server, request);
                          for (const QString &name : request.params.keys())
                              ops::pathId(request, name);
                          // The farm is in the path, or in the body for a creation.
                          const qint64 farmId = request.params.contains(u"farmId"_s)
                                                    ? ops::pathId(request, u"farmId"_s)
                                                    : ops::Body(request).requiredId("farmId");
                          ops::requireMember(server, std::move(caller), farmId);
                          throw ops::Refusal(Status::NotImplemented,
                                             u"%1 is not available on this server yet"_s.arg(what));
                      });
    }
}

} // namespace tolvane::devserver::modules
