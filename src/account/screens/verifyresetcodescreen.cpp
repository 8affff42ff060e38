/*
 * Exchanges a reset code for the proof that the new-password screen requires. The status line,
 * code field and resend button come from the base page; the constructor places them in the card
 * and connects them. `submit` checks the code locally, has the server verify it and passes the
 * resulting `VerifiedReset` on, while `resend` asks for another code and starts the lock only when
 * one was sent. After waiting, both touch the screen only if it still exists.
 */
#include "account/screens/verifyresetcodescreen.h"

#include "account/accountrules.h"
#include "account/accountservices.h"
#include "account/screens/accountnavigation.h"
#include "account/screens/accountstyle.h"
#include "account/screens/fittedlabel.h"
#include "account/screens/formfield.h"
#include "account/screens/recoverpasswordscreen.h"
#include "account/screens/resetpasswordscreen.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::account {

// The texts for the base come from `services.tr`, because the page's own `translate` must not be
// called before the base is constructed. The countdown is passed as a function so that its text
// can be made for any number. It holds `services` by reference, so `services` must outlive the
// page.
VerifyResetCodeScreen::VerifyResetCodeScreen(AccountServices &services, QString identifier, QWidget *parent)
    : CodeEntryPage(
          services, 0.60, services.tr(u"auth.reset_code"_s), services.tr(u"auth.resend"_s),
          [&services](int n) { return services.tr(u"auth.resend_countdown"_s, {{u"count"_s, QString::number(n)}}); },
          parent),
      m_identifier(std::move(identifier))
{
    QVBoxLayout *form = nullptr;
    addCard(0.75, &form);
    // The identifier is the user's own text: shown as plain text.
    auto *prompt = style::centredLabel(
        translate(u"auth.reset_code_prompt"_s, {{u"email"_s, style::wrappable(m_identifier)}}), this, u"Prompt"_s);
    resendButton()->setObjectName(u"Link"_s);
    auto *modify = style::linkButton(translate(u"auth.reset_modify_email"_s), this);
    auto *verify = new QPushButton(translate(u"auth.verify_reset_code"_s));
    verify->setObjectName(u"Primary"_s);

    auto *links = new QHBoxLayout;
    links->addWidget(resendButton());
    links->addStretch(1);
    links->addWidget(modify);

    form->addWidget(statusLine());
    form->addWidget(prompt);
    form->addLayout(links);
    form->addWidget(codeField());
    form->addWidget(verify);

    connect(verify, &QPushButton::clicked, this, [this] { submit(); });
    codeField()->setRule(translatedRule(rules::resetCode));
    connect(codeField()->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(resendButton(), &QPushButton::clicked, this, [this] { resend(); });
    // The identifier goes along, so the user can correct it instead of typing it again. The lambda
    // captures only `this`, hence `this->services()`: the bare name would mean the constructor's
    // parameter.
    connect(modify, &QPushButton::clicked, this,
            [this] { resetToScreen(this, new RecoverPasswordScreen(this->services(), m_identifier)); });
}

QCoro::Task<> VerifyResetCodeScreen::submit()
{
    const QString text = codeField()->text();
    // Has to pass before the conversion below, which dereferences the result of `codeNumber`
    // without testing it. As a number, 0042 is sent as 42.
    if (!codeField()->validate())
        co_return;
    // Leading zeros do not travel: the code is sent as a number.
    const qint64 code = *rules::codeNumber(text);
    QPointer<VerifyResetCodeScreen> self(this);
    AccountServices &services = this->services();
    try {
        VerifiedReset verified = co_await services.requests().verifyPasswordReset(m_identifier, code);
        if (!self)
            co_return;
        self->setStatus(self->translate(u"auth.reset_code_verified"_s), style::Success);
        // The proof is moved into the next screen, so `verified` must not be used after this line.
        resetToScreen(self, new ResetPasswordScreen(services, std::move(verified)));
    } catch (const std::exception &error) {
        if (self)
            self->setStatus(u" "_s + describeFailure(error, services.translations()), style::Failure);
    }
}

QCoro::Task<> VerifyResetCodeScreen::resend()
{
    QPointer<VerifyResetCodeScreen> self(this);
    AccountServices &services = this->services();
    // This copy lives in the coroutine's frame, so the text given to the request stays valid if
    // the screen goes during the wait.
    const QString identifier = m_identifier;
    bool sent = false;
    try {
        sent = co_await services.requests().requestPasswordReset(identifier);
    } catch (const std::exception &) {
        // A failed resend shows nothing; the button stays active.
    }
    // A reply of false and an exception end alike: the status line keeps its text and the button
    // is not locked, so the user can try again at once.
    if (!sent || !self)
        co_return;
    self->setStatus(self->translate(u"auth.reset_code_resent"_s), style::Success);
    self->lockResend();
}

} // namespace tolvane::account
