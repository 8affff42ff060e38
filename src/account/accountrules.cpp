/*
 * Judges what the user typed into the account form fields. Each rule works out whether its text
 * fails and answers a message key through one shared helper, or nothing when the text passes.
 * Blanks are trimmed or removed only for the judgement, so a caller that wants the judged form has
 * to clean the text itself. Nothing is kept between calls, so the rules can run in any order.
 */
#include "account/accountrules.h"

#include <QtCore/QRegularExpression>

using namespace Qt::StringLiterals;

namespace tolvane::account::rules {

namespace {

bool matchesWhole(const QString &pattern, const QString &text)
{
    // Anchoring makes the pattern cover the whole text: unanchored, [0-9]{5,15} would also find a
    // match inside 12345x.
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern));
    return expression.match(text).hasMatch();
}

std::optional<QString> when(bool fails, const QString &message)
{
    return fails ? std::optional<QString>(message) : std::nullopt;
}

} // namespace

bool isEmailAddress(const QString &text)
{
    // The local part of the HTML form rule, and a domain of at least two labels.
    static const QRegularExpression address(QRegularExpression::anchoredPattern(
        u"[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
        "(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)+"_s));
    return text.size() <= 254 && address.match(text).hasMatch();
}

std::optional<qint64> codeNumber(const QString &text)
{
    // A failed conversion gives 0 as well, so the flag tells the code 0 from text that is no
    // number or overflows.
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<QString> signInIdentifier(const QString &text)
{
    const QString trimmed = text.trimmed();
    const bool valid = !trimmed.isEmpty() && (isEmailAddress(trimmed) || matchesWhole(u"[a-zA-Z0-9]{1,10}"_s, trimmed));
    return when(!valid, u"auth.enter_valid_email_username"_s);
}

std::optional<QString> requiredPassword(const QString &text)
{
    return when(text.isEmpty(), u"auth.enter_password"_s);
}

std::optional<QString> recoveryIdentifier(const QString &text)
{
    return when(text.isEmpty(), u"auth.enter_valid_email_username"_s);
}

std::optional<QString> resetCode(const QString &text)
{
    // Tested first because codeNumber refuses an empty text too, and a blank field would get the
    // not-a-number message.
    if (text.isEmpty())
        return u"auth.enter_reset_code"_s;
    return when(!codeNumber(text), u"auth.reset_code_not_number"_s);
}

std::optional<QString> signUpEmail(const QString &text)
{
    return when(!isEmailAddress(text.trimmed()), u"auth.enter_valid_email"_s);
}

std::optional<QString> confirmationCode(const QString &text)
{
    if (text.isEmpty())
        return u"auth.enter_confirmation_code"_s;
    return when(!codeNumber(text), u"auth.enter_valid_number"_s);
}

namespace {

QString withoutSpaces(const QString &text)
{
    QString digits = text;
    digits.remove(u' ');
    return digits;
}

} // namespace

std::optional<QString> phoneNumber(const QString &text)
{
    const QString digits = withoutSpaces(text);
    // A text of spaces alone is empty by now and counts as missing.
    if (digits.isEmpty())
        return u"auth.enter_phone_number"_s;
    return when(!matchesWhole(u"[0-9]{5,15}"_s, digits), u"auth.enter_valid_phone"_s);
}

QString nationalNumber(const QString &text, const QString &dialCode)
{
    // Spaces go first so that a blank before the 0 cannot hide it. One 0 at most is dropped, and
    // with no country code the digits stay whole.
    QString digits = withoutSpaces(text);
    // Italian numbers keep their leading 0 when dialled from abroad; elsewhere it is the trunk prefix.
    if (!dialCode.isEmpty() && dialCode != u"+39"_s && digits.startsWith(u'0'))
        digits.remove(0, 1);
    return digits;
}

std::optional<QString> accountPassword(const QString &text)
{
    if (text.isEmpty())
        return u"auth.enter_password"_s;
    return when(text.size() < 8, u"auth.password_min_8"_s);
}

std::optional<QString> passwordConfirmation(const QString &text, const QString &password)
{
    if (text.isEmpty())
        return u"auth.enter_password_again"_s;
    return when(text != password, u"auth.passwords_not_match"_s);
}

} // namespace tolvane::account::rules
