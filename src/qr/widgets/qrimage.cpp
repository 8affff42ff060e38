/*
 * Converts between text and QR pictures. Encoding goes through libqrencode into a QrMatrix of
 * plain booleans, which encodeQrImage paints as pixel squares; decoding flattens any image to
 * 8-bit grey and hands it to ZXing. The functions share no state, and failure comes back as an
 * empty optional or a null image.
 */
#include "qr/widgets/qrimage.h"

#include <QtGui/QPainter>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <qrencode.h>

#include <memory>

namespace tolvane::qr {

namespace {

QRecLevel toLevel(QrErrorCorrection level)
{
    switch (level) {
    case QrErrorCorrection::Low:
        return QR_ECLEVEL_L;
    case QrErrorCorrection::Medium:
        return QR_ECLEVEL_M;
    case QrErrorCorrection::Quartile:
        return QR_ECLEVEL_Q;
    case QrErrorCorrection::High:
        break;
    }
    return QR_ECLEVEL_H;
}

// Lets unique_ptr release the symbol through the library's own function, on the early return as
// well.
struct FreeCode {
    void operator()(QRcode *code) const { QRcode_free(code); }
};

} // namespace

std::optional<QrMatrix> encodeQrMatrix(const QString &text, QrErrorCorrection level)
{
    const QByteArray bytes = text.toUtf8();
    // Byte mode takes the text as it is, NUL characters and all; version 0 lets the encoder pick the smallest.
    const std::unique_ptr<QRcode, FreeCode> code(
        QRcode_encodeData(static_cast<int>(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()),
                          0, toLevel(level)));
    if (!code)
        return std::nullopt;
    QrMatrix matrix;
    matrix.size = code->width;
    const auto count = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
    matrix.dark.resize(count);
    // Only the lowest bit of each byte tells dark from light; libqrencode keeps other facts about
    // the module in the higher bits.
    for (std::size_t i = 0; i < count; ++i)
        matrix.dark[i] = (code->data[i] & 1) != 0;
    return matrix;
}

QImage encodeQrImage(const QString &text, int moduleSize, int quietZone, QrErrorCorrection level)
{
    if (moduleSize <= 0 || quietZone < 0)
        return {};
    const std::optional<QrMatrix> matrix = encodeQrMatrix(text, level);
    if (!matrix)
        return {};
    // The quiet zone counts on both sides: 21 modules with a zone of 4 at 10 pixels give (21 + 8)
    // * 10 = 290.
    const int side = (matrix->size + 2 * quietZone) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < matrix->size; ++y) {
        for (int x = 0; x < matrix->size; ++x) {
            if (matrix->isDark(x, y))
                painter.fillRect((quietZone + x) * moduleSize, (quietZone + y) * moduleSize, moduleSize, moduleSize,
                                 Qt::black);
        }
    }
    return image;
}

std::optional<QString> decodeQrImage(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    QImage grey;
    if (image.hasAlphaChannel()) {
        // Painting over white first gives transparent pixels a defined brightness; a direct
        // conversion to grey would drop the alpha and keep whatever colour lies under it.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        grey = flat.convertToFormat(QImage::Format_Grayscale8);
    } else {
        grey = image.convertToFormat(QImage::Format_Grayscale8);
    }
    // The view only borrows the pixels, so grey must outlive the read. The row stride is passed
    // because QImage pads rows to 4 bytes: 30 grey pixels take 32.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    hints.setCharacterSet("UTF-8");
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    const std::string text = result.text();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace tolvane::qr
