/*
 * Connects the machine's video inputs, through Qt Multimedia, to a live preview and a code reader.
 * The service lists the inputs and builds a controller for the one whose id is asked for. The
 * controller is started with `initialise`, a coroutine that waits in the event loop until the
 * camera is active or has failed. From then on the sink delivers frames to `onFrame`, which passes
 * each one to the living previews and to the reader when it wants one; what the reader finds
 * leaves as `codeRead`.
 */
#include "qr/widgets/qrcamera.h"

#include "engine/timings.h"
#include "qr/widgets/qrframereader.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtMultimedia/QCamera>
#include <QtMultimedia/QCameraDevice>
#include <QtMultimedia/QMediaCaptureSession>
#include <QtMultimedia/QMediaDevices>
#include <QtMultimedia/QVideoFrame>
#include <QtMultimedia/QVideoSink>
#include <QtGui/QPainter>
#include <QtWidgets/QWidget>

#include <qcoro/qcorosignal.h>

#include <cstdlib>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

namespace {

struct SystemCameraTimings {
    /// How long a camera may take to deliver its first picture after it was asked to start.
    engine::Duration start{std::chrono::seconds(10)};
};

LensDirection lensOf(const QCameraDevice &device)
{
    switch (device.position()) {
    case QCameraDevice::BackFace:
        return LensDirection::Back;
    case QCameraDevice::FrontFace:
        return LensDirection::Front;
    // There is no default label, so a compiler can warn when an enumerator is not handled; a
    // device that states no position counts as external.
    case QCameraDevice::UnspecifiedPosition:
        break;
    }
    return LensDirection::External;
}

/// The format closest to 1280 x 720 (a medium picture: sharp enough for a label, light enough to read often).
std::optional<QCameraFormat> mediumFormat(const QCameraDevice &device)
{
    std::optional<QCameraFormat> best;
    // Starting at the largest value lets the first format win, so the result is empty only when
    // the device lists none.
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    for (const QCameraFormat &format : device.videoFormats()) {
        const QSize size = format.resolution();
        // Width and height differences are added: 1920 x 1080 gives 640 + 360 = 1000 and 640 x 480
        // gives 640 + 240 = 880, so the smaller one wins. Frame rate and pixel format play no
        // part.
        const qint64 distance = std::llabs(qint64(size.width()) - 1280) + std::llabs(qint64(size.height()) - 720);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = format;
        }
    }
    return best;
}

/// The live picture: the newest frame, scaled to fill the widget (cropping the excess). A plain widget, so
/// the scanner's aiming square and hint can be drawn over it.
class CameraPreview final : public QWidget {
public:
    explicit CameraPreview(QWidget *parent) : QWidget(parent)
    {
        // Tells Qt not to erase the background first; in return paintEvent must cover the whole
        // widget, which its black fill does even before a frame has arrived.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName(u"CameraPreview"_s);
    }

    void setFrame(const QVideoFrame &frame)
    {
        m_frame = frame;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!m_frame.isValid())
            return;
        QVideoFrame::PaintOptions options;
        // A 1280 x 720 frame in a 400 x 400 widget is scaled to about 711 x 400, and the extra
        // width is cut off.
        options.aspectRatioMode = Qt::KeepAspectRatioByExpanding;
        options.backgroundColor = Qt::black;
        m_frame.paint(&painter, QRectF(rect()), options);
    }

private:
    QVideoFrame m_frame;
};

class SystemCameraController final : public CameraController {
public:
    explicit SystemCameraController(const QCameraDevice &device, SystemCameraTimings timings = {})
        : m_timings(timings), m_camera(new QCamera(device, this)), m_sink(new QVideoSink(this)),
          m_reader(new QrFrameReader({}, this))
    {
        // A device without listed formats keeps the camera's own default.
        if (const std::optional<QCameraFormat> format = mediumFormat(device))
            m_camera->setCameraFormat(*format);
        m_session.setCamera(m_camera);
        m_session.setVideoSink(m_sink);
        connect(m_reader, &QrFrameReader::codeRead, this, &CameraController::codeRead);
        // Keeps the text of the latest error, which `initialise` turns into its exception.
        connect(m_camera, &QCamera::errorOccurred, this,
                [this](QCamera::Error, const QString &text) { m_error = text; });
        connect(m_sink, &QVideoSink::videoFrameChanged, this, &SystemCameraController::onFrame);
    }

    ~SystemCameraController() override
    {
        // The session is a member and is destroyed before QObject deletes the camera and sink
        // children, so the camera is stopped and the sink detached while all three still exist.
        m_camera->stop();
        m_session.setVideoSink(nullptr);
    }

    // Returns once the camera is active and throws std::runtime_error otherwise. It may be called
    // again after a failure.
    QCoro::Task<> initialise() override
    {
        const QPointer<SystemCameraController> self(this);
        // Must come before start(), which may report an error at once; clearing afterwards would
        // lose it.
        m_error.clear();
        m_camera->start();
        if (!m_camera->isActive() && m_error.isEmpty()) {
            // Either the camera becomes active, reports an error, or the time runs out.
            QTimer timeout;
            timeout.setSingleShot(true);
            // Three signals can end the wait, and this timer merges them into the one that is
            // awaited. Its zero delay resumes the coroutine from the event loop, not from inside
            // the camera's own signal.
            QTimer wake;
            wake.setSingleShot(true);
            connect(m_camera, &QCamera::activeChanged, &wake, [&wake] { wake.start(0); });
            connect(m_camera, &QCamera::errorOccurred, &wake, [&wake] { wake.start(0); });
            connect(&timeout, &QTimer::timeout, &wake, [&wake] { wake.start(0); });
            timeout.start(engine::toTimerMs(m_timings.start));
            co_await qCoro(&wake, &QTimer::timeout);
            // The controller may have been deleted during the wait, so no member may be touched
            // before this check.
            if (!self)
                throw std::runtime_error("the camera was closed while it started");
        }
        // Checked again because the wait also ends on an error, on the timeout or when the camera
        // turns inactive.
        if (!m_camera->isActive()) {
            const QString reason = m_error.isEmpty() ? u"the camera did not start"_s : m_error;
            throw std::runtime_error(reason.toStdString());
        }
        m_initialised = true;
    }

    // The flag stays set after a successful start, so the camera's own state decides once it has
    // stopped.
    bool isInitialised() const override { return m_initialised && m_camera->isActive(); }

    QWidget *createPreview(QWidget *parent) override
    {
        auto *preview = new CameraPreview(parent);
        // The parent widget owns the preview; the list only tracks it and lets go when it is
        // deleted.
        m_previews.append(preview);
        return preview;
    }

private:
    void onFrame(const QVideoFrame &frame)
    {
        // Previews deleted since the last frame have become null pointers; removing them here lets
        // the loop call each entry unchecked.
        m_previews.removeAll(nullptr);
        for (const QPointer<CameraPreview> &preview : std::as_const(m_previews))
            preview->setFrame(frame);
        // Converting a frame costs more than dropping it: only the frames the reader takes are converted.
        if (m_reader->wantsFrame())
            m_reader->offer(frame.toImage());
    }

    SystemCameraTimings m_timings;
    QCamera *m_camera;
    QMediaCaptureSession m_session;
    QVideoSink *m_sink;
    QrFrameReader *m_reader;
    QList<QPointer<CameraPreview>> m_previews;
    QString m_error;
    bool m_initialised = false;
};

class SystemCameraService final : public CameraService {
public:
    // Qt 6.4 has no camera permission API: a desktop camera can be used whenever one exists.
    QCoro::Task<CameraPermission> permissionStatus() override
    {
        co_return QMediaDevices::videoInputs().isEmpty() ? CameraPermission::Denied : CameraPermission::Granted;
    }

    // There is nobody to ask, so this reports the same status again without a prompt.
    QCoro::Task<CameraPermission> requestPermission() override { co_return co_await permissionStatus(); }

    QCoro::Task<QList<CameraDescription>> cameras() override
    {
        QList<CameraDescription> list;
        for (const QCameraDevice &device : QMediaDevices::videoInputs())
            list.append(CameraDescription{device.id(), device.description(), lensOf(device), 0});
        co_return list;
    }

    std::unique_ptr<CameraController> createController(const CameraDescription &camera) override
    {
        // The device is looked up again by id, because it may have been unplugged since `cameras`
        // listed it.
        for (const QCameraDevice &device : QMediaDevices::videoInputs()) {
            if (device.id() == camera.id)
                return std::make_unique<SystemCameraController>(device);
        }
        throw std::runtime_error("the camera is no longer connected");
    }
};

} // namespace

CameraService &systemCameraService()
{
    // Created on the first call and kept until the program ends; every caller shares this one
    // object.
    static SystemCameraService service;
    return service;
}

} // namespace tolvane::qr
