#pragma once

#include "net/screens/accountpage.h"

#include <qcoro/qcorotask.h>

class QPushButton;

namespace tolvane::net {

class FittedLabel;
class FormField;
class ResendCountdown;

/// The second step of signing up: the code mailed to the address. A verified code replaces the whole
/// navigation with the registration screen; the code can be sent again at most once a minute.
class EmailConfirmationScreen final : public AccountPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailConfirmationScreen)
public:
    EmailConfirmationScreen(AccountServices &services, QString email, QWidget *parent = nullptr);

    const QString &email() const { return m_email; }
    QString message() const;
    QColor messageColour() const;
    QString resendLabel() const;
    bool canResend() const;

    QCoro::Task<> submit();
    QCoro::Task<> resend();

private:
    void setMessage(const QString &message, const QColor &colour);

    QString m_email;
    FittedLabel *m_message;
    FormField *m_code;
    QPushButton *m_resend;
    ResendCountdown *m_countdown;
};

} // namespace tolvane::net
