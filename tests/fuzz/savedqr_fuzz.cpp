// Arbitrary text as the saved-QR store: one stored string a line. Every string is either read as a code or kept
// apart as unreadable (so a later save writes it back), and a code read survives its stored form unchanged.
#include "qr/savedqrcodes.h"

#include <cstdint>
#include <cstdlib>

using namespace tolvane::qr;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList stored = text.split(QLatin1Char('\n'));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000, Qt::UTC);
    const SavedQrCodeList list = readSavedQrCodes(stored, now);
    if (static_cast<qsizetype>(list.codes.size()) + list.unreadable.size() != stored.size())
        std::abort();
    for (const SavedQrCode &code : list.codes) {
        const std::optional<SavedQrCode> again = SavedQrCode::fromJsonText(code.toJsonText(), now);
        if (!again || !(*again == code))
            std::abort();
        (void)isOwnQrFile(code.filePath, QStringLiteral("/nonexistent/qr_codes"));
    }
    return 0;
}
