#include "qr/widgets/qrlabels.h"
#include "locale/translations.h"

#include "qr/widgets/qrimage.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace tolvane::qr {
namespace {

const QDateTime kAt(QDate(2025, 1, 5), QTime(14, 3, 9));

/// A payload as long as the longest names make them.
QString payloadOf(const QString &kind, qint64 id, const QString &name)
{
    return buildQrPayload(10001, u"Green Valley Farm"_s, QrEntity{kind, id, name, {{u"currentAnimalCount"_s, 120}}}, kAt);
}

/// The texts zbarimg reads in a picture file, one per code; none when zbarimg is not installed.
std::optional<QStringList> zbarCodesIn(const QString &path)
{
    if (QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty())
        return std::nullopt;
    QProcess process;
    // The bytes as stored (no guess at their character set), a line each: the payloads are one-line JSON.
    process.start(u"zbarimg"_s, {u"--quiet"_s, u"--raw"_s, u"-Sqrcode.enable"_s, u"-Sbinary"_s, path});
    process.waitForFinished(60000);
    QStringList texts;
    QByteArray out = process.readAllStandardOutput();
    for (const QByteArray &text : out.split('\n'))
        if (!text.isEmpty())
            texts.append(QString::fromUtf8(text));
    return texts;
}

/// The label file as a reader shows it, on a dark background that fills whatever the file leaves transparent.
QImage onDarkBackground(const QString &path)
{
    const QImage file(path);
    QImage shown(file.size(), QImage::Format_RGB32);
    shown.fill(QColor(0x20, 0x20, 0x20));
    QPainter painter(&shown);
    painter.drawImage(0, 0, file);
    return shown;
}

TEST(QrCodePng, EveryWrittenLabelReadsBackAsWrittenWithAQuietZone)
{
    QTemporaryDir dir;
    // Short and long texts give few and many modules, so the module size rounds both ways.
    const QString texts[] = {u"x"_s, payloadOf(u"Coop"_s, 101, u"Coop One"_s),
                             payloadOf(u"Flock"_s, 5, QString(120, u'ß')),
                             payloadOf(u"Animal"_s, 77, QString(400, u'a'))};
    qint64 id = 0;
    for (const QString &text : texts) {
        SCOPED_TRACE(text.size());
        const QString path = writeQrCodePng(text, dir.path(), u"Coop"_s, ++id, 1736072430123);
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(400, 400));
        EXPECT_FALSE(image.hasAlphaChannel()) << "a transparent pixel shows whatever lies behind the label";
        // The dark modules' box, and the light margin around it of at least four modules on every side.
        QRect dark;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    dark |= QRect(x, y, 1, 1);
        const int modules = encodeQrMatrix(text, QrErrorCorrection::High)->size;
        ASSERT_EQ(dark.width() % modules, 0) << "modules of whole pixels";
        const int quiet = kQrQuietZone * dark.width() / modules;
        EXPECT_GE(std::min({dark.left(), dark.top(), 399 - dark.right(), 399 - dark.bottom()}), quiet);
        EXPECT_EQ(decodeQrImage(onDarkBackground(path)), text);
        if (const std::optional<QStringList> zbar = zbarCodesIn(path))
            EXPECT_EQ(*zbar, QStringList{text});
    }
    EXPECT_TRUE(renderQrCodeImage(QString(3000, u'a')).isNull()) << "too long for level H";
}

TEST(QrCodePng, TwoCodesInOneMillisecondGetTwoFiles)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"docs/qr_codes"_s);
    const QString text = payloadOf(u"Coop"_s, 101, u"Coop One"_s);
    const QString first = writeQrCodePng(text, folder, u"Coop"_s, 101, 1736072430123);
    const QString second = writeQrCodePng(text, folder, u"Coop"_s, 101, 1736072430123);
    EXPECT_EQ(QFileInfo(first).fileName(), u"qr_Coop_101_1736072430123.png"_s);
    EXPECT_EQ(QFileInfo(second).fileName(), u"qr_Coop_101_1736072430123_2.png"_s);
    EXPECT_TRUE(isOwnQrFile(second, folder));
    EXPECT_EQ(decodeQrImage(QImage(second)), text);
    EXPECT_THROW(writeQrCodePng(QString(3000, u'a'), folder, u"Coop"_s, 1, 1), QrLabelError);
}

/// The pages of a PDF as pictures, through poppler's pdftoppm (installed by scripts/install-deps).
QList<QImage> pdfPages(const QString &pdf, const QString &dir, int dpi)
{
    QProcess process;
    process.start(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-png"_s, pdf, dir + u"/page"_s});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QList<QImage> pages;
    const QStringList names = QDir(dir).entryList({u"page*.png"_s}, QDir::Files, QDir::Name);
    for (const QString &name : names)
        pages.append(QImage(dir + u"/"_s + name));
    return pages;
}

using Reader = std::function<QStringList(const QImage &)>;

/// What ZXing reads in a picture.
QStringList zxingCodesIn(const QImage &image)
{
    const std::optional<QString> text = decodeQrImage(image);
    return text ? QStringList{*text} : QStringList{};
}

/// What zbarimg reads in a picture, through a file as a user would hand it one.
QStringList zbarCodesInPicture(const QImage &image)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"cell.png"_s);
    image.save(path);
    return zbarCodesIn(path).value_or(QStringList{});
}

/// Every code found on a page, read cell by cell (two columns, the rows the page holds), as a reader held over
/// one label of the sheet reads it.
QStringList codesOn(const QImage &page, int rows, const Reader &read = zxingCodesIn)
{
    QStringList found;
    const double scale = page.width() / 595.28;
    const int top = qRound(120 * scale); // below the header
    const int height = (page.height() - top) / rows;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < 2; ++column) {
            const QRect cell(column * page.width() / 2, top + row * height, page.width() / 2, height);
            found.append(read(page.copy(cell)));
        }
    }
    return found;
}

TEST(QrPdfSheet, LaysSixCodesToAPageAndEveryCodeDecodes)
{
    if (QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty())
        GTEST_SKIP() << "pdftoppm is not installed";
    QTemporaryDir dir;
    std::vector<SavedQrCode> codes;
    for (int i = 1; i <= 7; ++i) {
        const QString name = i == 1 ? u"Hühnerstall Nord"_s : u"Coop %1"_s.arg(i);
        codes.push_back(SavedQrCode{payloadOf(u"Coop"_s, i, name), u"Coop"_s, i, name, u"North/East"_s, {}, kAt});
    }
    const QString path = buildQrPdf(codes, u"North/East"_s, dir.path(), kAt, {u"North/East - QR Codes Collection"_s, u"Generated"_s});
    EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(QFileInfo(path).fileName(), u"QR_Codes_North_East_%1.pdf"_s.arg(kAt.toMSecsSinceEpoch()));

    const QList<QImage> pages = pdfPages(path, dir.path(), 150);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_NEAR(double(pages[0].width()) / pages[0].height(), 595.28 / 841.89, 0.01) << "A4 portrait";
    QStringList expected;
    for (int i = 0; i < 6; ++i)
        expected.append(codes[std::size_t(i)].qrData);
    QStringList first = codesOn(pages[0], 3);
    first.sort();
    expected.sort();
    EXPECT_EQ(first, expected);
    EXPECT_EQ(codesOn(pages[1], 1), QStringList{codes[6].qrData}) << "the last code alone fills the grid's height";
    if (!QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty()) {
        QStringList zbar = codesOn(pages[0], 3, zbarCodesInPicture);
        zbar.sort();
        EXPECT_EQ(zbar, expected);
        EXPECT_EQ(codesOn(pages[1], 1, zbarCodesInPicture), QStringList{codes[6].qrData});
    }
}

TEST(QrPdfSheet, AFolderThatCannotBeWrittenFails)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(buildQrPdf({}, u"F"_s, dir.filePath(u"file/sub"_s), kAt, {}), QrLabelError);
}

TEST(QrLabelFailures, OurOwnWordsReadInTheLanguageAndTheSystemsTextAsItCame)
{
    const auto german = locale::Translations::load(u"de"_s);
    const QrLabelError worded = QrLabelError::worded(u"overviewOptions.qrManagement.sheet.noDocumentsFolder"_s);
    EXPECT_EQ(QString::fromUtf8(worded.what()), locale::Translations::english()->translate(u"overviewOptions.qrManagement.sheet.noDocumentsFolder"_s))
        << "the logs keep the English";
    EXPECT_EQ(labelFailureText(worded, *german), german->translate(u"overviewOptions.qrManagement.sheet.noDocumentsFolder"_s));
    EXPECT_NE(labelFailureText(worded, *german), QString::fromUtf8(worded.what()));
    EXPECT_EQ(labelFailureText(QrLabelError(u"Permission denied"_s), *german), u"Permission denied"_s);
    EXPECT_EQ(labelFailureText(std::runtime_error("disk full"), *german), u"disk full"_s);

    const QrSheetTexts texts = qrSheetTexts(*german, u"Nordhof"_s, kAt);
    EXPECT_TRUE(texts.title.contains(u"Nordhof"_s)) << texts.title.toStdString();
    EXPECT_NE(texts.title, u"Nordhof - QR Codes Collection"_s);
    EXPECT_TRUE(texts.generatedOn.contains(kAt.toLocalTime().toString(u"yyyy-MM-dd"_s)));
}

} // namespace
} // namespace tolvane::qr
