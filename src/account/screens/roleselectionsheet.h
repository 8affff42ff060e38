#pragma once

#include "account/rolecatalogue.h"

#include <QtWidgets/QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QPushButton;

namespace tolvane::account {

class AccountServices;

/// The panel in which a new account's role is chosen: the available roles, then the coming-soon ones, which
/// can be seen but not chosen. It closes its sheet with the chosen `RoleOption`, or without a value.
class RoleSelectionSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoleSelectionSheet)
public:
    /// `current` is the opener's role; the panel opens with nothing selected all the same.
    RoleSelectionSheet(AccountServices &services, std::optional<RoleOption> current, QWidget *parent = nullptr);

    const std::optional<RoleOption> &selected() const { return m_selected; }
    /// A tap on a role's card: available roles become the selection, coming-soon ones do nothing.
    void select(const RoleOption &role);

private:
    QWidget *roleCard(const RoleOption &role);
    void refreshCards();

    AccountServices &m_services;
    std::optional<RoleOption> m_selected;
    QList<QPair<RoleOption, QWidget *>> m_cards;
    QPushButton *m_confirm;
};

/// Opens the role panel as a sheet over the navigator of `from` and waits: the chosen role, or nullopt when
/// the sheet was closed without one. Throws when there is no navigator to show it in.
QCoro::Task<std::optional<RoleOption>> showRoleSelection(QWidget *from, AccountServices &services,
                                                         std::optional<RoleOption> current);

} // namespace tolvane::account
