/*
 * Turns pixels into PNG bytes in memory. qrPng() paints the module matrix from libqrencode as grey
 * pixels, while rgbPng() takes its pixels as given; both put a filter byte before each row and
 * hand the rows to pngOf(). That compresses them and has chunk() frame the header, data and end
 * mark.
 */
#include "devserver/qrpng.h"

#include <QtCore/QtEndian>

#include <qrencode.h>

#include <array>
#include <memory>

namespace tolvane::devserver {

namespace {

constexpr int QuietZone = 4;

quint32 crc32(const QByteArray &bytes)
{
    // Built once, on the first call: entry n is the remainder for the single byte n, so the loop
    // below takes a byte per step instead of a bit.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes)
        crc = table[(crc ^ static_cast<quint8>(byte)) & 0xff] ^ (crc >> 8);
    return crc ^ 0xffffffffu;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The length counts the data alone but the checksum covers type and data: for IHDR the length is
// 13 while 17 bytes are summed.
QByteArray chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    return bigEndian(static_cast<quint32>(data.size())) + typed + bigEndian(crc32(typed));
}

/// The PNG around filtered rows: colour type 0 (grey) or 2 (RGB), eight bits per sample.
QByteArray pngOf(int width, int height, char colourType, const QByteArray &rows)
{
    // qCompress writes a zlib stream behind a four-byte length of its own.
    const QByteArray zlib = qCompress(rows, 6).mid(4);
    QByteArray header = bigEndian(static_cast<quint32>(width)) + bigEndian(static_cast<quint32>(height));
    header.append('\x08'); // bit depth
    header.append(colourType);
    header.append('\x00'); // deflate
    header.append('\x00'); // adaptive filtering
    header.append('\x00'); // no interlace
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", {});
}

struct FreeCode {
    void operator()(QRcode *code) const { QRcode_free(code); }
};

} // namespace

QByteArray qrPng(const QString &text, int moduleSize)
{
    const QByteArray utf8 = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that fits; the result is null for empty
    // or overlong text.
    const std::unique_ptr<QRcode, FreeCode> code(
        QRcode_encodeData(static_cast<int>(utf8.size()), reinterpret_cast<const unsigned char *>(utf8.constData()), 0,
                          QR_ECLEVEL_M));
    if (!code || moduleSize < 1)
        return {};
    // A code 21 modules wide at 6 pixels each gives 29 modules with the margins, so 174 pixels a
    // side.
    const int modules = code->width + 2 * QuietZone;
    const int side = modules * moduleSize;

    // Each row: the filter byte 0, then one grey byte per pixel.
    QByteArray pixels;
    pixels.reserve((side + 1) * side);
    for (int y = 0; y < side; ++y) {
        pixels.append('\0');
        const int my = y / moduleSize - QuietZone;
        for (int x = 0; x < side; ++x) {
            const int mx = x / moduleSize - QuietZone;
            // The bounds are tested first because data has no entries for the margin; only an
            // entry's low bit holds the colour.
            const bool dark = mx >= 0 && my >= 0 && mx < code->width && my < code->width
                              && (code->data[my * code->width + mx] & 1);
            pixels.append(dark ? '\0' : '\xff');
        }
    }
    return pngOf(side, side, 0, pixels);
}

QByteArray rgbPng(int width, int height, const QByteArray &rgb)
{
    // Widening before the multiplication keeps large sizes from overflowing int.
    if (width < 1 || height < 1 || rgb.size() != qsizetype(width) * height * 3)
        return {};
    QByteArray pixels;
    pixels.reserve((qsizetype(width) * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        pixels.append('\0');
        pixels.append(rgb.constData() + qsizetype(y) * width * 3, qsizetype(width) * 3);
    }
    return pngOf(width, height, 2, pixels);
}

} // namespace tolvane::devserver
