#pragma once

#include "assistant/assistantrecords.h"

#include <QtCore/QString>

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

namespace replyTexts {
inline const QString Thinking = QStringLiteral("💭 Thinking...");
inline const QString Analyzing = QStringLiteral("🤔 Analyzing...");
inline const QString Received = QStringLiteral("I received your message!");
inline const QString ChatRefused = QStringLiteral("Sorry, I encountered an error.");
inline const QString Connecting =
    QStringLiteral("⚠️ Sorry, I'm having trouble connecting right now. Please try again in a moment.");
inline const QString AnalysisStarted =
    QStringLiteral("I've started a deep analysis of your farm! 🔍 This will take a few minutes.");
inline const QString AnalysisRefused = QStringLiteral("Failed to start farm analysis. Please try again.");
inline const QString AnalysisNetwork =
    QStringLiteral("📡 Network connection issue. Please check your internet and try again.");
inline const QString AnalysisFailed =
    QStringLiteral("Sorry, I encountered an error starting the analysis. Please try again later.");
inline const QString NoFarmSelected =
    QStringLiteral("No farm is selected. Open a farm first, then ask me to analyze it.");
} // namespace replyTexts

/// Whether a typed text asks for the farm analysis instead of a chat reply.
bool asksForAnalysis(const QString &text);
/// The "rate_limited" text: `nextAvailable` is the server's text, or nullopt for "tomorrow" (or, with
/// `fromError`, the line that a new analysis may be asked for tomorrow).
QString rateLimitedText(const std::optional<QString> &nextAvailable, bool fromError);
/// The explanation of a dashboard card: its key in capitals as a bold line, then the insight.
QString cardExplanation(const QString &cardKey, const QString &insight);

/// A message of the assistant made now; `id` is the time in milliseconds since 1970 unless given.
AssistantMessage braskMessage(const QDateTime &now, QString type, QString content,
                              std::optional<std::vector<AssistantAction>> actions = std::nullopt,
                              std::optional<QString> id = std::nullopt);
AssistantMessage buildFarmCreatedMessage(const QDateTime &now, const QString &farmName);
AssistantMessage buildFlockAddedMessage(const QDateTime &now, const QString &flockName);

} // namespace tolvane::assistant
