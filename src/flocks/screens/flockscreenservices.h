#pragma once

#include "engine/stateholder.h"
#include "farm/farmdatastates.h"
#include "flocks/flocktimings.h"
#include "locale/translations.h"
#include "ui/selectors/selectorservices.h"

#include <functional>
#include <memory>

class QWidget;

namespace tolvane::access { class AccessController; }
namespace tolvane::engine { class Clock; }
namespace tolvane::farm { class FarmOperationsController; }
namespace tolvane::flocks {

/// What the flock screens work with, shared by every page and dialog they open (they keep it alive).
struct FlockScreenServices {
    engine::StateHolder<farm::FarmDataState> &farmData;
    access::AccessController &access;
    farm::FarmOperationsController &operations;
    std::shared_ptr<const locale::Translations> translations;
    /// The selectors and type pickers, over the same farm data.
    ui::SelectorServices selectors;
    const engine::Clock &clock;
    FlockTimings timings{};
    /// Opens the farm creation wizard over `context`; empty leaves the no-farm page without it.
    std::function<void(QWidget *context)> openCreateFarm{};
    /// The farm's set-up journey for the success page, made with `parent`; empty shows none there.
    std::function<QWidget *(QWidget *parent)> journeyPanel{};
};

using FlockServicesPtr = std::shared_ptr<const FlockScreenServices>;

} // namespace tolvane::flocks
