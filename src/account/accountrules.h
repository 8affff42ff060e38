#pragma once

#include <QtCore/QString>

#include <optional>

// The field rules of the account forms. Each rule answers the message to show under the field (a translation
// key, or a fixed English text where the screen shows fixed texts), or nothing when the input passes.
namespace tolvane::account::rules {

/// A well-formed e-mail address: a local part, "@", and a domain of dot-separated labels.
bool isEmailAddress(const QString &text);

/// Sign-in: an e-mail address or a user name of 1 to 10 ASCII letters and digits, blanks around it ignored.
std::optional<QString> signInIdentifier(const QString &text);
/// Any non-empty password.
std::optional<QString> requiredPassword(const QString &text);
/// Recovery: any non-empty text, untrimmed.
std::optional<QString> recoveryIdentifier(const QString &text);
/// The reset code: digits forming a number that fits 64 bits.
std::optional<QString> resetCode(const QString &text);
/// Get started: a trimmed e-mail address.
std::optional<QString> signUpEmail(const QString &text);
/// The e-mail confirmation code: a whole number that fits 64 bits.
std::optional<QString> confirmationCode(const QString &text);
/// Registration: 5 to 15 ASCII digits once the spaces are taken out (see nationalNumber).
std::optional<QString> phoneNumber(const QString &text);
/// The phone field's digits as they follow a country code: spaces taken out, and the national trunk "0"
/// dropped (07700 900123 after +44 is 7700900123), except after +39, where the 0 belongs to the number.
QString nationalNumber(const QString &text, const QString &dialCode);
/// A password of a new account and a new password of a reset alike: at least 8 characters of any kind,
/// untrimmed. One rule for both, so a reset can always set again a password that sign-up accepted.
std::optional<QString> accountPassword(const QString &text);
/// The repeated password: non-empty and equal to `password`.
std::optional<QString> passwordConfirmation(const QString &text, const QString &password);

/// The whole number a code field holds; nullopt when it is not one or does not fit 64 bits.
std::optional<qint64> codeNumber(const QString &text);

} // namespace tolvane::account::rules
