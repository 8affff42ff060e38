/*
 * Runs the step where a new user types the mailed code. submit checks the field, sends the code
 * and, on success, replaces the screen with the registration form for the same address; resend
 * asks for another mail and locks the button through the base class. Both are coroutines that can
 * outlive the screen, so they copy what they need before waiting and check a QPointer before
 * touching the screen again.
 */
#include "account/screens/emailconfirmationscreen.h"

#include "account/accountrules.h"
#include "account/accountservices.h"
#include "account/screens/accountnavigation.h"
#include "account/screens/accountstyle.h"
#include "account/screens/fittedlabel.h"
#include "account/screens/formfield.h"
#include "account/screens/initialsignupscreen.h"
#include "account/screens/registrationscreen.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::account {

EmailConfirmationScreen::EmailConfirmationScreen(AccountServices &services, QString email, QWidget *parent)
    : CodeEntryPage(
          services, 0.60, services.tr(u"auth.confirmation_code"_s), services.tr(u"auth.resend"_s),
          [&services](int n) {
              // This function is handed to the base constructor before m_email and the rest of
              // this class exist, so it captures the services and not the screen.
              return services.tr(u"auth.resend_countdown"_s, {{u"count"_s, QString::number(n)}});
          },
          parent),
      m_email(std::move(email))
{
    QVBoxLayout *form = nullptr;
    addCard(0.75, &form);
    auto *title = style::centredLabel(translate(u"auth.confirm_email_title"_s), this, u"Title"_s);
    // The address goes through wrappable because it has no spaces, and a long one would otherwise
    // widen the card.
    auto *subtitle =
        style::centredLabel(translate(u"auth.verify_email_subtitle"_s, {{u"email"_s, style::wrappable(m_email)}}), this, u"Subtitle"_s);
    auto *confirm = new QPushButton(translate(u"auth.confirm_email"_s));
    confirm->setObjectName(u"Primary"_s);
    // Replaces the name "Resend" given by the base class, so that the sheet's "#Secondary" rules
    // apply.
    resendButton()->setObjectName(u"Secondary"_s);
    auto *modify = new QPushButton(translate(u"auth.modify_email"_s));
    modify->setObjectName(u"Secondary"_s);

    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    // Equal stretch factors give both buttons the same share of the row, whatever their labels.
    row->addWidget(resendButton(), 1);
    row->addWidget(modify, 1);

    form->addWidget(title);
    form->addWidget(statusLine());
    form->addWidget(subtitle);
    form->addWidget(codeField());
    form->addWidget(confirm);
    form->addLayout(row);

    connect(confirm, &QPushButton::clicked, this, [this] { submit(); });
    // submit relies on this rule: validate() passes any text while a field has none.
    codeField()->setRule(translatedRule(rules::confirmationCode));
    connect(codeField()->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(resendButton(), &QPushButton::clicked, this, [this] { resend(); });
    // Going back passes the address along, so the sign-up screen can start from it.
    connect(modify, &QPushButton::clicked, this,
            [this] { resetToScreen(this, new InitialSignUpScreen(this->services(), m_email)); });
}

QCoro::Task<> EmailConfirmationScreen::submit()
{
    const QString text = codeField()->text();
    // On a failed check the field already shows its message, and no request is sent.
    if (!codeField()->validate())
        co_return;
    // The optional is read without a test of its own; this counts on the rule above having turned
    // down any text without a number.
    const qint64 code = *rules::codeNumber(text);
    QPointer<EmailConfirmationScreen> self(this);
    AccountServices &services = this->services();
    // The copy lives in the coroutine's frame and stays valid if the screen is deleted during the
    // request.
    const QString email = m_email;
    bool verified = false;
    try {
        const AccountReply result = co_await services.requests().verifyUnverifiedEmail(email, code);
        // Only 200 confirms the address.
        verified = result.statusCode == 200;
    } catch (const std::exception &) {
        verified = false;
    }
    // The user may have left the screen while the request ran; from here on the members are used
    // through self alone.
    if (!self)
        co_return;
    // A thrown error and any status other than 200 end here with the same message, and the user
    // can submit again.
    if (!verified) {
        self->setStatus(self->translate(u"auth.email_verification_failed"_s), style::Failure);
        co_return;
    }
    self->setStatus(self->translate(u"auth.email_verified_success"_s), style::Success);
    // Kept as the last step, since the reset replaces this screen.
    resetToScreen(self, new RegistrationScreen(services, email));
}

QCoro::Task<> EmailConfirmationScreen::resend()
{
    QPointer<EmailConfirmationScreen> self(this);
    // Taken before the wait because the catch block below uses the services before self has been
    // checked.
    AccountServices &services = this->services();
    const QString email = m_email;
    // Stays empty when the request throws, which is how the code below tells a failed request from
    // a reply.
    std::optional<AccountReply> result;
    QString failure;
    try {
        result = co_await services.requests().createUnverifiedUser(email);
    } catch (const std::exception &error) {
        failure = u" "_s + describeFailure(error, services.translations());
    }
    if (!self)
        co_return;
    if (!result) {
        self->setStatus(failure, style::Failure);
    } else if (result->statusCode == 200 || result->statusCode == 201) {
        self->setStatus(self->translate(u"auth.another_email_sent"_s), style::Success);
        // Only a successful resend starts the countdown; after a refusal or an error the user may
        // try again at once.
        self->lockResend();
    } else if (const std::optional<QString> refusal = result->text("message")) {
        self->setStatus(*refusal, style::Failure);
    }
}

} // namespace tolvane::account
