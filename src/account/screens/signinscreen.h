#pragma once

#include "account/screens/accountpage.h"

#include <qcoro/qcorotask.h>

class QCheckBox;
class QPushButton;

namespace tolvane::settings { class SecureStorage; }
namespace tolvane::account {

class AssistantBubble;
class BusyButton;
class FittedLabel;
class FormField;

/// Where a user without a session signs in with an e-mail address or user name and a password. A successful
/// sign-in stores the session and navigates nowhere: the app replaces the account screens when the session
/// is published. Remember me keeps the identifier only.
class SignInScreen final : public AccountPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInScreen)
public:
    static constexpr char16_t RememberedIdentifierKey[] = u"usernameOrEmail";
    /// Where earlier versions kept the password: deleted whenever the remembered sign-in is written.
    static constexpr char16_t LegacyPasswordKey[] = u"password";
    static constexpr char16_t GreetingShownKey[] = u"brask_signin_shown";

    explicit SignInScreen(AccountServices &services, QWidget *parent = nullptr);

    bool isLoading() const { return m_loading; }
    QString errorMessage() const;

    /// The sign-in action.
    QCoro::Task<> submit();

private:
    QCoro::Task<> loadSavedCredentials();
    void showWelcome();
    static QCoro::Task<> rememberSignIn(settings::SecureStorage &storage, bool remember, QString identifier);
    void setLoading(bool loading);
    void setError(const QString &message);
    bool validate();
    void openRecovery();
    void openSignUp();

    AssistantBubble *m_bubble;
    FittedLabel *m_error;
    FormField *m_identifier;
    FormField *m_password;
    QCheckBox *m_remember;
    QPushButton *m_forgot;
    BusyButton *m_signIn;
    QPushButton *m_signUp;
    bool m_loading = false;
    bool m_welcomeStarted = false;
};

} // namespace tolvane::account
