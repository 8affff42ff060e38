#pragma once

// What a person answered when a report of theirs could not reach the server, handed to the screen that sent
// it by the request id of that send.

#include "engine/completion.h"
#include "farm/operationoutcome.h"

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

/// The answer to request `id` on `answers`; Dismiss when the board is gone. For the screens that wait on it
/// through a hook (a plain function that returns this keeps nothing of its caller).
QCoro::Task<NetworkFailureAnswer> answerOn(QPointer<NetworkFailureAnswers> answers, farm::RequestId id);

} // namespace tolvane::reports
