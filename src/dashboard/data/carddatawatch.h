#pragma once

#include "dashboard/data/dashboarddatastate.h"
#include "engine/stateholder.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>

namespace tolvane::dashboard {

/// Watches some data keys of the dashboard state and emits `changed()` once per event-loop turn when the value
/// (by identity), the status, the load time or the farm of one of them changed. Cards redraw in place on it,
/// and parse list values only then.
class CardDataWatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CardDataWatch)
public:
    CardDataWatch(const engine::StateHolder<DashboardDataState> &store, QStringList keys, QObject *parent = nullptr);

    const QStringList &keys() const { return m_keys; }
    /// Watches other keys (a farm switch renames "data_reports_<farm>"); counts as a change when they differ.
    void setKeys(QStringList keys);

Q_SIGNALS:
    void changed();

private:
    struct Seen {
        bool present = false;
        bool hasValue = false;
        farm::Immutable<nlohmann::json> value{};
        TypedValue typed{};
        ComputationStatus status = ComputationStatus::notStarted;
        QDateTime loadedAt{};
        qint64 farmId = 0;
    };
    static Seen seenOf(const DashboardDataState &state, const QString &key);
    static bool same(const Seen &a, const Seen &b);
    void check();
    void schedule();

    const engine::StateHolder<DashboardDataState> &m_store;
    QStringList m_keys;
    QHash<QString, Seen> m_seen;
    bool m_scheduled = false;
};

} // namespace tolvane::dashboard
