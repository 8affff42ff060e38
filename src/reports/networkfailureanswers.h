#pragma once

// What a person answered when a report of theirs could not reach the server, handed to the screen that sent
// it by the request id of that send.

#include "engine/completion.h"
#include "farm/operationoutcome.h"
#include "reports/datareportoperationscontroller.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>

namespace tolvane::reports {

enum class NetworkFailureAnswer { SaveOffline, Retry, Dismiss };

/// "save_offline", "retry", "dismiss".
QString toString(NetworkFailureAnswer answer);
std::optional<NetworkFailureAnswer> networkFailureAnswerFromName(const QString &name);

/// The answers of the network-failure prompt, one per failed request. The prompt publishes; the screen that
/// sent the report waits for the answer to its own request, whichever of the two comes first.
class NetworkFailureAnswers final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkFailureAnswers)
public:
    /// Answers nobody asked for are kept up to this many (the newest); a screen asks at once or never.
    static constexpr std::size_t kKept = 64;

    explicit NetworkFailureAnswers(QObject *parent = nullptr);
    ~NetworkFailureAnswers() override;

    /// Records the answer to request `id`; a second answer to one request is ignored.
    void publish(farm::RequestId id, NetworkFailureAnswer answer);
    /// The answer to request `id`, once there is one. Dismiss when the board closes first.
    QCoro::Task<NetworkFailureAnswer> answerFor(farm::RequestId id);
    /// Ends every wait with Dismiss; later answers are dropped.
    void close();
    bool isClosed() const { return m_closed; }

private:
    std::shared_ptr<engine::Completion> slot(farm::RequestId id);

    std::map<farm::RequestId, std::shared_ptr<engine::Completion>> m_slots;
    std::deque<farm::RequestId> m_order;
    bool m_closed = false;
};

/// How a person's report submission ended.
struct ReportSubmission {
    /// The outcome of the last send.
    farm::OperationOutcome outcome;
    /// The answer to the network-failure prompt, when the last send got no answer from the server.
    std::optional<NetworkFailureAnswer> answer;

    /// Sent, or kept offline: the wizard that sent it is done.
    bool finished() const
    {
        return outcome.succeeded() || answer == NetworkFailureAnswer::SaveOffline;
    }
};

/// Sends a person's report and follows the prompt when the network fails: "retry" sends the same report map
/// again (as the person's own action), "save offline" and "dismiss" end the submission with that answer.
/// Ends with the last outcome as it stands when the controller or the board goes meanwhile.
template<sync::ReportCreateEvent Kind>
QCoro::Task<ReportSubmission> submitUserReport(DataReportOperationsController &controller,
                                               NetworkFailureAnswers &answers, CreateReport<Kind> event)
{
    QPointer<DataReportOperationsController> reports(&controller);
    QPointer<NetworkFailureAnswers> board(&answers);
    ReportSubmission submission;
    while (reports && board && !reports->isClosed()) {
        CreateReport<Kind> sending = event;
        sending.requestId = farm::nextRequestId();
        sending.origin = ReportOrigin::User;
        farm::OperationOutcome outcome = co_await reports->run(std::move(sending));
        submission.outcome = outcome;
        submission.answer.reset();
        if (outcome.kind != farm::OutcomeKind::NetworkFailure || !board)
            break;
        const NetworkFailureAnswer answer = co_await board->answerFor(outcome.requestId);
        submission.answer = answer;
        if (answer != NetworkFailureAnswer::Retry)
            break;
    }
    co_return submission;
}

} // namespace tolvane::reports
