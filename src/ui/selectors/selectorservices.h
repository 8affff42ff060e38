#pragma once

#include "farm/farmdatastates.h"
#include "locale/translations.h"

#include <memory>

namespace tolvane::engine {
template<typename State>
class StateHolder;
}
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
    /// Shared: a selector copied into a dialog keeps the scanner it was given.
    std::shared_ptr<qr::QrScannerService> scanner{};
    qr::CameraService *cameras = nullptr;
    settings::SecureStorage *secure = nullptr;

    /// The texts, or the identity texts (each key as it is) when the session gave none.
    const locale::Translations &texts() const
    {
        static const std::shared_ptr<const locale::Translations> identity = locale::Translations::identity();
        return translations ? *translations : *identity;
    }
};

} // namespace tolvane::ui
