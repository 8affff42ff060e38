#include "realtime/widgets/lifecycleadapter.h"

#include "realtime/applifecycle.h"

#include <QtCore/QEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QWidget>

namespace tolvane::realtime {

net::AppLifecycleState LifecycleAdapter::lifecycleOf(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
    // A desktop window without focus is still on screen and in use (a second window beside it, a dialog of
    // another program): it keeps its live session. Only a hidden or minimised window is in the background.
    case Qt::ApplicationInactive:
        return net::AppLifecycleState::resumed;
    case Qt::ApplicationHidden:
        return net::AppLifecycleState::hidden;
    case Qt::ApplicationSuspended:
        return net::AppLifecycleState::paused;
    }
    return net::AppLifecycleState::resumed;
}

LifecycleAdapter::LifecycleAdapter(AppLifecycle &lifecycle, QWidget *window, QObject *parent)
    : QObject(parent), m_lifecycle(lifecycle), m_window(window)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, &LifecycleAdapter::onApplicationState);
        connect(app, &QCoreApplication::aboutToQuit, this,
                [this] { m_lifecycle.notify(net::AppLifecycleState::detached); });
    }
    if (m_window)
        m_window->installEventFilter(this);
}

void LifecycleAdapter::onApplicationState(Qt::ApplicationState state)
{
    // A minimised window stays hidden whatever focus the application has.
    if (m_window && m_window->isMinimized())
        return;
    m_lifecycle.notify(lifecycleOf(state));
}

bool LifecycleAdapter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::WindowStateChange) {
        if (m_window->isMinimized())
            m_lifecycle.notify(net::AppLifecycleState::hidden);
        else
            m_lifecycle.notify(lifecycleOf(QGuiApplication::applicationState()));
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tolvane::realtime
