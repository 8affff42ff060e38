/*
 * Frames the life of a data report: addRoutes() registers the handlers, openReport() checks the
 * request and gathers what a handler needs, and finish() stores the closing row and answers. In
 * between, a handler notes what it created and changed in the Report, and finish() saves those
 * notes for a later deletion.
 */
#include "devserver/reportkit.h"
#include "devserver/proto/datareport.pb.h"
#include "devserver/proto/staff.pb.h"

#include <QtCore/QDate>

namespace tolvane::devserver::reportkit {

namespace {

// Sender and membership are checked before the handler runs, because answerOnce() looks up an
// earlier answer by farm and caller; on a repeat the handler is skipped.
Response once(DevServer &server, const Request &request, Response (*handler)(DevServer &, const Request &))
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const Body body(request);
    const ops::FarmAccess access = ops::requireMember(server, caller, body.requiredId("farmId"));
    return ops::answerOnce(server, access, request, [&] { return handler(server, request); });
}

} // namespace

Report openReport(DevServer &server, const Request &request)
{
    accounts::Identity caller = ops::authenticate(server, request);
    Body body(request);
    const qint64 farmId = body.requiredId("farmId");
    ops::FarmAccess access = ops::requireMember(server, std::move(caller), farmId);
    Report report{std::move(access), std::move(body)};
    // Must be set before requireScope() below, which reads it through the optional.
    report.scope.emplace(report.access);
    report.types = ops::readRows<Type>(report.store(), farmId, "types");
    // Days since 2020-01-01, so 2020-02-01 is 31.
    const qint64 today = QDate(2020, 1, 1).daysTo(QDate::currentDate());
    report.day = report.body.integer("reportDate").value_or(today);
    if (report.day < 0 || report.day > 100 * 366)
        Body::refuse(u"\"reportDate\" is out of range"_s);
    // An odd time is pulled into the day rather than refused: 90000 becomes 86399, a missing one
    // 0.
    report.time = std::clamp<qint64>(report.body.integer("reportTime").value_or(0), 0, 86399);
    // The reporter is whoever signed the request: a body's "reportedBy" could name any colleague. Every member
    // has a staff row (the farm's creation and each employment make one); a member without one is recorded as
    // the body says, as before, since sales and day rows need a reporter.
    const std::optional<qint64> own =
        ops::callerStaffId(report.access, ops::readRows<Staff>(report.store(), farmId, "staff"));
    report.reportedBy = own.value_or(report.body.integer("reportedBy").value_or(1));
    report.requireScope();
    return report;
}

Response finish(Report &report, ops::Reply &reply, const QString &message, const json &extra)
{
    // The stored map starts as the sender's body; a key in extra replaces the same key there.
    json raw = report.body.json();
    for (const auto &[key, value] : extra.items())
        raw[key] = value;
    DataReport row;
    row.set_report_id(report.nextId("data_reports"));
    row.set_report_type_id(0);
    row.set_reported_by_staff_id(report.reportedBy);
    row.set_raw_data_json(raw.dump());
    // Created ids are listed by table, with the undo entries beside them, as in {"flocks": [7],
    // "changed": [...]}. Both are read here, so a handler must record everything before calling
    // finish().
    json affected = report.created;
    if (!report.undo.empty())
        affected[UndoKey] = report.undo;
    row.set_affected_rows_json(affected.dump());
    row.set_report_date(report.day);
    row.set_report_time(report.time);
    row.set_farm_id(report.farmId());
    row.set_created_at(ops::rowStamp());
    row.set_updated_at(ops::rowStamp());
    reply.write("data_reports", {&row});
    return reply.response(message);
}

void addRoutes(DevServer &server, std::span<const Route> routes)
{
    for (const Route &route : routes) {
        const bool creates = std::string_view(route.method) == "POST";
        // The handler and flag are copied, since the span's routes may be gone when a request
        // arrives; the server is held by reference and must outlive the route.
        ops::addRoute(server, QString::fromLatin1(route.method), route.pattern,
                      [&server, handler = route.handler, creates](const Request &request) {
                          return creates ? once(server, request, handler) : handler(server, request);
                      });
    }
}

} // namespace tolvane::devserver::reportkit
