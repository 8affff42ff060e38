#pragma once

#include "app/widgets/appenvironment.h"
#include "net/authstates.h"

#include <QtWidgets/QWidget>

#include <memory>

namespace tolvane::access { class AccessDeniedListeners; }
namespace tolvane::realtime { class LifecycleAdapter; }
namespace tolvane::app {

class AppServices;
class AuthGate;

/// The top of the view tree: it holds the program's services for as long as it lives, passes lifecycle
/// changes of a signed-in user to the auth controller, and hosts the gate that picks the application.
class AppRoot final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppRoot)
public:
    AppRoot(std::unique_ptr<AppServices> services, ShellHooks hooks = {}, QWidget *parent = nullptr);
    ~AppRoot() override;

    AppServices &services() { return *m_services; }
    AuthGate &gate() const { return *m_gate; }
    AppEnvironment &environment() { return *m_environment; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onLifecycle(net::AppLifecycleState state);
    /// Right to left for the languages written so, left to right otherwise.
    void applyLanguageDirection();

    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<access::AccessDeniedListeners> m_denyListeners;
    std::unique_ptr<AppEnvironment> m_environment;
    realtime::LifecycleAdapter *m_lifecycleAdapter = nullptr;
    AuthGate *m_gate;
};

} // namespace tolvane::app
