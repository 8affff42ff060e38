#include "account/screens/resetpasswordscreen.h"

#include "account/accountrules.h"
#include "account/accountservices.h"
#include "account/screens/accountnavigation.h"
#include "account/screens/accountstyle.h"
#include "account/screens/fittedlabel.h"
#include "account/screens/formfield.h"
#include "account/screens/signinscreen.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::account {

ResetPasswordScreen::ResetPasswordScreen(AccountServices &services, VerifiedReset verified, QWidget *parent)
    : AccountPage(services, 0.70, parent), m_verified(std::move(verified))
{
    QVBoxLayout *form = nullptr;
    addCard(0.75, &form);
    m_status = new FittedLabel(this);
    m_status->setObjectName(u"StatusLine"_s);
    m_password = new FormField(u"Password"_s, u"newPassword"_s, FormField::Kind::Password);
    m_confirmation = new FormField(u"Confirm New Password"_s, u"confirmPassword"_s, FormField::Kind::Password);
    m_reset = new QPushButton(u"Reset Password"_s);
    m_reset->setObjectName(u"Primary"_s);

    form->addWidget(m_status);
    form->addWidget(m_password);
    form->addWidget(m_confirmation);
    form->addWidget(m_reset);

    FormField::revealTogether({m_password, m_confirmation});
    connect(m_reset, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_confirmation->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
}

QString ResetPasswordScreen::statusMessage() const
{
    return m_status->text();
}

QColor ResetPasswordScreen::statusColour() const
{
    return m_status->colour();
}

void ResetPasswordScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_reset->setEnabled(!busy);
}

void ResetPasswordScreen::setStatus(const QString &message, const QColor &colour)
{
    m_status->setMessage(message, colour);
}

QCoro::Task<> ResetPasswordScreen::submit()
{
    if (m_busy)
        co_return;
    const QString password = m_password->text();
    const bool passwordOk = m_password->setError(rules::newPassword(password));
    const bool confirmationOk =
        m_confirmation->setError(rules::newPasswordConfirmation(m_confirmation->text(), password));
    if (!passwordOk || !confirmationOk)
        co_return;
    QPointer<ResetPasswordScreen> self(this);
    AccountServices &services = this->services();
    const engine::Duration doneDelay = services.timings().resetDoneDelay;
    setBusy(true);
    try {
        const nlohmann::json reply = co_await services.requests().resetPassword(m_verified, password);
        if (!self)
            co_return;
        if (reply.is_null()) {
            self->setStatus(u"Failed to reset password"_s, style::Failure);
        } else {
            self->setStatus(u"Password reset successful"_s, style::Success);
            co_await QCoro::sleepFor(doneDelay);
            if (!self)
                co_return;
            resetToScreen(self, new SignInScreen(services));
        }
    } catch (const std::exception &error) {
        if (self)
            self->setStatus(u" "_s + describeFailure(error), style::Failure);
    }
    if (self)
        self->setBusy(false);
}

} // namespace tolvane::account
