/*
 * Lists a farm's visits as JSON entries for two requests: a short list of the latest ones, and a
 * full list that can be filtered and sorted. Each toRequest turns its event into inputs, the
 * spec's job reads them back through visitsQueryOf, and the matching list function builds the SQL.
 * Both lists share one SELECT and end in entriesOf, which adds the type name, duration and status
 * to each row. The inputs' names must therefore agree between toRequest and visitsQueryOf.
 */
#include "dashboard/data/farmvisits.h"

#include "dashboard/data/dashboardjobs.h"
#include "dashboard/data/jobreads.h"
#include "database/daynumbers.h"
#include "database/sql/expression.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::dashboard {

namespace {

// entriesOf reads these columns by position, 0 to 8, so a new column belongs at the end. The text
// stops inside the WHERE clause so that callers can append further AND conditions, and the farm id
// must be the first argument.
const QString kVisitSelect = u"SELECT visit_id, visit_date, visitor_type_id, visitor_name, visitor_contact, purpose, "
                         "arrival_time, departure_time, created_at FROM farm_visits WHERE farm_id = ?"_s;

/// The rows of one visit query as entries: the visitor types' names are read once for all of them.
json entriesOf(db::FarmDatabase &database, const FarmVisitsQuery &query, const std::vector<db::sql::Row> &rows)
{
    QSet<qint64> typeIds;
    for (const db::sql::Row &row : rows) {
        if (const auto id = rowInteger(row, 2))
            typeIds.insert(*id);
    }
    const QHash<qint64, QString> typeNames =
        readNamesById(database, "types", "type_id", "type_name", query.farmId, typeIds);
    // Many visits can fall on one day, so each day's text is made once and reused.
    QHash<qint64, json> dayTexts;
    json out = json::array();
    for (const db::sql::Row &row : rows) {
        const qint64 day = rowInteger(row, 1).value_or(0);
        const std::optional<qint64> typeId = rowInteger(row, 2);
        const std::optional<qint64> arrival = rowInteger(row, 6);
        const std::optional<qint64> departure = rowInteger(row, 7);
        const std::optional<qint64> created = rowInteger(row, 8);
        const std::optional<qint64> duration = visitDurationMinutes(arrival, departure);
        auto dayText = dayTexts.find(day);
        if (dayText == dayTexts.end())
            dayText = dayTexts.insert(day, isoText(db::dateFromDayNumber(day, query.zone)));
        QString typeName = u"visitor"_s; // the type's code, which the card words
        // Both a visit without a type and one whose type id has no name in the map end up with the
        // plain "visitor" code.
        if (typeId)
            typeName = typeNames.value(*typeId, typeName);
        json e = json::object();
        e["visitId"] = rowInteger(row, 0).value_or(0);
        // Without a name or a purpose the card says so in the language.
        e["visitorName"] = rowText(row, 3).value_or(QString()).toStdString();
        e["visitorType"] = typeName.toStdString();
        e["purpose"] = rowText(row, 5).value_or(QString()).toStdString();
        e["visitDate"] = *dayText;
        e["duration"] = orNull(duration);
        e["arrivalTime"] = orNull(arrival);
        e["departureTime"] = orNull(departure);
        e["notes"] = rowText(row, 4).value_or(QString()).toStdString();
        e["status"] = visitStatus(day, duration, query.today).toStdString();
        e["createdAt"] = created ? isoText(db::dateFromSecondsSince2020(*created)) : json(nullptr);
        out.push_back(std::move(e));
    }
    return out;
}

// No value, an empty text and the word "All" each mean that the list is not narrowed.
bool filters(const std::optional<QString> &value)
{
    return value && !value->isEmpty() && *value != u"All"_s;
}

} // namespace

std::optional<qint64> visitDurationMinutes(std::optional<qint64> arrival, std::optional<qint64> departure)
{
    if (!arrival || !departure || *departure < *arrival)
        return std::nullopt; // a departure before the arrival is a slip, not a negative visit
    // The times are in seconds and rounded to the nearest minute, halves upward: 5400 seconds give
    // 90, 90 seconds give 2, and 20 seconds give 0.
    return qint64(std::llround(double(*departure - *arrival) / 60.0));
}

// The day decides first: a future visit is Scheduled even with a duration, and a past one is
// Completed even without. Only for today does the duration matter, and a length of 0 minutes
// leaves the visit In_Progress.
QString visitStatus(qint64 visitDay, std::optional<qint64> durationMinutes, qint64 today)
{
    if (visitDay > today)
        return u"Scheduled"_s;
    if (visitDay < today || (durationMinutes && *durationMinutes > 0))
        return u"Completed"_s;
    return u"In_Progress"_s;
}

// If several visitor types of the farm share a name, the lowest id is taken, so the answer does
// not vary between calls.
std::optional<qint64> resolveVisitorTypeId(db::FarmDatabase &database, qint64 farmId, const QString &name)
{
    const auto rows = database
                          .customSelect(u"SELECT type_id FROM types WHERE farm_id = ? AND type_type = 'visitor_type' "
                                        "AND type_name = ? ORDER BY type_id LIMIT 1"_s,
                                        {farmId, name})
                          .get();
    return rows.empty() ? std::nullopt : rowInteger(rows.front(), 0);
}

json listRecentFarmVisits(db::FarmDatabase &database, const FarmVisitsQuery &query)
{
    // Served by local_farm_visits_by_date, read backwards.
    const qint64 limit = std::clamp<qint64>(query.limit, 1, kMaxListedVisits);
    const auto rows =
        database.customSelect(kVisitSelect + u" ORDER BY visit_date DESC, visit_id DESC LIMIT ?"_s, {query.farmId, limit})
            .get();
    return entriesOf(database, query, rows);
}

json listAllFarmVisits(db::FarmDatabase &database, const FarmVisitsQuery &query)
{
    QString sql = kVisitSelect;
    // The arguments must be added in the order of the question marks: farm, then type and purpose
    // if they are filtered, and the limit last.
    std::vector<db::sql::Value> args{query.farmId};
    if (filters(query.visitorTypeFilter)) {
        if (const auto typeId = resolveVisitorTypeId(database, query.farmId, *query.visitorTypeFilter)) {
            sql += u" AND visitor_type_id = ?"_s;
            args.emplace_back(*typeId);
        }
    }
    if (filters(query.purposeFilter)) {
        // The purpose matches anywhere in the text. Its own wildcard characters are escaped, so a
        // search for "50%" looks for a real percent sign.
        sql += u" AND purpose LIKE ? ESCAPE '\\'"_s;
        args.emplace_back(QString::fromStdString("%" + db::sql::escapeLikePattern(*query.purposeFilter) + "%"));
    }
    // The sort word only picks one of the fixed ORDER BY texts and is never put into the SQL
    // itself; an unknown word gives the newest first. "IS NULL" yields 0 for rows with a value and
    // 1 for the others, which puts the empty ones last. The visit id at the end settles ties, so
    // the limit cuts at a definite place.
    const QString sort = query.sortBy.value_or(QString());
    if (sort == u"Visitor"_s)
        sql += u" ORDER BY visitor_name IS NULL, visitor_name, visit_date DESC, visit_id DESC"_s;
    else if (sort == u"Type"_s)
        sql += u" ORDER BY visitor_type_id IS NULL, visitor_type_id, visit_date DESC, visit_id DESC"_s;
    else if (sort == u"Duration"_s)
        // The length of the visit, longest first; visits without one (no departure, or a departure before the
        // arrival) last.
        sql += u" ORDER BY (CASE WHEN departure_time >= arrival_time THEN departure_time - arrival_time END) IS NULL, "
               "(CASE WHEN departure_time >= arrival_time THEN departure_time - arrival_time END) DESC, "
               "visit_date DESC, visit_id DESC"_s;
    else
        sql += u" ORDER BY visit_date DESC, visit_id DESC"_s;
    sql += u" LIMIT ?"_s;
    args.emplace_back(kMaxListedVisits);
    return entriesOf(database, query, database.customSelect(sql, args).get());
}

namespace {

// Serves both jobs, which send different inputs: what a request leaves out falls back to no
// filter, a limit of 6 or the day of the context's `now`. A text input that is null counts as
// absent.
FarmVisitsQuery visitsQueryOf(const JobContext &context)
{
    const RequestInputs &in = context.inputs;
    const auto text = [&](QStringView name) -> std::optional<QString> {
        const json &v = in.value(name);
        return v.is_string() ? std::optional<QString>(QString::fromStdString(v.get<std::string>())) : std::nullopt;
    };
    return {.farmId = in.farmId().value_or(0),
            .limit = in.integer(u"limit").value_or(6),
            .visitorTypeFilter = text(u"visitorTypeFilter"),
            .purposeFilter = text(u"purposeFilter"),
            .sortBy = text(u"sortBy"),
            .today = in.integer(u"day").value_or(db::dayNumberFromDate(context.now))};
}

// Keeps a missing text as null, which visitsQueryOf turns back into no value.
json textInput(const std::optional<QString> &text)
{
    return text ? json(text->toStdString()) : json(nullptr);
}

// The types table belongs here because the entries carry the visitor types' names, not just their
// ids.
const QStringList kVisitTables{u"farm_visits"_s, u"types"_s};

} // namespace

const RequestSpec &farmVisitSpec()
{
    static const RequestSpec spec{
        .prefix = u"farm_visit_info"_s,
        .feature = 906,
        .throttle = Throttle::long2s,
        .bypassWords = {u"data_refresh"_s, u"refresh"_s},
        .dependsOn = kVisitTables,
        .dataKeys = singleKey(u"farmVisitInfoData"_s),
        .job =
            [](JobContext &context) {
                return emptyOnFailure(context.cancelled, "farm visits", json::array(),
                                      [&] { return listRecentFarmVisits(context.database, visitsQueryOf(context)); });
            },
    };
    return spec;
}

DashboardRequest toRequest(const RequestFarmVisitData &event, const RequestContext &context)
{
    // The limit is clamped before it becomes an input, so two requests that would list the same
    // rows, such as limits of 0 and 1, also carry the same inputs.
    return {&farmVisitSpec(),
            RequestInputs{{u"farmId"_s, event.farmId},
                          {u"limit"_s, std::clamp<qint64>(event.limit, 1, kMaxListedVisits)},
                          {u"day"_s, db::dayNumberFromDate(context.now)}},
            event.source};
}

const RequestSpec &allFarmVisitsSpec()
{
    static const RequestSpec spec{
        .prefix = u"all_farm_visit_info"_s,
        .feature = 906,
        .throttle = Throttle::none,
        .freshSkip = false,
        .dependsOn = kVisitTables,
        .dataKeys = singleKey(u"allFarmVisitInfoData"_s),
        .job =
            [](JobContext &context) {
                return emptyOnFailure(context.cancelled, "all farm visits", json::array(),
                                      [&] { return listAllFarmVisits(context.database, visitsQueryOf(context)); });
            },
    };
    return spec;
}

DashboardRequest toRequest(const RequestAllFarmVisitData &event, const RequestContext &context)
{
    return {&allFarmVisitsSpec(),
            RequestInputs{{u"farmId"_s, event.farmId},
                          {u"visitorTypeFilter"_s, textInput(event.visitorTypeFilter)},
                          {u"purposeFilter"_s, textInput(event.purposeFilter)},
                          {u"sortBy"_s, textInput(event.sortBy)},
                          {u"day"_s, db::dayNumberFromDate(context.now)}},
            {}};
}

} // namespace tolvane::dashboard
