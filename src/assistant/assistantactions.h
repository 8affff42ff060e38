#pragma once

#include "assistant/assistantrecords.h"
#include "engine/timings.h"
#include "farm/farmdatastates.h"

#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace tolvane::net {
class AuthController;
}
namespace tolvane::locale {
class Translations;
}

// What the assistant panel does with the buttons under the assistant's messages, its analysis card and its
// input, apart from showing them.
namespace tolvane::assistant {

class AssistantController;

/// The screens an assistant message may open. The shell binds each to its screen; features never know each
/// other.
enum class AssistantRoute { CreateFarm, AddFlock, Farm, RecordTransaction, CreateAccount, ScheduleActivity, ReportData };

struct AssistantRouteTarget {
    AssistantRoute route;
    /// The activity type of ScheduleActivity, the report type of ReportData; empty for the others.
    QString argument;
    bool operator==(const AssistantRouteTarget &) const = default;
};

/// The activity types the scheduling screens offer, and the report types of the reporting hub (its kinds
/// without "Report"); the first of each is what a message without a known type opens.
const QStringList &assistantActivityTypes();
const QStringList &assistantReportTypes();

/// The screen a route opens, nullopt for a route the program does not know. A missing or unknown
/// "activityType" or "reportType" takes the first of its list ("Feeding", "Feed"): the server's words are not
/// the program's to trust.
std::optional<AssistantRouteTarget> assistantRouteTarget(const QString &route,
                                                         const std::optional<nlohmann::ordered_json> &parameters);

/// The label of a screen key in "How do I use …?" in the language of `t`; the key itself for one the program
/// does not know.
QString screenKeyLabel(const QString &screenKey, const locale::Translations &t);

/// What one button does.
struct AssistantActionPlan {
    bool closePanel = false;
    /// Opened after the panel closed.
    std::optional<AssistantRouteTarget> open;
    /// Recorded as discussed before `ask` is sent.
    std::optional<QString> topic;
    /// Sent to the chat as if typed.
    std::optional<QString> ask;
    bool operator==(const AssistantActionPlan &) const = default;
};
/// What `action` does; its question goes to the chat as the user's own words, so it is worded in the language of
/// `t`, as the user would have typed it.
AssistantActionPlan planAssistantAction(const AssistantAction &action, const locale::Translations &t);

/// What the farm analysis card shows for the open farm.
enum class AnalysisCardKind { Hidden, InProgress, Analyze, Retry };
/// `today` is the day number of now.
AnalysisCardKind analysisCardKind(const farm::FarmDataState &farmData, qint64 today);

/// Whether the assistant is starting an analysis now (its placeholder is in the chat).
bool analysisRunning(const AssistantController &controller);

/// An entry of the Updates tab: built into the program, read marks live only as long as the panel.
struct AssistantUpdate {
    QString title;
    QString message;
    QString timestamp; ///< shown as it stands
    QString icon; ///< a Material Icons name
    bool isRead;
    bool operator==(const AssistantUpdate &) const = default;
};
std::vector<AssistantUpdate> builtInAssistantUpdates(const locale::Translations &t);
int unreadUpdates(const std::vector<AssistantUpdate> &updates);

/// Sends a typed text: blanks at both ends removed, nothing for an empty one. A loaded chat takes it at once;
/// a chat not loaded yet is started and the text waits for it (at most `wait`; it is dropped only when the
/// chat has not loaded by then, or loading failed). The error state sends nothing. False when nothing was
/// sent.
QCoro::Task<bool> sendAssistantText(AssistantController &controller, const net::AuthController &auth, QString text,
                                    engine::Duration wait);
/// "Ask the assistant" on a card: the chat gets the card's explanation message with its insight text, as soon
/// as it is loaded (a chat not loaded yet is started; at most `wait`). False when the chat did not load.
QCoro::Task<bool> explainAssistantCard(AssistantController &controller, const net::AuthController &auth,
                                       QString cardKey, QString insight, engine::Duration wait);

} // namespace tolvane::assistant
