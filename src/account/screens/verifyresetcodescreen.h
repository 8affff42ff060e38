#pragma once

#include "account/screens/codeentrypage.h"

#include <qcoro/qcorotask.h>

namespace tolvane::account {

/// The second step of password recovery: the code the server mailed. It can be sent again, at most once a
/// minute, and the identifier can be changed. Its texts are fixed English.
class VerifyResetCodeScreen final : public CodeEntryPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VerifyResetCodeScreen)
public:
    VerifyResetCodeScreen(AccountServices &services, QString identifier, QWidget *parent = nullptr);

    const QString &identifier() const { return m_identifier; }

    QCoro::Task<> submit();
    QCoro::Task<> resend();

private:
    QString m_identifier;
};

} // namespace tolvane::account
