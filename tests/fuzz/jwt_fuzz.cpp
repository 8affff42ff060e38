// Arbitrary text as an access token, through the claim reader and the expiry reader. The first byte picks how the
// rest is used: as the whole token, or as the payload JSON of a token built around it, so the fuzzer reaches the
// claim reader past the base64 layer.
#include "net/jwt.h"
#include "net/sessionclaims.h"

#include <cstdint>

using namespace tolvane::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    QString token;
    if (data[0] % 2 == 0) {
        token = QString::fromUtf8(rest);
    } else {
        const auto encoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
        token = QString::fromLatin1("eyJhbGciOiJIUzI1NiJ9." + rest.toBase64(encoding) + ".c2ln");
    }
    (void)SessionClaims::read(token);
    try {
        (void)tokenExpiryMsecs(token);
    } catch (const JwtError &) {
    }
    try {
        (void)SessionClaims::fromPayload(decodeJwtPayload(token));
    } catch (const JwtError &) {
    }
    return 0;
}
