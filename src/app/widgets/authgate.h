#pragma once

#include "app/appchoice.h"
#include "app/widgets/appenvironment.h"
#include "net/authstates.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QVBoxLayout;

namespace tolvane::app {

/// Shows the one application of the current auth state, and builds a new one (dropping the old with all it
/// created) whenever the state calls for another application or another signed-in identity, and when the
/// language changes.
class AuthGate final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthGate)
public:
    explicit AuthGate(AppEnvironment &environment, QWidget *parent = nullptr);

    AppKind currentKind() const { return m_kind; }
    QWidget *currentApp() const { return m_app; }
    /// How many applications were built so far.
    int builds() const { return m_builds; }

private:
    void follow();
    /// Drops the application on show and builds the one of the current state.
    void replaceApplication();
    QWidget *build(const net::AuthState &state);

    AppEnvironment &m_environment;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_app;
    net::AuthState m_state;
    AppKind m_kind = AppKind::Loading;
    int m_builds = 0;
};

} // namespace tolvane::app
