#pragma once

#include "qr/savedqrcodes.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <stdexcept>
#include <vector>

// The printed forms of saved codes: the 400 x 400 PNG of one code and the A4 PDF sheet of many. Both are made
// off the UI thread: they take plain values and hand back paths.

namespace tolvane::locale { class Translations; }

namespace tolvane::qr {

/// A failure to make or write a label; its text is shown after "Error ...: ". Either our own words, named by a
/// table key (the message is the English table's, for the logs), or the system's text of a file's error.
class QrLabelError : public std::runtime_error {
public:
    explicit QrLabelError(const QString &systemText);
    static QrLabelError worded(const QString &textKey);

    const QString &textKey() const { return m_textKey; }
    /// The failure in the language of `t`: the key's words, or the system's text as it came.
    QString shownText(const locale::Translations &t) const;

private:
    QrLabelError(const QString &message, QString textKey);
    QString m_textKey;
};

/// The failure of `error` in the language of `t`: a label failure's own words, any other's message.
QString labelFailureText(const std::exception &error, const locale::Translations &t);

/// The sheet's header lines, worded on the UI thread: the title naming the farm and the line with the time made.
struct QrSheetTexts {
    QString title;
    QString generatedOn;
};

/// Side of the PNG of a code, in pixels.
inline constexpr int kQrPngSide = 400;

/// Light modules around a PNG label's symbol.
inline constexpr int kQrQuietZone = 4;

/// The code of `text` at error-correction level H on an opaque white 400 x 400 canvas: black modules of whole
/// pixels, touching, inside a quiet zone of `kQrQuietZone` modules; a null image when the text does not fit a
/// symbol.
QImage renderQrCodeImage(const QString &text);

/// Writes the PNG of `text` into `folder` (created when missing) as "qr_<kind>_<id>_<ms>.png", or with "_2",
/// "_3", ... before ".png" when a file of that name exists already (two codes in one millisecond). Returns the
/// file's full path; throws `QrLabelError`.
QString writeQrCodePng(const QString &text, const QString &folder, const QString &kind, qint64 id, qint64 msecs);

/// The A4 sheet of `codes`, six to a page under a header of `texts`, written into `documentsFolder` as
/// `qrPdfFileName` of `farmName` and `now` (replacing a file of that name). Returns the full path; throws
/// `QrLabelError`.
QString buildQrPdf(const std::vector<SavedQrCode> &codes, const QString &farmName, const QString &documentsFolder,
                   const QDateTime &now, const QrSheetTexts &texts);

/// The header lines of the sheet of `farmName` made at `now`, in the language of `t`.
QrSheetTexts qrSheetTexts(const locale::Translations &t, const QString &farmName, const QDateTime &now);

} // namespace tolvane::qr
