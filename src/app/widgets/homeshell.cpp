/*
 * Builds the signed-in home: a shell with a suspension banner above a route that shows loading,
 * failure or the tabs. The route follows the phase of the farm data and swaps its view on each
 * change signal. The shell does its session work in a step queued by its first show event: it
 * starts the realtime watch, subscribes to the auth state and sets off the delayed jobs. Those
 * jobs check again that the shell is on screen when they fire, and retire() ends them. Environment
 * and session are held by reference and must outlive both widgets.
 */
#include "app/widgets/homeshell.h"

#include "app/appservices.h"
#include "app/financeaccess.h"
#include "app/widgets/hometabs.h"
#include "app/widgets/loadingview.h"
#include "app/widgets/shellicons.h"
#include "app/widgets/themes.h"
#include "access/downloadpage.h"
#include "access/screens/accessdeniedlisteners.h"
#include "engine/widgets/look.h"
#include "engine/startuptrace.h"
#include "access/screens/versionwarningdialog.h"

#include <QtCore/QTimer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;
namespace look = tolvane::engine::look;

namespace tolvane::app {

namespace {

// The timer is returned stopped and belongs to `owner`. Calling start() on it again while it runs
// restarts the wait, so several triggers in a row end in one timeout.
QTimer *singleShotTimer(QObject *owner, engine::Duration delay)
{
    auto *timer = new QTimer(owner);
    timer->setSingleShot(true);
    timer->setInterval(engine::toTimerMs(delay));
    return timer;
}

} // namespace

HomeRoute::HomeRoute(AppEnvironment &environment, AppSession &session, AppKind role, QWidget *parent)
    : QWidget(parent),
      m_environment(environment),
      m_session(session),
      m_role(role),
      m_stack(new QStackedLayout(this)),
      m_loading(new LoadingView(environment.services.timings().loading, environment.services.translations().get())),
      m_failed(new QWidget),
      m_failure(nullptr)
{
    setObjectName(u"HomeRoute"_s);
    const locale::Translations &t = *environment.services.translations();
    auto *failedLayout = new QVBoxLayout(m_failed);
    failedLayout->setContentsMargins(32, 32, 32, 32);
    failedLayout->setSpacing(14);
    failedLayout->addStretch();
    failedLayout->addWidget(shellIconLabel(u"cloud_off"_s, 56, engine::look::Error, m_failed));
    auto *title = themedLabel(t.translate(u"home.loadFailed.title"_s), engine::look::font(16, QFont::Bold), m_failed);
    title->setAlignment(Qt::AlignCenter);
    failedLayout->addWidget(title);
    m_failure = engine::look::textLabel(QString(), engine::look::font(11), engine::look::Muted, m_failed);
    m_failure->setObjectName(u"failureMessage"_s);
    m_failure->setAlignment(Qt::AlignCenter);
    failedLayout->addWidget(m_failure);
    auto *retry = new QPushButton(shellIcon(u"refresh"_s, 18, Qt::white), t.translate(u"home.loadFailed.retry"_s),
                                  m_failed);
    retry->setObjectName(u"retryButton"_s);
    retry->setMinimumHeight(44);
    retry->setStyleSheet(engine::look::filledButtonStyle(theme::Primary));
    // Only asks for another attempt. The view changes when the farm data signals its new phase and
    // follow() runs.
    connect(retry, &QPushButton::clicked, this, [this] { m_session.farmData().retry(); });
    failedLayout->addWidget(retry, 0, Qt::AlignHCenter);
    failedLayout->addStretch();

    // The loading and failure views were made without a parent; adding them to the layout makes
    // them children of the route, which then deletes them.
    m_stack->addWidget(m_loading);
    m_stack->addWidget(m_failed);
    connect(&session.farmData(), &FarmDataSource::changed, this, &HomeRoute::follow);
    // The signal tells only of later changes, so the phase already reached has to be applied once
    // by hand.
    follow();
}

HomeTabs *HomeRoute::tabs() const
{
    return m_tabs;
}

void HomeRoute::showEvent(QShowEvent *event)
{
    // Every show queues the check below, and the phase is read when it runs. The route is the
    // context object, so a call still waiting when the route is destroyed is dropped.
    QWidget::showEvent(event);
    // After the first frame: the first load starts only from the initial phase.
    QTimer::singleShot(0, this, [this] {
        if (m_session.farmData().phase() == FarmDataPhase::Initial)
            m_session.farmData().initialize();
    });
}

// Safe to run on every change: while the view stays Home the existing tabs are kept, so a data
// update does not throw away the tab the user is on.
void HomeRoute::follow()
{
    const HomeView view = homeViewFor(m_session.farmData().phase());
    if (view != HomeView::Home && m_tabs) {
        // Coming back later builds the tab view from scratch.
        m_stack->removeWidget(m_tabs);
        // Deletion is deferred because this may run inside a signal that code of the tabs is still
        // handling. The pointer must be cleared by hand, since it would turn null only on the real
        // deletion, and a quick return to Home would then show the old tabs again.
        m_tabs->deleteLater();
        m_tabs = nullptr;
    }
    m_view = view;
    switch (view) {
    case HomeView::Loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case HomeView::Failed:
        // Read anew on each change, so a second failure shows its own message.
        m_failure->setText(m_session.farmData().errorMessage());
        m_stack->setCurrentWidget(m_failed);
        break;
    case HomeView::Home:
        if (!m_tabs) {
            m_tabs = new HomeTabs(m_environment, m_session, m_role);
            m_stack->addWidget(m_tabs);
        }
        m_stack->setCurrentWidget(m_tabs);
        break;
    }
}

// Only builds and connects. The timers stand still and the watch is untouched until the shell has
// been shown.
HomeShell::HomeShell(AppEnvironment &environment, AppSession &session, AppKind role, realtime::SessionContext context,
                     QWidget *parent)
    : QWidget(parent),
      m_environment(environment),
      m_session(session),
      m_context(std::move(context)),
      m_route(new HomeRoute(environment, session, role, this)),
      m_promptTimer(singleShotTimer(this, environment.services.timings().shell.languagePrompt)),
      m_connectTimer(singleShotTimer(this, environment.services.timings().shell.connectAfterSignIn)),
      m_listenersTimer(singleShotTimer(this, environment.services.timings().shell.installDenyListeners))
{
    setObjectName(u"HomeShell"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_suspendedBanner = engine::look::textLabel(
        environment.services.translations()->translate(u"staff.suspendedNotice"_s), engine::look::font(13, QFont::Medium),
        Qt::white, this);
    m_suspendedBanner->setObjectName(u"SuspendedBanner"_s);
    m_suspendedBanner->setWordWrap(true);
    m_suspendedBanner->setAlignment(Qt::AlignCenter);
    m_suspendedBanner->setStyleSheet(u"QLabel#SuspendedBanner { background: %1; padding: 10px 16px; }"_s.arg(
        engine::look::Red.name()));
    layout->addWidget(m_suspendedBanner);
    layout->addWidget(m_route, 1);
    // Suspension depends on both the auth state and the farm data, hence the two connections; this
    // call covers the state in force before either of them changes.
    showSuspension();
    connect(&session.auth(), &engine::StateHolderBase::stateChanged, this, &HomeShell::showSuspension);
    connect(&session.farmData(), &FarmDataSource::changed, this, &HomeShell::showSuspension);

    connect(m_promptTimer, &QTimer::timeout, this, [this] {
        // The settings are read again after the delay, so the chooser gets the language code of
        // this moment and is left out if they are no longer loaded.
        const auto *loaded = std::get_if<settings::SettingsLoaded>(&m_session.settings().state());
        if (isOnScreen() && loaded && m_environment.hooks.showLanguageChooser)
            m_environment.hooks.showLanguageChooser(this, loaded->languageCode);
    });
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        if (!isOnScreen())
            return;
        QCoro::Task<> connecting = m_environment.services.sessionWatch().connectOnce(m_context);
        Q_UNUSED(connecting);
    });
    connect(m_listenersTimer, &QTimer::timeout, this, [this] {
        if (isOnScreen())
            m_environment.denyListeners.install(this, m_session.access(), m_environment.services.translations(),
                                                m_session.denialSources());
    });
    // Changes before the first frame are passed over, because firstFrame() makes the same check
    // itself.
    connect(&session.settings(), &engine::StateHolderBase::stateChanged, this, [this] {
        if (m_firstFrameDone)
            checkLanguagePrompt();
    });
}

// Runs while the timers, which are child objects, still exist; Qt deletes children only later in
// the destruction.
HomeShell::~HomeShell()
{
    retire();
}

void HomeShell::retire()
{
    // The watch and the listeners belong to the environment, not to this shell. Without this
    // guard, a shell retired early and deleted later would tear down what its successor has
    // started by then.
    if (m_retired)
        return;
    m_retired = true;
    // Before the first frame this handle is still empty, and disconnecting it does nothing.
    disconnect(m_authSubscription);
    m_promptTimer->stop();
    m_connectTimer->stop();
    m_listenersTimer->stop();
    m_environment.services.sessionWatch().teardownAll();
    m_environment.denyListeners.remove();
}

bool HomeShell::isOnScreen() const
{
    return !m_retired && isVisible();
}

void HomeShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows, such as a return from being hidden, must not start the session work a second
    // time.
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    engine::startup::markAfterPaint(this, "home shell loading view painted");
    QTimer::singleShot(0, this, &HomeShell::firstFrame);
}

void HomeShell::firstFrame()
{
    if (!isOnScreen())
        return;
    // Set before the prompt check, and from here on the settings handler acts as well. It differs
    // from m_firstFrameSeen, which only says that the step was queued.
    m_firstFrameDone = true;
    checkLanguagePrompt();
    // Not waited for: the watch reports its own failures and keeps retrying.
    QCoro::Task<> starting = m_environment.services.sessionWatch().connectIfSignedIn(m_context);
    Q_UNUSED(starting);
    // Subscribed only now, so a sign-in already in force is left to connectIfSignedIn above and
    // onAuthState handles just the changes that follow. The handle is kept for retire().
    m_authSubscription =
        connect(&m_session.auth(), &engine::StateHolderBase::stateChanged, this, &HomeShell::onAuthState);
    m_listenersTimer->start();
    showVersionWarning();
}

void HomeShell::checkLanguagePrompt()
{
    const auto *loaded = std::get_if<settings::SettingsLoaded>(&m_session.settings().state());
    // Settings that are not loaded yet leave the flag unset, so a later change tries again. Once
    // the prompt is scheduled, further changes return here, and one shell schedules it at most
    // once.
    if (m_prompted || !loaded || !loaded->showLanguageDialog)
        return;
    m_prompted = true;
    m_promptTimer->start();
}

void HomeShell::showSuspension()
{
    m_suspendedBanner->setVisible(memberSuspended(m_session.auth().state(), m_session.farmData()));
}

// Acts on two states and ignores any other, so a passing state neither connects nor tears down.
void HomeShell::onAuthState()
{
    const net::AuthState &state = m_session.auth().state();
    if (std::holds_alternative<net::Authenticated>(state)) {
        showVersionWarning();
        // The connection waits for its delay, while the version check above starts at once.
        m_connectTimer->start();
    } else if (std::holds_alternative<net::Unauthenticated>(state)) {
        m_environment.services.sessionWatch().teardownAll();
    }
}

void HomeShell::showVersionWarning()
{
    AppServices &services = m_environment.services;
    engine::Channels *channels = &services.channels();
    // Captures the channels instead of the shell, so the download action does not depend on this
    // widget still being there.
    access::VersionWarnings::Target target = access::versionWarningTarget(this, services.translations(), [channels] {
        QCoro::Task<> opening = access::openDownloadPage(*channels);
        Q_UNUSED(opening);
    });
    QCoro::Task<> checking = services.versionWarnings().showFromToken(services.auth(), services.session(), target);
    Q_UNUSED(checking);
}

} // namespace tolvane::app
