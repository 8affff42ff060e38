/*
 * Serves the analytics header's topic chips and the texts of the coming-soon screens from fixed
 * tables. A topic key is turned into a text segment, and the segment into translation keys whose
 * English is read from the English table, while the texts shared by the topics carry their English
 * inline. The tables are function-local statics, built on first use and returned by reference, so
 * callers may hold on to them.
 */
#include "dashboard/cards/analyticstopics.h"

#include "locale/translations.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace tolvane::dashboard {

const std::vector<AnalyticsTopic> &analyticsTopics()
{
    static const std::vector<AnalyticsTopic> topics{
        {u"feed"_s, u"analytics.feed"_s, u"grass"_s, 0xFF4CAF50},
        {u"produce"_s, u"analytics.produce"_s, u"egg"_s, 0xFFFF9800},
        {u"health"_s, u"analytics.health"_s, u"health_and_safety"_s, 0xFFF44336},
        {u"efficacy"_s, u"analytics.efficacy"_s, u"speed"_s, 0xFF2196F3},
    };
    return topics;
}

AnalyticsTopicTexts analyticsTopicTexts(const QString &topicKey)
{
    const QString key = topicKey.toLower();
    QString segment = u"default"_s;
    // Segment names are the chip keys except for "efficacy": it leads to keys such as
    // "analytics.comingSoon.efficiency.title", so a renamed chip needs a matching change here or
    // it falls to "default".
    if (key == u"feed" || key == u"produce" || key == u"health")
        segment = key;
    else if (key == u"efficacy")
        segment = u"efficiency"_s;
    // The English of the topic's texts is the English table's.
    static const std::shared_ptr<const locale::Translations> english = locale::Translations::load(u"en"_s);
    const QString prefix = u"analytics.comingSoon."_s + segment + u'.';
    const auto text = [&](const QString &name) { return TopicText{prefix + name, english->translate(prefix + name)}; };
    AnalyticsTopicTexts texts{segment, text(u"title"_s), text(u"description"_s), {}};
    // Slots 0 to 2 take the keys ending in "feature1" to "feature3".
    for (int i = 0; i < 3; ++i)
        texts.features[i] = text(u"feature"_s + QString::number(i + 1));
    return texts;
}

const AnalyticsSharedTexts &analyticsSharedTexts()
{
    static const AnalyticsSharedTexts texts{
        {u"analytics.comingSoon.header.title"_s, u"Coming Soon"_s},
        {u"analytics.comingSoon.subtitle"_s, u"Advanced analytics in development"_s},
        {u"analytics.comingSoon.featuresTitle"_s, u"What's Coming"_s},
        {u"analytics.comingSoon.developmentStatus"_s, u"In Development"_s},
        {u"analytics.comingSoon.releaseMessage"_s, u"Coming in the next few days"_s},
        {u"analytics.comingSoon.button.gotIt"_s, u"Got It"_s},
    };
    return texts;
}

QStringList analyticsBackdropEmoji()
{
    return {u"🐔"_s, u"🐄"_s, u"🌽"_s, u"🐷"_s, u"🐑"_s, u"🌾"_s};
}

} // namespace tolvane::dashboard
