#include "dashboard/cards/analyticstopics.h"

#include <map>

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
    struct Defaults {
        const char16_t *title;
        const char16_t *description;
        const char16_t *features[3];
    };
    static const std::map<QString, Defaults> defaults{
        {u"feed"_s,
         {u"Feed Analytics",
          u"Transform how you understand nutrition with precision feed analytics. Optimize every grain for maximum "
          u"growth and sustainability impact.",
          {u"Real-time feed efficiency tracking", u"Growth correlation analysis", u"Sustainability impact assessment"}}},
        {u"produce"_s,
         {u"Production Intelligence",
          u"Decode peak performance secrets with comprehensive production insights. Reveal patterns that drive "
          u"profitability and quality.",
          {u"Production forecasting", u"Quality metrics analysis", u"Seasonal trend insights"}}},
        {u"health"_s,
         {u"Health Monitoring",
          u"Turn animal wellness into predictive science. Monitor health patterns and prevent issues before they "
          u"impact your farm.",
          {u"Predictive health modeling", u"Disease pattern recognition", u"Vaccination optimization"}}},
        {u"efficiency"_s,
         {u"Farm Efficiency",
          u"Unlock your farm's hidden potential with efficiency optimization. Identify bottlenecks and maximize "
          u"sustainable growth.",
          {u"Resource utilization optimization", u"Labor efficiency tracking", u"Energy consumption analysis"}}},
        {u"default"_s,
         {u"Advanced Analytics",
          u"Revolutionary analytics to transform your farming experience with data-driven insights and optimization.",
          {u"Advanced data visualizations", u"Predictive analytics", u"Performance optimization"}}},
    };
    const QString key = topicKey.toLower();
    QString segment = u"default"_s;
    if (key == u"feed" || key == u"produce" || key == u"health")
        segment = key;
    else if (key == u"efficacy")
        segment = u"efficiency"_s;
    const Defaults &d = defaults.at(segment);
    const QString prefix = u"analytics.comingSoon."_s + segment + u'.';
    AnalyticsTopicTexts texts{segment,
                              {prefix + u"title"_s, QString::fromUtf16(d.title)},
                              {prefix + u"description"_s, QString::fromUtf16(d.description)},
                              {}};
    for (int i = 0; i < 3; ++i)
        texts.features[i] = {prefix + u"feature"_s + QString::number(i + 1), QString::fromUtf16(d.features[i])};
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
