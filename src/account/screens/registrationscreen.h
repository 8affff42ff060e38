/*
 * Declares the registration form, which holds the user's choices and the state of the referral
 * check next to the widgets that show them. The accessors expose that state read-only, while
 * submit() and changeRole() are coroutines that can be started from outside as well as by the
 * widgets. Calls to both are ignored while m_busy is set.
 */
#pragma once

#include "net/apiclient.h"
#include "locale/countrycatalogue.h"
#include "referral/referralservice.h"
#include "account/rolecatalogue.h"
#include "account/screens/accountpage.h"
#include "ui/countrydialcodepicker.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QPushButton;

namespace tolvane::engine { class TapFrame; }
namespace tolvane::account {

class AssistantBubble;
class BusyButton;
class FittedLabel;
class FormField;

/// The last step of signing up, for a confirmed address: phone number with its country, password twice, the
/// role, and an optional referral code checked while it is typed. A registration stores the session; the app
/// then moves on to the signed-in application.
class RegistrationScreen final : public AccountPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegistrationScreen)
public:
    static constexpr char16_t CompletionShownKey[] = u"brask_completion_shown";

    RegistrationScreen(AccountServices &services, QString email, QWidget *parent = nullptr);

    const QString &email() const { return m_email; }
    QString errorText() const;
    bool isBusy() const { return m_busy; }
    const std::optional<RoleOption> &role() const { return m_role; }
    const std::optional<locale::Country> &country() const { return m_country; }
    bool isCheckingReferral() const { return m_checking; }
    // Has three states: empty while there is no verdict or a check is running, otherwise the
    // verdict of the last finished check.
    std::optional<bool> referralValid() const { return m_referralValid; }
    const std::optional<QString> &referrerAlias() const { return m_referrerAlias; }

    // The returned Task may be awaited to learn when the attempt has ended; the outcome is read
    // from errorText().
    QCoro::Task<> submit();
    QCoro::Task<> changeRole();

private:
    void onReferralChanged(const QString &text);
    void onReferralToggled(bool on);
    QCoro::Task<> checkReferralCode();
    void clearReferralResult();
    void refreshReferral();
    void refreshRole();
    void setBusy(bool busy);
    bool validate();
    void openSignIn();
    void showCompletionMessage();

    QString m_email;
    // Must stay declared before m_referrals, which is constructed from it: members are initialised
    // in declaration order, whatever the constructor's list says.
    net::ApiClient m_api;
    referral::ReferralService m_referrals;
    std::optional<locale::Country> m_country;
    std::optional<RoleOption> m_role;

    AssistantBubble *m_bubble;
    FittedLabel *m_error;
    ui::CountryDialCodePicker *m_picker;
    FormField *m_phone;
    FormField *m_password;
    FormField *m_confirmation;
    engine::TapFrame *m_roleRow;
    QLabel *m_roleIcon;
    QLabel *m_roleText;
    QCheckBox *m_hasReferral;
    FormField *m_referral;
    QAction *m_referralIcon;
    QLabel *m_referredBy;
    QLabel *m_invalidReferral;
    BusyButton *m_signUp;
    QPushButton *m_signIn;

    // Written only by setBusy(), which keeps it in step with the enabled state of the widgets.
    bool m_busy = false;
    bool m_completionShown = false;
    bool m_checking = false;
    std::optional<bool> m_referralValid;
    std::optional<QString> m_referrerAlias;
    // Raised by clearReferralResult(). A check remembers the value it started with and stores its
    // reply only if the two still match.
    quint64 m_checkSerial = 0;
};

} // namespace tolvane::account
