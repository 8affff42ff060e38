/*
 * Converts the assistant's messages, actions and profiles to JSON and back, and derives updated
 * profiles. The toJson functions write absent optional fields as null, and the FromJson functions
 * read null and a missing field alike. A field of the wrong type throws std::invalid_argument,
 * which rejects the record that holds it and leaves the caller to decide what to do. Timestamps
 * are more lenient: text that isoTimestamp's counterpart parseIsoTimestamp cannot read is replaced
 * by the `now` the caller passed in.
 */
#include "assistant/assistantrecords.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTimeZone>

#include <stdexcept>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace tolvane::assistant {

namespace {

// A missing or null field reads as an empty string, so required fields such as a message's id are
// not enforced here; only a value of another type throws.
QString text(const ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return QString();
    if (!it->is_string())
        throw std::invalid_argument(std::string(key) + " is not text");
    return QString::fromStdString(it->get<std::string>());
}

// Keeps absent apart from empty: a missing or null field gives nullopt, while "" gives a present,
// empty string.
std::optional<QString> optionalText(const ordered_json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return text(object, key);
}

QStringList textSet(const ordered_json &object, const char *key)
{
    QStringList set;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return set;
    if (!it->is_array())
        throw std::invalid_argument(std::string(key) + " is not a list");
    for (const ordered_json &item : *it) {
        if (!item.is_string())
            throw std::invalid_argument(std::string(key) + " holds something other than text");
        const QString value = QString::fromStdString(item.get<std::string>());
        // Duplicates keep their first position: ["a","b","a"] reads as a, b.
        if (!set.contains(value))
            set.append(value);
    }
    return set;
}

ordered_json textArray(const QStringList &list)
{
    ordered_json array = ordered_json::array();
    for (const QString &item : list)
        array.push_back(item.toStdString());
    return array;
}

// Missing or unreadable text becomes `now`, but a timestamp that is not text at all, such as a
// number, still throws from text().
QDateTime timeOf(const ordered_json &object, const char *key, const QDateTime &now)
{
    return parseIsoTimestamp(text(object, key)).value_or(now);
}

// Hands back the reference it was given, not a copy, so the result is valid only as long as
// `value` lives.
const ordered_json &requireObject(const ordered_json &value, const char *what)
{
    if (!value.is_object())
        throw std::invalid_argument(std::string(what) + " is not an object");
    return value;
}

} // namespace

AssistantProfile AssistantProfile::fresh(const QString &userId, const QDateTime &now)
{
    AssistantProfile profile;
    profile.userId = userId;
    profile.lastInteraction = now;
    return profile;
}

// Leaves this profile untouched and returns a changed copy. A task already listed is not added
// again, yet lastInteraction still moves to `now`.
AssistantProfile AssistantProfile::withTask(const QString &task, const QDateTime &now) const
{
    AssistantProfile copy = *this;
    if (!copy.completedTasks.contains(task))
        copy.completedTasks.append(task);
    copy.lastInteraction = now;
    return copy;
}

AssistantProfile AssistantProfile::withTopic(const QString &topic, const QDateTime &now) const
{
    AssistantProfile copy = *this;
    if (!copy.discussedTopics.contains(topic))
        copy.discussedTopics.append(topic);
    copy.lastInteraction = now;
    return copy;
}

// Unlike tasks and topics, conversations are counted on each call, with no check for repeats.
AssistantProfile AssistantProfile::withConversation(const QDateTime &now) const
{
    AssistantProfile copy = *this;
    ++copy.conversationCount;
    copy.lastInteraction = now;
    return copy;
}

// UTC times end in Z. Times of any other kind are converted to local time and written without a
// zone, which parseIsoTimestamp reads back as local time.
QString isoTimestamp(const QDateTime &time)
{
    if (time.timeSpec() == Qt::UTC)
        return time.toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s) + u'Z';
    return time.toLocalTime().toString(u"yyyy-MM-ddTHH:mm:ss.zzz"_s);
}

std::optional<QDateTime> parseIsoTimestamp(const QString &text)
{
    // Date, time, an optional fraction of any length (read to milliseconds) and an optional zone designator.
    static const QRegularExpression form(
        uR"(^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d+))?(Z|[+-]\d{2}(?::?\d{2})?)?$)"_s);
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern checks only the digits, so 2024-02-30 or 25:00 gets this far and is turned away
    // by the validity check.
    const QDate date = QDate::fromString(match.captured(1), Qt::ISODate);
    // A captured time of five characters has no seconds, and the format has to match the text
    // exactly.
    QTime time = QTime::fromString(match.captured(2), match.captured(2).size() == 5 ? u"HH:mm"_s : u"HH:mm:ss"_s);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Pads and cuts the fraction to three digits: "5" becomes "500", so 500 ms, and "123456"
    // becomes "123", cut rather than rounded.
    if (const QString fraction = match.captured(3); !fraction.isEmpty())
        time = time.addMSecs(QString(fraction + u"00"_s).left(3).toInt());
    const QString zone = match.captured(4);
    if (zone.isEmpty())
        return QDateTime(date, time);
    int offsetSeconds = 0;
    if (zone != u"Z"_s) {
        const QString digits = QString(zone).remove(u':');
        // Without its colon, "+05:30" is "+0530": 5 * 3600 + 30 * 60 = 19800 seconds. "+05" has
        // three characters and so no minutes to read.
        offsetSeconds = digits.mid(1, 2).toInt() * 3600 + (digits.size() > 3 ? digits.mid(3, 2).toInt() * 60 : 0);
        if (zone.startsWith(u'-'))
            offsetSeconds = -offsetSeconds;
    }
    // Normalized to UTC, so 10:00+05:30 comes back as 04:30 UTC and isoTimestamp would write it
    // with a Z; the original offset is not kept.
    return QDateTime(date, time, QTimeZone(offsetSeconds)).toUTC();
}

ordered_json toJson(const AssistantAction &action)
{
    ordered_json object = ordered_json::object();
    object["label"] = action.label.toStdString();
    object["action"] = action.action.toStdString();
    object["route"] = action.route ? ordered_json(action.route->toStdString()) : ordered_json();
    object["parameters"] = action.parameters ? *action.parameters : ordered_json();
    return object;
}

ordered_json toJson(const AssistantMessage &message)
{
    ordered_json object = ordered_json::object();
    object["id"] = message.id.toStdString();
    object["sender"] = message.sender.toStdString();
    object["content"] = message.content.toStdString();
    object["timestamp"] = isoTimestamp(message.timestamp).toStdString();
    object["type"] = message.type.toStdString();
    // No actions (null) and an empty list ([]) are written differently, and actionsFromJson keeps
    // them apart when reading.
    if (message.actions) {
        ordered_json actions = ordered_json::array();
        for (const AssistantAction &action : *message.actions)
            actions.push_back(toJson(action));
        object["actions"] = std::move(actions);
    } else {
        object["actions"] = nullptr;
    }
    object["topicKey"] = message.topicKey ? ordered_json(message.topicKey->toStdString()) : ordered_json();
    return object;
}

ordered_json toJson(const AssistantProfile &profile)
{
    ordered_json object = ordered_json::object();
    object["userId"] = profile.userId.toStdString();
    object["completedTasks"] = textArray(profile.completedTasks);
    object["discussedTopics"] = textArray(profile.discussedTopics);
    ordered_json visits = ordered_json::object();
    // ordered_json keeps insertion order, so the screens are stored in the order of screenVisits.
    for (const auto &[screen, count] : profile.screenVisits)
        visits[screen.toStdString()] = count;
    object["screenVisits"] = std::move(visits);
    object["lastInteraction"] = isoTimestamp(profile.lastInteraction).toStdString();
    object["conversationCount"] = profile.conversationCount;
    return object;
}

AssistantAction actionFromJson(const ordered_json &value)
{
    const ordered_json &object = requireObject(value, "an action");
    AssistantAction action;
    action.label = text(object, "label");
    action.action = text(object, "action");
    action.route = optionalText(object, "route");
    // Parameters are kept as raw JSON; beyond being an object, their content is not checked.
    if (const auto it = object.find("parameters"); it != object.end() && !it->is_null())
        action.parameters = requireObject(*it, "parameters");
    return action;
}

// Takes a pointer so that a missing field can be passed as null. One malformed action throws and
// so rejects the whole message, not just that action.
std::optional<std::vector<AssistantAction>> actionsFromJson(const ordered_json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_array())
        throw std::invalid_argument("actions is not a list");
    std::vector<AssistantAction> actions;
    for (const ordered_json &item : *value)
        actions.push_back(actionFromJson(item));
    return actions;
}

AssistantMessage messageFromJson(const ordered_json &value, const QDateTime &now)
{
    const ordered_json &object = requireObject(value, "a message");
    AssistantMessage message;
    message.id = text(object, "id");
    message.sender = text(object, "sender");
    message.content = text(object, "content");
    message.timestamp = timeOf(object, "timestamp", now);
    // Only a missing or null type falls back to "message"; an empty string is kept as it is.
    message.type = optionalText(object, "type").value_or(u"message"_s);
    const auto actions = object.find("actions");
    message.actions = actionsFromJson(actions == object.end() ? nullptr : &*actions);
    message.topicKey = optionalText(object, "topicKey");
    return message;
}

// A single bad field fails the whole profile, which AssistantMemory::loadProfile answers with a
// fresh one.
AssistantProfile profileFromJson(const ordered_json &value, const QDateTime &now)
{
    const ordered_json &object = requireObject(value, "a profile");
    AssistantProfile profile;
    profile.userId = text(object, "userId");
    profile.completedTasks = textSet(object, "completedTasks");
    profile.discussedTopics = textSet(object, "discussedTopics");
    if (const auto it = object.find("screenVisits"); it != object.end() && !it->is_null()) {
        for (const auto &[screen, count] : requireObject(*it, "screenVisits").items()) {
            // Tests the JSON number's kind, not its value, so 3.0 is refused just like "3".
            if (!count.is_number_integer())
                throw std::invalid_argument("a screen visit count is not a whole number");
            profile.screenVisits.emplace_back(QString::fromStdString(screen), count.get<qint64>());
        }
    }
    profile.lastInteraction = timeOf(object, "lastInteraction", now);
    // When the count is missing or null, the member keeps the value a new AssistantProfile starts
    // with.
    if (const auto it = object.find("conversationCount"); it != object.end() && !it->is_null()) {
        if (!it->is_number_integer())
            throw std::invalid_argument("conversationCount is not a whole number");
        profile.conversationCount = it->get<qint64>();
    }
    return profile;
}

} // namespace tolvane::assistant
