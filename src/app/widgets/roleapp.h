#pragma once

#include "app/appchoice.h"
#include "app/widgets/appenvironment.h"
#include "app/widgets/applicationframe.h"
#include "net/authstates.h"
#include "realtime/sessioncontext.h"

#include <memory>

namespace tolvane::realtime { class NavigatorSessionPrompt; }
namespace tolvane::reports { class ReportSubmissionListener; }
namespace tolvane::app {

class HomeShell;

/// The application of a signed-in owner, manager or worker: it creates the session's state holders, lends
/// them to the realtime session, passes the app's lifecycle to the session watch, and shows the role's home
/// shell. Everything it created goes with it.
class RoleApp final : public ApplicationFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoleApp)
public:
    /// `role` is Owner, Manager or Worker.
    RoleApp(AppEnvironment &environment, AppKind role, QString userId, QWidget *parent = nullptr);
    ~RoleApp() override;

    /// "Tolvanic - Farm Owner", "Tolvanic - Farm Manager" or "Tolvanic - Farm Worker".
    static QString titleFor(AppKind role, const locale::Translations &t);

    AppKind role() const { return m_role; }
    const QString &userId() const { return m_userId; }
    AppSession &session() { return *m_session; }
    HomeShell &shell() const { return *m_shell; }
    const realtime::SessionContext &sessionContext() const { return m_context; }

    /// The root has replaced this application: from now on it lends nothing to the realtime session and
    /// follows nothing; it is deleted right after.
    void retire();
    bool isRetired() const { return m_retired; }

private:
    void onLifecycle(net::AppLifecycleState state);

    AppEnvironment &m_environment;
    AppKind m_role;
    QString m_userId;
    std::unique_ptr<AppSession> m_session;
    realtime::NavigatorSessionPrompt *m_prompt;
    realtime::SessionContext m_context;
    HomeShell *m_shell;
    /// Offers offline saving when a report gets no answer; goes before the holders it watches.
    std::unique_ptr<reports::ReportSubmissionListener> m_reportListener;
    QMetaObject::Connection m_lifecycleSubscription;
    bool m_retired = false;
};

} // namespace tolvane::app
