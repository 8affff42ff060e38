/*
 * Turns store state changes into at most one queued `changed()` per event-loop turn for a set of
 * keys. Every store signal runs `check`, which compares a fresh snapshot of each watched key with
 * the one kept in `m_seen`, and `schedule` queues the signal. The snapshots taken at construction
 * are the baseline, so what the store already holds then is not reported.
 */
#include "dashboard/data/carddatawatch.h"

#include <QtCore/QMetaObject>

namespace tolvane::dashboard {

CardDataWatch::CardDataWatch(const engine::StateHolder<DashboardDataState> &store, QStringList keys, QObject *parent)
    : QObject(parent), m_store(store), m_keys(std::move(keys))
{
    for (const QString &key : std::as_const(m_keys))
        m_seen.insert(key, seenOf(m_store.state(), key));
    // The store is held by reference, so it has to outlive this object.
    connect(&m_store, &engine::StateHolderBase::stateChanged, this, &CardDataWatch::check);
}

void CardDataWatch::setKeys(QStringList keys)
{
    if (keys == m_keys)
        return;
    m_keys = std::move(keys);
    m_seen.clear();
    for (const QString &key : std::as_const(m_keys))
        m_seen.insert(key, seenOf(m_store.state(), key));
    schedule();
}

CardDataWatch::Seen CardDataWatch::seenOf(const DashboardDataState &state, const QString &key)
{
    const auto it = state.entries.constFind(key);
    if (it == state.entries.cend())
        return {};
    return {true, it->hasValue, it->value, it->typed, it->status, it->loadedAt, it->farmId};
}

bool CardDataWatch::same(const Seen &a, const Seen &b)
{
    return a.present == b.present && a.hasValue == b.hasValue && a.value.isSameAs(b.value) &&
           a.typed.isSameAs(b.typed) && a.status == b.status &&
           a.loadedAt == b.loadedAt && a.farmId == b.farmId;
}

void CardDataWatch::check()
{
    bool differs = false;
    for (const QString &key : std::as_const(m_keys)) {
        Seen now = seenOf(m_store.state(), key);
        Seen &before = m_seen[key];
        if (!same(now, before)) {
            // Replaced even while a signal is already queued: a value that changes and changes
            // back before delivery still emits once.
            before = std::move(now);
            differs = true;
        }
    }
    if (differs)
        schedule();
}

void CardDataWatch::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the emit, so a slot that calls `setKeys` can queue the next signal.
            m_scheduled = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

} // namespace tolvane::dashboard
