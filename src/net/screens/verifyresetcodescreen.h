#pragma once

#include "net/screens/accountpage.h"

#include <qcoro/qcorotask.h>

class QPushButton;

namespace tolvane::net {

class FittedLabel;
class FormField;
class ResendCountdown;

/// The second step of password recovery: the code the server mailed. It can be sent again, at most once a
/// minute, and the identifier can be changed. Its texts are fixed English.
class VerifyResetCodeScreen final : public AccountPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VerifyResetCodeScreen)
public:
    VerifyResetCodeScreen(AccountServices &services, QString identifier, QWidget *parent = nullptr);

    const QString &identifier() const { return m_identifier; }
    QString statusMessage() const;
    QColor statusColour() const;
    QString resendLabel() const;
    bool canResend() const;

    QCoro::Task<> submit();
    QCoro::Task<> resend();

private:
    void setStatus(const QString &message, const QColor &colour);

    QString m_identifier;
    FittedLabel *m_status;
    QPushButton *m_resend;
    FormField *m_code;
    ResendCountdown *m_countdown;
};

} // namespace tolvane::net
