#pragma once

#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>

#include "engine/completion.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <concepts>
#include <deque>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace tolvane::engine {

Q_DECLARE_LOGGING_CATEGORY(lcStateHolder)

/// The non-template half of a state holder: the change signal and the open/closed life.
class StateHolderBase : public QObject {
    Q_OBJECT
public:
    explicit StateHolderBase(QObject *parent = nullptr) : QObject(parent) {}
    /// A closed holder ignores new events and the states its running handlers still emit.
    bool isClosed() const { return m_closed; }
    virtual void close() { m_closed = true; }

Q_SIGNALS:
    /// Emitted after `state()` took a new value different from the previous one.
    void stateChanged();

protected:
    bool m_closed = false;
};

/// How a handler runs relative to the holder's other events.
enum class Concurrency {
    Sequential,  ///< queued: starts when every earlier sequential event of this holder has finished
    Overlapping, ///< starts at once, interleaving with whatever else is running
};

/// An event-driven state holder: handlers are registered once per event type, events are added with `add`,
/// and the handlers emit immutable states. An emitted state equal to the current one is not emitted again.
///
/// Handlers are coroutines `QCoro::Task<>(const Event &, Emitter &)`. A handler that waits must check
/// `emit.isActive()` before touching its holder again: the holder may have been closed or destroyed meanwhile.
template<typename State>
class StateHolder : public StateHolderBase {
    struct Core;

public:
    /// Passed to a handler; emits states into the holder while it is alive and open.
    class Emitter {
    public:
        explicit Emitter(std::weak_ptr<Core> core) : m_core(std::move(core)) {}
        void operator()(State state) const
        {
            if (auto core = m_core.lock(); core && core->holder && !core->holder->isClosed())
                core->holder->setState(std::move(state));
        }
        /// False once the holder was closed or destroyed.
        bool isActive() const
        {
            auto core = m_core.lock();
            return core && core->holder && !core->holder->isClosed();
        }

    private:
        std::weak_ptr<Core> m_core;
    };

    explicit StateHolder(State initial, QObject *parent = nullptr)
        : StateHolderBase(parent), m_state(std::move(initial)), m_core(std::make_shared<Core>())
    {
        m_core->holder = this;
    }
    ~StateHolder() override { m_core->holder = nullptr; }

    const State &state() const { return m_state; }

    /// Adds an event. The returned task completes when this event's own handler has finished (or at once when
    /// the holder is closed or has no handler for it), so a caller can wait for the outcome of its own event.
    template<typename Event>
    QCoro::Task<> add(Event event)
    {
        if (isClosed())
            co_return;
        const auto it = m_core->handlers.find(std::type_index(typeid(Event)));
        if (it == m_core->handlers.end()) {
            qCWarning(lcStateHolder) << "no handler for event" << typeid(Event).name();
            co_return;
        }
        auto ticket = std::make_shared<Completion>();
        auto payload = std::make_shared<Event>(std::move(event));
        Registration &registration = it->second;
        Job job{[invoke = registration.invoke, payload, weak = std::weak_ptr<Core>(m_core)]() -> QCoro::Task<> {
                    Emitter emitter(weak);
                    if (emitter.isActive())
                        co_await invoke(static_cast<const void *>(payload.get()), emitter);
                },
                ticket};
        if (registration.concurrency == Concurrency::Overlapping)
            runJob(std::move(job));
        else
            enqueue(std::move(job));
        co_await Completion::wait(std::move(ticket));
    }

protected:
    /// Registers the handler of one event type (a member function of the derived holder).
    template<typename Event, typename Self>
    void on(QCoro::Task<> (Self::*handler)(const Event &, Emitter &), Concurrency concurrency = Concurrency::Sequential)
    {
        Self *self = static_cast<Self *>(this);
        registerHandler<Event>([self, handler](const Event &e, Emitter &emit) { return (self->*handler)(e, emit); },
                               concurrency);
    }

    template<typename Event>
    void on(std::function<QCoro::Task<>(const Event &, Emitter &)> handler,
            Concurrency concurrency = Concurrency::Sequential)
    {
        registerHandler<Event>(std::move(handler), concurrency);
    }

    /// Sets the state from outside a handler (initial loads, stream updates).
    void setState(State state)
    {
        if constexpr (std::equality_comparable<State>) {
            if (state == m_state)
                return;
        }
        m_state = std::move(state);
        Q_EMIT stateChanged();
    }

private:
    using Invoke = std::function<QCoro::Task<>(const void *, Emitter &)>;
    struct Registration {
        Invoke invoke;
        Concurrency concurrency;
    };
    struct Job {
        std::function<QCoro::Task<>()> run;
        std::shared_ptr<Completion> ticket;
    };
    struct Core {
        StateHolder *holder = nullptr;
        std::unordered_map<std::type_index, Registration> handlers;
        std::deque<Job> queue;
        bool pumping = false;
    };

    template<typename Event, typename Handler>
    void registerHandler(Handler handler, Concurrency concurrency)
    {
        m_core->handlers[std::type_index(typeid(Event))] = Registration{
            [handler = std::move(handler)](const void *event, Emitter &emit) -> QCoro::Task<> {
                co_await handler(*static_cast<const Event *>(event), emit);
            },
            concurrency};
    }

    static QCoro::Task<> runJob(Job job)
    {
        try {
            co_await job.run();
        } catch (const std::exception &e) {
            qCWarning(lcStateHolder) << "event handler failed:" << e.what();
        }
        job.ticket->finish();
    }

    void enqueue(Job job)
    {
        m_core->queue.push_back(std::move(job));
        if (!m_core->pumping)
            pump(m_core);
    }

    // Runs the queued sequential events one after another. Holds the core, not the holder, so a holder
    // destroyed mid-event leaves the remaining queue to finish (their handlers see an inactive emitter).
    static QCoro::Task<> pump(std::shared_ptr<Core> core)
    {
        core->pumping = true;
        while (!core->queue.empty()) {
            Job job = std::move(core->queue.front());
            core->queue.pop_front();
            co_await runJob(std::move(job));
        }
        core->pumping = false;
    }

    State m_state;
    std::shared_ptr<Core> m_core;
};

} // namespace tolvane::engine
