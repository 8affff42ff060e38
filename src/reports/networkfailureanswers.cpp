/*
 * Pairs a failed request with its answer through a completion stored under the request id. publish
 * and answerFor both go through slot, so whichever comes first creates the completion and the
 * other finds it. A waiter removes its slot after reading the answer; uncollected answers are
 * trimmed as new slots are added. close ends open waits with Dismiss.
 */
#include "reports/networkfailureanswers.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::reports {

QString toString(NetworkFailureAnswer answer)
{
    switch (answer) {
    case NetworkFailureAnswer::SaveOffline:
        return u"save_offline"_s;
    case NetworkFailureAnswer::Retry:
        return u"retry"_s;
    case NetworkFailureAnswer::Dismiss:
        break;
    }
    return u"dismiss"_s;
}

std::optional<NetworkFailureAnswer> networkFailureAnswerFromName(const QString &name)
{
    for (const NetworkFailureAnswer answer :
         {NetworkFailureAnswer::SaveOffline, NetworkFailureAnswer::Retry, NetworkFailureAnswer::Dismiss})
        if (toString(answer) == name)
            return answer;
    return std::nullopt;
}

NetworkFailureAnswers::NetworkFailureAnswers(QObject *parent) : QObject(parent) {}

NetworkFailureAnswers::~NetworkFailureAnswers()
{
    close();
}

std::shared_ptr<engine::Completion> NetworkFailureAnswers::slot(farm::RequestId id)
{
    auto it = m_slots.find(id);
    if (it != m_slots.end())
        return it->second;
    auto completion = std::make_shared<engine::Completion>();
    m_slots.emplace(id, completion);
    m_order.push_back(id);
    // Only answers already given are let go; a slot somebody waits on stays whatever its age.
    while (m_order.size() > kKept) {
        // Takes the first finished id from the old end. When no slot is finished the loop stops,
        // and the board stays above kKept.
        const auto oldest = std::find_if(m_order.begin(), m_order.end(), [this](farm::RequestId key) {
            const auto found = m_slots.find(key);
            return found == m_slots.end() || found->second->isDone();
        });
        if (oldest == m_order.end())
            break;
        m_slots.erase(*oldest);
        m_order.erase(oldest);
    }
    return completion;
}

void NetworkFailureAnswers::publish(farm::RequestId id, NetworkFailureAnswer answer)
{
    if (m_closed || id == 0)
        return;
    slot(id)->finish(answer);
}

QCoro::Task<NetworkFailureAnswer> NetworkFailureAnswers::answerFor(farm::RequestId id)
{
    if (m_closed)
        co_return NetworkFailureAnswer::Dismiss;
    // This shared pointer keeps the completion alive during the wait, even after close has emptied
    // the map.
    std::shared_ptr<engine::Completion> completion = slot(id);
    // The board may be destroyed while the coroutine is suspended; the pointer then reads null and
    // the members are left alone.
    QPointer<NetworkFailureAnswers> self(this);
    const std::any value = co_await engine::Completion::wait(completion);
    if (self) {
        self->m_slots.erase(id);
        std::erase(self->m_order, id);
    }
    // A value of another type, or none, makes the cast return null and counts as Dismiss.
    const NetworkFailureAnswer *answer = std::any_cast<NetworkFailureAnswer>(&value);
    co_return answer ? *answer : NetworkFailureAnswer::Dismiss;
}

void NetworkFailureAnswers::close()
{
    if (m_closed)
        return;
    // Set before any waiter resumes, so one that asks again gets Dismiss at once instead of
    // opening a new slot.
    m_closed = true;
    // Finishing a slot resumes its waiter, which edits the map: finish copies.
    const auto slots = std::exchange(m_slots, {});
    m_order.clear();
    for (const auto &[id, completion] : slots)
        completion->finish(NetworkFailureAnswer::Dismiss);
}

} // namespace tolvane::reports
