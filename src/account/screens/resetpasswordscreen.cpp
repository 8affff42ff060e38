/*
 * Sets a new password for an account whose reset has already been verified, then returns to
 * sign-in. The verified data arrives through the constructor and goes out with the password in
 * submit(), which is run by the button or by Return in the confirmation field. A single status
 * line shows success or failure, and m_busy covers the whole span from the request to the change
 * of screen.
 */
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
    auto *title = style::centredLabel(translate(u"auth.reset_password_title"_s), this, u"Title"_s);
    // The address is passed through style::wrappable() before it is put into the translated
    // sentence, since it can be long compared with the card.
    auto *subtitle = style::centredLabel(
        translate(u"auth.reset_password_subtitle"_s, {{u"email"_s, style::wrappable(email())}}), this, u"Subtitle"_s);
    m_status = new FittedLabel(this);
    m_status->setObjectName(u"StatusLine"_s);
    m_password = passwordField(u"auth.password"_s, u"newPassword"_s);
    m_confirmation = passwordField(u"auth.confirm_new_password"_s, u"confirmPassword"_s);
    m_reset = new QPushButton(translate(u"auth.reset_password"_s));
    m_reset->setObjectName(u"Primary"_s);
    // A user who remembers the password after all goes back without setting a new one.
    m_backToSignIn = style::linkButton(translate(u"auth.back_to_signin"_s), this);

    form->addWidget(title);
    form->addWidget(subtitle);
    form->addWidget(m_status);
    form->addWidget(m_password);
    form->addWidget(m_confirmation);
    form->addWidget(m_reset);
    form->addLayout(style::promptRow(translate(u"auth.remember_password"_s), m_backToSignIn, this));

    FormField::revealTogether({m_password, m_confirmation});
    m_password->setRule(translatedRule(rules::accountPassword));
    // Compares with the first field's text at the time of the check; the recheck set up below
    // covers edits made there afterwards.
    m_confirmation->setRule(translatedRule(
        [this](const QString &text) { return rules::passwordConfirmation(text, m_password->text()); }));
    m_confirmation->recheckOnEditsOf(m_password);
    connect(m_reset, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_backToSignIn, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            resetToScreen(this, new SignInScreen(this->services()));
    });
    // Only the confirmation field submits on Return; in the first field the second password is
    // still to be typed.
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

// Blocks both ways out of the form. The flag is also tested by submit() and by the sign-in
// handler, so they don't depend on the buttons being disabled.
void ResetPasswordScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_reset->setEnabled(!busy);
    m_backToSignIn->setEnabled(!busy);
}

void ResetPasswordScreen::setStatus(const QString &message, const QColor &colour)
{
    m_status->setMessage(message, colour);
}

// Sends the new password once both fields pass. Each of them is validated before the result is
// tested, so both can show their message at the same time.
QCoro::Task<> ResetPasswordScreen::submit()
{
    if (m_busy)
        co_return;
    const QString password = m_password->text();
    const bool passwordOk = m_password->validate();
    const bool confirmationOk = m_confirmation->validate();
    if (!passwordOk || !confirmationOk)
        co_return;
    QPointer<ResetPasswordScreen> self(this);
    AccountServices &services = this->services();
    // Read before the request, as the screen may be gone once the wait is over.
    const engine::Duration doneDelay = services.timings().resetDoneDelay;
    setBusy(true);
    try {
        const nlohmann::json reply = co_await services.requests().resetPassword(m_verified, password);
        if (!self)
            co_return;
        // A null reply counts as a failure although no exception was raised; any other JSON value
        // counts as success.
        if (reply.is_null()) {
            self->setStatus(self->translate(u"auth.reset_password_failed"_s), style::Failure);
        } else {
            self->setStatus(self->translate(u"auth.reset_password_done"_s), style::Success);
            // Leaves the success message on screen for a moment. The form is still busy during
            // this pause, so neither a second reset nor the sign-in link can interfere.
            co_await QCoro::sleepFor(doneDelay);
            if (!self)
                co_return;
            resetToScreen(self, new SignInScreen(services));
        }
    } catch (const std::exception &error) {
        // The text comes from services.translations(), while the screen is used only to show it
        // and only if it still exists.
        if (self)
            self->setStatus(u" "_s + describeFailure(error, services.translations()), style::Failure);
    }
    // Makes the form usable again after a failure. After a success the screen may already have
    // been removed by resetToScreen(), which the check allows for.
    if (self)
        self->setBusy(false);
}

} // namespace tolvane::account
