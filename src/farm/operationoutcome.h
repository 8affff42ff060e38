#pragma once

// The outcome shape every operation controller (farm, activity, data report, finance) follows: each event
// carries a request id, every state it leads to echoes that id, and `run(event)` hands the caller the outcome
// of its own event - never the next success or failure of whatever else shares the controller.

#include "access/accessdenial.h"
#include "access/featureaccessdecision.h"
#include "access/operationtitles.h"
#include "engine/stateholder.h"
#include "locale/translations.h"
#include "sync/syncresult.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>


namespace tolvane::farm {

/// Identifies one event added to an operation controller. 0 is "none"; `nextRequestId` never returns it.
using RequestId = quint64;

/// A request id unique within the process, across every controller.
RequestId nextRequestId();

enum class OutcomeKind {
    Succeeded,      ///< done; `message` is the success text
    Failed,         ///< refused by the server, or failed here; `message` is the failure text
    AccessDenied,   ///< the access check refused; `denial` says why, nothing was sent
    NetworkFailure, ///< no answer from the server (refused connection, time-out, reply lost after sending)
};

/// Words an outcome in a table's language.
using Wording = std::function<QString(const locale::Translations &)>;

/// How one request ended, as the screen that asked for it sees it.
struct OperationOutcome {
    RequestId requestId = 0;
    OutcomeKind kind = OutcomeKind::Failed;
    QString message;
    std::optional<access::AccessDenial> denial{};
    /// The server's parsed reply, when it answered with success.
    std::shared_ptr<const sync::SyncResult> result{};
    /// The server applied the change: true whenever it answered with success, even when the local step that
    /// followed failed (the screen must not offer to send it again).
    bool serverApplied = false;
    /// Writing the reply into the local database failed for at least one kind; the next sync repairs the copy
    /// (operation replies never move change marks).
    bool localWriteFailed = false;

    /// Words the message in a table's language, where the controller wrote it from the tables (`message` keeps
    /// the English for the logs); unset where `message` is all there is, such as the server's own words.
    Wording wording{};

    bool succeeded() const { return kind == OutcomeKind::Succeeded; }
};

/// The English table. An outcome's message, which the logs, the offline queue and callers without a language
/// keep, is its wording in English.
const locale::Translations &englishTexts();

/// Words `key` with `params` filled in, by whichever table is given.
Wording wordsOf(QString key, locale::TranslationParams params = {});
/// The same with one or two named values.
Wording wordsOf(QString key, const QString &name, const QString &value);
Wording wordsOf(QString key, const QString &name, const QString &value, const QString &name2, const QString &value2);

/// Words that read the same in every table: the server's own reason, a detail that has no table text.
Wording sameWords(QString text);
/// Words `key` with `error`'s words in the same table as its "{error}" (a failure prefix and its reason).
Wording wordsAround(QString key, Wording error);

/// Gives the outcome its wording and, as its message, that wording in English.
void setWording(OperationOutcome &outcome, Wording words);

/// "Succeeded", "Failed", "AccessDenied", "NetworkFailure".
QString toString(OutcomeKind kind);

/// The text a person reads of an outcome: the language's own for a request that got no answer (the API
/// layer's English stays in the outcome for the logs), the outcome's wording in the language where the
/// controller gave one, the outcome's message otherwise.
QString shownText(const OperationOutcome &outcome, const locale::Translations &t);
/// `shownText` of a failed outcome.
QString shownFailureText(const OperationOutcome &outcome, const locale::Translations &t);

/// The outcome kind of a failure: NetworkFailure for a request that got no answer, Failed otherwise.
OutcomeKind failureKindOf(const std::exception &error);

/// The request id a controller's state echoes: its `requestId` member, 0 for a state without one (idle).
template<typename StateVariant>
RequestId requestIdIn(const StateVariant &state)
{
    return std::visit(
        [](const auto &s) -> RequestId {
            if constexpr (requires { s.requestId; })
                return s.requestId;
            else
                return 0;
        },
        state);
}

/// The base of every operation controller: a state holder whose handlers report each request's outcome with
/// `report`, and whose callers wait for their own with `run`. Events are structs with a `requestId` member.
template<typename State>
class OperationController : public engine::StateHolder<State> {
public:
    using Emitter = typename engine::StateHolder<State>::Emitter;

    explicit OperationController(State initial, QObject *parent = nullptr)
        : engine::StateHolder<State>(std::move(initial), parent), m_waiting(std::make_shared<Waiting>())
    {
    }

    /// Adds `event` (with a fresh request id unless it carries one) and waits for its own outcome. When the
    /// controller is closed or destroyed before the event ends, the outcome is `closedOutcome`.
    template<typename Event>
    QCoro::Task<OperationOutcome> run(Event event)
    {
        if (event.requestId == 0)
            event.requestId = nextRequestId();
        const RequestId id = event.requestId;
        // The record outlives the controller, so a run whose controller went still ends.
        std::shared_ptr<Waiting> waiting = m_waiting;
        (*waiting)[id] = std::nullopt;
        co_await this->add(std::move(event));
        std::optional<OperationOutcome> outcome = std::move((*waiting)[id]);
        waiting->erase(id);
        if (!outcome)
            co_return closedOutcome(id);
        co_return std::move(*outcome);
    }

    /// The failure of request `id` whose controller closed before it ended, worded from the tables.
    static OperationOutcome closedOutcome(RequestId id)
    {
        OperationOutcome closed{id, OutcomeKind::Failed, {}, {}, {}, false, false, {}};
        setWording(closed, wordsOf(QStringLiteral("farmOutcomes.stopped")));
        return closed;
    }
    /// Its English, for callers that make such an outcome themselves.
    static QString closedText() { return closedOutcome(0).message; }

protected:
    /// The access check of an operation: true when the feature is allowed; otherwise the state
    /// `Denied{featureCode, title, required role, id}` is emitted and the denial reported. The title is the
    /// English table's words for the code (the no-access dialog words it by the code in the chosen language).
    template<typename Denied>
    bool accessAllowed(access::AccessController &access, qint64 featureCode, RequestId id, Emitter &emit)
    {
        const access::FeatureAccessDecision decision = access::FeatureAccessDecision::evaluate(access, featureCode);
        if (decision.allowed)
            return true;
        const QString title = access::operationTitle(featureCode, QString(), englishTexts());
        emit(Denied{featureCode, title, decision.requiredRole, id});
        report(OperationOutcome{id, OutcomeKind::AccessDenied, title,
                                access::AccessDenial{featureCode, title, decision.requiredRole}, {}, false, false, {}});
        return false;
    }

    /// Records the outcome of request `outcome.requestId` for its `run`; outcomes nobody waits for are dropped.
    void report(OperationOutcome outcome)
    {
        if (auto it = m_waiting->find(outcome.requestId); it != m_waiting->end())
            it->second = std::move(outcome);
    }

private:
    using Waiting = std::unordered_map<RequestId, std::optional<OperationOutcome>>;
    std::shared_ptr<Waiting> m_waiting;
};

} // namespace tolvane::farm
