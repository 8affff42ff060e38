/*
 * Decodes camera frames in the background at a limited rate. A frame passes offer only when the
 * previous decode has ended and the interval has run out; finished then lets the next one in and
 * filters the text.
 */
#include "qr/widgets/qrframereader.h"

#include "engine/background.h"
#include "qr/qrpayload.h"
#include "qr/widgets/qrimage.h"

#include <QtCore/QTimer>

namespace tolvane::qr {

QrFrameReader::QrFrameReader(QrFrameReaderTimings timings, QObject *parent) : QObject(parent), m_timings(timings) {}

QrFrameReader::~QrFrameReader() = default;

void QrFrameReader::offer(QImage frame)
{
    if (!wantsFrame() || frame.isNull())
        return;
    m_inFlight = true;
    m_ready = false;
    // Counted from the start of the decode.
    QTimer::singleShot(engine::toTimerMs(m_timings.interval), this, [this] { m_ready = true; });
    // A frame that cannot be read is a frame without a code: the next one gets its turn.
    auto decode = [image = std::move(frame)]() -> std::optional<QString> {
        try {
            return decodeQrImage(image);
        } catch (...) {
            return std::nullopt;
        }
    };
    QCoro::connect(engine::runInBackground(std::move(decode)), this,
                   [this](const std::optional<QString> &text) { finished(text); });
}

void QrFrameReader::finished(const std::optional<QString> &text)
{
    m_inFlight = false;
    // A frame without text keeps m_lastText, so A, nothing, A reports A once, while A, B, A
    // reports all three.
    if (!text || text->isEmpty() || text->size() > kMaxQrTextLength || *text == m_lastText)
        return;
    m_lastText = *text;
    Q_EMIT codeRead(*text);
}

} // namespace tolvane::qr
