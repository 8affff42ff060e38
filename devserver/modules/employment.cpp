// Employment requests: a farm's offers to users and users' applications to farms, their answers, and the
// admission that makes an accepted request a staff member of the farm. Requests live in the server's own table;
// an admission writes the staff row through the farm store (so the farm's other sessions receive it) and the
// membership the new member signs in with.
#include "devserver/accountsservice.h"
#include "devserver/accountsstore.h"
#include "devserver/devserver.h"
#include "devserver/farmgenerator.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/staff.pb.h"

#include <QtCore/QDateTime>

#include <map>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::modules {

using accounts::AccountsService;
using accounts::AccountsStore;
using accounts::FarmMembership;
using accounts::User;
using nlohmann::json;

namespace {

// Upper bound on the users or farms that one search returns. It is passed to the accounts store's
// searches.
constexpr int MaxSearchResults = 20;
constexpr int MaxQueryLength = 100;
constexpr int MaxEmploymentListItems = 20;
constexpr int MaxListItemLength = 50;
constexpr int MaxEmploymentMessageLength = 2000;
// Upper bound for the salary of an offer and for the salary an applicant expects; the lower bound
// in both is 0.
constexpr double MaxSalary = 1e9;
// The values a status filter may name. A request starts as "pending". From there it may become
// "accepted", "rejected" or "withdrawn", and an accepted one may still become "admitted",
// "rejected" or "withdrawn".
const QStringList Statuses{u"pending"_s, u"accepted"_s, u"admitted"_s, u"rejected"_s, u"withdrawn"_s, u"revoked"_s};
// The spellings textList() accepts for "workDays". The comparison minds case, so "monday" is
// refused.
const QStringList WorkDays{u"Monday"_s, u"Tuesday"_s, u"Wednesday"_s, u"Thursday"_s,
                           u"Friday"_s, u"Saturday"_s, u"Sunday"_s};

/// Raise it when the demo requests or the demo dairy change; requests are keyed, so a raise adds only new ones.
constexpr int EmploymentDemoVersion = 1;
const QString EmploymentDemoVersionKey = u"employment_demo_version"_s;
// Next to the ids 9001 and 9002 of the demo farms in demofarm.cpp, and it must differ from both,
// since rows are stored under their farm's id.
constexpr qint64 DemoDairyId = 9003;

// Runs at each set-up and leaves an existing table as it is, so a column added here doesn't reach
// a data folder that already has the table. The *_at columns hold seconds since 1970, shift times
// hold seconds since midnight, and tasks, work_days and employee_skills hold JSON lists as text.
// demo_key is unique, but SQLite lets any number of rows leave it NULL, as requests made through
// the routes do.
void createSchema(StateDatabase &db)
{
    db.exec("CREATE TABLE IF NOT EXISTS employment_requests ("
            " request_id INTEGER PRIMARY KEY AUTOINCREMENT, farm_id INTEGER NOT NULL, employee_id INTEGER NOT NULL,"
            " initiated_by TEXT NOT NULL, status TEXT NOT NULL, offered_role TEXT NOT NULL,"
            " tasks TEXT, salary_amount REAL, salary_currency TEXT, salary_frequency TEXT, shift_type TEXT,"
            " shift_start_time INTEGER, shift_end_time INTEGER, work_days TEXT, employee_skills TEXT,"
            " application_message TEXT, available_immediately INTEGER, available_from_date TEXT,"
            " has_finance_access INTEGER, requested_at INTEGER NOT NULL, responded_at INTEGER, admitted_at INTEGER,"
            " staff_id INTEGER, demo_key TEXT UNIQUE)");
}

// UTC seconds as ISO text: 0 gives "1970-01-01T00:00:00Z". NULL gives an empty string, which
// requestJson() takes as the sign to leave the key out.
QString employmentIsoTime(const SqlValue &seconds)
{
    if (seconds.isNull())
        return {};
    return QDateTime::fromSecsSinceEpoch(seconds.toInt(), Qt::UTC).toString(Qt::ISODate);
}

// NULL, text that doesn't parse and JSON that is no list all give an empty list, so one bad column
// can't fail a whole reply. The last argument of parse() turns its exceptions off; a failed parse
// then gives a value that is not an array.
json jsonList(const SqlValue &text)
{
    if (text.isNull())
        return json::array();
    json list = json::parse(text.toText().toStdString(), nullptr, false);
    return list.is_array() ? list : json::array();
}

/// What the farm store says of a farm: its name and its place.
struct FarmFacts {
    QString name;
    QString type;
    QString location;
};

// A missing store or farm row is no error here: the fields stay empty and each caller decides.
// apply() takes an empty name as "no such farm", searchFarms() falls back on the membership's
// copy, and requestJson() sends a null location.
FarmFacts farmFacts(DevServer &server, qint64 farmId)
{
    FarmFacts facts;
    if (FarmStore *store = FarmStore::of(server)) {
        if (const auto farm = ops::readRow<Farm>(*store, farmId, "farms", std::to_string(farmId))) {
            facts.name = QString::fromStdString(farm->farm_name());
            facts.type = QString::fromStdString(farm->farm_type());
            facts.location = QString::fromStdString(farm->location());
        }
    }
    return facts;
}

/// One request as the client reads it (the record keys of the employment screens).
json requestJson(DevServer &server, const SqlRow &row)
{
    AccountsStore accounts(server.database());
    const qint64 farmId = row[u"farm_id"_s].toInt();
    const FarmFacts farm = farmFacts(server, farmId);
    // These keys are in each reply, with lists empty and the location null where nothing is
    // stored. The keys added below appear only when their column, or the employee's account, has
    // something to give. The farm's name is read now and not stored with the request, so a renamed
    // farm shows its new name on old requests too.
    json out{{"request_id", row[u"request_id"_s].toInt()},
             {"farm_id", farmId},
             {"farm_name", farm.name.toStdString()},
             {"farm_location", farm.location.isEmpty() ? json(nullptr) : json(farm.location.toStdString())},
             {"initiated_by", row[u"initiated_by"_s].toText().toStdString()},
             {"status", row[u"status"_s].toText().toStdString()},
             {"offered_role", row[u"offered_role"_s].toText().toStdString()},
             {"tasks", jsonList(row[u"tasks"_s])},
             {"work_days", jsonList(row[u"work_days"_s])},
             {"employee_skills", jsonList(row[u"employee_skills"_s])},
             {"requested_at", employmentIsoTime(row[u"requested_at"_s]).toStdString()}};
    // A request outlives its employee's account: without the account the three employee keys are
    // left out and the rest is still sent.
    if (const auto employee = accounts.userById(row[u"employee_id"_s].toInt())) {
        out["employee_user_id"] = employee->publicId.toStdString();
        out["employee_username"] = employee->username.toStdString();
        out["employee_user_alias"] = employee->alias.toStdString();
    }
    // Leaves the key out for NULL, so that the client can tell "not given" from an empty text.
    const auto optionalText = [&](const char *key, const QString &column) {
        if (!row[column].isNull())
            out[key] = row[column].toText().toStdString();
    };
    optionalText("salary_currency", u"salary_currency"_s);
    optionalText("salary_frequency", u"salary_frequency"_s);
    optionalText("shift_type", u"shift_type"_s);
    optionalText("application_message", u"application_message"_s);
    optionalText("available_from_date", u"available_from_date"_s);
    if (!row[u"salary_amount"_s].isNull())
        out["salary_amount"] = row[u"salary_amount"_s].toReal();
    // The test is for NULL and not for zero, because 0 is a real value here: a shift that starts
    // at midnight.
    for (const char *key : {"shift_start_time", "shift_end_time", "staff_id"})
        if (!row[QString::fromLatin1(key)].isNull())
            out[key] = row[QString::fromLatin1(key)].toInt();
    // The columns hold 0 or 1, since SQLite has no boolean type of its own; the client gets true
    // or false, or no key when nothing was recorded.
    for (const char *key : {"has_finance_access", "available_immediately"})
        if (!row[QString::fromLatin1(key)].isNull())
            out[key] = row[QString::fromLatin1(key)].toInt() != 0;
    if (const QString responded = employmentIsoTime(row[u"responded_at"_s]); !responded.isEmpty())
        out["responded_at"] = responded.toStdString();
    if (const QString admitted = employmentIsoTime(row[u"admitted_at"_s]); !admitted.isEmpty())
        out["admitted_at"] = admitted.toStdString();
    return out;
}

/// A status filter of the query: absent, "all" or one of the known statuses; 400 otherwise.
std::optional<QString> statusFilter(const Request &request)
{
    const QString status = request.queryValue(u"status"_s);
    if (status.isEmpty() || status == u"all"_s)
        return std::nullopt;
    // Only the first 20 characters are echoed, so that the error stays short whatever the query
    // held.
    if (!Statuses.contains(status))
        ops::Body::refuse(u"Unknown status \"%1\""_s.arg(status.left(20)));
    return status;
}

Response requestsReply(DevServer &server, const std::vector<SqlRow> &rows)
{
    json list = json::array();
    for (const SqlRow &row : rows)
        list.push_back(requestJson(server, row));
    // The count must stand before the list in these braces. They are evaluated from left to right,
    // and once the list has been moved into "requests" its size would read as 0.
    return Response::json({{"success", true}, {"count", list.size()}, {"requests", std::move(list)}});
}

/// The search text of a query as a LIKE pattern that matches it anywhere, its wildcards escaped.
QString searchPattern(const Request &request)
{
    // Trimming comes first, so spaces don't count towards the length limits: " a " is one
    // character and is refused.
    const QString query = request.queryValue(u"query"_s).trimmed();
    if (query.size() < 2)
        ops::Body::refuse(u"The search needs at least 2 characters"_s);
    if (query.size() > MaxQueryLength)
        ops::Body::refuse(u"The search may be at most %1 characters"_s.arg(MaxQueryLength));
    QString escaped = query;
    // The backslash has to be escaped first. Done last, it would double the backslashes just put
    // before % and _ and make those wildcards again. The query 5%_a becomes %5\%\_a% with its
    // outer wildcards.
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return u"%"_s + escaped + u"%"_s;
}

std::optional<SqlRow> requestRow(DevServer &server, qint64 requestId)
{
    return server.database().queryOne("SELECT * FROM employment_requests WHERE request_id = ?", {requestId});
}

// The start of each route that acts on one request: reads the id from the path and gives the
// stored row, or refuses with "not found". The row is a copy, so a later UPDATE doesn't show in
// it.
SqlRow requireRequest(DevServer &server, const Request &request)
{
    const qint64 id = ops::pathId(request, u"requestId"_s);
    std::optional<SqlRow> row = requestRow(server, id);
    if (!row)
        throw ops::Refusal(Status::NotFound, u"Employment request not found"_s);
    return std::move(*row);
}

// Looks at the farm id alone and not at the role or the suspended flag, so a suspended membership
// that farmsOf() lists still counts as one.
bool isMember(DevServer &server, qint64 userId, qint64 farmId)
{
    for (const FarmMembership &farm : AccountsStore(server.database()).farmsOf(userId))
        if (farm.farmId == farmId)
            return true;
    return false;
}

/// Refuses a new request for a pair that is already a member, or already has one waiting for an answer.
void requireOpenPair(DevServer &server, qint64 userId, qint64 farmId)
{
    if (isMember(server, userId, farmId))
        throw ops::Refusal(Status::Conflict, u"This user already works on the farm"_s);
    // The direction doesn't matter: a waiting offer blocks an application for the same pair, and
    // the reverse. A rejected or withdrawn request doesn't stand in the way of a new one.
    if (server.database().queryOne("SELECT 1 AS found FROM employment_requests WHERE employee_id = ? AND farm_id = ?"
                                   " AND status = 'pending'",
                                   {userId, farmId}))
        throw ops::Refusal(Status::Conflict, u"A request between this user and the farm is already pending"_s);
}

/// A list of short texts: at most 20, each 1 to 50 characters.
std::optional<QString> textList(const ops::Body &body, const char *key, const QStringList *allowed = nullptr)
{
    // An absent list gives no value, stored as NULL, while an empty list gives the text "[]".
    // jsonList() reads both back as an empty list.
    const json *items = body.array(key, MaxEmploymentListItems);
    if (!items)
        return std::nullopt;
    json list = json::array();
    for (const json &item : *items) {
        if (!item.is_string())
            ops::Body::refuse(u"\"%1\" must hold texts"_s.arg(QString::fromLatin1(key)));
        // Each item is trimmed before it is checked and stored, so " Monday " passes as "Monday",
        // and an item of spaces alone is refused as empty. With an allowed list, the item must
        // also equal one of its entries.
        const QString text = QString::fromStdString(item.get<std::string>()).trimmed();
        if (text.isEmpty() || text.size() > MaxListItemLength || (allowed && !allowed->contains(text)))
            ops::Body::refuse(u"\"%1\" holds an item that is not allowed"_s.arg(QString::fromLatin1(key)));
        list.push_back(text.toStdString());
    }
    return QString::fromStdString(list.dump());
}

// Seconds since midnight: 08:00 is 28800, and 86400 is already refused. Start and end are each
// checked alone, so a night shift from 79200 (22:00) to 21600 (06:00) is accepted.
std::optional<qint64> timeOfDay(const ops::Body &body, const char *key)
{
    const std::optional<qint64> seconds = body.integer(key);
    if (seconds && (*seconds < 0 || *seconds >= 24 * 3600))
        ops::Body::refuse(u"\"%1\" must be a time of day in seconds (0 to 86399)"_s.arg(QString::fromLatin1(key)));
    return seconds;
}

/// The farm of a body's "farmId"/"farm_id": an integer or its decimal text.
qint64 bodyFarmId(const ops::Body &body, const char *key)
{
    // The return below reads the optional without a further test, so it relies on refuse() not
    // coming back.
    const std::optional<qint64> id = body.integer(key);
    if (!id || *id <= 0)
        ops::Body::refuse(u"\"%1\" must name a farm"_s.arg(QString::fromLatin1(key)));
    return *id;
}

Response checkManager(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const qint64 farmId = ops::pathId(request, u"farmId"_s);
    const ops::FarmAccess access =
        ops::requireRole(server, caller, farmId, {ops::FarmRole::Owner, ops::FarmRole::Manager}, u"check the manager"_s);
    // The first active manager found is the answer. A staff row that doesn't say whether it is
    // active counts as active, and admit() uses the same test: a farm reported here as having a
    // manager is one where it refuses to add another.
    for (const Staff &staff : ops::readRows<Staff>(access.store, farmId, "staff")) {
        if (ops::farmRoleOf(QString::fromStdString(staff.role())) == ops::FarmRole::Manager
            && (!staff.has_is_active() || staff.is_active()))
            return Response::json({{"success", true}, {"hasManager", true}, {"managerName", staff.name()}});
    }
    return Response::json({{"success", true}, {"hasManager", false}, {"managerName", nullptr}});
}

// Lists what concerns the caller as the employee: the offers received as well as the applications
// sent.
Response userRequests(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const std::optional<QString> status = statusFilter(request);
    // The filter is bound twice. Without one, both values are NULL, the first half of the
    // condition is true and each of the caller's rows matches; with one, the status comparison
    // decides. The request id settles the order of rows made in the same second, newest first.
    return requestsReply(server, server.database().query(
                                     "SELECT * FROM employment_requests WHERE employee_id = ?"
                                     " AND (? IS NULL OR status = ?) ORDER BY requested_at DESC, request_id DESC",
                                     {caller.user.id, status, status}));
}

Response farmRequests(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const qint64 farmId = ops::pathId(request, u"farmId"_s);
    // The role is checked before the filter is read, so someone without rights on the farm gets
    // the refusal even when the status is also wrong.
    ops::requireRole(server, caller, farmId, {ops::FarmRole::Owner, ops::FarmRole::Manager},
                     u"see the farm's employment requests"_s);
    const std::optional<QString> status = statusFilter(request);
    return requestsReply(server, server.database().query(
                                     "SELECT * FROM employment_requests WHERE farm_id = ?"
                                     " AND (? IS NULL OR status = ?) ORDER BY requested_at DESC, request_id DESC",
                                     {farmId, status, status}));
}

// A text finds users by their user name or alias (any part of it) or by their user id (all of it), with the
// address masked; a text with "@" is an address and finds only the user whose address it is, exactly (case aside),
// shown in full since the searcher typed it. So no search lists addresses the searcher did not know.
Response searchUsers(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    // Built before the kind of search is known, so the length limits hold for an address too,
    // though that branch doesn't use the pattern.
    const QString pattern = searchPattern(request);
    const QString query = request.queryValue(u"query"_s).trimmed();
    AccountsStore accounts(server.database());
    std::vector<User> found;
    const bool byAddress = query.contains(u'@');
    if (byAddress) {
        // The caller's own account is left out, and an address nobody has gives an empty list, not
        // an error.
        if (std::optional<User> user = accounts.userByEmail(query); user && user->id != caller.user.id)
            found.push_back(std::move(*user));
    } else {
        found = accounts.searchUsers(pattern, query, caller.user.id, MaxSearchResults);
    }
    json users = json::array();
    for (const User &user : found)
        users.push_back({{"user_id", user.publicId.toStdString()},
                         {"username", user.username.toStdString()},
                         {"user_alias", user.alias.toStdString()},
                         {"email", (byAddress ? user.email : accounts::maskedEmail(user.email)).toStdString()}});
    // As in requestsReply(), the size has to be taken before the list is moved.
    return Response::json({{"success", true}, {"count", users.size()}, {"users", std::move(users)}});
}

Response searchFarms(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const QString pattern = searchPattern(request);
    json farms = json::array();
    for (const FarmMembership &farm :
         AccountsStore(server.database()).searchFarms(pattern, caller.user.id, MaxSearchResults)) {
        // The farm row holds the current name and type, while the membership holds the copy made
        // when the member was added. The row wins where it has a value; the copy fills in when the
        // row is missing or the field is empty. The location has no such copy and becomes null.
        const FarmFacts facts = farmFacts(server, farm.farmId);
        farms.push_back({{"farm_id", farm.farmId},
                         {"farm_name", (facts.name.isEmpty() ? farm.name : facts.name).toStdString()},
                         {"farm_type", (facts.type.isEmpty() ? farm.type : facts.type).toStdString()},
                         {"location", facts.location.isEmpty() ? json(nullptr) : json(facts.location.toStdString())}});
    }
    return Response::json({{"success", true}, {"count", farms.size()}, {"farms", std::move(farms)}});
}

// Reads the new row back from the table, so the client gets it in the same form as in the lists,
// with its id and time as stored.
Response createdReply(DevServer &server, qint64 requestId, const QString &message)
{
    const std::optional<SqlRow> row = requestRow(server, requestId);
    return Response::json({{"success", true}, {"message", message.toStdString()},
                           {"request", row ? requestJson(server, *row) : json(nullptr)}},
                          Status::Created);
}

// Each field is checked before the INSERT, so a refused offer leaves nothing behind. The caller's
// role comes before the target user is looked up: someone who may not hire for the farm can't use
// this route to find out which user ids exist.
Response sendOffer(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const ops::Body body(request);
    const qint64 farmId = bodyFarmId(body, "farmId");
    ops::requireRole(server, caller, farmId, {ops::FarmRole::Owner, ops::FarmRole::Manager}, u"offer employment"_s);
    const std::optional<QString> target = body.text("targetUserId", 100);
    if (!target || target->isEmpty())
        ops::Body::refuse(u"\"targetUserId\" must name a user"_s);
    AccountsStore accounts(server.database());
    const std::optional<User> employee = accounts.userByPublicId(*target);
    if (!employee)
        throw ops::Refusal(Status::NotFound, u"User not found"_s);
    if (employee->id == caller.user.id)
        ops::Body::refuse(u"You cannot offer yourself a job"_s);
    // A missing role is passed on as empty text, so staffRoleText() judges absent and empty alike.
    const QString role = ops::staffRoleText(body.text("offeredRole", MaxListItemLength).value_or(QString()), "offeredRole");
    const std::optional<QString> tasks = textList(body, "tasks");
    const std::optional<QString> days = textList(body, "workDays", &WorkDays);
    const std::optional<double> salary = body.number("salaryAmount", 0, MaxSalary);
    const std::optional<qint64> start = timeOfDay(body, "shiftStartTime");
    const std::optional<qint64> end = timeOfDay(body, "shiftEndTime");
    const std::optional<QString> currency = body.text("salaryCurrency", 10);
    const std::optional<QString> frequency = body.text("salaryFrequency", 20);
    const std::optional<QString> shiftType = body.text("shiftType", 20);
    requireOpenPair(server, employee->id, farmId);
    // Fields that were not given are bound as NULL, and requestJson() then leaves them out or
    // shows an empty list. The word 'employer' marks the row as an offer; accept() reads it to
    // decide who may answer.
    server.database().exec(
        "INSERT INTO employment_requests (farm_id, employee_id, initiated_by, status, offered_role, tasks,"
        " salary_amount, salary_currency, salary_frequency, shift_type, shift_start_time, shift_end_time, work_days,"
        " requested_at) VALUES (?, ?, 'employer', 'pending', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {farmId, employee->id, role, tasks, salary, currency, frequency, shiftType,
         start, end, days, QDateTime::currentSecsSinceEpoch()});
    // lastInsertId() belongs to the latest INSERT on this database, so it must be read before
    // anything else is inserted.
    return createdReply(server, server.database().lastInsertId(), u"Employment request sent"_s);
}

// The employee's side of sendOffer(). No role is asked for, since a signed-in user applies for
// themselves and the row takes its employee from the caller, not from the body. The body's keys
// are written with underscores here, unlike those of an offer.
Response apply(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const ops::Body body(request);
    const qint64 farmId = bodyFarmId(body, "farm_id");
    if (farmFacts(server, farmId).name.isEmpty())
        throw ops::Refusal(Status::NotFound, u"Farm not found"_s);
    const QString message = body.requiredText("application_message", 1, MaxEmploymentMessageLength);
    const QString role = ops::staffRoleText(body.text("desired_role", MaxListItemLength).value_or(QString()), "desired_role");
    const std::optional<QString> skills = textList(body, "skills");
    const std::optional<double> salary = body.number("expected_salary", 0, MaxSalary);
    // Counts as true when absent, so a date has an effect only together with an explicit false.
    const bool immediately = body.boolean("available_immediately").value_or(true);
    std::optional<QString> from = body.text("available_from_date", 40);
    if (from && !from->isEmpty() && !QDateTime::fromString(*from, Qt::ISODateWithMs).isValid())
        ops::Body::refuse(u"\"available_from_date\" must be an ISO-8601 date and time"_s);
    // The date is dropped when the applicant is free at once or when it was sent empty. A body
    // with a date but no "available_immediately" is therefore stored as immediate, with no date.
    // The format check above has run by then, so a malformed date is refused even where it would
    // be dropped.
    if (immediately || (from && from->isEmpty()))
        from.reset();
    requireOpenPair(server, caller.user.id, farmId);
    // The expected salary goes into the same column as an offered one. Currency, frequency and
    // shift are left NULL, as an application doesn't name them.
    server.database().exec(
        "INSERT INTO employment_requests (farm_id, employee_id, initiated_by, status, offered_role, employee_skills,"
        " salary_amount, application_message, available_immediately, available_from_date, requested_at)"
        " VALUES (?, ?, 'employee', 'pending', ?, ?, ?, ?, ?, ?, ?)",
        {farmId, caller.user.id, role, skills, salary, message, immediately, from,
         QDateTime::currentSecsSinceEpoch()});
    return createdReply(server, server.database().lastInsertId(), u"Application sent"_s);
}

/// Whether the caller answers for the request's farm (an owner or manager of it).
bool answersForFarm(DevServer &server, const accounts::Identity &caller, qint64 farmId)
{
    // Gives a plain yes or no where requireRole() refuses, because accept() and reject() combine
    // it with the employee's own right to answer. A suspended member doesn't answer for the farm,
    // whatever the role.
    for (const FarmMembership &farm : AccountsStore(server.database()).farmsOf(caller.user.id))
        if (farm.farmId == farmId)
            return !farm.suspended && ops::farmRoleOf(farm.role) != ops::FarmRole::Staff;
    return false;
}

// The time goes with each answer: a request accepted on Monday and rejected on Wednesday shows
// Wednesday. admit() doesn't come through here, so responded_at keeps the time of the acceptance
// beside admitted_at.
void setStatus(DevServer &server, qint64 requestId, const QString &status)
{
    server.database().exec("UPDATE employment_requests SET status = ?, responded_at = ? WHERE request_id = ?",
                           {status, QDateTime::currentSecsSinceEpoch(), requestId});
}

Response accept(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const SqlRow row = requireRequest(server, request);
    // Decides which side answers, so that neither side can accept its own request on the other's
    // behalf.
    const bool application = row[u"initiated_by"_s].toText() == u"employee"_s;
    // An offer is answered by its employee, an application by the farm.
    const bool allowed = application ? answersForFarm(server, caller, row[u"farm_id"_s].toInt())
                                     : row[u"employee_id"_s].toInt() == caller.user.id;
    if (!allowed)
        throw ops::Refusal(Status::Forbidden, u"You may not accept this request"_s);
    // Checked after the caller's right to answer, so a stranger to the request isn't told its
    // status.
    if (row[u"status"_s].toText() != u"pending"_s)
        throw ops::Refusal(Status::Conflict, u"This request is %1 and can no longer be accepted"_s.arg(row[u"status"_s].toText()));
    // Accepting only records the answer. The staff row and the membership come later, from
    // admit().
    setStatus(server, row[u"request_id"_s].toInt(), u"accepted"_s);
    return Response::json({{"success", true}, {"message", "Employment request accepted"}});
}

// Open to both sides, unlike accept(): the employee of the request may end it, and so may an owner
// or manager of the farm.
Response reject(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const SqlRow row = requireRequest(server, request);
    const bool own = row[u"employee_id"_s].toInt() == caller.user.id;
    if (!own && !answersForFarm(server, caller, row[u"farm_id"_s].toInt()))
        throw ops::Refusal(Status::Forbidden, u"You may not answer this request"_s);
    const QString status = row[u"status"_s].toText();
    // An accepted request can still be called off as long as nobody has been admitted on it. Once
    // admitted, rejected or withdrawn it is closed to this route.
    if (status != u"pending"_s && status != u"accepted"_s)
        throw ops::Refusal(Status::Conflict, u"This request is %1 and can no longer be rejected"_s.arg(status));
    // "withdrawn" is kept for applicants who take back their own application. An employee who
    // declines an offer, and a farm that turns down an application or calls off its own offer,
    // both give "rejected".
    const bool withdrawal = own && row[u"initiated_by"_s].toText() == u"employee"_s;
    setStatus(server, row[u"request_id"_s].toInt(), withdrawal ? u"withdrawn"_s : u"rejected"_s);
    return Response::json({{"success", true},
                           {"message", withdrawal ? "Application withdrawn" : "Employment request rejected"}});
}

// Turns an accepted request into a staff member in three writes: the staff row, the membership and
// the request. The checks come before the first write, so a refusal leaves the request "accepted",
// and the call can be made again with a corrected body.
Response admit(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    const SqlRow row = requireRequest(server, request);
    const qint64 farmId = row[u"farm_id"_s].toInt();
    const ops::FarmAccess access =
        ops::requireRole(server, caller, farmId, {ops::FarmRole::Owner, ops::FarmRole::Manager}, u"admit employees"_s);
    const ops::Body body(request);
    if (row[u"status"_s].toText() != u"accepted"_s)
        throw ops::Refusal(Status::Conflict,
                           u"Only an accepted request can be admitted; this one is %1"_s.arg(row[u"status"_s].toText()));
    AccountsStore accounts(server.database());
    const std::optional<User> employee = accounts.userById(row[u"employee_id"_s].toInt());
    if (!employee)
        throw ops::Refusal(Status::NotFound, u"The employee's account no longer exists"_s);
    // Checked again here because time has passed since the request was made: the user may have
    // joined meanwhile, for instance through another accepted request for the same farm.
    if (isMember(server, employee->id, farmId))
        throw ops::Refusal(Status::Conflict, u"This user already works on the farm"_s);
    // A request stored before owner roles were refused is refused here.
    const QString role = ops::staffRoleText(row[u"offered_role"_s].toText(), "offered_role");
    const bool manager = ops::farmRoleOf(role) == ops::FarmRole::Manager;
    std::vector<Staff> staffRows = ops::readRows<Staff>(access.store, farmId, "staff");
    // A manager needs more than the role check above: managers may admit workers, but only the
    // owner admits a manager, and only while the farm has no active one. An inactive manager's row
    // doesn't block.
    if (manager) {
        if (access.role != ops::FarmRole::Owner)
            throw ops::Refusal(Status::Forbidden, u"Only the farm owner may admit a manager"_s);
        for (const Staff &staff : staffRows)
            if (ops::farmRoleOf(QString::fromStdString(staff.role())) == ops::FarmRole::Manager
                && (!staff.has_is_active() || staff.is_active()))
                throw ops::Refusal(Status::Conflict, u"The farm already has an active manager"_s);
    }
    // A manager gets the whole farm whatever the body says. For others the whole farm is the
    // default, and the body must say false to limit them to a part.
    const bool wholeFarm = manager || body.boolean("isWholeFarmAssigned").value_or(true);
    const bool finance = body.boolean("hasFinanceAccess").value_or(false);
    // Refused outright and not quietly dropped, so the caller doesn't believe that a worker was
    // given the access.
    if (finance && !manager)
        ops::Body::refuse(u"Only a manager may be given finance access"_s);

    Staff staff;
    // The id is counted per farm and table. It is stored with the request below, which ties the
    // request to the staff row it led to.
    staff.set_staff_id(access.store.nextId(farmId, "staff"));
    staff.set_user_id(employee->publicId.toStdString());
    // The alias is preferred as the display name; the user name stands in when there is none.
    staff.set_name((employee->alias.isEmpty() ? employee->username : employee->alias).toStdString());
    staff.set_role(role.toStdString());
    staff.set_is_whole_farm_assigned(wholeFarm);
    staff.set_has_finance_access(finance);
    staff.set_is_active(true);
    staff.set_farm_id(farmId);
    staff.set_created_at(ops::rowStamp());
    staff.set_updated_at(ops::rowStamp());
    // Reads from the same body which part of the farm the worker gets and puts it on the row, so
    // it has to run before the row is written.
    if (!wholeFarm)
        ops::assignScope(body, access.store, farmId, staff);
    // Used here for its write alone; the route answers with its own JSON below.
    ops::Reply reply(access);
    reply.write("staff", {&staff});
    const FarmFacts farm = farmFacts(server, farmId);
    // The membership knows two roles here, while the staff row keeps the role as offered: someone
    // admitted as "Supervisor" has that on the staff row but a membership as "Worker", unless
    // farmRoleOf() counts the role as a manager's.
    accounts.addFarmMember(employee->id, FarmMembership{farmId, farm.name, farm.type,
                                                        manager ? u"FarmManager"_s : u"Worker"_s});
    // Comes last, so a request reads "admitted" only when the staff row and the membership are
    // already there. It also records the finance access that was given.
    server.database().exec("UPDATE employment_requests SET status = 'admitted', admitted_at = ?, staff_id = ?,"
                           " has_finance_access = ? WHERE request_id = ?",
                           {QDateTime::currentSecsSinceEpoch(), qint64(staff.staff_id()), finance,
                            row[u"request_id"_s].toInt()});
    return Response::json({{"success", true},
                           {"message", QString::fromStdString(staff.name()).append(u" is now on the farm's staff"_s).toStdString()},
                           {"staffId", staff.staff_id()}},
                          Status::Created);
}

// Demo -----------------------------------------------------------------------------------------------------------

/// The dairy farm that offers the demo job seeker work, owned by its own demo user.
void seedDemoDairy(DevServer &server, FarmStore &store, const User &owner)
{
    std::vector<GeneratedRow> rows =
        generateFarm(DemoDairyId, owner.publicId.toStdString(),
                     FarmShape{.buildings = 1, .sectionsPerBuilding = 1, .coopsPerSection = 2, .flocks = 1,
                               .animalsPerFlock = 6, .reportDays = 7, .transactionsPerAccount = 3},
                     2028);
    // Groups the rows by table, because putRows() takes one table at a time. The pointers lead
    // into rows, which must stay alive and unchanged until the loop below has written them.
    std::map<std::string, std::vector<const google::protobuf::Message *>> missing;
    for (GeneratedRow &row : rows) {
        if (auto *farm = dynamic_cast<Farm *>(row.record.get())) {
            farm->set_farm_name("Sunrise Dairy");
            farm->set_farm_type("Dairy");
            farm->set_location("Eldoret, Kenya");
        }
        // Only rows the store doesn't have yet are written, so changes made to the demo dairy
        // survive a later seeding.
        if (!store.rowPayload(DemoDairyId, row.tableKey, FarmStore::rowKeyOf(row.tableKey, *row.record)))
            missing[row.tableKey].push_back(row.record.get());
    }
    for (const auto &[table, records] : missing)
        store.putRows(DemoDairyId, table, records);
    // The membership lets the demo owner open the farm. Its name and type repeat what is set on
    // the farm row above and should be changed along with it.
    AccountsStore(server.database()).addFarmMember(owner.id, FarmMembership{DemoDairyId, u"Sunrise Dairy"_s,
                                                                            u"Dairy"_s, u"FarmOwner"_s});
}

void seedDemoRequests(DevServer &server)
{
    StateDatabase &db = server.database();
    AccountsStore accounts(db);
    if (accounts.setting(EmploymentDemoVersionKey) == QString::number(EmploymentDemoVersion))
        return;
    FarmStore *store = FarmStore::of(server);
    const auto user = [&](const char16_t *email) { return accounts.userByEmail(QString::fromUtf16(email)); };
    const std::optional<User> amina = user(AccountsService::DemoApplicantEmail);
    const std::optional<User> joseph = user(AccountsService::DemoEmployeeEmail);
    const std::optional<User> seeker = user(AccountsService::DemoJobSeekerEmail);
    const std::optional<User> dairyOwner = user(AccountsService::DemoDairyOwnerEmail);
    // Returns without recording the version, so a start at which the store or one of the demo
    // accounts is missing leaves the work to a later start.
    if (!store || !amina || !joseph || !seeker || !dairyOwner)
        return;
    // The store's tables may not exist yet at this point of the set-up, and the dairy's rows need
    // them.
    store->createSchema();
    seedDemoDairy(server, *store, *dairyOwner);

    // The demo times are counted back from the moment of seeding, so the requests look recent
    // whenever the data folder was made. A request asked 5 * Day ago and answered 3 * Day ago
    // waited two days for its answer.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    constexpr qint64 Day = 24 * 3600;
    const QString weekdays = u"[\"Monday\",\"Tuesday\",\"Wednesday\",\"Thursday\",\"Friday\"]"_s;
    // One demo request. The tasks and skills are JSON lists already written out as text, as the
    // table keeps them; an empty text here is stored as NULL.
    struct DemoRequest {
        const char *key;
        qint64 farmId;
        qint64 employee;
        const char *initiatedBy;
        const char *status;
        const char *role;
        QString tasks;
        std::optional<double> salary;
        QString skills;
        QString message;
        // Seconds before the seeding, not a point in time; the INSERT subtracts it from now.
        qint64 requestedAgo;
        // Empty for a request still waiting, which keeps responded_at NULL.
        std::optional<qint64> respondedAgo;
    };
    // The set shows an application and an offer still waiting, an application turned down, and two
    // accepted offers that are ready to be admitted. Farm 9001 is the first demo farm of
    // demofarm.cpp.
    const DemoRequest requests[] = {
        {"amina-applies", 9001, amina->id, "employee", "pending", "Worker", {}, 320.0,
         u"[\"Milking\",\"Poultry care\",\"Record keeping\"]"_s,
         u"I have three years of experience with layers and dairy cows and live ten minutes from the farm."_s,
         2 * Day, std::nullopt},
        {"joseph-offered", 9001, joseph->id, "employer", "accepted", "Worker",
         u"[\"Feeding\",\"Cleaning\",\"Health Check\"]"_s, 350.0, {}, {}, 5 * Day, 3 * Day},
        {"amina-earlier", 9001, amina->id, "employee", "rejected", "Supervisor", {}, 600.0, {},
         u"I would like to lead the poultry team."_s, 40 * Day, 38 * Day},
        {"seeker-offered-dairy", DemoDairyId, seeker->id, "employer", "pending", "Worker",
         u"[\"Feeding\",\"Production Collection\"]"_s, 280.0, {}, {}, 1 * Day, std::nullopt},
        {"seeker-offered-valley", 9001, seeker->id, "employer", "accepted", "Worker",
         u"[\"Record Keeping\",\"Weight Monitoring\"]"_s, 300.0, {}, {}, 9 * Day, 7 * Day},
    };
    for (const DemoRequest &r : requests) {
        // Offers and applications fill different columns: an offer gets a morning shift from 28800
        // (08:00) to 61200 (17:00) on weekdays, an application gets available_immediately set to
        // true.
        const bool offer = QLatin1StringView(r.initiatedBy) == "employer"_L1;
        // A row whose demo_key is already in the table is skipped, so a demo request that has been
        // answered since keeps its answer. IGNORE also skips a row that breaks a NOT NULL rule,
        // without an error, so a new demo request with such a gap would simply not appear.
        db.exec("INSERT OR IGNORE INTO employment_requests (farm_id, employee_id, initiated_by, status, offered_role,"
                " tasks, salary_amount, salary_currency, salary_frequency, shift_type, shift_start_time,"
                " shift_end_time, work_days, employee_skills, application_message, available_immediately,"
                " requested_at, responded_at, demo_key) VALUES (?, ?, ?, ?, ?, ?, ?, 'USD', 'monthly', ?, ?, ?, ?, ?,"
                " ?, ?, ?, ?, ?)",
                {r.farmId, r.employee, QString::fromLatin1(r.initiatedBy), QString::fromLatin1(r.status),
                 QString::fromLatin1(r.role), r.tasks.isEmpty() ? SqlValue() : SqlValue(r.tasks), r.salary,
                 offer ? SqlValue(u"morning"_s) : SqlValue(), offer ? SqlValue(8 * 3600) : SqlValue(),
                 offer ? SqlValue(17 * 3600) : SqlValue(), offer ? SqlValue(weekdays) : SqlValue(),
                 r.skills.isEmpty() ? SqlValue() : SqlValue(r.skills),
                 r.message.isEmpty() ? SqlValue() : SqlValue(r.message), offer ? SqlValue() : SqlValue(true),
                 now - r.requestedAgo, r.respondedAgo ? SqlValue(now - *r.respondedAgo) : SqlValue(),
                 QString::fromLatin1(r.key)});
    }
    // Written after the rows, so a seeding that was cut short runs again at the next start; the
    // keys keep that from doubling what is already there.
    accounts.setSetting(EmploymentDemoVersionKey, QString::number(EmploymentDemoVersion));
    qCInfo(lcDevServer) << "demo employment requests seeded, version" << EmploymentDemoVersion;
}

} // namespace

void employment(DevServer &server)
{
    // The table has to be there before the demo requests are inserted. The function is kept for
    // the database's set-up and holds a reference to the server.
    server.setUpDatabase([&server](StateDatabase &db) {
        createSchema(db);
        seedDemoRequests(server);
    });
    // The names in angle brackets must match those the handlers pass to pathId(), "farmId" and
    // "requestId".
    ops::addRoutes(server, {
        {"GET", u"/api/farm/<farmId>/check-manager"_s, checkManager},
        {"GET", u"/api/user/employment/requests"_s, userRequests},
        {"GET", u"/api/farm/<farmId>/employment/requests"_s, farmRequests},
        {"GET", u"/api/employment/users/search"_s, searchUsers},
        {"GET", u"/api/employment/farms/search"_s, searchFarms},
        {"POST", u"/api/farm/employment/send"_s, sendOffer},
        {"POST", u"/api/user/employment/apply"_s, apply},
        {"POST", u"/api/farm/employment/<requestId>/admit"_s, admit},
        {"POST", u"/api/employment/<requestId>/reject"_s, reject},
        {"POST", u"/api/user/employment/<requestId>/accept"_s, accept},
    });
}

} // namespace tolvane::devserver::modules
