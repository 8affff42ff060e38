/*
 * Takes an e-mail address, asks the server to create an unverified user for it, and opens the
 * confirmation screen on top once the server accepts. The button and the Return key both lead to
 * submit(), a coroutine that validates the field, marks the button busy and awaits the reply. The
 * busy state of the button doubles as the lock against a second submission. One message line
 * reports progress, refusals and failures, told apart by colour. After an await the screen may
 * have been destroyed, so the code goes through a QPointer from there on.
 */
#include "account/screens/initialsignupscreen.h"

#include "account/accountrules.h"
#include "account/accountservices.h"
#include "account/screens/accountnavigation.h"
#include "account/screens/accountstyle.h"
#include "account/screens/assistantbubble.h"
#include "account/screens/busybutton.h"
#include "account/screens/emailconfirmationscreen.h"
#include "account/screens/fittedlabel.h"
#include "account/screens/formfield.h"
#include "account/screens/signinscreen.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::account {

InitialSignUpScreen::InitialSignUpScreen(AccountServices &services, std::optional<QString> email, QWidget *parent)
    : AccountPage(services, 0.95, parent)
{
    m_bubble = new AssistantBubble(QColor(0x1b, 0x5e, 0x20, 0xf0), this);
    addToColumn(m_bubble);

    // addCard() fills in this pointer, so it has to run before the first form->addWidget() below.
    QVBoxLayout *form = nullptr;
    addCard(0.90, &form);
    auto *title = style::centredLabel(translate(u"auth.get_started"_s), this, u"Title"_s);
    auto *subtitle = style::centredLabel(translate(u"auth.get_started_subtitle"_s), this, u"Subtitle"_s);
    m_message = new FittedLabel(this);
    m_message->setObjectName(u"StatusLine"_s);
    m_email = new FormField(translate(u"auth.email"_s), u"email"_s);
    m_email->setText(email.value_or(QString()));
    m_email->lineEdit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_confirm = new BusyButton(translate(u"auth.confirm_email"_s), services.timings().spinnerTurn);
    auto *signIn = style::linkButton(translate(u"auth.please_sign_in"_s), this);

    auto *signInRow = style::promptRow(translate(u"auth.already_have_account"_s), signIn, this);

    form->addWidget(title);
    form->addWidget(subtitle);
    form->addWidget(m_message);
    form->addWidget(m_email);
    form->addWidget(m_confirm);
    form->addLayout(signInRow);

    m_email->setRule(translatedRule(rules::signUpEmail));
    scrollOnFocus(m_email->lineEdit(), 50);
    // The Task that submit() returns is dropped on purpose: a QCoro task starts running when it is
    // called and carries on after its Task object is gone.
    connect(m_confirm, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_email->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(signIn, &QPushButton::clicked, this, [this] { resetToScreen(this, new SignInScreen(this->services())); });
    showOncePerRun(QString::fromUtf16(IntroShownKey), services.timings().introDelay, [this] { showIntro(); });
}

QString InitialSignUpScreen::message() const
{
    return m_message->text();
}

QColor InitialSignUpScreen::messageColour() const
{
    return m_message->colour();
}

bool InitialSignUpScreen::isBusy() const
{
    return m_confirm->isBusy();
}

// The flag is set before the bubble is asked to speak, so a second call on the same screen does
// nothing.
void InitialSignUpScreen::showIntro()
{
    if (m_introRequested)
        return;
    m_introRequested = true;
    m_bubble->showMessage(translate(u"brask.intro.message"_s));
}

void InitialSignUpScreen::setMessage(const QString &message, const QColor &colour)
{
    m_message->setMessage(message, colour);
}

// Can be called at any time; it returns without a request while an earlier submission is running
// or when the field fails its rule.
QCoro::Task<> InitialSignUpScreen::submit()
{
    if (m_confirm->isBusy())
        co_return;
    if (!m_email->validate())
        co_return;
    // Trimming comes after validation and affects only what is sent: the field itself keeps the
    // text as typed.
    const QString email = m_email->text().trimmed();
    QPointer<InitialSignUpScreen> self(this);
    // Fetched while the screen surely exists, because the reference is used again after the await,
    // when this may no longer be valid.
    AccountServices &services = this->services();
    setMessage(QString(), style::Failure);
    m_confirm->setBusy(true);
    try {
        const AccountReply result = co_await services.requests().createUnverifiedUser(email);
        if (!self)
            co_return;
        if (result.statusCode == 200 || result.statusCode == 201) {
            self->setMessage(self->translate(u"auth.verification_code_sent"_s), style::Success);
            // The server's spelling of the address is the one being confirmed.
            const std::optional<QString> confirmed = result.text("email");
            // Throwing here reuses the catch block below, which replaces the success message just
            // set with the general registration error.
            if (!confirmed)
                throw std::invalid_argument("no address in the reply");
            // This screen stays below, busy, until the confirmation screen is gone.
            co_await engine::Completion::wait(pushScreen(self, new EmailConfirmationScreen(services, *confirmed)));
        } else {
            // With any status other than 200 or 201 the reply's own message is shown. A reply
            // without one ends in the same catch block.
            const std::optional<QString> refusal = result.text("message");
            if (!refusal)
                throw std::invalid_argument("no message in the reply");
            self->setMessage(*refusal, style::Failure);
        }
    } catch (const std::exception &) {
        // The server's own wording of a failure is not shown here.
        if (self)
            self->setMessage(self->translate(u"auth.registration_error"_s), style::Failure);
    }
    // Reached after success, refusal and failure alike, so the button is released in one place.
    // The user may have left during the waits, hence the check.
    if (self)
        self->m_confirm->setBusy(false);
}

} // namespace tolvane::account
