#pragma once

#include "account/screens/accountpage.h"

#include <functional>

class QPushButton;

namespace tolvane::account {

class FittedLabel;
class FormField;
class ResendCountdown;

/// What the two screens that take a mailed code share: the status line, a code field that takes digits only,
/// and the resend button, which a successful resend locks for a minute while it counts down.
class CodeEntryPage : public AccountPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CodeEntryPage)
public:
    QString statusMessage() const;
    QColor statusColour() const;
    QString resendLabel() const;
    bool canResend() const;

protected:
    /// `resendText` is the idle label of the resend button; `countingText` its label with n seconds to go.
    CodeEntryPage(AccountServices &services, double veil, const QString &codeLabel, QString resendText,
                  std::function<QString(int)> countingText, QWidget *parent);

    FittedLabel *statusLine() const { return m_status; }
    FormField *codeField() const { return m_code; }
    QPushButton *resendButton() const { return m_resend; }

    void setStatus(const QString &message, const QColor &colour);
    /// After a successful resend: the button stays disabled until the countdown has run out.
    void lockResend();

private:
    QString m_resendText;
    FittedLabel *m_status;
    FormField *m_code;
    QPushButton *m_resend;
    ResendCountdown *m_countdown;
};

} // namespace tolvane::account
