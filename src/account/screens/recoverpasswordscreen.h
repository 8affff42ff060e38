#pragma once

#include "account/screens/accountpage.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QPushButton;

namespace tolvane::account {

class BusyButton;
class FittedLabel;
class FormField;

/// The first step of password recovery: the user names the account (e-mail address or user name) and the
/// server mails a reset code. The screen waits for the request and moves on to the code only when it went
/// through; a failure stays on this screen.
class RecoverPasswordScreen final : public AccountPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecoverPasswordScreen)
public:
    RecoverPasswordScreen(AccountServices &services, std::optional<QString> initialIdentifier,
                          QWidget *parent = nullptr);

    QString errorMessage() const;
    QCoro::Task<> submit();

private:
    FittedLabel *m_error;
    FormField *m_identifier;
    BusyButton *m_send;
    QPushButton *m_backToSignIn;
};

} // namespace tolvane::account
