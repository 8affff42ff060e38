/*
 * Checks the QR encoder and decoder against each other, then the frame reader and the camera
 * choice built around them. Pictures are drawn in memory, so no camera is needed. The frame reader
 * takes one picture at a time: a caller waits for wantsFrame, offers a frame, and receives texts
 * through the codeRead signal. Its tests therefore run the event loop between offers.
 */
#include "qr/qrpayload.h"
#include "qr/widgets/qrcamera.h"
#include "qr/widgets/qrframereader.h"
#include "qr/widgets/qrimage.h"

#include "support/core/coro.h"

#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <qrencode.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace tolvane::qr {
namespace {

TEST(QrImage, DecodesWhatItEncodes)
{
    // JSON, text outside ASCII including an emoji that takes two UTF-16 units, and a link whose
    // percent escapes must come back undecoded.
    const QString texts[] = {
        uR"({"type":"tolvane_entity","farmId":7,"farmName":"Hillside","entityType":"Coop","entityId":101})"_s,
        u"Größe – 牛 #12 🐄"_s,
        u"tolvane://x/Animal/44?farmId=3&name=Cow%20%2344"_s,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QImage image = encodeQrImage(text, 4);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(decodeQrImage(image), text);
    }
}

TEST(QrImage, SymbolGrowsWithTheTextAndRefusesWhatNoSymbolHolds)
{
    const std::optional<QrMatrix> small = encodeQrMatrix(u"a"_s);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->size, 21); // the smallest symbol
    const std::optional<QrMatrix> larger = encodeQrMatrix(QString(300, u'a'));
    ASSERT_TRUE(larger.has_value());
    EXPECT_GT(larger->size, 21);
    // The largest QR symbol holds 2953 bytes in byte mode, so 4000 letters cannot fit; the matrix
    // comes back empty and the picture null. A module size of 0 gives a null picture as well.
    EXPECT_FALSE(encodeQrMatrix(QString(4000, u'a')).has_value());
    EXPECT_TRUE(encodeQrImage(QString(4000, u'a'), 4).isNull());
    EXPECT_TRUE(encodeQrImage(u"a"_s, 0).isNull());
    // Quiet zone of four modules on each side.
    EXPECT_EQ(encodeQrImage(u"a"_s, 3).width(), (21 + 8) * 3);
}

TEST(QrImage, ReadsCodesOnTransparentAndBusyPictures)
{
    const QString text = u"entityType=Flock&entityId=5"_s;
    // Dark modules on a transparent canvas: transparency counts as white.
    const std::optional<QrMatrix> matrix = encodeQrMatrix(text);
    ASSERT_TRUE(matrix.has_value());
    // Eight extra modules leave four free on each side, at 6 pixels a module; the +4 in the
    // drawing loop shifts the symbol past that margin.
    QImage transparent((matrix->size + 8) * 6, (matrix->size + 8) * 6, QImage::Format_ARGB32);
    transparent.fill(Qt::transparent);
    {
        QPainter painter(&transparent);
        for (int y = 0; y < matrix->size; ++y)
            for (int x = 0; x < matrix->size; ++x)
                if (matrix->isDark(x, y))
                    painter.fillRect((x + 4) * 6, (y + 4) * 6, 6, 6, Qt::black);
    }
    EXPECT_EQ(decodeQrImage(transparent), text);

    // A code in a corner of a larger grey camera picture.
    QImage frame(640, 480, QImage::Format_RGB32);
    // The grey lies close to neither black nor white; the pasted picture brings its own light
    // margin, which sets the code apart from it.
    frame.fill(QColor(90, 90, 90));
    {
        QPainter painter(&frame);
        painter.drawImage(380, 200, encodeQrImage(text, 5));
    }
    EXPECT_EQ(decodeQrImage(frame), text);
}

TEST(QrImage, PictureWithoutCodeGivesNothing)
{
    QImage picture(320, 240, QImage::Format_RGB32);
    // Text and a square outline give the decoder dark shapes to reject, which a plain white
    // picture would not.
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.setPen(Qt::black);
        painter.drawText(picture.rect(), Qt::AlignCenter, u"no code here"_s);
        painter.drawRect(40, 40, 100, 100);
    }
    EXPECT_EQ(decodeQrImage(picture), std::nullopt);
    EXPECT_EQ(decodeQrImage(QImage()), std::nullopt);
}

TEST(QrFrameReader, ReportsEachDistinctTextOnceInARow)
{
    // No pause between frames, so the loop below waits only for the decoding.
    QrFrameReader reader(QrFrameReaderTimings{0ms});
    QSignalSpy read(&reader, &QrFrameReader::codeRead);
    const QImage first = encodeQrImage(u"entityType=Coop&entityId=1"_s, 4);
    const QImage second = encodeQrImage(u"entityType=Coop&entityId=2"_s, 4);
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // The const reference makes every address in the list below a const QImage pointer; with
    // &blank among them the element type could not be deduced.
    const QImage &empty = blank;
    // Expected result: the first text is reported, its repeat is not, the blank frame does not
    // make the reader forget it, so the fourth frame is silent too. Then the second text is
    // reported once, and the first again because another came between.
    for (const QImage *frame : {&first, &first, &empty, &first, &second, &second, &first}) {
        ASSERT_TRUE(test::waitUntil([&] { return reader.wantsFrame(); }));
        reader.offer(*frame);
        EXPECT_FALSE(reader.wantsFrame()); // one frame in flight at a time
    }
    ASSERT_TRUE(test::waitUntil([&] { return reader.wantsFrame(); }));
    // Leaves time for a late signal, so that a surplus report would be caught.
    test::spin(20ms);
    QStringList texts;
    for (const QList<QVariant> &signal : read)
        texts << signal.at(0).toString();
    EXPECT_EQ(texts, (QStringList{u"entityType=Coop&entityId=1"_s, u"entityType=Coop&entityId=2"_s,
                                  u"entityType=Coop&entityId=1"_s}));
}

TEST(QrFrameReader, IgnoresTextsBeyondTheCapAndWaitsTheInterval)
{
    QrFrameReader reader(QrFrameReaderTimings{200ms});
    QSignalSpy read(&reader, &QrFrameReader::codeRead);
    // Digits in numeric mode fit in one symbol far beyond the longest text we read.
    const QByteArray digits(kMaxQrTextLength + 10, '7');
    // Version 0 lets the library pick the smallest symbol that fits, and the lowest correction
    // level leaves the most room for data.
    QRcode *code = QRcode_encodeString(digits.constData(), 0, QR_ECLEVEL_L, QR_MODE_8, 1);
    ASSERT_NE(code, nullptr);
    const int module = 3;
    QImage image((code->width + 8) * module, (code->width + 8) * module, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The library keeps one byte a module, row by row, and its lowest bit marks a dark one;
        // the other bits are masked off.
        for (int y = 0; y < code->width; ++y)
            for (int x = 0; x < code->width; ++x)
                if (code->data[y * code->width + x] & 1)
                    painter.fillRect((x + 4) * module, (y + 4) * module, module, module, Qt::black);
    }
    // The caller owns the symbol; by now its modules are painted into the image, so it can go.
    QRcode_free(code);
    // Shows that the silence checked at the end comes from the length limit and not from a picture
    // that cannot be decoded.
    EXPECT_EQ(decodeQrImage(image), QString::fromLatin1(digits)); // readable, but too long for the reader
    reader.offer(image);
    // 100 ms is half of the 200 ms interval, so the reader must still refuse a frame even if
    // decoding is done.
    test::spin(100ms);
    EXPECT_FALSE(reader.wantsFrame()); // the interval has not passed
    ASSERT_TRUE(test::waitUntil([&] { return reader.wantsFrame(); }));
    EXPECT_EQ(read.count(), 0);
}

CameraDescription camera(const char *id, LensDirection lens)
{
    return CameraDescription{QByteArray(id), QString::fromLatin1(id), lens, 0};
}

TEST(ChooseScanCamera, PrefersTheFirstBackCamera)
{
    const CameraDescription front = camera("front", LensDirection::Front);
    const CameraDescription back = camera("back", LensDirection::Back);
    const CameraDescription back2 = camera("back2", LensDirection::Back);
    const CameraDescription usb = camera("usb", LensDirection::External);
    struct Case {
        QList<CameraDescription> cameras;
        std::optional<CameraDescription> chosen;
    };
    // The first back camera in list order wins wherever it stands: back2 comes before back in the
    // fifth case. Without one, the first camera of any kind is taken, as usb is in the last case,
    // and an empty list gives no choice.
    const Case cases[] = {
        {{}, std::nullopt},
        {{front}, front},
        {{front, back}, back},
        {{back, front}, back},
        {{usb, front, back2, back}, back2},
        {{usb, front}, usb},
    };
    for (const Case &c : cases)
        EXPECT_EQ(chooseScanCamera(c.cameras), c.chosen);
    EXPECT_TRUE(preferBackCamera(back));
    EXPECT_FALSE(preferBackCamera(usb));
}

} // namespace
} // namespace tolvane::qr
