#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

namespace tolvane::qr {

enum class LensDirection { Front, Back, External };

/// One camera the system offers.
struct CameraDescription {
    /// The system's identifier of the device (opaque).
    QByteArray id{};
    QString name{};
    LensDirection lens = LensDirection::External;
    int sensorOrientation = 0;
    bool operator==(const CameraDescription &) const = default;
};

/// The answers a permission service gives; only `Granted` lets a scan go on.
enum class CameraPermission { Denied, Granted, Restricted, Limited, PermanentlyDenied, Provisional };

/// True when the camera faces back.
bool preferBackCamera(const CameraDescription &camera);
/// The camera a scan uses: the first facing back, else the first of the list; none for an empty list.
std::optional<CameraDescription> chooseScanCamera(const QList<CameraDescription> &cameras);

/// One opened camera: a live preview and the QR texts read from its frames.
class CameraController : public QObject {
    Q_OBJECT
public:
    ~CameraController() override;
    /// Starts the camera; throws std::runtime_error with a readable text when it cannot.
    virtual QCoro::Task<> initialise() = 0;
    virtual bool isInitialised() const = 0;
    /// A widget showing the live picture; the caller owns it.
    virtual QWidget *createPreview(QWidget *parent) = 0;

Q_SIGNALS:
    /// A QR code was read from a frame (its text, untrusted). Emitted at most once per distinct text in a row.
    void codeRead(const QString &text);

protected:
    explicit CameraController(QObject *parent = nullptr) : QObject(parent) {}
};

/// The system's cameras and the camera permission. The desktop has no permission prompt: the permission
/// counts as granted when a camera exists.
class CameraService {
public:
    virtual ~CameraService();
    virtual QCoro::Task<CameraPermission> permissionStatus() = 0;
    virtual QCoro::Task<CameraPermission> requestPermission() = 0;
    virtual QCoro::Task<QList<CameraDescription>> cameras() = 0;
    /// A controller at a medium resolution, without audio; not started yet.
    virtual std::unique_ptr<CameraController> createController(const CameraDescription &camera) = 0;
};

/// The cameras of this machine through Qt Multimedia, QR codes read with ZXing.
CameraService &systemCameraService();

} // namespace tolvane::qr
