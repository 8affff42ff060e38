#pragma once

#include <QtCore/QObject>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <any>
#include <memory>

namespace tolvane::engine {

/// A one-shot result that coroutines can wait for: a page's or sheet's value, an event's outcome.
class Completion final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Completion)
public:
    Completion() = default;
    bool isDone() const { return m_done; }
    /// Completes with `value` (empty = closed without a value). Later calls are ignored.
    void finish(std::any value = {})
    {
        if (m_done)
            return;
        m_done = true;
        m_value = std::move(value);
        Q_EMIT finished();
    }
    const std::any &value() const { return m_value; }

    /// Waits for the completion; keeps it alive while waiting.
    static QCoro::Task<std::any> wait(std::shared_ptr<Completion> completion)
    {
        if (!completion->isDone())
            co_await qCoro(completion.get(), &Completion::finished);
        co_return completion->value();
    }

Q_SIGNALS:
    void finished();

private:
    bool m_done = false;
    std::any m_value;
};

} // namespace tolvane::engine
