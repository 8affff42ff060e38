/*
 * Signs a user in with an identifier and a password. The constructor builds the form, shows a
 * refusal left by an earlier attempt, then starts reading the remembered identifier, which fills
 * the field only while it is empty. `submit` validates, locks the form through `m_loading`,
 * updates the remembered identifier and sends the login; a failure unlocks the form again, a
 * success leaves it locked. The screen can go while a coroutine waits, so a `QPointer` is tested
 * before its members are touched again.
 */
#include "account/screens/signinscreen.h"

#include "account/accountrules.h"
#include "account/accountservices.h"
#include "account/screens/accountnavigation.h"
#include "account/screens/accountstyle.h"
#include "account/screens/assistantbubble.h"
#include "account/screens/busybutton.h"
#include "account/screens/fittedlabel.h"
#include "account/screens/formfield.h"
#include "account/screens/initialsignupscreen.h"
#include "account/screens/recoverpasswordscreen.h"
#include "settings/securestorage.h"

#include <QtCore/QPointer>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::account {

namespace {

// Has to match the numbered welcome texts, whose keys end in 1 to 5; a higher count needs a text
// for each added number.
constexpr int GreetingCount = 5;

// The ordered JSON type sends the fields in the order they are set here, and `toStdString` encodes
// the text as UTF-8.
nlohmann::ordered_json loginBody(const QString &deviceId, const QString &identifier, const QString &password)
{
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["deviceId"] = deviceId.toStdString();
    body["login"] = identifier.toStdString();
    body["password"] = password.toStdString();
    return body;
}

} // namespace

SignInScreen::SignInScreen(AccountServices &services, QWidget *parent) : AccountPage(services, 0.79, parent)
{
    m_bubble = new AssistantBubble(QColor(0x1e, 0x1e, 0x1e, 0xee), this);
    addToColumn(m_bubble);

    QVBoxLayout *form = nullptr;
    addCard(0.75, &form);
    m_error = new FittedLabel(this);
    m_error->setObjectName(u"ErrorLine"_s);
    m_identifier = new FormField(translate(u"auth.email_or_username"_s), u"identifier"_s);
    m_password = passwordField(u"auth.password"_s, u"password"_s);
    m_remember = new QCheckBox(translate(u"auth.remember_me"_s));
    m_remember->setObjectName(u"rememberMe"_s);
    m_forgot = style::linkButton(translate(u"auth.forgot_password"_s), this);
    m_signIn = new BusyButton(translate(u"auth.sign_in"_s), services.timings().spinnerTurn);
    m_signUp = style::linkButton(translate(u"auth.please_sign_up"_s), this);

    auto *actions = new QHBoxLayout;
    actions->addWidget(m_forgot);
    actions->addStretch(1);
    actions->addWidget(m_signIn, 1);
    auto *signUpRow = style::promptRow(translate(u"auth.no_account"_s), m_signUp, this);

    form->addWidget(m_error);
    form->addWidget(m_identifier);
    form->addWidget(m_password);
    form->addWidget(m_remember);
    form->addLayout(actions);
    form->addLayout(signUpRow);

    m_identifier->setRule(translatedRule(rules::signInIdentifier));
    m_password->setRule(translatedRule(rules::requiredPassword));
    scrollOnFocus(m_identifier->lineEdit(), 50);
    scrollOnFocus(m_password->lineEdit(), 50);
    FormField::revealTogether({m_password});
    // The task that `submit` returns is dropped here and in the next two connections. A QCoro task
    // starts at once and runs on without being awaited, so `submit` has to turn failures into a
    // message itself. Enter followed by a click sends one request, as the second call stops at
    // `m_loading`.
    connect(m_identifier->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_password->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_signIn, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_forgot, &QPushButton::clicked, this, &SignInScreen::openRecovery);
    connect(m_signUp, &QPushButton::clicked, this, &SignInScreen::openSignUp);

    showOncePerRun(QString::fromUtf16(GreetingShownKey), services.timings().signInWelcomeDelay,
                   [this] { showWelcome(); });
    // A sign-in refused for the app's version ended on another screen: this one says why.
    const std::optional<SignInRefusal> refusal = services.takeSignInRefusal();
    if (refusal) {
        setError(refusal->message);
        m_identifier->setText(refusal->identifier);
    }
    // Comes after the refusal is shown: the identifier put back there makes the field non-empty,
    // and the remembered one then leaves it alone.
    loadSavedCredentials();
}

QString SignInScreen::errorMessage() const
{
    return m_error->text();
}

// `m_loading` is what `submit`, `openRecovery` and `openSignUp` test before acting. The text
// fields and the remember box stay editable meanwhile, which is why `submit` reads them before it
// first waits.
void SignInScreen::setLoading(bool loading)
{
    m_loading = loading;
    m_signIn->setBusy(loading);
    m_forgot->setEnabled(!loading);
    m_signUp->setEnabled(!loading);
}

void SignInScreen::setError(const QString &message)
{
    m_error->setMessage(message, style::Failure);
}

// Both fields are validated before the results are combined. Joining the two calls directly with
// `&&` would skip the password whenever the identifier fails, and its error would show only on a
// later attempt.
bool SignInScreen::validate()
{
    const bool identifierOk = m_identifier->validate();
    const bool passwordOk = m_password->validate();
    return identifierOk && passwordOk;
}

void SignInScreen::openRecovery()
{
    if (m_loading)
        return;
    // What the user already typed saves typing it again.
    const QString typed = m_identifier->text().trimmed();
    // A field holding only spaces trims to an empty text and is passed as no identifier at all.
    pushScreen(this, new RecoverPasswordScreen(services(), typed.isEmpty() ? std::nullopt : std::optional(typed)));
}

void SignInScreen::openSignUp()
{
    if (!m_loading)
        pushScreen(this, new InitialSignUpScreen(services(), std::nullopt));
}

// Works in two separate steps: fill in the remembered identifier, then delete the old password
// entry. Each has its own `try`, so an unreadable identifier does not stop the deletion.
QCoro::Task<> SignInScreen::loadSavedCredentials()
{
    QPointer<SignInScreen> self(this);
    settings::SecureStorage &storage = services().secureStorage();
    std::optional<QString> identifier;
    try {
        identifier = co_await storage.read(QString::fromUtf16(RememberedIdentifierKey));
    } catch (const std::exception &) {
        // Nothing remembered can be read: the form stays empty.
    }
    // The user may have typed during the read, and that text wins over the stored one. Ticking the
    // box along with the identifier keeps it remembered at the next sign-in unless the user clears
    // the tick.
    if (self && identifier && !identifier->isEmpty() && self->m_identifier->text().isEmpty()) {
        self->m_identifier->setText(*identifier);
        self->m_remember->setChecked(true);
    }
    if (!self)
        co_return; // the key store went with the screen's window
    try {
        // A password an earlier version remembered is never filled in, and goes.
        co_await storage.remove(QString::fromUtf16(LegacyPasswordKey));
    } catch (const std::exception &) {
    }
}

// Static, with `identifier` taken by value, so it needs nothing from the screen while it waits.
// `remember` being false deletes the entry rather than leaving an older identifier behind.
QCoro::Task<> SignInScreen::rememberSignIn(settings::SecureStorage &storage, bool remember, QString identifier)
{
    const std::weak_ptr<const void> storeAlive = storage.lifetime();
    try {
        if (remember)
            co_await storage.write(QString::fromUtf16(RememberedIdentifierKey), identifier);
        else
            co_await storage.remove(QString::fromUtf16(RememberedIdentifierKey));
        // `storage` is only a reference, and the store may have been destroyed during the wait
        // above; the weak pointer tells whether a second call can still be made.
        if (!storeAlive.expired())
            co_await storage.remove(QString::fromUtf16(LegacyPasswordKey));
    } catch (const std::exception &) {
        // The sign-in goes on without it.
    }
}

void SignInScreen::showWelcome()
{
    if (m_welcomeStarted)
        return;
    m_welcomeStarted = true;
    // The remainder keeps the number within 1 to 5 whatever `random` returns: 0 gives 1, 4 gives
    // 5, and 7 would give 3.
    const quint32 pick = services().random(GreetingCount) % GreetingCount + 1;
    m_bubble->showMessage(translate(u"brask.signin.welcome%1"_s.arg(pick)));
}

QCoro::Task<> SignInScreen::submit()
{
    if (m_loading || !validate())
        co_return;
    QPointer<SignInScreen> self(this);
    AccountServices &accountServices = services();
    AccountRequests &requests = accountServices.requests();
    settings::SecureStorage &storage = accountServices.secureStorage();
    // The form's values are copied before the first wait, so the request and the remembered entry
    // use the same input even if the user edits the fields meanwhile. The identifier is trimmed;
    // the password is sent exactly as typed, spaces included.
    const bool remember = m_remember->isChecked();
    const QString identifier = m_identifier->text().trimmed();
    const QString password = m_password->text();
    setError(QString());
    setLoading(true);

    QString failure;
    try {
        const QString device = co_await requests.deviceId();
        nlohmann::ordered_json body = loginBody(device, identifier, password);
        // Runs before the login is sent, so the remembered identifier follows the box even when
        // the server then refuses the sign-in.
        co_await rememberSignIn(storage, remember, identifier);
        if (!self)
            co_return;
        const AccountReply result = co_await requests.login(std::move(body));
        if (!self)
            co_return;
        // Signed in: the progress ring stays until the signed-in app replaces the account screens.
        if (!result.versionExpired && result.statusCode >= 200 && result.statusCode < 300)
            co_return;
        // Reached by a status outside 200 to 299, and by an expired version whatever the status: a
        // 200 with `versionExpired` set counts as a failure here. The server's own message is
        // preferred to the general text.
        failure = result.text("message").value_or(self->translate(u"auth.login_failed"_s));
        // With the reply's tokens stored, the update-required screen replaces this one and then signs out:
        // the sign-in screen after it tells the user why.
        if (result.versionExpired && result.text("token") && result.text("refreshToken"))
            accountServices.keepSignInRefusal({failure, identifier});
    } catch (const std::exception &error) {
        failure = self ? self->translate(u"auth.error_with_reason"_s, {{u"error"_s, describeFailure(error, accountServices.translations())}})
                         : QString();
    }
    // Also covers an exception that arrived after the screen had gone, where `failure` was left
    // empty because there was nothing to translate with.
    if (!self)
        co_return;
    self->setError(failure);
    self->setLoading(false);
}

} // namespace tolvane::account
