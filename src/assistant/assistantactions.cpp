/*
 * Decides what the assistant panel's buttons, analysis card and input lead to, without showing
 * anything itself. The first part is plain functions from data to a plan, a route, a card kind or
 * a list of updates, with fallbacks for unknown server words. The second part is two coroutines
 * that hand a text or a card to the controller. Both first go through loadedChat, which starts the
 * chat if needed and waits for it, and both hold the controller through a QPointer because it may
 * be destroyed during that wait.
 */
#include "assistant/assistantactions.h"

#include "assistant/assistantcontroller.h"
#include "assistant/assistantreplies.h"
#include "locale/numberforms.h"
#include "locale/translations.h"
#include "net/authcontroller.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <qcoro/qcorosignal.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::assistant {

namespace {

/// The text of `key` in `parameters`; nullopt when absent or not text.
std::optional<QString> textParameter(const std::optional<nlohmann::ordered_json> &parameters, const char *key)
{
    if (!parameters || !parameters->is_object())
        return std::nullopt;
    const auto it = parameters->find(key);
    if (it == parameters->end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

QString knownOrFirst(const std::optional<QString> &value, const QStringList &known)
{
    // The list must not be empty, because first() needs an element. The comparison is
    // case-sensitive, so "feeding" is unknown and becomes "Feeding".
    return value && known.contains(*value) ? *value : known.first();
}

} // namespace

const QStringList &assistantActivityTypes()
{
    // Built once on first use and returned by reference. The order matters: the first entry is the
    // fallback for an unknown type.
    static const QStringList types{u"Feeding"_s,    u"Cleaning"_s,   u"HealthCheck"_s, u"Medication"_s,
                                   u"ProductionCollection"_s, u"Visitation"_s, u"Transfer"_s, u"Miscellaneous"_s};
    return types;
}

const QStringList &assistantReportTypes()
{
    static const QStringList types{u"Feed"_s,       u"Product"_s,   u"Weight"_s,     u"Health"_s,
                                   u"Sanitation"_s, u"Inventory"_s, u"Visitation"_s, u"Miscellaneous"_s};
    return types;
}

std::optional<AssistantRouteTarget> assistantRouteTarget(const QString &route,
                                                         const std::optional<nlohmann::ordered_json> &parameters)
{
    using R = AssistantRoute;
    // Routes must match exactly. "/report-data" with a reportType of "Weight" gives ReportData
    // with "Weight"; the same route with a number or no parameters gives ReportData with "Feed".
    if (route == u"/create-farm"_s)
        return AssistantRouteTarget{R::CreateFarm, {}};
    if (route == u"/add-flock"_s)
        return AssistantRouteTarget{R::AddFlock, {}};
    if (route == u"/farm"_s)
        return AssistantRouteTarget{R::Farm, {}};
    if (route == u"/record-transaction"_s)
        return AssistantRouteTarget{R::RecordTransaction, {}};
    if (route == u"/create-account"_s)
        return AssistantRouteTarget{R::CreateAccount, {}};
    if (route == u"/schedule-activity"_s)
        return AssistantRouteTarget{
            R::ScheduleActivity, knownOrFirst(textParameter(parameters, "activityType"), assistantActivityTypes())};
    if (route == u"/report-data"_s)
        return AssistantRouteTarget{R::ReportData,
                                    knownOrFirst(textParameter(parameters, "reportType"), assistantReportTypes())};
    return std::nullopt;
}

QString screenKeyLabel(const QString &screenKey, const locale::Translations &t)
{
    static const QStringList known{u"create_farm"_s,          u"add_flock"_s,     u"quick_activity"_s,
                                   u"quick_data_reporting"_s, u"overview_card"_s, u"profile_services"_s};
    // Only listed keys reach the translations: "add_flock" looks up "brask.ask.screens.add_flock",
    // while an unlisted key comes back unchanged.
    return known.contains(screenKey) ? t.translate(u"brask.ask.screens."_s + screenKey) : screenKey;
}

// Plans one of three kinds of action; another kind gives an empty plan that neither closes the
// panel nor sends anything.
AssistantActionPlan planAssistantAction(const AssistantAction &action, const locale::Translations &t)
{
    AssistantActionPlan plan;
    if (action.action == u"navigate"_s) {
        // Set before the route is looked at, so a missing or unknown route still closes the panel
        // and leaves nothing to open.
        plan.closePanel = true;
        if (action.route)
            plan.open = assistantRouteTarget(*action.route, action.parameters);
    } else if (action.action == u"topic"_s) {
        // A topicKey wins over a screenKey when both are present, and only a topicKey is recorded
        // as a topic. With neither, the plan stays empty.
        if (const std::optional<QString> topic = textParameter(action.parameters, "topicKey")) {
            plan.topic = topic;
            plan.ask = t.translate(u"brask.ask.tellMeMore"_s, {{u"topic"_s, *topic}});
        } else if (const std::optional<QString> screen = textParameter(action.parameters, "screenKey")) {
            plan.ask = t.translate(u"brask.ask.howToUse"_s, {{u"screen"_s, screenKeyLabel(*screen, t)}});
        }
    } else if (action.action == u"help"_s) {
        plan.ask = u"help"_s;
    }
    return plan;
}

AnalysisCardKind analysisCardKind(const farm::FarmDataState &farmData, qint64 today)
{
    const farm::FarmDataFields &fields = farm::farmData(farmData);
    // Both are needed: an id may be selected while its farm record is not there.
    if (!fields.selectedFarmId || !fields.farm)
        return AnalysisCardKind::Hidden;
    const std::optional<QString> status = fields.farm->lastAiAnalysisStatus;
    if (status == u"in_progress"_s)
        return AnalysisCardKind::InProgress;
    const std::optional<qint64> date = fields.farm->lastAiAnalysisDate;
    // Only an analysis completed on this very day hides the card. With today at 20000, a completed
    // one dated 19999 gives Analyze again, as does a farm with no status; a failed one gives Retry
    // whatever its date.
    if (status == u"completed"_s && date == today)
        return AnalysisCardKind::Hidden;
    return status == u"failed"_s ? AnalysisCardKind::Retry : AnalysisCardKind::Analyze;
}

bool analysisRunning(const AssistantController &controller)
{
    const auto *loaded = std::get_if<AssistantLoadedState>(&controller.state());
    if (!loaded)
        return false;
    const QString analyzing = controller.replyText(replyTexts::Analyzing);
    // An ordinary question leaves a placeholder of the same Thinking type, so the text is compared
    // too.
    return std::any_of(loaded->messages.begin(), loaded->messages.end(), [&](const AssistantMessage &m) {
        return m.type == messageTypes::Thinking && m.content == analyzing;
    });
}

std::vector<AssistantUpdate> builtInAssistantUpdates(const locale::Translations &t)
{
    // Numbers are formatted in the display locale of the same translations, so that figures and
    // words match.
    const QLocale figures = locale::displayLocale(t);
    const auto update = [&t](const char *name, QString when, QString icon, bool read) {
        // The name selects both texts: "welcome" reads "brask.updates.welcome.title" and
        // "brask.updates.welcome.message".
        const QString key = u"brask.updates."_s + QLatin1StringView(name);
        return AssistantUpdate{t.translate(key + u".title"_s), t.translate(key + u".message"_s), std::move(when),
                               std::move(icon), read};
    };
    return {
        update("welcome", t.translate(u"brask.updates.hoursAgo"_s, {{u"count"_s, figures.toString(2)}}),
               u"celebration"_s, false),
        update("analytics", t.translate(u"timeRelative.yesterday"_s), u"analytics"_s, false),
        update("health", t.translate(u"timeRelative.daysAgo"_s, {{u"0"_s, figures.toString(2)}}),
               u"health_and_safety"_s, true),
    };
}

int unreadUpdates(const std::vector<AssistantUpdate> &updates)
{
    // The built-in list gives 2, since only its "health" entry starts as read.
    return int(std::count_if(updates.begin(), updates.end(), [](const AssistantUpdate &u) { return !u.isRead; }));
}

namespace {

/// Starts the chat when it is not loaded and waits for it (at most `wait`); false when it did not load.
QCoro::Task<bool> loadedChat(QPointer<AssistantController> guard, const net::AuthController &auth, engine::Duration wait)
{
    // Dereferences the guard without a test, so each use has to come after a check that the
    // controller still exists.
    const auto isLoaded = [&] { return std::holds_alternative<AssistantLoadedState>(guard->state()); };
    // A chat already in error is refused here and not reloaded, although startAssistantChat would
    // reload it.
    if (!guard || std::holds_alternative<AssistantErrorState>(guard->state()))
        co_return false;
    if (isLoaded())
        co_return true;
    // Starts nothing when no user is signed in; the loop below then ends at the deadline unless
    // the state changes before.
    startAssistantChat(*guard, auth);
    // What was asked waits for the chat it was asked in; an error or a closed controller ends the wait.
    const QDeadlineTimer deadline(std::chrono::duration_cast<std::chrono::milliseconds>(wait));
    // The controller may be destroyed or closed while this waits, so the guard is tested first on
    // each round. A state change that is neither loaded nor an error just leads to another round.
    while (guard && !guard->isClosed() && !isLoaded()) {
        if (std::holds_alternative<AssistantErrorState>(guard->state()) || deadline.hasExpired())
            co_return false;
        // Wakes on a state change or when the remaining time is up. The lower bound of 1 ms covers
        // the time running out between the check above and this call, so the timeout is never zero
        // or negative.
        const auto changed = co_await qCoro(guard.data(), &engine::StateHolderBase::stateChanged,
                                            std::chrono::milliseconds(std::max<qint64>(1, deadline.remainingTime())));
        Q_UNUSED(changed);
    }
    // The loop also ends when the controller is gone or closed, so all three conditions are tested
    // again, the guard first.
    co_return guard && !guard->isClosed() && isLoaded();
}

} // namespace

QCoro::Task<bool> sendAssistantText(AssistantController &controller, const net::AuthController &auth, QString text,
                                    engine::Duration wait)
{
    // The text is a by-value parameter, so the coroutine owns it across the wait.
    text = text.trimmed();
    if (text.isEmpty())
        co_return false;
    QPointer<AssistantController> guard(&controller);
    if (!co_await loadedChat(guard, auth, wait))
        co_return false;
    // The send is started but not awaited: true means that the chat took the text, not that a
    // reply has come.
    QCoro::Task<> sending = guard->add(AssistantSendMessageEvent{std::move(text)});
    QCoro::connect(std::move(sending), guard.data(), [] {});
    co_return true;
}

QCoro::Task<bool> explainAssistantCard(AssistantController &controller, const net::AuthController &auth,
                                       QString cardKey, QString insight, engine::Duration wait)
{
    QPointer<AssistantController> guard(&controller);
    if (!co_await loadedChat(guard, auth, wait))
        co_return false;
    // As with a typed text, the result does not wait for the event to be handled.
    QCoro::Task<> explaining = guard->add(AssistantExplainCardEvent{std::move(cardKey), std::move(insight)});
    QCoro::connect(std::move(explaining), guard.data(), [] {});
    co_return true;
}

} // namespace tolvane::assistant
