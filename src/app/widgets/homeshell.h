#pragma once

#include "app/appchoice.h"
#include "app/farmdatasource.h"
#include "app/widgets/appenvironment.h"
#include "realtime/sessioncontext.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QStackedLayout;
class QTimer;

namespace tolvane::app {

class HomeTabs;
class LoadingView;

/// The home route of a role: it asks the farm data for its first load, shows the loading view until the data
/// is there, the tab view once it is, and the failure with a retry when loading failed. The tab view is made
/// afresh whenever the route comes back to it.
class HomeRoute final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeRoute)
public:
    HomeRoute(AppEnvironment &environment, AppSession &session, AppKind role, QWidget *parent = nullptr);

    HomeView view() const { return m_view; }
    /// The tab view while the home view shows; null otherwise.
    HomeTabs *tabs() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow();

    AppEnvironment &m_environment;
    AppSession &m_session;
    AppKind m_role;
    HomeView m_view = HomeView::Loading;
    QStackedLayout *m_stack;
    LoadingView *m_loading;
    QWidget *m_failed;
    QLabel *m_failure;
    QPointer<HomeTabs> m_tabs;
};

/// The shell of a signed-in application: once it is on screen it offers the first-run language chooser,
/// starts the realtime session watch, follows the auth state (a sign-in makes sure of the session, a sign-out
/// tears the watch down), installs the global access-denied listeners and shows the app-version warning. Its
/// body is the role's home route. Going away ends its subscription, the session watch and the listeners.
class HomeShell final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HomeShell)
public:
    HomeShell(AppEnvironment &environment, AppSession &session, AppKind role, realtime::SessionContext context,
              QWidget *parent = nullptr);
    ~HomeShell() override;

    HomeRoute &homeRoute() const { return *m_route; }
    bool languagePromptScheduled() const { return m_prompted; }
    bool firstFrameDone() const { return m_firstFrameDone; }

    /// The shell is being replaced: ends its subscription and timers, the session watch and the global
    /// listeners now. Runs once; the destructor runs it when nobody did.
    void retire();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void firstFrame();
    void checkLanguagePrompt();
    void onAuthState();
    void showVersionWarning();
    /// The red line over the tabs while the member's access to the farm is suspended.
    void showSuspension();
    bool isOnScreen() const;

    AppEnvironment &m_environment;
    AppSession &m_session;
    realtime::SessionContext m_context;
    HomeRoute *m_route;
    QLabel *m_suspendedBanner = nullptr;
    QMetaObject::Connection m_authSubscription;
    QTimer *m_promptTimer;
    QTimer *m_connectTimer;
    QTimer *m_listenersTimer;
    bool m_prompted = false;
    bool m_firstFrameSeen = false;
    bool m_firstFrameDone = false;
    bool m_retired = false;
};

} // namespace tolvane::app
