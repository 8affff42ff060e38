#pragma once

#include "engine/timings.h"

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtGui/QImage>

#include <memory>

namespace tolvane::qr {

struct QrFrameReaderTimings {
    /// The least time between two frames read: a few frames a second are plenty for a code held still.
    engine::Duration interval{std::chrono::milliseconds(250)};
};

/// Reads QR codes from camera frames off the UI thread: at most one frame in flight, at most one frame per
/// interval, each distinct text reported once while it stays the last one read. Texts longer than
/// `kMaxQrTextLength` are ignored.
class QrFrameReader final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QrFrameReader)
public:
    explicit QrFrameReader(QrFrameReaderTimings timings = {}, QObject *parent = nullptr);
    ~QrFrameReader() override;

    /// Whether the next offered frame would be read; lets the caller skip converting frames that are dropped.
    bool wantsFrame() const { return m_ready && !m_inFlight; }
    /// Reads `frame` unless a frame is in flight or the interval since the last one has not passed.
    void offer(QImage frame);

Q_SIGNALS:
    void codeRead(const QString &text);

private:
    void finished(const std::optional<QString> &text);

    QrFrameReaderTimings m_timings;
    bool m_ready = true;
    bool m_inFlight = false;
    QString m_lastText;
};

} // namespace tolvane::qr
