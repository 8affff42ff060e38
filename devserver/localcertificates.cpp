/*
 * Keeps a private certificate authority and a localhost server certificate as PEM files, and hands
 * them to Qt as a TLS configuration. ensure() loads the authority first, replaces it if unusable,
 * then judges the server certificate against whichever authority it now holds, so a new authority
 * forces a new server certificate in the same call. The helpers wrap OpenSSL objects in owning
 * pointers and report failure by throwing CertificateError, which ensure() turns into its error
 * text. Parsing is the exception: it yields null, meaning that a replacement is needed.
 */
#include "devserver/localcertificates.h"

#include "devserver/logging.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;

namespace tolvane::devserver {

namespace {

template<typename T, auto Free>
struct Deleter {
    void operator()(T *pointer) const { Free(pointer); }
};
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Bio = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using Bignum = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using Extension = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

constexpr long DaySeconds = 24L * 60 * 60;
// Multiplied into seconds as a long: 3650 * 86400 = 315,360,000, which fits even where long has 32
// bits.
constexpr long CaValidityDays = 3650;
constexpr long ServerValidityDays = 825;
// Renewed this long before expiry, so a running test never meets an expired certificate.
constexpr long RenewalMarginSeconds = 2 * DaySeconds;

/// A failure of this file's OpenSSL calls, with the library's reason.
struct CertificateError {
    QString message;
};

[[noreturn]] void fail(const QString &what)
{
    char reason[256] = "unknown reason";
    if (const unsigned long code = ERR_get_error())
        ERR_error_string_n(code, reason, sizeof reason);
    // Drops the remaining errors, so that a later failure does not report a reason from this one.
    ERR_clear_error();
    throw CertificateError{what % u": "_s % QString::fromUtf8(reason)};
}

// Never prompts on the terminal for a pass phrase: our keys have none, and anything else is unusable.
int noPassphrase(char *, int, int, void *)
{
    return 0;
}

QByteArray readFile(const QString &path)
{
    // A missing file and an empty one both give empty bytes, which readPem() turns into null.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// Writes through a fresh file of the given mode and a rename, so a key is never readable by others and a crash
/// never leaves half a file under the real name.
void writeFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions)
{
    const QString temporary = path + u".new"_s;
    // A leftover from an interrupted run would make NewOnly fail below.
    QFile::remove(temporary);
    QFile file(temporary);
    // NewOnly creates the file with its final mode, so there is no moment with wider permissions.
    // The flush brings buffered write errors out here, before the rename can replace a good file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions) || file.write(data) != data.size()
        || !file.flush()) {
        throw CertificateError{u"Cannot write %1: %2"_s.arg(temporary, file.errorString())};
    }
    file.close();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(temporary);
        throw CertificateError{u"Cannot replace %1"_s.arg(path)};
    }
}

Bio memoryBio(const QByteArray &data)
{
    // The BIO reads the array's bytes in place, so `data` must outlive it.
    return Bio(BIO_new_mem_buf(data.constData(), int(data.size())));
}

/// The first object of a PEM text, or null when there is none or it does not parse.
template<typename Owned, typename Read>
Owned readPem(const QByteArray &pem, Read read)
{
    if (pem.isEmpty())
        return nullptr;
    const Bio bio = memoryBio(pem);
    Owned object(read(bio.get(), nullptr, &noPassphrase, nullptr));
    // A failed parse is an ordinary outcome here; its queued errors must not become the reason of
    // a later fail().
    ERR_clear_error();
    return object;
}

Cert parseCertificate(const QByteArray &pem)
{
    return readPem<Cert>(pem, &PEM_read_bio_X509);
}

PKey parseKey(const QByteArray &pem)
{
    return readPem<PKey>(pem, &PEM_read_bio_PrivateKey);
}

template<typename Write>
QByteArray toPem(Write write)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        fail(u"Cannot encode PEM"_s);
    // This points into the BIO's own buffer; the returned array copies it before the BIO is freed.
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, qsizetype(size));
}

QByteArray certificatePem(X509 *cert)
{
    return toPem([cert](BIO *bio) { return PEM_write_bio_X509(bio, cert); });
}

QByteArray keyPem(EVP_PKEY *key)
{
    return toPem([key](BIO *bio) {
        // No cipher and no pass phrase: the key is written in clear, which is why its file gets
        // the owner-only mode.
        return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

/// Valid now and for longer than the renewal margin.
bool isCurrent(const X509 *cert)
{
    // X509_cmp_time returns 0 for a time it cannot read, which fails both strict comparisons.
    // Example: a server certificate issued for 825 days is replaced at a start from day 823 on.
    std::time_t now = std::time(nullptr);
    std::time_t renewAt = now + RenewalMarginSeconds;
    return X509_cmp_time(X509_get0_notBefore(cert), &now) < 0 && X509_cmp_time(X509_get0_notAfter(cert), &renewAt) > 0;
}

bool isUsableCa(X509 *cert, EVP_PKEY *key)
{
    return cert && key && X509_check_private_key(cert, key) == 1 && X509_check_ca(cert) >= 1 && isCurrent(cert);
}

// X509_check_issued compares names and key identifiers, not the signature, and each authority made
// here has the same name; X509_verify with the authority's key is what ties the certificate to
// this very authority. `ca` and `caKey` must not be null, which ensure() guarantees by replacing
// an unusable authority first.
bool isUsableServer(X509 *cert, EVP_PKEY *key, X509 *ca, EVP_PKEY *caKey)
{
    const bool ok = cert && key && X509_check_private_key(cert, key) == 1 && X509_verify(cert, caKey) == 1
                    && X509_check_issued(ca, cert) == X509_V_OK && isCurrent(cert)
                    && X509_check_host(cert, "localhost", 0, 0, nullptr) == 1
                    && X509_check_ip_asc(cert, "127.0.0.1", 0) == 1;
    ERR_clear_error();
    return ok;
}

PKey newKey()
{
    PKey key(EVP_EC_gen("P-256"));
    if (!key)
        fail(u"Cannot generate a key"_s);
    return key;
}

void addExtension(X509 *cert, X509V3_CTX *context, int nid, const char *value)
{
    const Extension extension(X509V3_EXT_conf_nid(nullptr, context, nid, value));
    if (!extension || X509_add_ext(cert, extension.get(), -1) != 1)
        fail(u"Cannot add a certificate extension"_s);
}

/// A certificate for `key` named `commonName`, signed by `issuerKey` under `issuer`'s name (itself when null).
Cert newCertificate(EVP_PKEY *key, const char *commonName, long validityDays, X509 *issuer, EVP_PKEY *issuerKey)
{
    Cert cert(X509_new());
    Bignum serial(BN_new());
    // Versions count from zero, so 2 means X.509 v3, which extensions need. A serial of at most
    // 127 bits is not negative and fits in 16 bytes.
    if (!cert || !serial || X509_set_version(cert.get(), 2) != 1
        || BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1
        || !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())))
        fail(u"Cannot start a certificate"_s);
    // Back-dated an hour, for clocks that differ a little.
    if (!X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600)
        || !X509_gmtime_adj(X509_getm_notAfter(cert.get()), validityDays * DaySeconds))
        fail(u"Cannot set the validity"_s);
    // This is the certificate's own name object, edited in place. Both entries must be in before a
    // self-signed certificate takes the name as its issuer.
    X509_NAME *name = X509_get_subject_name(cert.get());
    const auto *organisation = reinterpret_cast<const unsigned char *>("Tolvane local farm server");
    const auto *common = reinterpret_cast<const unsigned char *>(commonName);
    if (X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, organisation, -1, -1, 0) != 1
        || X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, common, -1, -1, 0) != 1
        || X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name) != 1
        || X509_set_pubkey(cert.get(), key) != 1)
        fail(u"Cannot name the certificate"_s);

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The extensions below derive from this context: the subject key identifier hashes the public
    // key set above, and the authority key identifier is taken from the issuer, which has one when
    // it was made by this function.
    X509V3_set_ctx(&context, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    addExtension(cert.get(), &context, NID_subject_key_identifier, "hash");
    if (issuer) {
        addExtension(cert.get(), &context, NID_authority_key_identifier, "keyid:always");
        addExtension(cert.get(), &context, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert.get(), &context, NID_key_usage, "critical,digitalSignature");
        addExtension(cert.get(), &context, NID_ext_key_usage, "serverAuth");
        addExtension(cert.get(), &context, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
    } else {
        // pathlen:0 lets this authority sign end certificates but no further authorities.
        addExtension(cert.get(), &context, NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        addExtension(cert.get(), &context, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last, since the signature covers the fields and extensions set above.
    // X509_sign returns the signature's size, and 0 on failure.
    if (X509_sign(cert.get(), issuerKey, EVP_sha256()) == 0)
        fail(u"Cannot sign the certificate"_s);
    return cert;
}

} // namespace

std::optional<LocalCertificates> LocalCertificates::ensure(const QString &folder, QString *error)
{
    const QDir dir(folder);
    const QString caPath = QFileInfo(dir.filePath(QString::fromLatin1(CaFileName))).absoluteFilePath();
    const QString caKeyPath = dir.filePath(QString::fromLatin1(CaKeyFileName));
    const QString serverPath = dir.filePath(QString::fromLatin1(ServerFileName));
    const QString serverKeyPath = dir.filePath(QString::fromLatin1(ServerKeyFileName));
    const auto keyMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto certificateMode = keyMode | QFileDevice::ReadGroup | QFileDevice::ReadOther;

    try {
        Cert ca = parseCertificate(readFile(caPath));
        PKey caKey = parseKey(readFile(caKeyPath));
        if (!isUsableCa(ca.get(), caKey.get())) {
            qCInfo(lcDevServer) << "making a new certificate authority in" << folder;
            caKey = newKey();
            ca = newCertificate(caKey.get(), "Tolvane local farm server CA", CaValidityDays, nullptr, caKey.get());
            // The key first: a certificate without its key is replaced on the next start anyway.
            writeFile(caKeyPath, keyPem(caKey.get()), keyMode);
            writeFile(caPath, certificatePem(ca.get()), certificateMode);
        }

        Cert server = parseCertificate(readFile(serverPath));
        PKey serverKey = parseKey(readFile(serverKeyPath));
        if (!isUsableServer(server.get(), serverKey.get(), ca.get(), caKey.get())) {
            qCInfo(lcDevServer) << "issuing a new server certificate for localhost";
            serverKey = newKey();
            server = newCertificate(serverKey.get(), "localhost", ServerValidityDays, ca.get(), caKey.get());
            // Key first again: after a crash between the two writes the old certificate does not
            // match the new key, and the next start issues a fresh pair.
            writeFile(serverKeyPath, keyPem(serverKey.get()), keyMode);
            writeFile(serverPath, certificatePem(server.get()), certificateMode);
        }

        LocalCertificates result;
        result.m_caPath = caPath;
        // PEM carries the objects from OpenSSL into Qt's types. QSsl::Ec below must match the kind
        // of key that newKey() makes.
        result.m_ca = QSslCertificate(certificatePem(ca.get()), QSsl::Pem);
        result.m_server = QSslCertificate(certificatePem(server.get()), QSsl::Pem);
        result.m_serverKey = QSslKey(keyPem(serverKey.get()), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
        if (result.m_ca.isNull() || result.m_server.isNull() || result.m_serverKey.isNull()) {
            *error = u"The TLS backend cannot load the certificates in %1"_s.arg(folder);
            return std::nullopt;
        }
        return result;
    } catch (const CertificateError &e) {
        *error = e.message;
        return std::nullopt;
    }
}

QSslConfiguration LocalCertificates::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // The server's own certificate leads the chain, followed by its issuer.
    configuration.setLocalCertificateChain({m_server, m_ca});
    configuration.setPrivateKey(m_serverKey);
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    return configuration;
}

} // namespace tolvane::devserver
