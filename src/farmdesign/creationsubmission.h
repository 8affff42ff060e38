#pragma once

#include "engine/timings.h"
#include "farm/operationoutcome.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class QTimer;

namespace tolvane::farmdesign {

struct CreationSubmissionTimings {
    /// How long the wizard waits before it says the creation is taking long.
    engine::Duration notice{std::chrono::seconds(30)};
};

/// One creation request of the farm creation wizard and its wait. The request's own outcome decides: a
/// success, also one arriving after the notice, leads to the success step; a failure shows its text with
/// Retry; a denial ends the wait at once (the application's deny dialog says why). After the notice the
/// request may still reach the server, so Retry then waits for it again instead of posting a second farm.
class CreationSubmission final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreationSubmission)
public:
    using Run = std::function<QCoro::Task<farm::OperationOutcome>(nlohmann::ordered_json payload)>;

    explicit CreationSubmission(Run run, CreationSubmissionTimings timings = {}, QObject *parent = nullptr);
    ~CreationSubmission() override;

    /// Posts `payload` unless a request is still running; in that case only waits for it again.
    void submit(nlohmann::ordered_json payload);

    /// The wizard is waiting: the review shows its busy form and the wizard cannot be closed.
    bool isWaiting() const { return m_waiting; }
    /// A request is on its way (also after the notice); no second one is posted meanwhile.
    bool isRunning() const { return m_running; }
    /// How many requests were posted.
    int requestsPosted() const { return m_posted; }

Q_SIGNALS:
    void changed();
    /// The farm exists on the server; `farmId` is the created farm's id when the reply named it.
    void succeeded(std::optional<qint64> farmId);
    /// The request ended without a farm; `message` is the failure's text, shown with Retry.
    void failed(const QString &message);
    /// No outcome within the notice time; the request may still end either way.
    void timedOut();
    /// The user's role may not create farms.
    void denied();

private:
    QCoro::Task<> post(nlohmann::ordered_json payload);
    void onNotice();

    Run m_run;
    CreationSubmissionTimings m_timings;
    QTimer *m_notice;
    bool m_waiting = false;
    bool m_running = false;
    int m_posted = 0;
};

} // namespace tolvane::farmdesign
