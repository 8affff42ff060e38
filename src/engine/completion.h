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

    /// Waits until `sender` emits `signal` or is destroyed: true when it emitted. A plain wait for a signal is
    /// never resumed when its sender dies first, and keeps whatever its frame holds alive for good.
    template<typename Sender, typename Signal>
    static QCoro::Task<bool> signalOrDestroyed(Sender *sender, Signal signal)
    {
        auto done = std::make_shared<Completion>();
        Completion *raw = done.get();
        QObject::connect(sender, signal, raw, [raw] { raw->finish(true); });
        QObject::connect(sender, &QObject::destroyed, raw, [raw] { raw->finish(false); });
        const std::any outcome = co_await wait(std::move(done));
        co_return outcome.has_value() && std::any_cast<bool>(outcome);
    }

Q_SIGNALS:
    void finished();

private:
    bool m_done = false;
    std::any m_value;
};

} // namespace tolvane::engine
