/*
 * Produces QR labels in two forms: a PNG per code and an A4 PDF sheet of many. writeQrCodePng
 * renders one text to a square image and saves it under a name not yet taken. buildQrPdf splits
 * the codes into pages; paintPage draws the header, divides the space left into cells, and
 * paintCell fills each with a name band and a symbol drawn by paintSymbol. File failures in both
 * leave as QrLabelError, holding either a translation key or the system's own text, which
 * labelFailureText turns into the words to show.
 */
#include "qr/widgets/qrlabels.h"

#include "qr/widgets/qrimage.h"
#include "locale/translations.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPdfWriter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

// The empty key marks a text that has no translation, so shownText returns it as it is.
QrLabelError::QrLabelError(const QString &systemText) : QrLabelError(systemText, QString()) {}

QrLabelError::QrLabelError(const QString &message, QString textKey)
    : std::runtime_error(message.toStdString()), m_textKey(std::move(textKey))
{
}

// what() carries the English text, while the key is kept so that shownText can translate it later
// into the language of the reader.
QrLabelError QrLabelError::worded(const QString &textKey)
{
    return {locale::Translations::english()->translate(textKey), textKey};
}

QString QrLabelError::shownText(const locale::Translations &t) const
{
    return m_textKey.isEmpty() ? QString::fromUtf8(what()) : t.translate(m_textKey);
}

QString labelFailureText(const std::exception &error, const locale::Translations &t)
{
    // Only QrLabelError knows a key; other exceptions show their what() text untranslated.
    if (const auto *label = dynamic_cast<const QrLabelError *>(&error))
        return label->shownText(t);
    return QString::fromUtf8(error.what());
}

QrSheetTexts qrSheetTexts(const locale::Translations &t, const QString &farmName, const QDateTime &now)
{
    return {t.translate(u"overviewOptions.qrManagement.sheet.sheetTitle"_s, {{u"farmName"_s, farmName}}),
            t.translate(u"overviewOptions.qrManagement.sheet.generatedOn"_s,
                        {{u"time"_s, now.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)}})};
}

namespace {

bool inFinder(const QrMatrix &matrix, int x, int y)
{
    // First column or row of the far finder patterns: a symbol of 21 modules gives 14, so they
    // cover 14 to 20. The bottom right corner has none, hence three tests.
    const int far = matrix.size - 7;
    return (x < 7 && y < 7) || (x >= far && y < 7) || (x < 7 && y >= far);
}

/// Draws the dark modules of `matrix`, `size` each, from `origin`; finder patterns as whole squares, so that no
/// seam between their modules shows where a renderer rounds fractional edges apart.
void paintSymbol(QPainter &painter, const QrMatrix &matrix, QPointF origin, double size)
{
    for (int y = 0; y < matrix.size; ++y) {
        for (int x = 0; x < matrix.size; ++x) {
            if (!inFinder(matrix, x, y) && matrix.isDark(x, y))
                painter.fillRect(QRectF(origin.x() + x * size, origin.y() + y * size, size, size), Qt::black);
        }
    }
    const int far = matrix.size - 7;
    for (const QPoint corner : {QPoint(0, 0), QPoint(far, 0), QPoint(0, far)}) {
        const QPointF at(origin.x() + corner.x() * size, origin.y() + corner.y() * size);
        // Three squares laid over each other make one finder pattern: black 7 wide, white 5 wide
        // one module in, black 3 wide two modules in. The order matters, as each covers the middle
        // of the one before.
        auto square = [&](int inset, int modules, const QColor &colour) {
            painter.fillRect(QRectF(at.x() + inset * size, at.y() + inset * size, modules * size, modules * size), colour);
        };
        square(0, 7, Qt::black);
        square(1, 5, Qt::white);
        square(2, 3, Qt::black);
    }
}

} // namespace

QImage renderQrCodeImage(const QString &text)
{
    const std::optional<QrMatrix> matrix = encodeQrMatrix(text, QrErrorCorrection::High);
    if (!matrix)
        return {};
    // Whole pixels a module, the symbol and its quiet zone as large as the canvas allows and centred on it: the
    // label reads the same on any background a viewer or a messenger puts behind it.
    const int moduleSize = std::max(kQrPngSide / (matrix->size + 2 * kQrQuietZone), 1);
    const QImage symbol = encodeQrImage(text, moduleSize, kQrQuietZone, QrErrorCorrection::High);
    QImage image(kQrPngSide, kQrPngSide, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The division for moduleSize rounds down, so some pixels are left over; half of them go on
    // each side.
    const int offset = (kQrPngSide - symbol.width()) / 2;
    painter.drawImage(offset, offset, symbol);
    painter.end();
    return image;
}

QString writeQrCodePng(const QString &text, const QString &folder, const QString &kind, qint64 id, qint64 msecs)
{
    const QImage image = renderQrCodeImage(text);
    if (image.isNull())
        throw QrLabelError::worded(u"overviewOptions.qrManagement.sheet.imageFailed"_s);
    if (!QDir().mkpath(folder))
        throw QrLabelError::worded(u"overviewOptions.qrManagement.sheet.folderFailed"_s);
    const QDir dir(folder);
    const QString base = qrFileName(kind, id, msecs);
    // Tries the base name first, then the suffixes _2 to _999 before ".png".
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base : QString(base).replace(u".png"_s, u"_%1.png"_s.arg(n));
        QFile file(dir.filePath(name));
        // Exclusive creation: a second code of the same entity in the same millisecond gets its own file.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // An existing file means the name is taken and the next is tried. Other failures would
            // hit each name alike, so they end the search.
            if (file.exists())
                continue;
            throw QrLabelError(file.errorString());
        }
        if (!image.save(&file, "PNG")) {
            // Removes the incomplete file, so that a failed save leaves no broken label behind.
            file.close();
            file.remove();
            throw QrLabelError::worded(u"overviewOptions.qrManagement.sheet.writeFailed"_s);
        }
        return file.fileName();
    }
    throw QrLabelError::worded(u"overviewOptions.qrManagement.sheet.tooManyAtOnce"_s);
}

namespace {

// Points of an A4 page and of the sheet's parts.
constexpr double kPageWidth = 595.28;
constexpr double kPageHeight = 841.89;
constexpr double kLabelMargin = 20;
constexpr int kPerPage = 6;
constexpr double kQrSide = 120;

QFont sheetFont(double points, bool bold)
{
    QFont font(u"Helvetica"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

/// The header box; returns its height.
double paintHeader(QPainter &painter, const QrSheetTexts &texts)
{
    const double width = kPageWidth - 2 * kLabelMargin;
    const QFont title = sheetFont(18, true);
    const QFont line = sheetFont(12, false);
    const double titleHeight = QFontMetricsF(title, painter.device()).height();
    const double lineHeight = QFontMetricsF(line, painter.device()).height();
    // Padding of 16 above and below and a gap of 4 between the lines: heights of 22 and 14 give
    // 72. paintPage places the grid from this result.
    const double height = 16 + titleHeight + 4 + lineHeight + 16;
    const QRectF box(kLabelMargin, kLabelMargin, width, height);
    painter.setPen(QPen(QColor(0x4c, 0xaf, 0x50), 2));
    painter.setBrush(QColor(0xc8, 0xe6, 0xc9));
    // The pen is 2 wide and centred on the outline, so moving the box in by 1 keeps the whole
    // stroke inside it.
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
    painter.setPen(Qt::black);
    painter.setFont(title);
    painter.drawText(QRectF(box.left() + 16, box.top() + 16, width - 32, titleHeight), Qt::AlignCenter,
                     texts.title);
    painter.setFont(line);
    painter.drawText(QRectF(box.left() + 16, box.top() + 16 + titleHeight + 4, width - 32, lineHeight), Qt::AlignCenter,
                     texts.generatedOn);
    return height;
}

void paintCell(QPainter &painter, const QRectF &cell, const SavedQrCode &code)
{
    painter.setPen(QPen(QColor(0xe0, 0xe0, 0xe0), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(cell, 8, 8);
    const QFont name = sheetFont(10, true);
    const QFont kind = sheetFont(8, false);
    const double nameHeight = QFontMetricsF(name, painter.device()).height();
    const double kindHeight = QFontMetricsF(kind, painter.device()).height();
    const QRectF band(cell.left(), cell.top(), cell.width(), 8 + nameHeight + kindHeight + 8);
    QPainterPath top;
    // The rounded shape reaches 8 below the band and is then cut at the band's edge. That leaves
    // the upper corners round, matching the cell, and the lower edge straight.
    top.addRoundedRect(band.adjusted(0, 0, 0, 8), 8, 8);
    QPainterPath clip;
    clip.addRect(band);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xe8, 0xf5, 0xe9));
    painter.drawPath(top.intersected(clip));
    painter.setPen(Qt::black);
    painter.setFont(name);
    const QRectF nameRect(band.left() + 8, band.top() + 8, band.width() - 16, nameHeight);
    painter.drawText(nameRect, Qt::AlignCenter,
                     QFontMetricsF(name, painter.device()).elidedText(code.entityName, Qt::ElideRight, nameRect.width()));
    painter.setFont(kind);
    painter.drawText(QRectF(band.left() + 8, nameRect.bottom(), band.width() - 16, kindHeight), Qt::AlignCenter,
                     code.entityType + u" #"_s + QString::number(code.entityId));
    const QRectF rest(cell.left() + 8, band.bottom() + 8, cell.width() - 16, cell.bottom() - band.bottom() - 16);
    // The lowest correction level needs the fewest modules, which makes each one larger in the
    // limited space of a cell. A text that fits no symbol leaves the cell with its name band only.
    const std::optional<QrMatrix> matrix = encodeQrMatrix(code.qrData, QrErrorCorrection::Low);
    if (!matrix)
        return;
    // The symbol is at most kQrSide wide and shrinks with the cell. Modules may be fractional
    // here: 120 over 25 modules is 4.8 each.
    const double side = std::min({kQrSide, rest.width(), rest.height()});
    const double size = side / matrix->size;
    const QPointF origin(rest.center().x() - side / 2, rest.center().y() - side / 2);
    paintSymbol(painter, *matrix, origin, size);
}

// Needs from to be below codes.size(), as the subtraction is unsigned and rows is a divisor; the
// loop in buildQrPdf keeps to this.
void paintPage(QPainter &painter, const std::vector<SavedQrCode> &codes, std::size_t from, const QrSheetTexts &texts)
{
    const double headerHeight = paintHeader(painter, texts);
    const double gridTop = kLabelMargin + headerHeight + 20;
    const double gridHeight = kPageHeight - kLabelMargin - gridTop;
    const double cellWidth = (kPageWidth - 2 * kLabelMargin - 20) / 2;
    const std::size_t count = std::min<std::size_t>(kPerPage, codes.size() - from);
    // Rounds up for two columns: 5 codes take 3 rows. Rows share the full grid height, so a page
    // with fewer codes gets taller cells.
    const std::size_t rows = (count + 1) / 2;
    const double cellHeight = (gridHeight - 20 * double(rows - 1)) / double(rows);
    for (std::size_t i = 0; i < count; ++i) {
        // Fills row by row: i = 3 lands in the second column of the second row.
        const double x = kLabelMargin + double(i % 2) * (cellWidth + 20);
        const double y = gridTop + double(i / 2) * (cellHeight + 20);
        paintCell(painter, QRectF(x, y, cellWidth, cellHeight), codes[from + i]);
    }
}

} // namespace

QString buildQrPdf(const std::vector<SavedQrCode> &codes, const QString &farmName, const QString &documentsFolder,
                   const QDateTime &now, const QrSheetTexts &texts)
{
    if (documentsFolder.isEmpty() || !QDir().mkpath(documentsFolder))
        throw QrLabelError::worded(u"overviewOptions.qrManagement.sheet.noDocumentsFolder"_s);
    const QString path = QDir(documentsFolder).filePath(qrPdfFileName(farmName, now.toMSecsSinceEpoch()));
    // QSaveFile writes to a temporary file and puts it at the path only on commit, so leaving
    // early by an exception does not leave a partial PDF there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw QrLabelError(file.errorString());
    {
        QPdfWriter writer(&file);
        // With this resolution the point constants above serve directly as coordinates.
        writer.setResolution(72); // one device unit is one point
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Point));
        writer.setTitle(texts.title);
        writer.setCreator(u"Tolvane"_s);
        QPainter painter(&writer);
        painter.setRenderHint(QPainter::Antialiasing);
        // Steps by whole pages: 13 codes start pages at 0, 6 and 12. The writer begins with a page
        // open, so newPage is called only from the second on.
        for (std::size_t from = 0; from < codes.size(); from += kPerPage) {
            if (from > 0)
                writer.newPage();
            paintPage(painter, codes, from, texts);
        }
        // An empty list still gives a valid page with the header alone.
        if (codes.empty())
            paintHeader(painter, texts);
        // The painter must end while the writer lives, and the block destroys the writer before
        // commit, so the PDF is complete when the file is put in place.
        painter.end();
    }
    if (!file.commit())
        throw QrLabelError(file.errorString());
    return path;
}

} // namespace tolvane::qr
