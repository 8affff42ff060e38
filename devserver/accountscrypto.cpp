/*
 * Makes and checks the secrets of the account endpoints. A password is stretched with PBKDF2 and
 * stored as text together with its salt and iteration count, so checking needs nothing but that
 * text. Random bytes, codes and passwords all draw on the system generator.
 */
#include "devserver/accountscrypto.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStringList>
#include <QtNetwork/QPasswordDigestor>

using namespace Qt::StringLiterals;

namespace tolvane::devserver::accounts {

namespace {

// Written into each stored hash. A new value applies to new hashes, while older ones are still
// checked with their own count.
constexpr int Iterations = 120000;
// Not part of the stored text: with another length, existing hashes would no longer match, because
// the sizes would differ.
constexpr int HashBytes = 32;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations, HashBytes);
}

} // namespace

QString hashPassword(const QString &password)
{
    const QByteArray salt = randomBytes(16);
    return u"pbkdf2-sha256$%1$%2$%3"_s.arg(Iterations)
        .arg(QString::fromLatin1(salt.toHex()), QString::fromLatin1(derive(password, salt, Iterations).toHex()));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    // A well-formed hash has three dollar signs and so four parts: scheme, iterations, salt and
    // hash.
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts.at(0) != u"pbkdf2-sha256"_s)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    return constantTimeEquals(derive(password, salt, iterations), expected);
}

QByteArray randomBytes(int bytes)
{
    QByteArray out(bytes, Qt::Uninitialized);
    QRandomGenerator *generator = QRandomGenerator::system();
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<char>(generator->bounded(256));
    return out;
}

QString randomHex(int bytes)
{
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

int randomCode()
{
    // The upper bound is excluded, so codes run from 100000 to 999999.
    return static_cast<int>(QRandomGenerator::system()->bounded(100000, 1000000));
}

QString randomPassword(int length)
{
    // Leaves out l, I, O, 0 and 1, which are easily misread. The bound below subtracts one for the
    // terminating null.
    static constexpr char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString password;
    for (int i = 0; i < length; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]);
    return password;
}

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all bytes instead of stopping at the first mismatch: 0x41
    // against 0x43 leaves 0x02, which no later byte can clear.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace tolvane::devserver::accounts
