#include "assistant/assistantreplies.h"

using namespace Qt::StringLiterals;

namespace tolvane::assistant {

namespace {

AssistantAction navigate(const QString &label, const QString &route)
{
    return AssistantAction{label, u"navigate"_s, route, std::nullopt};
}

AssistantAction topic(const QString &label, const char *topicKey)
{
    return AssistantAction{label, u"topic"_s, std::nullopt, nlohmann::ordered_json{{"topicKey", topicKey}}};
}

} // namespace

bool asksForAnalysis(const QString &text)
{
    static const QStringList phrases{u"analyze my farm"_s,  u"analyze farm"_s,    u"deep analysis"_s,
                                     u"farm analysis"_s,    u"analyse my farm"_s, u"analyse farm"_s};
    const QString lower = text.toLower();
    for (const QString &phrase : phrases) {
        if (lower.contains(phrase))
            return true;
    }
    return false;
}

QString rateLimitedText(const std::optional<QString> &nextAvailable, bool fromError)
{
    const QString next = fromError ? u"🔄 You can request a new analysis tomorrow."_s
                                   : u"🔄 Next analysis available: "_s + nextAvailable.value_or(u"tomorrow"_s);
    return QStringList{u"⏰ **Analysis Already Complete Today**"_s,
                       u"Great news! Your farm has already been analyzed today and your insights are ready."_s,
                       u"📊 Check your dashboard widgets to see the latest AI insights."_s, next,
                       u"Each farm gets one comprehensive analysis per day to ensure thorough, quality insights."_s}
        .join(u"\n\n"_s);
}

QString cardExplanation(const QString &cardKey, const QString &insight)
{
    return u"📊 **"_s + QString(cardKey).replace(u'_', u' ').toUpper() + u"**\n\n"_s + insight;
}

AssistantMessage braskMessage(const QDateTime &now, QString type, QString content,
                              std::optional<std::vector<AssistantAction>> actions, std::optional<QString> id)
{
    AssistantMessage message;
    message.id = id.value_or(QString::number(now.toMSecsSinceEpoch()));
    message.sender = senders::Brask;
    message.content = std::move(content);
    message.timestamp = now;
    message.type = std::move(type);
    message.actions = std::move(actions);
    return message;
}

AssistantMessage buildFarmCreatedMessage(const QDateTime &now, const QString &farmName)
{
    return braskMessage(
        now, messageTypes::Celebration,
        u"🎊 Fantastic! \""_s + farmName +
            u"\" is now set up digitally! \n\nYou're off to a great start! Now let's add your animals to make this "
            u"farm come alive. Think of this as moving your real flocks into their digital homes! 🐔🐄"_s,
        std::vector<AssistantAction>{navigate(u"Add My Animals"_s, u"/add-flock"_s),
                                     navigate(u"Explore My Farm"_s, u"/farm"_s),
                                     topic(u"Skip For Now"_s, "screen_navigation")});
}

AssistantMessage buildFlockAddedMessage(const QDateTime &now, const QString &flockName)
{
    return braskMessage(
        now, messageTypes::Progress,
        u"🐾 Excellent! \""_s + flockName +
            u"\" is now part of your digital farm!\n\nYou're doing great! Your farm is taking shape. Want to see "
            u"your progress? Check out the Farm Screen where you can see your new animals in action! \n\nOr we can "
            u"set up some optional features to make your experience even better! 📊"_s,
        std::vector<AssistantAction>{navigate(u"View My Farm"_s, u"/farm"_s),
                                     topic(u"Set Up Finance Accounts"_s, "financial_setup"),
                                     topic(u"Learn About Activities"_s, "activity_scheduling"),
                                     topic(u"Show Me Around"_s, "screen_navigation")});
}

} // namespace tolvane::assistant
