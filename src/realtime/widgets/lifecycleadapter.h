#pragma once

#include "net/authstates.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

class QWidget;

namespace tolvane::realtime {

class AppLifecycle;

/// Feeds the platform's application states into AppLifecycle: active and inactive (unfocused) are resumed,
/// hidden (and a minimised main window) is hidden, suspended is paused, and quitting is detached.
class LifecycleAdapter final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LifecycleAdapter)
public:
    /// `window`, when given, is watched for minimising.
    explicit LifecycleAdapter(AppLifecycle &lifecycle, QWidget *window = nullptr, QObject *parent = nullptr);

    /// The lifecycle state of a platform application state.
    static net::AppLifecycleState lifecycleOf(Qt::ApplicationState state);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onApplicationState(Qt::ApplicationState state);

    AppLifecycle &m_lifecycle;
    QPointer<QWidget> m_window;
};

} // namespace tolvane::realtime
