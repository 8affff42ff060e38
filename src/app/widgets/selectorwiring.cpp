#include "app/widgets/selectorwiring.h"

#include "app/appservices.h"
#include "qr/widgets/qrcamera.h"
#include "qr/widgets/qrscannerservice.h"

namespace tolvane::app {

ui::SelectorServices appSelectorServices(AppServices &services,
                                         const engine::StateHolder<farm::FarmDataState> &farmData,
                                         std::shared_ptr<const locale::Translations> translations)
{
    // The scanner keeps nothing but the channels, so each screen's selectors may hold their own.
    auto scanner = std::make_shared<qr::QrScannerService>(services.channels(), translations);
    return ui::SelectorServices{farmData, std::move(translations), std::move(scanner),
                                &qr::systemCameraService(), &services.secureStorage()};
}

} // namespace tolvane::app
