#pragma once

#include "account/accountrequests.h"
#include "account/screens/accountpage.h"

#include <qcoro/qcorotask.h>

class QPushButton;

namespace tolvane::account {

class FittedLabel;
class FormField;

/// The last step of password recovery: the new password, typed twice, under the same rule as a sign-up
/// password. It opens only with the proof of a reset code verified in this run of the flow; on success, or
/// when the user goes back, the sign-in screen replaces the flow.
class ResetPasswordScreen final : public AccountPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResetPasswordScreen)
public:
    ResetPasswordScreen(AccountServices &services, VerifiedReset verified, QWidget *parent = nullptr);

    const QString &email() const { return m_verified.email(); }
    QString statusMessage() const;
    QColor statusColour() const;
    bool isBusy() const { return m_busy; }

    QCoro::Task<> submit();

private:
    void setBusy(bool busy);
    void setStatus(const QString &message, const QColor &colour);

    VerifiedReset m_verified;
    FittedLabel *m_status;
    FormField *m_password;
    FormField *m_confirmation;
    QPushButton *m_reset;
    QPushButton *m_backToSignIn;
    bool m_busy = false;
};

} // namespace tolvane::account
