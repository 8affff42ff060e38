// Weak stand-ins for the QR subsystem's camera choice and text parser, so the selector tests link before that
// code is in the tree; the real definitions replace them wherever they are linked in. Only the JSON form of a
// scanned text is read here.
#include "qr/qrpayload.h"
#include "qr/widgets/qrcamera.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

using namespace Qt::StringLiterals;

namespace tolvane::qr {

[[gnu::weak]] CameraController::~CameraController() = default;
[[gnu::weak]] CameraService::~CameraService() = default;

[[gnu::weak]] bool preferBackCamera(const CameraDescription &camera)
{
    return camera.lens == LensDirection::Back;
}

[[gnu::weak]] std::optional<CameraDescription> chooseScanCamera(const QList<CameraDescription> &cameras)
{
    for (const CameraDescription &camera : cameras) {
        if (preferBackCamera(camera))
            return camera;
    }
    if (cameras.isEmpty())
        return std::nullopt;
    return cameras.first();
}

[[gnu::weak]] QrScanResult QrScanResult::success(QrPayload payload)
{
    return QrScanResult{QrScanStatus::Success, std::move(payload), std::nullopt};
}

[[gnu::weak]] QrScanResult QrScanResult::failure(QrScanStatus status, QString message)
{
    return QrScanResult{status, std::nullopt, std::move(message)};
}

[[gnu::weak]] QrScanResult parseQrText(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QrScanResult::failure(QrScanStatus::InvalidFormat, u"QR code is not in Tolvane format"_s);
    const QJsonObject object = document.object();
    QrPayload payload;
    payload.farmId = object.value(u"farmId"_s).toInteger();
    payload.farmName = object.value(u"farmName"_s).toString();
    payload.entityType = object.value(u"entityType"_s).toString();
    payload.entityId = object.value(u"entityId"_s).toInteger();
    payload.entityName = object.value(u"entityName"_s).toString();
    payload.rawText = text;
    return QrScanResult::success(std::move(payload));
}

} // namespace tolvane::qr
