#pragma once

#include "qr/savedqrcodes.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <stdexcept>
#include <vector>

// The printed forms of saved codes: the 400 x 400 PNG of one code and the A4 PDF sheet of many. Both are made
// off the UI thread: they take plain values and hand back paths.
namespace tolvane::qr {

/// A failure to make or write a label; its text is shown after "Error ...: ".
class QrLabelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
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

/// The A4 sheet of `codes`, six to a page under a header naming `farmName` and `now`, written into
/// `documentsFolder` as `qrPdfFileName` (replacing a file of that name). Returns the full path; throws
/// `QrLabelError`.
QString buildQrPdf(const std::vector<SavedQrCode> &codes, const QString &farmName, const QString &documentsFolder,
                   const QDateTime &now);

} // namespace tolvane::qr
