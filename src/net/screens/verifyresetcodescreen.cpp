/*
 * Asks for the mailed reset code and has the server check it. submit validates the typed text,
 * sends it with the identifier and on success moves on to ResetPasswordScreen, handing over the
 * verified reset. resend asks for another mail and starts m_countdown, whose ticks and end drive
 * the resend button. Both are coroutines that may outlive the screen, so after the wait they look
 * at a QPointer before touching a member.
 */
#include "net/screens/verifyresetcodescreen.h"

#include "net/accountrules.h"
#include "net/accountservices.h"
#include "net/resendcountdown.h"
#include "net/screens/accountnavigation.h"
#include "net/screens/accountstyle.h"
#include "net/screens/digitfilter.h"
#include "net/screens/fittedlabel.h"
#include "net/screens/formfield.h"
#include "net/screens/recoverpasswordscreen.h"
#include "net/screens/resetpasswordscreen.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::net {

namespace {
const QString ResendText = u"Resend"_s;
}

// The countdown is only created here, not started, so the first resend is possible at once.
VerifyResetCodeScreen::VerifyResetCodeScreen(AccountServices &services, QString identifier, QWidget *parent)
    : AccountPage(services, 0.60, parent), m_identifier(std::move(identifier)),
      m_countdown(new ResendCountdown(services.clock(), services.timings().countdownStep,
                                      services.timings().resendCountdownSteps, services.timings().countdownPoll, this))
{
    QVBoxLayout *form = nullptr;
    addCard(0.75, &form);
    m_status = new FittedLabel(this);
    m_status->setObjectName(u"StatusLine"_s);
    // The identifier is the user's own text: shown as plain text.
    auto *prompt = style::textLabel(u"Please enter the verification code sent to "_s + m_identifier +
                                        u".  it will expire in 5 minutes."_s,
                                    this, u"Prompt"_s);
    prompt->setAlignment(Qt::AlignCenter);
    m_resend = style::linkButton(ResendText, this);
    m_resend->setObjectName(u"Resend"_s);
    auto *modify = style::linkButton(u"Modify email"_s, this);
    m_code = new FormField(u"Reset Code"_s, u"code"_s);
    m_code->lineEdit()->setAlignment(Qt::AlignCenter);
    m_code->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_code->lineEdit()->setValidator(new DigitFilter(this));
    auto *verify = new QPushButton(u"Verify Reset Code"_s);
    verify->setObjectName(u"Primary"_s);

    auto *links = new QHBoxLayout;
    links->addWidget(m_resend);
    links->addStretch(1);
    links->addWidget(modify);

    form->addWidget(m_status);
    form->addWidget(prompt);
    form->addLayout(links);
    form->addWidget(m_code);
    form->addWidget(verify);

    scrollOnFocus(m_code->lineEdit(), 50);
    // The task that submit returns is dropped and the coroutine runs on by itself. Nobody is there
    // to receive an exception, which is why submit and resend catch the request's failures
    // themselves.
    connect(verify, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_code->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_resend, &QPushButton::clicked, this, [this] { resend(); });
    connect(modify, &QPushButton::clicked, this,
            [this] { resetToScreen(this, new RecoverPasswordScreen(this->services(), m_identifier)); });
    // A tick changes only the text; the button was disabled in resend and comes back with
    // finished.
    connect(m_countdown, &ResendCountdown::ticked, this,
            [this](int remaining) { m_resend->setText(u"Resend (%1)"_s.arg(remaining)); });
    connect(m_countdown, &ResendCountdown::finished, this, [this] {
        m_resend->setEnabled(true);
        m_resend->setText(ResendText);
    });
}

QString VerifyResetCodeScreen::statusMessage() const
{
    return m_status->text();
}

QColor VerifyResetCodeScreen::statusColour() const
{
    return m_status->colour();
}

QString VerifyResetCodeScreen::resendLabel() const
{
    return m_resend->text();
}

bool VerifyResetCodeScreen::canResend() const
{
    return m_resend->isEnabled();
}

void VerifyResetCodeScreen::setStatus(const QString &message, const QColor &colour)
{
    m_status->setMessage(message, colour);
}

QCoro::Task<> VerifyResetCodeScreen::submit()
{
    const QString text = m_code->text();
    // When setError returns false the attempt ends before a request is made. The unchecked
    // dereference below relies on this test: whatever resetCode accepts, codeNumber must be able
    // to read.
    if (!m_code->setError(rules::resetCode(text)))
        co_return;
    // Leading zeros do not travel: the code is sent as a number.
    const qint64 code = *rules::codeNumber(text);
    QPointer<VerifyResetCodeScreen> self(this);
    // Fetched before the wait, because the screen may be gone afterwards and services() can then
    // no longer be called on it.
    AccountServices &services = this->services();
    try {
        VerifiedReset verified = co_await services.requests().verifyPasswordReset(m_identifier, code);
        if (!self)
            co_return;
        self->setStatus(u"Reset code verified successfully!"_s, style::Success);
        resetToScreen(self, new ResetPasswordScreen(services, std::move(verified)));
        co_return;
    } catch (const std::exception &error) {
        // A failure changes only the status line; the typed code stays in the field for another
        // attempt.
        if (self)
            self->setStatus(u" "_s + describeFailure(error), style::Failure);
    }
}

QCoro::Task<> VerifyResetCodeScreen::resend()
{
    QPointer<VerifyResetCodeScreen> self(this);
    AccountServices &services = this->services();
    // The copy lives in the coroutine frame, so the request does not depend on the screen's member
    // while it waits.
    const QString identifier = m_identifier;
    bool sent = false;
    try {
        sent = co_await services.requests().requestPasswordReset(identifier);
    } catch (const std::exception &) {
        // A failed resend shows nothing; the button stays active.
    }
    // An answer of false is treated like a failure: no message, no countdown, and the button
    // remains usable.
    if (!sent || !self)
        co_return;
    // Only a confirmed mail disables the button. The countdown must be started with it, since its
    // finished signal is what enables the button again.
    self->setStatus(u"Another email has been sent"_s, style::Success);
    self->m_resend->setEnabled(false);
    self->m_countdown->start();
}

} // namespace tolvane::net
