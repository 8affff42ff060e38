/*
 * Checks how the local certificate files are created, reused and renewed in a data folder. Most
 * checks compare snapshots of the four files taken before and after a call, so an unwanted rewrite
 * shows up as changed bytes. The last test damages valid folders in several ways and expects
 * either the server pair alone or the authority as well to be replaced. In both cases the next
 * call must leave the new files alone.
 */
#include "devserver/devserver.h"
#include "devserver/localcertificates.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QSslCertificateExtension>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using tolvane::devserver::DevServer;
using tolvane::devserver::DevServerOptions;
using tolvane::devserver::LocalCertificates;
using Damage = std::function<void(const QTemporaryDir &folder, const QTemporaryDir &other)>;

namespace {

// A file that cannot be opened reads as empty, so a deleted file can take part in a snapshot and
// simply differs from its former content.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void. On failure it leaves just this helper, and the
// calling test goes on with the failure recorded.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

QString fileIn(const QTemporaryDir &folder, const char *name)
{
    return QDir(folder.path()).filePath(QString::fromLatin1(name));
}

/// The four files' contents, in a fixed order: CA, CA key, server, server key.
QList<QByteArray> snapshot(const QTemporaryDir &folder)
{
    return {readFile(fileIn(folder, LocalCertificates::CaFileName)),
            readFile(fileIn(folder, LocalCertificates::CaKeyFileName)),
            readFile(fileIn(folder, LocalCertificates::ServerFileName)),
            readFile(fileIn(folder, LocalCertificates::ServerKeyFileName))};
}

} // namespace

TEST(LocalCertificates, MakesAnAuthorityAndALocalhostCertificateWithPrivateKeys)
{
    QTemporaryDir folder;
    QString error;
    const auto certificates = LocalCertificates::ensure(folder.path(), &error);
    ASSERT_TRUE(certificates) << error.toStdString();

    EXPECT_EQ(certificates->caPath(), fileIn(folder, LocalCertificates::CaFileName));
    const QSslCertificate server = certificates->server();
    // The names link the two certificates: the issuer of the server's must be the subject of the
    // authority's.
    EXPECT_EQ(server.issuerInfo(QSslCertificate::CommonName),
              certificates->ca().subjectInfo(QSslCertificate::CommonName));
    // Clients compare the host they connect to with these names, so both the name and the address
    // form of the local host are needed.
    const auto names = server.subjectAlternativeNames();
    EXPECT_TRUE(names.values(QSsl::DnsEntry).contains(u"localhost"_s));
    EXPECT_TRUE(names.values(QSsl::IpAddressEntry).contains(u"127.0.0.1"_s));
    EXPECT_FALSE(server.isSelfSigned());
    EXPECT_TRUE(certificates->ca().isSelfSigned());

    for (const char *key : {LocalCertificates::CaKeyFileName, LocalCertificates::ServerKeyFileName}) {
        SCOPED_TRACE(key);
        // The "User" flags repeat the owner's for the current user; only owner, group and others matter.
        const auto mode = QFile::permissions(fileIn(folder, key)) & ~QFileDevice::Permissions(0x0F00);
        // Exactly read and write for the owner, mode 0600. Any right for the group or others would
        // fail the comparison.
        EXPECT_EQ(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    for (const QByteArray &content : snapshot(folder))
        EXPECT_TRUE(content.startsWith("-----BEGIN "));
}

TEST(LocalCertificates, AreReusedOnTheSecondStartOfTheServer)
{
    QTemporaryDir folder;
    // The server is destroyed when the lambda returns, so the second call is a real restart that
    // has just the folder in common with the first.
    const auto startOnce = [&folder] {
        DevServerOptions options{folder.path(), 0, 0};
        DevServer server(options);
        QString error;
        EXPECT_TRUE(server.start(&error)) << error.toStdString();
        return server.caCertificate();
    };
    const QSslCertificate firstCa = startOnce();
    const QList<QByteArray> first = snapshot(folder);
    const QSslCertificate secondCa = startOnce();
    // Two null certificates would compare equal, so the next check means something only if the
    // first is real.
    EXPECT_FALSE(firstCa.isNull());
    EXPECT_EQ(secondCa, firstCa);
    EXPECT_EQ(snapshot(folder), first);
}

TEST(LocalCertificates, RenewWhatIsMissingDamagedOrForeign)
{
    enum Renewed { ServerOnly, Everything };
    // One way to spoil a folder, with the part that must be renewed after it.
    struct Case {
        const char *name;
        Damage damage; ///< done to a folder of valid files; `other` holds another authority's files
        Renewed renewed;
    };
    const Case cases[] = {
        {"server certificate deleted",
         [](const QTemporaryDir &f, const QTemporaryDir &) {
             QFile::remove(fileIn(f, LocalCertificates::ServerFileName));
         },
         ServerOnly},
        {"server key of another certificate",
         [](const QTemporaryDir &f, const QTemporaryDir &) {
             // QFile::copy does not overwrite, so the old key has to go first. The authority's key
             // is well formed but does not belong to the server certificate.
             QFile::remove(fileIn(f, LocalCertificates::ServerKeyFileName));
             QFile::copy(fileIn(f, LocalCertificates::CaKeyFileName), fileIn(f, LocalCertificates::ServerKeyFileName));
         },
         ServerOnly},
        {"server certificate issued by another authority",
         [](const QTemporaryDir &f, const QTemporaryDir &o) {
             // Both files are replaced together, so they match each other and the issuer is what
             // no longer fits the folder.
             for (const char *name : {LocalCertificates::ServerFileName, LocalCertificates::ServerKeyFileName}) {
                 QFile::remove(fileIn(f, name));
                 QFile::copy(fileIn(o, name), fileIn(f, name));
             }
         },
         ServerOnly},
        {"authority certificate garbled",
         [](const QTemporaryDir &f, const QTemporaryDir &) {
             writeFile(fileIn(f, LocalCertificates::CaFileName), "garbage");
         },
         Everything},
        {"authority key deleted",
         [](const QTemporaryDir &f, const QTemporaryDir &) {
             // The authority certificate itself is intact, but without its key nothing new can be
             // signed, so the authority is renewed too.
             QFile::remove(fileIn(f, LocalCertificates::CaKeyFileName));
         },
         Everything},
    };
    // One foreign authority is enough for the whole loop, since the cases only read from this
    // folder.
    QTemporaryDir other;
    QString error;
    ASSERT_TRUE(LocalCertificates::ensure(other.path(), &error)) << error.toStdString();

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(LocalCertificates::ensure(folder.path(), &error)) << error.toStdString();
        // Taken before the damage, so the later comparison is with the valid files and not with
        // the spoiled ones.
        const QList<QByteArray> before = snapshot(folder);
        c.damage(folder, other);

        const auto renewed = LocalCertificates::ensure(folder.path(), &error);
        ASSERT_TRUE(renewed) << error.toStdString();
        const QList<QByteArray> after = snapshot(folder);
        // The first two snapshot entries are the authority and its key, the last two the server's
        // pair.
        if (c.renewed == ServerOnly) {
            EXPECT_EQ(after.mid(0, 2), before.mid(0, 2)) << "the authority clients trust must stay";
        } else {
            EXPECT_NE(after.at(0), before.at(0));
            EXPECT_NE(after.at(1), before.at(1));
        }
        // The server pair changes in both kinds of case, because a new authority needs a newly
        // issued server certificate.
        EXPECT_NE(after.at(2), before.at(2));
        EXPECT_NE(after.at(3), before.at(3));
        EXPECT_EQ(renewed->server().issuerInfo(QSslCertificate::CommonName),
                  renewed->ca().subjectInfo(QSslCertificate::CommonName));
        // What was renewed is reused as it stands on the next start.
        ASSERT_TRUE(LocalCertificates::ensure(folder.path(), &error));
        EXPECT_EQ(snapshot(folder), after);
    }
}
