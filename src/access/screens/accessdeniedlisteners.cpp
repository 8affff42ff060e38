/*
 * Turns denials reported by state holders into one dialog at a time. A state change makes the
 * listener ask its source for the current denial, showAccessDeniedDialog claims the single dialog
 * slot, and openDialog builds the panel on a later turn of the event loop. The flag
 * m_dialogShowing ties these steps together: it is set before the deferral and has to be cleared
 * on every path that ends without an open dialog. install must be undone by remove before it can
 * take effect again.
 */
#include "access/screens/accessdeniedlisteners.h"

#include "locale/translations.h"
#include "engine/widgets/navigator.h"
#include "access/accesscontroller.h"
#include "access/featureaccessdecision.h"
#include "access/operationtitles.h"
#include "engine/widgets/dialoghost.h"
#include "access/screens/noaccesspanel.h"

#include <QtCore/QTimer>

using namespace Qt::StringLiterals;

namespace tolvane::access {

AccessDeniedListeners::AccessDeniedListeners(QObject *parent) : QObject(parent) {}

void AccessDeniedListeners::install(QWidget *context, AccessController &access,
                                    std::shared_ptr<const locale::Translations> translations,
                                    std::vector<DenialSource> sources)
{
    // A repeated call is ignored as a whole, including its context, translations and sources;
    // moving to another shell takes remove() first.
    if (m_installed)
        return;
    m_access = &access;
    m_translations = std::move(translations);
    // The listeners can outlive the shell. Once it is destroyed this pointer reads null, and
    // showAccessDeniedDialog returns before claiming the slot.
    const QPointer<QWidget> shell(context);
    for (DenialSource &source : sources) {
        if (!source.holder)
            continue;
        // The source is asked afresh on each state change, so a denial it still reports at a later
        // change is shown again if no dialog is up by then. The connection is kept because
        // remove() needs it to disconnect the lambda.
        m_listeners.append(connect(source.holder, &engine::StateHolderBase::stateChanged, this,
                                   [this, shell, current = std::move(source.currentDenial)] {
                                       const std::optional<AccessDenial> denial = current();
                                       if (denial && m_access)
                                           showAccessDeniedDialog(shell, *m_access, m_translations, *denial);
                                   }));
    }
    m_installed = true;
}

void AccessDeniedListeners::remove()
{
    for (const QMetaObject::Connection &listener : std::as_const(m_listeners))
        disconnect(listener);
    m_listeners.clear();
    m_installed = false;
    m_dialogShowing = false;
}

void AccessDeniedListeners::showAccessDeniedDialog(QWidget *context, AccessController &access,
                                                   std::shared_ptr<const locale::Translations> translations,
                                                   const AccessDenial &denial)
{
    if (m_dialogShowing || !context)
        return;
    // Set before the deferred step, so a second denial in the same turn of the event loop is dropped.
    m_dialogShowing = true;
    // The context and the controller may be destroyed before the timer fires, so the lambda holds
    // guarded pointers and openDialog tests them again.
    const QPointer<QWidget> guarded(context);
    const QPointer<AccessController> guardedAccess(&access);
    QTimer::singleShot(0, this, [this, guarded, guardedAccess, translations = std::move(translations), denial] {
        openDialog(guarded, guardedAccess, translations, denial);
    });
}

void AccessDeniedListeners::openDialog(const QPointer<QWidget> &context, const QPointer<AccessController> &access,
                                       const std::shared_ptr<const locale::Translations> &translations,
                                       const AccessDenial &denial)
{
    engine::Navigator *navigator = context ? engine::navigatorFor(context) : nullptr;
    // Each early exit releases the slot; otherwise every later denial would be dropped until
    // remove().
    if (!navigator || !access) {
        m_dialogShowing = false;
        return;
    }
    // The controllers refuse under English titles (they go to the log too); the dialog words them by code.
    const std::shared_ptr<const locale::Translations> t = translations ? translations : locale::Translations::identity();
    // Both texts stay readable with the identity table: operationTitle gives back denial.title,
    // and accessDeniedMessage switches to the English sentence.
    auto *panel = new NoAccessPanel(*access, t, denial.featureCode, operationTitle(denial.featureCode, denial.title, *t),
                                    accessDeniedMessage(denial.requiredRole, *t));
    // The dialog box behind it has the same surface colour and the rounded corners.
    panel->setStyleSheet(u"#NoAccessPanel { background:transparent; }"_s);
    const QPointer<NoAccessPanel> guardedPanel(panel);
    const QPointer<engine::Navigator> guardedNavigator(navigator);
    const std::shared_ptr<engine::Completion> closed = engine::showCentredDialog(navigator, panel, false);
    if (!closed) {
        m_dialogShowing = false;
        return;
    }
    // The slot is released both here and by the finished signal below, which also covers a dialog
    // that ends without the back action. Clearing it twice does no harm.
    panel->setBackAction([this, guardedPanel, guardedNavigator] {
        m_dialogShowing = false;
        if (guardedNavigator && guardedPanel)
            guardedNavigator->finish(guardedPanel);
    });
    connect(closed.get(), &engine::Completion::finished, this, [this] { m_dialogShowing = false; });
}

} // namespace tolvane::access
