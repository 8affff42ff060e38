#pragma once

#include "account/screens/accountpage.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QPushButton;

namespace tolvane::account {

class AssistantBubble;
class BusyButton;
class FittedLabel;
class FormField;

/// The first step of signing up: the user gives an e-mail address, the server creates an unverified user and
/// mails a confirmation code, and the e-mail confirmation screen opens above this one.
class InitialSignUpScreen final : public AccountPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InitialSignUpScreen)
public:
    static constexpr char16_t IntroShownKey[] = u"brask_intro_shown";

    InitialSignUpScreen(AccountServices &services, std::optional<QString> email, QWidget *parent = nullptr);

    QString message() const;
    QColor messageColour() const;
    bool isBusy() const;

    QCoro::Task<> submit();

private:
    void showIntro();
    void setMessage(const QString &message, const QColor &colour);

    AssistantBubble *m_bubble;
    FittedLabel *m_message;
    FormField *m_email;
    BusyButton *m_confirm;
    bool m_introRequested = false;
};

} // namespace tolvane::account
