#pragma once

#include "account/screens/codeentrypage.h"

#include <qcoro/qcorotask.h>

namespace tolvane::account {

/// The second step of signing up: the code mailed to the address. A verified code replaces the whole
/// navigation with the registration screen; the code can be sent again at most once a minute.
class EmailConfirmationScreen final : public CodeEntryPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmailConfirmationScreen)
public:
    EmailConfirmationScreen(AccountServices &services, QString email, QWidget *parent = nullptr);

    const QString &email() const { return m_email; }

    QCoro::Task<> submit();
    QCoro::Task<> resend();

private:
    QString m_email;
};

} // namespace tolvane::account
