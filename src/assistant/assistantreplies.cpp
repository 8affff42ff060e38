/*
 * Writes the assistant's own messages and texts, and recognises a typed request for the farm
 * analysis. Wording comes from the translation tables passed in, and the one thing kept between
 * calls is a constant phrase list. Both event reactions go through braskMessage, which fills in
 * sender, time and id, and they attach buttons made by the two local helpers.
 */
#include "assistant/assistantreplies.h"

#include "locale/translations.h"

using namespace Qt::StringLiterals;

namespace tolvane::assistant {

namespace {

AssistantAction navigate(const QString &label, const QString &route)
{
    return AssistantAction{label, u"navigate"_s, route, std::nullopt};
}

// The doubled braces make nlohmann build an object with one key, such as {"topicKey":
// "financial_setup"}; the route stays unset because a topic opens no screen.
AssistantAction topic(const QString &label, const char *topicKey)
{
    return AssistantAction{label, u"topic"_s, std::nullopt, nlohmann::ordered_json{{"topicKey", topicKey}}};
}

} // namespace

bool asksForAnalysis(const QString &text)
{
    // Phrases must be lower case, since they are compared with the lower-cased text. "Please
    // ANALYZE my farm" matches, while "analyze the farm" contains none of them and stays an
    // ordinary chat message.
    static const QStringList phrases{u"analyze my farm"_s,  u"analyze farm"_s,    u"deep analysis"_s,
                                     u"farm analysis"_s,    u"analyse my farm"_s, u"analyse farm"_s};
    const QString lower = text.toLower();
    for (const QString &phrase : phrases) {
        if (lower.contains(phrase))
            return true;
    }
    return false;
}

QString rateLimitedText(const locale::Translations &t, const std::optional<QString> &nextAvailable, bool fromError)
{
    // fromError is tested first, so a server time passed along with it is ignored. The chosen line
    // becomes the fourth of five paragraphs.
    const QString next =
        fromError ? t.translate(u"brask.rateLimited.tomorrowLine"_s)
                  : t.translate(u"brask.rateLimited.next"_s,
                                {{u"when"_s, nextAvailable.value_or(t.translate(u"brask.rateLimited.tomorrow"_s))}});
    return QStringList{t.translate(u"brask.rateLimited.title"_s), t.translate(u"brask.rateLimited.ready"_s),
                       t.translate(u"brask.rateLimited.dashboard"_s), next, t.translate(u"brask.rateLimited.oncePerDay"_s)}
        .join(u"\n\n"_s);
}

QString cardExplanation(const QString &cardKey, const QString &insight)
{
    // Works on a copy because replace changes the string in place: "egg_rate" becomes "EGG RATE".
    return u"📊 **"_s + QString(cardKey).replace(u'_', u' ').toUpper() + u"**\n\n"_s + insight;
}

AssistantMessage braskMessage(const QDateTime &now, QString type, QString content,
                              std::optional<std::vector<AssistantAction>> actions, std::optional<QString> id)
{
    AssistantMessage message;
    // Two messages built with the same `now` share an id unless the caller passes one.
    message.id = id.value_or(QString::number(now.toMSecsSinceEpoch()));
    message.sender = senders::Brask;
    message.content = std::move(content);
    message.timestamp = now;
    message.type = std::move(type);
    message.actions = std::move(actions);
    return message;
}

AssistantMessage buildFarmCreatedMessage(const locale::Translations &t, const QDateTime &now, const QString &farmName)
{
    const QString name = farmName.isEmpty() ? t.translate(u"brask.events.yourFarm"_s) : farmName;
    // The skip button carries the "screen_navigation" topic rather than a "dismiss" action.
    return braskMessage(now, messageTypes::Celebration, t.translate(u"brask.events.farmCreated"_s, {{u"name"_s, name}}),
                        std::vector<AssistantAction>{navigate(t.translate(u"brask.actions.addMyAnimals"_s), u"/add-flock"_s),
                                                     navigate(t.translate(u"brask.actions.exploreMyFarm"_s), u"/farm"_s),
                                                     topic(t.translate(u"brask.actions.skipForNow"_s), "screen_navigation")});
}

AssistantMessage buildFlockAddedMessage(const locale::Translations &t, const QDateTime &now, const QString &flockName)
{
    const QString name = flockName.isEmpty() ? t.translate(u"brask.events.yourFlock"_s) : flockName;
    return braskMessage(
        now, messageTypes::Progress, t.translate(u"brask.events.flockAdded"_s, {{u"name"_s, name}}),
        std::vector<AssistantAction>{navigate(t.translate(u"brask.actions.viewMyFarm"_s), u"/farm"_s),
                                     topic(t.translate(u"brask.actions.setUpFinance"_s), "financial_setup"),
                                     topic(t.translate(u"brask.actions.learnActivities"_s), "activity_scheduling"),
                                     topic(t.translate(u"brask.actions.showMeAround"_s), "screen_navigation")});
}

} // namespace tolvane::assistant
