#pragma once

#include "farm/farmdatastates.h"

#include <memory>

namespace tolvane::engine {
template<typename State>
class StateHolder;
}
namespace tolvane::locale { class Translations; }
namespace tolvane::settings { class SecureStorage; }
namespace tolvane::qr {
class QrScannerService;
class CameraService;
}

namespace tolvane::ui {

/// What the selectors and pickers read: the farm data of the signed-in session, the texts, and the scanner,
/// the cameras and the key store where a selector uses them (none: the control that needs it does nothing).
struct SelectorServices {
    const engine::StateHolder<farm::FarmDataState> &farmData;
    std::shared_ptr<const locale::Translations> translations;
    qr::QrScannerService *scanner = nullptr;
    qr::CameraService *cameras = nullptr;
    settings::SecureStorage *secure = nullptr;
};

} // namespace tolvane::ui
