#pragma once

#include "assistant/assistantrecords.h"

#include <QtCore/QString>

namespace tolvane::locale { class Translations; }

// The assistant's own messages: the reactions to farm events, the analysis refusals and the card explanations.
namespace tolvane::assistant {

namespace messageTypes {
inline const QString Message = QStringLiteral("message");
inline const QString Thinking = QStringLiteral("thinking");
inline const QString Text = QStringLiteral("text");
inline const QString Error = QStringLiteral("error");
inline const QString RateLimited = QStringLiteral("rate_limited");
inline const QString AnalysisStarted = QStringLiteral("analysis_started");
inline const QString WidgetContext = QStringLiteral("widget_context");
inline const QString Celebration = QStringLiteral("celebration");
inline const QString Progress = QStringLiteral("progress");
} // namespace messageTypes

// The keys of the assistant's fixed replies in the translation tables.
namespace replyTexts {
inline const QString Thinking = QStringLiteral("brask.replies.thinking");
inline const QString Analyzing = QStringLiteral("brask.replies.analyzing");
inline const QString Received = QStringLiteral("brask.replies.received");
inline const QString ChatRefused = QStringLiteral("brask.replies.chatRefused");
inline const QString Connecting = QStringLiteral("brask.replies.connecting");
inline const QString AnalysisStarted = QStringLiteral("brask.replies.analysisStarted");
inline const QString AnalysisRefused = QStringLiteral("brask.replies.analysisRefused");
inline const QString AnalysisNetwork = QStringLiteral("brask.replies.analysisNetwork");
inline const QString AnalysisFailed = QStringLiteral("brask.replies.analysisFailed");
inline const QString NoFarmSelected = QStringLiteral("brask.replies.noFarmSelected");
inline const QString InitFailed = QStringLiteral("brask.replies.initFailed");
} // namespace replyTexts

/// Whether a typed text asks for the farm analysis instead of a chat reply.
bool asksForAnalysis(const QString &text);
/// The "rate_limited" text: `nextAvailable` is the server's text, or nullopt for "tomorrow" (or, with
/// `fromError`, the line that a new analysis may be asked for tomorrow).
QString rateLimitedText(const locale::Translations &t, const std::optional<QString> &nextAvailable, bool fromError);
/// The explanation of a dashboard card: its key in capitals as a bold line, then the insight.
QString cardExplanation(const QString &cardKey, const QString &insight);

/// A message of the assistant made now; `id` is the time in milliseconds since 1970 unless given.
AssistantMessage braskMessage(const QDateTime &now, QString type, QString content,
                              std::optional<std::vector<AssistantAction>> actions = std::nullopt,
                              std::optional<QString> id = std::nullopt);
/// The reactions to a farm or a flock the user made; an empty name reads as "your farm" / "your flock".
AssistantMessage buildFarmCreatedMessage(const locale::Translations &t, const QDateTime &now, const QString &farmName);
AssistantMessage buildFlockAddedMessage(const locale::Translations &t, const QDateTime &now, const QString &flockName);

} // namespace tolvane::assistant
