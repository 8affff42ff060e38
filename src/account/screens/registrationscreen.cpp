/*
 * Collects the phone number, password, role and optional referral code for an address fixed at
 * construction, and registers the account. submit() copies the inputs, awaits the device id and
 * the registration, and then resets the navigator to the home route if that exists, or shows an
 * error. Referral edits take their own path: a delayed check is started, its result is stored in
 * members, and refreshReferral() draws the icon and the lines from them. A serial number decides
 * which check may store its result. Coroutines test a QPointer after waiting, since the screen can
 * disappear meanwhile.
 */
#include "account/screens/registrationscreen.h"

#include "engine/widgets/navigator.h"
#include "account/accountrules.h"
#include "account/accountservices.h"
#include "account/screens/accountnavigation.h"
#include "account/screens/accountstyle.h"
#include "account/screens/assistantbubble.h"
#include "account/screens/busybutton.h"
#include "ui/countrydialcodepicker.h"
#include "account/screens/fittedlabel.h"
#include "account/screens/formfield.h"
#include "account/screens/roleselectionsheet.h"
#include "account/screens/signinscreen.h"
#include "engine/widgets/tapframe.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace tolvane::account {

namespace {

const QString HomeRoute = u"/home"_s;

// Builds the JSON object for the registration request. It works on copies passed in by submit()
// and reads nothing from the screen.
nlohmann::ordered_json registrationBody(const QString &deviceId, const QString &email, const QString &password,
                                        const QString &phone, const std::optional<locale::Country> &country,
                                        const std::optional<RoleOption> &role, const QString &referralCode)
{
    // ordered_json keeps the keys in the order they are added here, whereas the default json type
    // sorts them.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["deviceId"] = deviceId.toStdString();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const QString dialCode = country ? country->dialCode : QString();
    // The same dial code is given to nationalNumber() and put in front of its result. With dial
    // code "+1" and a national part of "5550100", the body carries "+15550100".
    body["phoneNumber"] = QString(dialCode + rules::nationalNumber(phone, dialCode)).toStdString();
    body["isoCode"] = country ? country->isoCode.toStdString() : std::string("US");
    body["role"] = role ? role->key.toStdString() : std::string("FarmOwner");
    // The key is left out altogether when no code was entered, instead of being sent as an empty
    // string.
    if (!referralCode.isEmpty())
        body["referralCode"] = referralCode.toStdString();
    return body;
}

} // namespace

RegistrationScreen::RegistrationScreen(AccountServices &services, QString email, QWidget *parent)
    : AccountPage(services, 0.95, parent), m_email(std::move(email)), m_api(services.transport()), m_referrals(m_api),
      m_country(locale::defaultCountry()), m_role(defaultRoleOption())
{
    m_bubble = new AssistantBubble(QColor(0x1e, 0x1e, 0x1e, 0xee), this);
    addToColumn(m_bubble);

    QVBoxLayout *form = nullptr;
    addCard(0.90, &form);
    auto *title = style::centredLabel(translate(u"auth.signup_title"_s), this, u"Title"_s);
    auto *subtitle = style::centredLabel(translate(u"auth.signup_subtitle"_s), this, u"Subtitle"_s);
    m_error = new FittedLabel(this);
    m_error->setObjectName(u"ErrorLine"_s);

    // The picker needs a concrete country to show, so an empty default falls back to the first one
    // in the catalogue.
    m_picker = new ui::CountryDialCodePicker(m_country.value_or(locale::countryCatalogue().front()), this);
    m_phone = new FormField(translate(u"auth.phone_number"_s), u"phone"_s);
    m_phone->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The picker stands level with the phone field, under a caption line of the same height.
    auto *pickerColumn = new QVBoxLayout;
    pickerColumn->setSpacing(4);
    pickerColumn->addWidget(style::textLabel(u" "_s, this, u"FieldLabel"_s));
    pickerColumn->addWidget(m_picker);
    pickerColumn->addStretch(1);
    auto *phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(10);
    // The stretch factors share the width 5 to 7: of 240 free pixels the picker gets about 100 and
    // the phone field 140, as far as their size limits allow.
    phoneRow->addLayout(pickerColumn, 5);
    phoneRow->addWidget(m_phone, 7, Qt::AlignTop);

    m_password = passwordField(u"auth.password"_s, u"password"_s);
    m_confirmation =
        passwordField(u"auth.confirm_password"_s, u"confirmPassword"_s);
    auto *passwordRow = new QHBoxLayout;
    passwordRow->setSpacing(10);
    passwordRow->addWidget(m_password, 1, Qt::AlignTop);
    passwordRow->addWidget(m_confirmation, 1, Qt::AlignTop);

    m_roleRow = new engine::TapFrame(this);
    m_roleRow->setObjectName(u"RoleRow"_s);
    // The object name in the selector confines the border and background to the row. QLabel is
    // itself a QFrame, so a bare QFrame selector would also draw them around the labels inside.
    m_roleRow->setStyleSheet(u"QFrame#RoleRow { background: rgba(255,255,255,0.05); border: 1px solid #424242;"
                             " border-radius: 10px; }"_s);
    m_roleIcon = new QLabel(m_roleRow);
    m_roleIcon->setStyleSheet(u"font-size: 22px;"_s);
    m_roleText = style::textLabel(QString(), m_roleRow, u"RoleText"_s);
    m_roleText->setStyleSheet(u"font-weight: 600;"_s);
    auto *tapToChange = style::textLabel(translate(u"auth.tap_to_change"_s), m_roleRow, u"Subtitle"_s);
    auto *chevron = new QLabel(m_roleRow);
    chevron->setPixmap(style::materialIcon(u"chevron_right"_s, style::Muted, 22).pixmap(22, 22));
    auto *roleTexts = new QVBoxLayout;
    roleTexts->setSpacing(2);
    roleTexts->addWidget(m_roleText);
    roleTexts->addWidget(tapToChange);
    auto *roleLayout = new QHBoxLayout(m_roleRow);
    roleLayout->setContentsMargins(12, 10, 8, 10);
    roleLayout->addWidget(m_roleIcon);
    roleLayout->addLayout(roleTexts, 1);
    roleLayout->addWidget(chevron);

    auto *gift = new QLabel(this);
    gift->setPixmap(style::materialIcon(u"card_giftcard"_s, style::Link, 22).pixmap(22, 22));
    m_hasReferral = new QCheckBox(this);
    m_hasReferral->setObjectName(u"hasReferral"_s);
    auto *referralToggle = new QHBoxLayout;
    referralToggle->addWidget(gift);
    referralToggle->addWidget(style::textLabel(translate(u"auth.have_referral_code"_s), this), 1);
    referralToggle->addWidget(m_hasReferral);

    m_referral = new FormField(translate(u"auth.referral_code"_s), u"referralCode"_s);
    m_referral->lineEdit()->setPlaceholderText(translate(u"auth.enter_referral_code"_s));
    m_referral->lineEdit()->setInputMethodHints(Qt::ImhUppercaseOnly);
    // Starts without a picture; refreshReferral() chooses the icon and decides whether it is
    // visible.
    m_referralIcon = m_referral->lineEdit()->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_referredBy = style::textLabel(QString(), this, u"ReferredBy"_s);
    m_referredBy->setStyleSheet(style::colourRule(style::Success));
    m_invalidReferral = style::textLabel(translate(u"auth.invalid_referral_code"_s), this, u"InvalidReferral"_s);
    m_invalidReferral->setStyleSheet(style::colourRule(style::Failure));

    m_signUp = new BusyButton(translate(u"auth.sign_up"_s), services.timings().spinnerTurn);
    m_signIn = style::linkButton(translate(u"auth.please_sign_in"_s), this);
    auto *signInRow = style::promptRow(translate(u"auth.already_have_account"_s), m_signIn, this);

    form->addWidget(title);
    form->addWidget(subtitle);
    form->addWidget(m_error);
    form->addLayout(phoneRow);
    form->addLayout(passwordRow);
    form->addWidget(m_roleRow);
    form->addLayout(referralToggle);
    form->addWidget(m_referral);
    form->addWidget(m_referredBy);
    form->addWidget(m_invalidReferral);
    form->addWidget(m_signUp);
    form->addLayout(signInRow);

    for (FormField *field : {m_phone, m_password, m_confirmation, m_referral})
        scrollOnFocus(field->lineEdit(), 100);
    FormField::revealTogether({m_password, m_confirmation});
    m_phone->setRule(translatedRule(rules::phoneNumber));
    m_password->setRule(translatedRule(rules::accountPassword));
    // The rule reads the first password each time it runs, so the comparison is with the current
    // text and not with the one at construction.
    m_confirmation->setRule(translatedRule(
        [this](const QString &text) { return rules::passwordConfirmation(text, m_password->text()); }));
    // Editing the first password can make an accepted confirmation wrong, or a rejected one right,
    // without the second field being touched.
    m_confirmation->recheckOnEditsOf(m_password);
    connect(m_picker, &ui::CountryDialCodePicker::countryChanged, this, [this](const locale::Country &c) { m_country = c; });
    connect(m_roleRow, &engine::TapFrame::tapped, this, [this] { changeRole(); });
    connect(m_hasReferral, &QCheckBox::toggled, this, &RegistrationScreen::onReferralToggled);
    connect(m_referral->lineEdit(), &QLineEdit::textChanged, this, &RegistrationScreen::onReferralChanged);
    connect(m_signUp, &QPushButton::clicked, this, [this] { submit(); });
    connect(m_signIn, &QPushButton::clicked, this, &RegistrationScreen::openSignIn);

    // The role labels were created without text and get it here.
    refreshRole();
    // A new checkbox is unchecked and emits no toggled signal for that, so the hidden state of the
    // referral widgets has to be set by hand.
    onReferralToggled(false);
    showOncePerRun(QString::fromUtf16(CompletionShownKey), services.timings().completionDelay,
                   [this] { showCompletionMessage(); });
}

QString RegistrationScreen::errorText() const
{
    return m_error->text();
}

void RegistrationScreen::showCompletionMessage()
{
    if (m_completionShown)
        return;
    m_completionShown = true;
    m_bubble->showMessage(translate(u"brask.completion.message"_s));
}

// Must be called after each change of m_role, as the labels don't follow it by themselves. The
// fallback title corresponds to the "FarmOwner" key that registrationBody() sends for an empty
// role.
void RegistrationScreen::refreshRole()
{
    m_roleIcon->setText(m_role ? m_role->icon : u"👑"_s);
    const QString title = m_role ? roleTitle(*m_role, services().translations()) : translate(u"roles.farm_owner.title"_s);
    m_roleText->setText(translate(u"auth.role_selection"_s, {{u"role"_s, title}}));
}

// Locks the text fields, the checkbox and the sign-in link during a registration. The role row and
// the country picker stay enabled: changeRole() tests m_busy itself, and submit() works on a copy
// of the country.
void RegistrationScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_signUp->setBusy(busy, translate(u"common.loading"_s));
    for (FormField *field : {m_phone, m_password, m_confirmation, m_referral})
        field->lineEdit()->setEnabled(!busy);
    m_hasReferral->setEnabled(!busy);
    m_signIn->setEnabled(!busy);
}

bool RegistrationScreen::validate()
{
    // Every field shows its message at once, not only the first that fails.
    const bool phoneOk = m_phone->validate();
    const bool passwordOk = m_password->validate();
    const bool confirmationOk = m_confirmation->validate();
    // The referral code takes no part: a code that failed its check, or is still being checked,
    // doesn't hold up the registration.
    return phoneOk && passwordOk && confirmationOk;
}

void RegistrationScreen::openSignIn()
{
    if (!m_busy)
        resetToScreen(this, new SignInScreen(services()));
}

// Registers the account with the values present at the moment of the call. It does nothing while a
// registration is running or when a field fails its rule.
QCoro::Task<> RegistrationScreen::submit()
{
    if (m_busy || !validate())
        co_return;
    QPointer<RegistrationScreen> self(this);
    AccountRequests &requests = services().requests();
    // These copies are taken before the first await because registrationBody() runs only after the
    // device id has arrived. What is sent is therefore what validate() has just accepted, even if
    // a widget changes in between.
    const QString email = m_email;
    const QString password = m_password->text();
    const QString phone = m_phone->text();
    const std::optional<locale::Country> country = m_country;
    const std::optional<RoleOption> role = m_role;
    // The code goes whatever the last check said of it.
    const QString referral = m_referral->text().trimmed().toUpper();
    setBusy(true);
    m_error->setMessage(QString(), style::Failure);

    QString failure;
    try {
        // A failure to get the device id ends in the same catch block as a failed registration, so
        // both show the same error.
        const QString device = co_await requests.deviceId();
        const AccountReply result = co_await requests.registerAccount(
            registrationBody(device, email, password, phone, country, role, referral));
        if (!self)
            co_return;
        if (result.statusCode == 201 || result.statusCode == 200) {
            // Usually the signed-in app has replaced the account screens by now.
            if (auto *navigator = engine::Navigator::of(self); navigator && navigator->hasRoute(HomeRoute))
                navigator->resetTo(HomeRoute);
        } else {
            // A refusal by the server is shown in its own words, with a translated text if the
            // reply has no message.
            failure = result.text("message").value_or(self->translate(u"auth.registration_failed"_s));
        }
    } catch (const std::exception &) {
        // The server's own wording is not shown; the form keeps everything for another try.
        failure = u"auth.registration_error"_s;
        if (self)
            failure = self->translate(failure);
    }
    // Needed again here: the catch block can be reached after the screen has gone, and resetting
    // the navigator may have removed it.
    if (!self)
        co_return;
    if (!failure.isEmpty())
        self->m_error->setMessage(failure, style::Failure);
    // After a success without a home route the screen is still here and becomes usable again.
    self->setBusy(false);
}

// Switching off discards both the code and its result, so a hidden code can't be sent by submit().
// Switching on again starts with an empty field.
void RegistrationScreen::onReferralToggled(bool on)
{
    m_referral->setVisible(on);
    if (!on) {
        m_referral->setText(QString());
        clearReferralResult();
    }
    refreshReferral();
}

void RegistrationScreen::onReferralChanged(const QString &text)
{
    const QString trimmed = text.trimmed();
    // An emptied field drops its result at once, without the delay used for checks.
    if (trimmed.isEmpty()) {
        clearReferralResult();
        refreshReferral();
        return;
    }
    if (trimmed.size() < 3)
        return; // an earlier result stays on screen
    // Each change waits on its own; only a wait whose text is still the field's starts the check.
    QTimer::singleShot(services().timings().referralDebounce, this, [this, trimmed] {
        // If "AB1" becomes "AB12" within the delay, the first wait finds "AB12" and does nothing,
        // and the second starts the check. If "AB12" is deleted and retyped in that time, two
        // waits match and the serial number lets only the later check store its result. The timer
        // is bound to this, so it doesn't fire once the screen is destroyed.
        if (m_referral->text().trimmed() == trimmed)
            checkReferralCode();
    });
}

// Changes the state only; callers follow it with refreshReferral() to update the widgets.
void RegistrationScreen::clearReferralResult()
{
    ++m_checkSerial; // a check still running no longer owns the result
    m_checking = false;
    m_referralValid.reset();
    m_referrerAlias.reset();
}

QCoro::Task<> RegistrationScreen::checkReferralCode()
{
    // Uses the same trimming and upper-casing as submit(), so the code checked has the form of the
    // code sent: " ab12 " becomes "AB12" in both.
    const QString code = m_referral->text().trimmed().toUpper();
    if (code.isEmpty()) {
        clearReferralResult();
        refreshReferral();
        co_return;
    }
    // Has to come before the two lines below: it resets m_checking and raises the serial. If the
    // serial were read first, say 4, the clearing would make it 5 and this check would throw away
    // its own reply.
    clearReferralResult();
    m_checking = true;
    const quint64 serial = m_checkSerial;
    refreshReferral();
    QPointer<RegistrationScreen> self(this);
    const std::optional<referral::ReferralCodeCheck> check = co_await m_referrals.validateReferralCode(code);
    // Only the newest check speaks: an older reply arriving late would describe another code.
    if (!self || self->m_checkSerial != serial)
        co_return;
    self->m_checking = false;
    // No answer from the service counts as an invalid code, so the spinner icon always gives way
    // to a verdict here.
    self->m_referralValid = check ? check->valid : false;
    self->m_referrerAlias = check ? check->referrerAlias : std::nullopt;
    self->refreshReferral();
}

// Derives the icon and both result lines from the members, and is called after each change to
// them.
void RegistrationScreen::refreshReferral()
{
    const bool shown = m_hasReferral->isChecked();
    // An empty m_referralValid equals neither true nor false, so with no result the old picture
    // stays in place and the visibility set below hides it.
    if (m_checking)
        m_referralIcon->setIcon(style::materialIcon(u"autorenew"_s, style::Muted, 20));
    else if (m_referralValid == true)
        m_referralIcon->setIcon(style::materialIcon(u"check_circle"_s, style::Success, 20));
    else if (m_referralValid == false)
        m_referralIcon->setIcon(style::materialIcon(u"error"_s, style::Failure, 20));
    m_referralIcon->setVisible(m_checking || m_referralValid.has_value());
    m_referredBy->setText(m_referrerAlias ? translate(u"auth.referred_by"_s, {{u"name"_s, *m_referrerAlias}})
                                          : QString());
    m_referredBy->setVisible(shown && m_referrerAlias.has_value());
    // Requires a definite false: an unchecked code and a running check don't count as invalid.
    m_invalidReferral->setVisible(shown && m_referralValid == false && !m_referral->text().trimmed().isEmpty());
}

// Lets the user pick another role on a sheet. It is refused while a registration is running, and a
// failure along the way leaves the current role unless the new one was already stored.
QCoro::Task<> RegistrationScreen::changeRole()
{
    if (m_busy)
        co_return;
    QPointer<RegistrationScreen> self(this);
    AccountServices &services = this->services();
    const std::optional<RoleOption> current = m_role;
    dismissKeyboard(this);
    try {
        // The pause follows dismissKeyboard(), so the sheet opens only after the delay set in the
        // timings.
        co_await QCoro::sleepFor(services.timings().roleSheetDelay);
        if (!self)
            co_return;
        const std::optional<RoleOption> chosen = co_await showRoleSelection(self, services, current);
        // An empty choice means that no role was picked: the current one stays and no notice
        // appears.
        if (!chosen || !self)
            co_return;
        self->m_role = chosen;
        self->refreshRole();
        // The role is already changed at this point; without a navigator only the notice is
        // missing.
        if (auto *navigator = engine::Navigator::of(self))
            navigator->showSnackBar(services.tr(u"auth.role_updated"_s, {{u"role"_s, roleTitle(*chosen, services.translations())}}),
                                    services.timings().roleUpdatedSnack, style::Success);
    } catch (const std::exception &) {
        if (self) {
            if (auto *navigator = engine::Navigator::of(self))
                navigator->showSnackBar(services.tr(u"auth.role_update_failed"_s),
                                        services.timings().roleFailedSnack, style::Failure);
        }
    }
}

} // namespace tolvane::account
