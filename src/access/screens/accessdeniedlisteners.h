#pragma once

#include "access/accessdenial.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <vector>

namespace tolvane::locale { class Translations; }
namespace tolvane::access {

class AccessController;

/// The global deny listeners: they watch the operation controllers and turn each access-denied state into
/// one modal dialog with the operation's title and the role it requires. One per process, shared by the home
/// shells; a denial that arrives while a dialog is showing is dropped, not queued.
class AccessDeniedListeners final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccessDeniedListeners)
public:
    explicit AccessDeniedListeners(QObject *parent = nullptr);

    /// Watches `sources` (the farm, data-report, activity and finance operation controllers, in that order)
    /// and shows every dialog over `context`. Does nothing while already installed.
    void install(QWidget *context, AccessController &access, std::shared_ptr<const locale::Translations> translations,
                 std::vector<DenialSource> sources);
    /// Stops every listener; the next shell that asks installs them again.
    void remove();
    /// Shows the dialog for `denial` over `context` after the current event, unless one is showing already or
    /// the context has gone. The dialog's panel reads the required role from `access`.
    void showAccessDeniedDialog(QWidget *context, AccessController &access,
                                std::shared_ptr<const locale::Translations> translations, const AccessDenial &denial);

    bool isInstalled() const { return m_installed; }
    bool isDialogShowing() const { return m_dialogShowing; }
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }

private:
    void openDialog(const QPointer<QWidget> &context, const QPointer<AccessController> &access,
                    const std::shared_ptr<const locale::Translations> &translations, const AccessDenial &denial);

    QList<QMetaObject::Connection> m_listeners;
    bool m_installed = false;
    bool m_dialogShowing = false;
    QPointer<AccessController> m_access;
    std::shared_ptr<const locale::Translations> m_translations;
};

} // namespace tolvane::access
