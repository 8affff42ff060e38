/*
 * Picks the camera for a scan: the first one whose lens is Back wins, otherwise the first in the
 * list, so only an empty list gives no camera.
 */
#include "qr/widgets/qrcamera.h"

#include <algorithm>

namespace tolvane::qr {

CameraController::~CameraController() = default;
CameraService::~CameraService() = default;

bool preferBackCamera(const CameraDescription &camera)
{
    return camera.lens == LensDirection::Back;
}

std::optional<CameraDescription> chooseScanCamera(const QList<CameraDescription> &cameras)
{
    if (cameras.isEmpty())
        return std::nullopt;
    const auto back = std::find_if(cameras.begin(), cameras.end(), preferBackCamera);
    return back != cameras.end() ? *back : cameras.first();
}

} // namespace tolvane::qr
