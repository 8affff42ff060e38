#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

// The secrets of the account endpoints: password hashes, one-time codes, token keys and ids. Randomness comes
// from the operating system's generator.
namespace tolvane::devserver::accounts {

/// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" of a password with a fresh salt.
QString hashPassword(const QString &password);
/// Whether `password` matches a stored hash (compared in constant time). False for a malformed hash.
bool verifyPassword(const QString &password, const QString &stored);

/// `bytes` random bytes from the system generator.
QByteArray randomBytes(int bytes);
/// A random lower-case hexadecimal text of `bytes` bytes (twice as many characters).
QString randomHex(int bytes);
/// A random code of six decimal digits, the first not zero.
int randomCode();
/// A random password of letters and digits.
QString randomPassword(int length = 16);

/// Lower-case hexadecimal SHA-256 of the UTF-8 text: how one-time codes and token ids are stored.
QString sha256Hex(const QString &text);
/// Compares two byte strings in time that depends only on their length.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

} // namespace tolvane::devserver::accounts
