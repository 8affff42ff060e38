/*
 * Shows the page where a new user enters the code mailed to their address. submit() checks the
 * code locally, sends it, and on success replaces this page with the registration screen. resend()
 * asks for another mail and then locks its button until the countdown finishes, while the modify
 * button leads back to the first sign-up screen. Both requests are coroutines that may outlast the
 * page, so they work on local copies while waiting and check that the page still exists before
 * touching it.
 */
#include "net/screens/emailconfirmationscreen.h"

#include "net/accountrules.h"
#include "net/accountservices.h"
#include "net/resendcountdown.h"
#include "net/screens/accountnavigation.h"
#include "net/screens/accountstyle.h"
#include "net/screens/digitfilter.h"
#include "net/screens/fittedlabel.h"
#include "net/screens/formfield.h"
#include "net/screens/initialsignupscreen.h"
#include "net/screens/registrationscreen.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::net {

EmailConfirmationScreen::EmailConfirmationScreen(AccountServices &services, QString email, QWidget *parent)
    : AccountPage(services, 0.60, parent), m_email(std::move(email)),
      m_countdown(new ResendCountdown(services.clock(), services.timings().countdownStep,
                                      services.timings().resendCountdownSteps, services.timings().countdownPoll, this))
{
    QVBoxLayout *form = nullptr;
    // addCard hands back the card's layout through `form`; adding the field and the buttons to it
    // below gives them their parent.
    addCard(0.75, &form);
    auto *title = style::textLabel(translate(u"auth.confirm_email_title"_s), this, u"Title"_s);
    title->setAlignment(Qt::AlignCenter);
    m_message = new FittedLabel(this);
    m_message->setObjectName(u"StatusLine"_s);
    auto *subtitle =
        style::textLabel(translate(u"auth.verify_email_subtitle"_s, {{u"email"_s, m_email}}), this, u"Subtitle"_s);
    subtitle->setAlignment(Qt::AlignCenter);
    m_code = new FormField(translate(u"auth.confirmation_code"_s), u"code"_s);
    m_code->lineEdit()->setAlignment(Qt::AlignCenter);
    m_code->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_code->lineEdit()->setValidator(new DigitFilter(this));
    auto *confirm = new QPushButton(translate(u"auth.confirm_email"_s));
    confirm->setObjectName(u"Primary"_s);
    m_resend = new QPushButton(translate(u"auth.resend"_s));
    m_resend->setObjectName(u"Secondary"_s);
    auto *modify = new QPushButton(translate(u"auth.modify_email"_s));
    modify->setObjectName(u"Secondary"_s);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(m_resend, 1);
    row->addWidget(modify, 1);

    form->addWidget(title);
    form->addWidget(m_message);
    form->addWidget(subtitle);
    form->addWidget(m_code);
    form->addWidget(confirm);
    form->addLayout(row);

    scrollOnFocus(m_code->lineEdit(), 50);
    // The returned task is dropped here: the coroutine starts at once and carries on by itself, so
    // nothing waits for it and it must guard against the page going away.
    connect(confirm, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_code->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_resend, &QPushButton::clicked, this, [this] { resend(); });
    // The constructor's `services` parameter is not captured, so the accessor is called through
    // `this`.
    connect(modify, &QPushButton::clicked, this,
            [this] { resetToScreen(this, new InitialSignUpScreen(this->services(), m_email)); });
    // A tick changes only the label; the button was already disabled by resend() before the
    // countdown started.
    connect(m_countdown, &ResendCountdown::ticked, this, [this](int remaining) {
        m_resend->setText(translate(u"auth.resend_countdown"_s, {{u"count"_s, QString::number(remaining)}}));
    });
    // Undoes both changes, the disabled state and the counting label, so that another mail can be
    // requested.
    connect(m_countdown, &ResendCountdown::finished, this, [this] {
        m_resend->setEnabled(true);
        m_resend->setText(translate(u"auth.resend"_s));
    });
}

QString EmailConfirmationScreen::message() const
{
    return m_message->text();
}

QColor EmailConfirmationScreen::messageColour() const
{
    return m_message->colour();
}

QString EmailConfirmationScreen::resendLabel() const
{
    return m_resend->text();
}

bool EmailConfirmationScreen::canResend() const
{
    return m_resend->isEnabled();
}

void EmailConfirmationScreen::setMessage(const QString &message, const QColor &colour)
{
    m_message->setMessage(message, colour);
}

QCoro::Task<> EmailConfirmationScreen::submit()
{
    const QString text = m_code->text();
    const auto rule = rules::confirmationCode(text);
    // A broken rule yields a text key, translated here for the field; a false result from setError
    // ends the attempt before anything is sent.
    if (!m_code->setError(rule ? std::optional(translate(*rule)) : std::nullopt))
        co_return;
    // Dereferencing is valid only because the rule above accepted the text, so confirmationCode
    // must never accept what codeNumber cannot convert.
    const qint64 code = *rules::codeNumber(text);
    // The page may be deleted during the wait. The pointer then becomes null, while the address
    // and the services reference live in the coroutine's frame and do not depend on the page.
    QPointer<EmailConfirmationScreen> self(this);
    AccountServices &services = this->services();
    const QString email = m_email;
    bool verified = false;
    try {
        const AccountReply result = co_await services.requests().verifyUnverifiedEmail(email, code);
        // Only 200 confirms the address.
        verified = result.statusCode == 200;
    } catch (const std::exception &) {
        // An exception ends in the same message as a status other than 200; the page does not tell
        // the user which it was.
        verified = false;
    }
    if (!self)
        co_return;
    if (!verified) {
        self->setMessage(self->translate(u"auth.email_verification_failed"_s), style::Failure);
        co_return;
    }
    self->setMessage(self->translate(u"auth.email_verified_success"_s), style::Success);
    resetToScreen(self, new RegistrationScreen(services, email));
}

QCoro::Task<> EmailConfirmationScreen::resend()
{
    QPointer<EmailConfirmationScreen> self(this);
    AccountServices &services = this->services();
    const QString email = m_email;
    // Stays empty when the request throws, which is how the code after the wait tells a failure
    // without a reply from a reply with a refusing status.
    std::optional<AccountReply> result;
    QString failure;
    try {
        result = co_await services.requests().createUnverifiedUser(email);
    } catch (const std::exception &error) {
        failure = u" "_s + describeFailure(error);
    }
    // Must come before any use of the page, on the failure path too, since both outcomes arrive
    // after the wait.
    if (!self)
        co_return;
    if (!result) {
        self->setMessage(failure, style::Failure);
    } else if (result->statusCode == 200 || result->statusCode == 201) {
        self->setMessage(self->translate(u"auth.another_email_sent"_s), style::Success);
        // The lock starts only after an accepted request; after a refusal or an exception the
        // button stays enabled for another try.
        self->m_resend->setEnabled(false);
        self->m_countdown->start();
    } else if (const std::optional<QString> refusal = result->text("message")) {
        // A refusal is shown in the reply's own words; when it has no "message" text, the status
        // line keeps what it showed before.
        self->setMessage(*refusal, style::Failure);
    }
}

} // namespace tolvane::net
