/*
 * Asks the server to start a password reset for an e-mail address or user name and then replaces
 * this screen with the one for the reset code. The button and the Return key both run submit(),
 * which uses the button's busy state to keep a second request from starting. An exception is
 * turned into a text and shown after the await; without one the flow moves on. The identifier is
 * carried along to the next screen.
 */
#include "account/screens/recoverpasswordscreen.h"

#include "account/accountrules.h"
#include "account/accountservices.h"
#include "account/screens/accountnavigation.h"
#include "account/screens/accountstyle.h"
#include "account/screens/busybutton.h"
#include "account/screens/fittedlabel.h"
#include "account/screens/formfield.h"
#include "account/screens/signinscreen.h"
#include "account/screens/verifyresetcodescreen.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::account {

RecoverPasswordScreen::RecoverPasswordScreen(AccountServices &services, std::optional<QString> initialIdentifier,
                                             QWidget *parent)
    : AccountPage(services, 0.70, parent)
{
    QVBoxLayout *form = nullptr;
    addCard(0.75, &form);
    auto *title = style::centredLabel(translate(u"auth.forgot_password_title"_s), this, u"Title"_s);
    auto *subtitle = style::centredLabel(translate(u"auth.forgot_password_subtitle"_s), this, u"Subtitle"_s);
    m_error = new FittedLabel(this);
    m_error->setObjectName(u"ErrorLine"_s);
    m_identifier = new FormField(translate(u"auth.email_or_username"_s), u"identifier"_s);
    // An identifier passed in by the caller is filled in ahead; without one the field starts
    // blank.
    m_identifier->setText(initialIdentifier.value_or(QString()));
    m_send = new BusyButton(translate(u"auth.send_recovery_email"_s), services.timings().spinnerTurn);
    m_backToSignIn = style::linkButton(translate(u"auth.back_to_signin"_s), this);

    auto *back = style::promptRow(translate(u"auth.remember_password"_s), m_backToSignIn, this);

    form->addWidget(title);
    form->addWidget(subtitle);
    form->addWidget(m_error);
    form->addWidget(m_identifier);
    form->addWidget(m_send);
    form->addLayout(back);

    m_identifier->setRule(translatedRule(rules::recoveryIdentifier));
    scrollOnFocus(m_identifier->lineEdit(), 100);
    connect(m_send, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_identifier->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_backToSignIn, &QPushButton::clicked, this,
            [this] { pushScreen(this, new SignInScreen(this->services())); });
}

// A failure text set by submit() begins with a space, so callers comparing the text have to allow
// for it.
QString RecoverPasswordScreen::errorMessage() const
{
    return m_error->text();
}

QCoro::Task<> RecoverPasswordScreen::submit()
{
    if (m_send->isBusy())
        co_return;
    // The identifier goes as typed: no trimming, no format rule here.
    const QString identifier = m_identifier->text();
    if (!m_identifier->validate())
        co_return;
    QPointer<RecoverPasswordScreen> self(this);
    AccountServices &services = this->services();
    // Removes the message of an earlier attempt, so that it isn't read as the outcome of this one.
    m_error->setMessage(QString(), style::Failure);
    m_send->setBusy(true);
    // Doubles as the outcome: empty means that the request raised no exception.
    QString failure;
    try {
        // A reply other than the usual acknowledgement still lets the user go on to the code.
        co_await services.requests().requestPasswordReset(identifier);
    } catch (const std::exception &error) {
        // The leading space keeps the text non-empty even if the description is empty, so the
        // isEmpty() test below can't take a failure for success. The text is built from services,
        // not from the screen, which may be gone by now.
        failure = u" "_s + describeFailure(error, services.translations());
    }
    if (!self)
        co_return;
    // Released before the branches, so a failed attempt leaves the form ready for another try.
    self->m_send->setBusy(false);
    if (!failure.isEmpty()) {
        self->m_error->setMessage(failure, style::Failure);
        co_return;
    }
    // The identifier is the copy taken before the request, so edits made to the field meanwhile
    // don't change which account the code is for.
    resetToScreen(self, new VerifyResetCodeScreen(services, identifier));
}

} // namespace tolvane::account
