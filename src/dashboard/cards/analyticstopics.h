#pragma once

// The analytics dashboard's four topic chips and the texts of each topic's coming-soon screen.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <vector>

namespace tolvane::dashboard {

/// A chip of the analytics header.
struct AnalyticsTopic {
    QString key;
    QString labelKey;
    /// A Material Icons name.
    QString icon;
    /// 0xAARRGGBB.
    quint32 colour;
};

/// feed, produce, health, efficacy, in header order.
const std::vector<AnalyticsTopic> &analyticsTopics();

/// A translated text with its English default (used only when the lookup itself fails).
struct TopicText {
    QString key;
    QString english;
};

/// The texts of a topic's coming-soon screen. The topic key is compared lower-cased; "efficacy" takes the
/// "efficiency" texts, an unknown topic the "default" ones.
struct AnalyticsTopicTexts {
    /// "feed", "produce", "health", "efficiency" or "default".
    QString segment;
    TopicText title;
    TopicText description;
    std::array<TopicText, 3> features;
};
AnalyticsTopicTexts analyticsTopicTexts(const QString &topicKey);

/// The texts every topic shares, under "analytics.comingSoon.".
struct AnalyticsSharedTexts {
    TopicText headerTitle;
    TopicText subtitle;
    TopicText featuresTitle;
    TopicText developmentStatus;
    TopicText releaseMessage;
    TopicText gotIt;
};
const AnalyticsSharedTexts &analyticsSharedTexts();

/// The six backdrop emoji of the analytics coming-soon screen.
QStringList analyticsBackdropEmoji();

} // namespace tolvane::dashboard
