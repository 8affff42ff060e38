#pragma once

#include "net/authstates.h"

#include <QtCore/QObject>

namespace tolvane::realtime {

/// The application's lifecycle as plain notifications, so the display-free session code can observe it. The UI
/// layer feeds it from the platform (LifecycleAdapter); tests call `notify` directly.
class AppLifecycle final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLifecycle)
public:
    explicit AppLifecycle(QObject *parent = nullptr) : QObject(parent) {}

    net::AppLifecycleState state() const { return m_state; }
    /// Records `state` and tells the observers when it differs from the last one.
    void notify(net::AppLifecycleState state)
    {
        if (state == m_state)
            return;
        m_state = state;
        Q_EMIT changed(state);
    }

Q_SIGNALS:
    void changed(tolvane::net::AppLifecycleState state);

private:
    net::AppLifecycleState m_state = net::AppLifecycleState::resumed;
};

} // namespace tolvane::realtime
