/*
 * Runs one creation request at a time and reports its outcome through signals. Two flags carry the
 * state: m_running lasts until the request ends, m_waiting until it ends or the notice timer
 * fires. submit sets both and starts post, which clears them and emits the result; onNotice clears
 * only m_waiting, so a later submit joins the request still under way.
 */
#include "farmdesign/creationsubmission.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>

namespace tolvane::farmdesign {

namespace {

std::optional<qint64> createdFarmId(const farm::OperationOutcome &outcome)
{
    if (outcome.result && outcome.result->farms && !outcome.result->farms->empty())
        return outcome.result->farms->front().farmId.value();
    return std::nullopt;
}

} // namespace

CreationSubmission::CreationSubmission(Run run, CreationSubmissionTimings timings, QObject *parent)
    : QObject(parent), m_run(std::move(run)), m_timings(timings), m_notice(new QTimer(this))
{
    m_notice->setSingleShot(true);
    connect(m_notice, &QTimer::timeout, this, &CreationSubmission::onNotice);
}

CreationSubmission::~CreationSubmission() = default;

void CreationSubmission::submit(nlohmann::ordered_json payload)
{
    if (m_waiting)
        return;
    m_waiting = true;
    // Starting the timer again gives a renewed wait its full notice time, even when no new request
    // is posted.
    m_notice->start(engine::toTimerMs(m_timings.notice));
    // The earlier request may still create the farm: wait for it rather than post another.
    const bool post = !m_running;
    m_running = true;
    Q_EMIT changed();
    if (!post)
        return;
    ++m_posted;
    QCoro::Task<> posting = this->post(std::move(payload));
    Q_UNUSED(posting);
}

QCoro::Task<> CreationSubmission::post(nlohmann::ordered_json payload)
{
    // This object can be destroyed while the request is awaited. The guarded pointer reveals that
    // afterwards, and the local copy of m_run keeps the callable alive until then.
    QPointer<CreationSubmission> self(this);
    const Run run = m_run;
    farm::OperationOutcome outcome;
    try {
        farm::OperationOutcome received = co_await run(std::move(payload));
        outcome = std::move(received);
    } catch (const std::exception &e) {
        outcome.kind = farm::OutcomeKind::Failed;
        outcome.message = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return;
    // The state is reset before the signals go out, so a slot that calls submit on failure posts a
    // new request.
    m_running = false;
    m_waiting = false;
    m_notice->stop();
    Q_EMIT changed();
    switch (outcome.kind) {
    case farm::OutcomeKind::Succeeded:
        Q_EMIT succeeded(createdFarmId(outcome));
        break;
    case farm::OutcomeKind::AccessDenied:
        Q_EMIT denied();
        break;
    case farm::OutcomeKind::Failed:
    case farm::OutcomeKind::NetworkFailure:
        Q_EMIT failed(outcome.message);
        break;
    }
}

void CreationSubmission::onNotice()
{
    if (!m_waiting)
        return;
    m_waiting = false;
    Q_EMIT changed();
    Q_EMIT timedOut();
}

} // namespace tolvane::farmdesign
