/*
 * Sets up the parts that a code-entry screen needs and runs the lock on its resend button. The
 * constructor creates the widgets but lays none of them out; a derived screen places them through
 * the protected accessors and connects the resend button to its own request. lockResend disables
 * the button and starts the countdown, whose ticks rewrite the label and whose end restores the
 * idle text and enables the button again.
 */
#include "account/screens/codeentrypage.h"

#include "account/accountservices.h"
#include "account/resendcountdown.h"
#include "account/screens/digitfilter.h"
#include "account/screens/fittedlabel.h"
#include "account/screens/formfield.h"

#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace tolvane::account {

// The code field is created without a parent, so a derived screen must add it to a layout that
// takes ownership. m_resendText is declared before m_resend and is therefore ready when the button
// reads it.
CodeEntryPage::CodeEntryPage(AccountServices &services, double veil, const QString &codeLabel, QString resendText,
                             std::function<QString(int)> countingText, QWidget *parent)
    : AccountPage(services, veil, parent), m_resendText(std::move(resendText)), m_status(new FittedLabel(this)),
      m_code(new FormField(codeLabel, u"code"_s)), m_resend(new QPushButton(m_resendText, this)),
      m_countdown(new ResendCountdown(services.clock(), services.timings().countdownStep,
                                      services.timings().resendCountdownSteps, services.timings().countdownPoll, this))
{
    m_status->setObjectName(u"StatusLine"_s);
    m_resend->setObjectName(u"Resend"_s);
    m_code->lineEdit()->setAlignment(Qt::AlignCenter);
    m_code->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // The input hint above merely suggests a digit keyboard; this validator is what removes other
    // characters, pasted ones included.
    m_code->lineEdit()->setValidator(new DigitFilter(this));
    scrollOnFocus(m_code->lineEdit(), 50);
    // The text function is moved into the slot because the constructor's parameter is gone by the
    // time later ticks arrive.
    connect(m_countdown, &ResendCountdown::ticked, this, [this, countingText = std::move(countingText)](int remaining) {
        m_resend->setText(countingText(remaining));
    });
    connect(m_countdown, &ResendCountdown::finished, this, [this] {
        m_resend->setEnabled(true);
        m_resend->setText(m_resendText);
    });
    // Each of these pages opens right after a code was sent: a second one waits like after a resend.
    lockResend();
}

QString CodeEntryPage::statusMessage() const
{
    return m_status->text();
}

QColor CodeEntryPage::statusColour() const
{
    return m_status->colour();
}

QString CodeEntryPage::resendLabel() const
{
    return m_resend->text();
}

bool CodeEntryPage::canResend() const
{
    return m_resend->isEnabled();
}

void CodeEntryPage::setStatus(const QString &message, const QColor &colour)
{
    m_status->setMessage(message, colour);
}

// A derived screen calls this once its resend request has succeeded; after a failure the button
// stays usable.
void CodeEntryPage::lockResend()
{
    m_resend->setEnabled(false);
    m_countdown->start();
}

} // namespace tolvane::account
