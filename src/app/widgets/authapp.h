#pragma once

#include "app/widgets/applicationframe.h"

class QStackedLayout;

namespace tolvane::app {

class LoadingView;

/// The application of a user who is not signed in: the sign-in screen (or the loading view while a sign-in or
/// sign-out runs) and the account routes. A change of language or theme mode starts its navigation again from
/// the first page; any other settings change leaves it alone.
class AuthApp final : public ApplicationFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthApp)
public:
    explicit AuthApp(AppServices &services, QWidget *parent = nullptr);

    /// "auth_", the language code, "_" and the theme mode: what the navigation is built for.
    QString identity() const;
    /// How many times the navigation was built (1 after construction).
    int buildCount() const { return m_builds; }

protected:
    void settingsChanged(const FrameSettings &previous) override;

private:
    void build();
    /// Tells the user when the sign-out that led here may have left tokens in the key store.
    void reportSignOut();

    int m_builds = 0;
};

/// The first page of the account application: the loading view while the auth state is AuthLoading, the
/// sign-in screen otherwise.
class AuthHome final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AuthHome)
public:
    explicit AuthHome(AppServices &services, QWidget *parent = nullptr);
    bool showsLoading() const;

private:
    void follow();

    AppServices &m_services;
    QStackedLayout *m_stack;
    LoadingView *m_loading;
    QWidget *m_signIn;
};

} // namespace tolvane::app
