#pragma once

#include "ui/selectors/selectorservices.h"

#include <memory>

namespace tolvane::app {

class AppServices;

/// The selectors' services of a screen of the signed-in session: its farm data and texts, the key store, the
/// scanner behind the application's scanner channel and the machine's cameras, so that every place picker
/// offers its QR pick wherever it is opened.
ui::SelectorServices appSelectorServices(AppServices &services,
                                         const engine::StateHolder<farm::FarmDataState> &farmData,
                                         std::shared_ptr<const locale::Translations> translations);

} // namespace tolvane::app
