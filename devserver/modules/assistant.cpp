// The assistant's server side: chat replies from a rule table (greeting, help, the three set-up topics, and the
// farm's own counts), and the once-a-day farm analysis, which moves the farm row to "in_progress", then after a
// delay to "completed" with three dashboard insights; both changes reach the farm's sessions through sync.
#include "devserver/devserver.h"
#include "devserver/farmstore.h"
#include "devserver/logging.h"
#include "devserver/operationkit.h"
#include "devserver/proto/farm.pb.h"
#include "devserver/proto/farmwidgetinsight.pb.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

using namespace Qt::StringLiterals;
using nlohmann::json;

namespace tolvane::devserver {

namespace {

/// A chat or analysis body larger than this is refused: the client's history is at most 50 short messages.
constexpr qsizetype MaxBodyBytes = 256 * 1024;
// Limit on the "message" field in characters, passed to requiredText() by chat(). MaxBodyBytes
// bounds the body as a whole, history included.
constexpr int MaxAssistantMessageLength = 4000;

/// How long an analysis runs: TOLVANE_ANALYSIS_DELAY_MS when set (tests), else five seconds.
int analysisDelayMs()
{
    // ok stays false when the variable is unset or not a whole number, so both give 5000, and so
    // does a negative value such as "-5". "0" is accepted: the analysis then completes as soon as
    // the event loop runs the timer.
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("TOLVANE_ANALYSIS_DELAY_MS", &ok);
    return ok && value >= 0 ? value : 5000;
}

// The day as a count from 1 January 2020 in UTC: 2 January 2020 is day 1. UTC makes the day change
// at the same moment whatever time zone the server runs in. analyzeFarm() turns the count back
// into a date with the same base, so the two bases must change together.
qint64 today()
{
    return QDate(2020, 1, 1).daysTo(QDateTime::currentDateTimeUtc().date());
}

// Called before ops::Body is built from the request, so an oversized body is refused before it is
// read as JSON. A body of exactly 262144 bytes still passes.
void refuseLargeBodies(const Request &request)
{
    if (request.body.size() > MaxBodyBytes)
        throw ops::Refusal(Status::PayloadTooLarge, u"The request body is too large"_s);
}

// A button that opens a screen of the client. Without parameters the key is still sent, with the
// value null, so each action has the same four keys.
json navigate(const char *label, const char *route, json parameters = nullptr)
{
    return {{"label", label}, {"action", "navigate"}, {"route", route}, {"parameters", std::move(parameters)}};
}

// A button that asks for a set-up topic. The key has to be one that topics() holds, since
// chatReply() looks the text up by it.
json topic(const char *label, const char *key)
{
    return {{"label", label}, {"action", "topic"}, {"route", nullptr}, {"parameters", {{"topicKey", key}}}};
}

// One set-up topic. The key must be in lower case, because chatReply() compares it with text it
// has already lowered. The action is the single button sent along with the text.
struct Topic {
    const char *key;
    const char *text;
    json action;
};

// Built once, on the first call, and kept until the program ends, so callers may hold references
// into it.
const std::vector<Topic> &topics()
{
    static const std::vector<Topic> list{
        {"screen_navigation",
         "🧭 The bottom tabs take you around: Farm shows your buildings, coops and flocks; Activity holds your "
         "schedules; Analytics and Finance show how the farm is doing; Discover has your profile and services.",
         navigate("Explore My Farm", "/farm")},
        {"financial_setup",
         "💰 Start with an account for the money you keep (cash, bank or mobile money). Then record each sale and "
         "expense as a transaction, and the balances follow on their own.",
         navigate("Create an Account", "/create-account")},
        {"activity_scheduling",
         "📅 Schedule the daily work (feeding, watering, cleaning) once, and the farm's staff see what is due "
         "each day. Completed work is checked off as it is reported.",
         navigate("Schedule an Activity", "/schedule-activity", {{"activityType", "Feeding"}})},
    };
    return list;
}

// The rules are tried from top to bottom and the first match answers: greeting, help, topic, farm
// counts, then the hint to create a farm. Case and outer spaces don't matter. This function reads
// the farm's rows without checking access itself, so the caller must have checked membership of
// farmId first, as chat() does.
json chatReply(DevServer &server, const accounts::Identity &caller, std::optional<qint64> farmId, const QString &text)
{
    const QString lower = text.trimmed().toLower();
    const std::string name = (caller.user.alias.isEmpty() ? caller.user.username : caller.user.alias).toStdString();
    // "hello" may be followed by more words, while "hi" and "hey" must stand alone: "Hello there"
    // is greeted, "hi there" goes on to the later rules.
    if (lower == u"hello"_s || lower == u"hi"_s || lower == u"hey"_s || lower.startsWith(u"hello "_s)) {
        return {{"success", true},
                {"message", "👋 Hello " + name + "! I'm Brask, your farm assistant. Pick a topic, or tell me "
                                                 "what you would like to do today."},
                {"messageType", "text"},
                {"actions", json::array({topic("Getting Around", "screen_navigation"),
                                         topic("Finance Setup", "financial_setup"),
                                         topic("Scheduling Work", "activity_scheduling"),
                                         navigate("Report Today's Data", "/report-data", {{"reportType", "Feed"}})})}};
    }
    if (lower == u"help"_s) {
        return {{"success", true},
                {"message", "Here is what I can open for you:"},
                {"messageType", "text"},
                {"actions",
                 json::array({navigate("Create a Farm", "/create-farm"), navigate("Add a Flock", "/add-flock"),
                              navigate("Open My Farm", "/farm"), navigate("Record a Transaction", "/record-transaction"),
                              navigate("Create an Account", "/create-account"),
                              navigate("Schedule an Activity", "/schedule-activity", {{"activityType", "Feeding"}}),
                              navigate("Report Data", "/report-data", {{"reportType", "Feed"}})})}};
    }
    // The phrase ends in a space, so a message that stops after "about" doesn't match: trimming
    // has removed its last space. "Tell me more about financial_setup" leaves the key
    // "financial_setup". An unknown key is no error; the message falls through to the farm or
    // no-farm answer.
    const QString tellMore = u"tell me more about "_s;
    if (lower.startsWith(tellMore)) {
        const std::string key = lower.mid(tellMore.size()).trimmed().toStdString();
        for (const Topic &t : topics()) {
            if (key == t.key)
                return {{"success", true}, {"message", t.text}, {"messageType", "text"}, {"actions", json::array({t.action})}};
        }
    }
    if (farmId) {
        FarmStore &store = ops::farmStore(server);
        const auto farm = ops::readRow<Farm>(store, *farmId, "farms", std::to_string(*farmId));
        // The counts come from the stored rows at the time of the question, so the reply follows
        // changes at once. One row gives "1 flock", none gives "0 flocks".
        const std::size_t flocks = store.rowPayloads(*farmId, "flocks").size();
        const std::size_t animals = store.rowPayloads(*farmId, "animals").size();
        // A missing farm row or an empty name still gives a whole sentence, beginning "Your farm
        // has".
        const std::string farmName = farm && !farm->farm_name().empty() ? farm->farm_name() : "Your farm";
        return {{"success", true},
                {"message", farmName + " has " + std::to_string(flocks) + (flocks == 1 ? " flock" : " flocks") +
                                " and " + std::to_string(animals) + (animals == 1 ? " animal" : " animals") +
                                " on record. Ask me for \"help\" to see what I can open for you, or \"analyze my "
                                "farm\" for today's deep analysis."},
                {"messageType", "text"}};
    }
    return {{"success", true},
            {"message", "I can help once you have a farm: ask me for \"help\" to see where to start."},
            {"messageType", "text"},
            {"actions", json::array({navigate("Create a Farm", "/create-farm")})}};
}

Response chat(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    refuseLargeBodies(request);
    const ops::Body body(request);
    const QString message = body.requiredText("message", 1, MaxAssistantMessageLength);
    // The result is dropped: the call only puts the list through Body's check, and the reply
    // depends on the current message alone.
    body.array("chatHistory", 200);
    std::optional<qint64> farmId = body.integer("farmId");
    if (farmId)
        ops::requireMember(server, caller, *farmId); // a member's own farm only
    return Response::json(chatReply(server, caller, farmId, message));
}

// Both ids are made from their parts and not drawn at random: farm 7 on day 2000 gives the row
// "7-2000-finance_balance" and the session "analysis-7-2000". The session id has to match the one
// analyzeFarm() writes on the farm row, as that is what links the insights to their run.
FarmWidgetInsight insight(qint64 farmId, qint64 day, const char *key, const char *title, const std::string &shortText,
                          const std::string &longText)
{
    FarmWidgetInsight row;
    row.set_insight_id(std::to_string(farmId) + "-" + std::to_string(day) + "-" + key);
    row.set_session_id("analysis-" + std::to_string(farmId) + "-" + std::to_string(day));
    row.set_farm_id(farmId);
    row.set_widget_key(key);
    row.set_widget_title(title);
    row.set_computed_data(json{{"day", day}}.dump());
    row.set_short_insight(shortText);
    row.set_long_insight(longText);
    row.set_created_at(ops::rowStamp());
    return row;
}

/// The analysis of one farm, done: the farm row "completed" today, with its three insights.
void completeAnalysis(FarmStore &store, qint64 farmId, qint64 day)
{
    // The row is read afresh because the delay leaves time for edits: writing back a copy taken at
    // the start would undo them. The status test also skips a farm whose run has been ended in
    // some other way.
    std::optional<Farm> farm = ops::readRow<Farm>(store, farmId, "farms", std::to_string(farmId));
    if (!farm || farm->last_ai_analysis_status() != "in_progress")
        return; // deleted meanwhile
    const std::size_t flocks = store.rowPayloads(farmId, "flocks").size();
    const std::size_t animals = store.rowPayloads(farmId, "animals").size();
    const FarmWidgetInsight rows[] = {
        insight(farmId, day, "flock_overview", "Flocks",
                std::to_string(flocks) + " flocks with " + std::to_string(animals) + " animals on record.",
                "Keep reporting feed and weights daily so growth can be compared from week to week."),
        insight(farmId, day, "activity_active_schedules", "Active Schedules",
                "Daily work runs on schedule.", "Check the schedules of the coming week for gaps on weekends."),
        insight(farmId, day, "finance_balance", "Finance", "Record sales as they happen.",
                "Transactions recorded on the day keep the balances you see close to the money you hold."),
    };
    // The insights go in before the farm row turns "completed", so whoever sees that status finds
    // them already stored.
    store.putRows(farmId, "farm_widget_insights", {&rows[0], &rows[1], &rows[2]});
    farm->set_last_ai_analysis_status("completed");
    // This is the day the run started, not the day it ended. A run begun just before midnight UTC
    // and finished after it counts for the earlier day, in keeping with the ids of its insights.
    farm->set_last_ai_analysis_date(day);
    farm->set_updated_at(ops::rowStamp());
    store.putRow(farmId, "farms", *farm);
    qCInfo(lcDevServer) << "farm analysis of farm" << farmId << "completed";
}

// Marks the farm row, starts the timer and answers at once; completeAnalysis() does the work
// later. The client learns the outcome from the farm row and the insight rows, not from this
// reply.
Response analyzeFarm(DevServer &server, const Request &request)
{
    const accounts::Identity caller = ops::authenticate(server, request);
    refuseLargeBodies(request);
    const ops::Body body(request);
    const qint64 farmId = body.requiredId("farmId");
    body.text("languageCode", 16);
    const ops::FarmAccess access = ops::requireMember(server, caller, farmId);
    std::optional<Farm> farm = ops::readRow<Farm>(access.store, farmId, "farms", std::to_string(farmId));
    if (!farm)
        throw ops::Refusal(Status::NotFound, u"Farm not found"_s);
    const qint64 day = today();
    // Two cases are turned away: a run still in progress, and one completed today. A farm
    // completed on an earlier day, or never analysed, goes on.
    if (farm->last_ai_analysis_status() == "in_progress" ||
        (farm->last_ai_analysis_date() == day && farm->last_ai_analysis_status() == "completed")) {
        // Midnight UTC begins the next day number, so this is the date of day + 1: for day 0 it is
        // "2020-01-02".
        const QString next = QDate(2020, 1, 1).addDays(day + 1).toString(Qt::ISODate);
        return Response::json({{"success", false},
                               {"code", "RATE_LIMITED"},
                               {"error", "rate_limit_exceeded"},
                               {"message", "Farm analysis already performed today"},
                               {"nextAvailable", next.toStdString()}});
    }
    // Stored before the timer is set, so that a second request during the delay meets
    // "in_progress" above and is refused.
    farm->set_last_ai_analysis_status("in_progress");
    farm->set_ai_analysis_session_id("analysis-" + std::to_string(farmId) + "-" + std::to_string(day));
    farm->set_updated_at(ops::rowStamp());
    access.store.putRow(farmId, "farms", *farm);
    QPointer<FarmStore> store(&access.store);
    // The store is the timer's context object, so Qt drops the call if the store is destroyed
    // first. The ids are captured by value because the request is gone by the time the timer
    // fires.
    QTimer::singleShot(analysisDelayMs(), &access.store, [store, farmId, day] {
        if (!store)
            return;
        // An exception must not escape into Qt's event loop, which isn't made to carry one, so a
        // failure ends here as a warning in the log.
        try {
            completeAnalysis(*store, farmId, day);
        } catch (const std::exception &e) {
            qCWarning(lcDevServer) << "a farm analysis could not complete:" << e.what();
        }
    });
    return Response::json({{"success", true},
                           {"message", "I've started a deep analysis of your farm! 🔍 This will take a few minutes."}});
}

} // namespace

namespace modules {

void assistant(DevServer &server)
{
    ops::addRoutes(server, {
                               {"POST", u"/api/ai/chat"_s, &chat},
                               {"POST", u"/api/ai/analyze-farm"_s, &analyzeFarm},
                           });
}

} // namespace modules

} // namespace tolvane::devserver
