#pragma once

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tolvane::engine {
class Channels;
}

namespace tolvane::realtime {

/// The platform's network connectivity, read through the connectivity service channel: the current list of
/// network kinds ("wifi", "ethernet", "mobile", "vpn", "other", "bluetooth", "none") and its changes.
/// One per process; the controllers and the session watch share it.
class ConnectivityMonitor final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnectivityMonitor)
public:
    explicit ConnectivityMonitor(engine::Channels &channels, QObject *parent = nullptr);

    /// The current kinds; nullopt when the service cannot say (no backend counts as online).
    QCoro::Task<std::optional<QStringList>> check();

    /// Online: the list is not empty and holds a kind other than "none".
    static bool isOnline(const QStringList &kinds);

Q_SIGNALS:
    /// A published list that differs from the previous published one, element by element.
    void changed(const QStringList &kinds);

private:
    void onEvent(const QString &channel, const QCborValue &event);

    engine::Channels &m_channels;
    std::optional<QStringList> m_last;
};

} // namespace tolvane::realtime
