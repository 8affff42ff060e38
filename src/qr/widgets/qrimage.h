#pragma once

#include <QtCore/QString>
#include <QtGui/QImage>

#include <optional>
#include <vector>

namespace tolvane::qr {

enum class QrErrorCorrection { Low, Medium, Quartile, High };

/// The modules of one QR symbol, row by row, without a quiet zone.
struct QrMatrix {
    int size = 0;
    std::vector<bool> dark{};
    bool isDark(int x, int y) const { return dark[static_cast<std::size_t>(y * size + x)]; }
};

/// The smallest symbol that holds the UTF-8 bytes of `text` in byte mode; none when the text does not fit
/// in any symbol.
std::optional<QrMatrix> encodeQrMatrix(const QString &text, QrErrorCorrection level = QrErrorCorrection::High);

/// `text` drawn as black modules of `moduleSize` pixels on white, with a quiet zone of `quietZone` modules
/// around it; a null image when the text does not fit or `moduleSize` is not positive.
QImage encodeQrImage(const QString &text, int moduleSize, int quietZone = 4,
                     QrErrorCorrection level = QrErrorCorrection::High);

/// The text of the QR code in `image` (read as UTF-8 when the code names no character set); none when the
/// image holds no readable QR code. Transparent parts count as white. Safe to call off the UI thread.
std::optional<QString> decodeQrImage(const QImage &image);

} // namespace tolvane::qr
