// Arbitrary text as a scanned QR code, through the scope parser: it reports a status for anything and never
// fails otherwise.
#include "qr/qrpayload.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    (void)tolvane::qr::parseQrText(text);
    return 0;
}
