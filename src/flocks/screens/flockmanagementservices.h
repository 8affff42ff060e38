#pragma once

#include "engine/stateholder.h"
#include "engine/timings.h"
#include "farm/farmdatastates.h"
#include "ui/appdialogs.h"
#include "ui/selectors/selectorservices.h"

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tolvane::access { class AccessController; }
namespace tolvane::farm { class FarmOperationsController; }
namespace tolvane::locale { class Translations; }
namespace tolvane::flocks {

struct FlockManagementTimings {
    /// Messages of the flock screens and of tracked produce.
    engine::Duration snack{std::chrono::seconds(4)};
    /// The price and unit confirmations.
    engine::Duration shortSnack{std::chrono::seconds(2)};
    /// The bottom sheets' slide.
    ui::AppDialogTimings sheets{};
};

/// The screens the flock management screens open that other features own. An empty link does nothing.
struct FlockManagementLinks {
    using Open = std::function<void(QWidget *context)>;
    /// The flock creation wizard.
    Open addFlock;
    /// Adding animals to the flock.
    std::function<void(QWidget *context, const farm::FlockSummary &flock)> addAnimals;
    /// Removing animals from the flock; `animals` are the farm's living animals when it was chosen.
    std::function<void(QWidget *context, const farm::FlockSummary &flock, std::vector<farm::AnimalSummary> animals)>
        removeAnimals;
    /// The data reporting hub, from which a mortality report is started.
    Open reportingHub;
};

/// What the flock management, tracked produce, price and unit screens work with; shared by every screen and sheet
/// they open (each keeps it alive).
struct FlockManagementServices {
    engine::StateHolder<farm::FarmDataState> &farmData;
    access::AccessController &access;
    farm::FarmOperationsController &operations;
    std::shared_ptr<const locale::Translations> translations;
    /// The type pickers' services (over the same farm data).
    ui::SelectorServices selectors;
    FlockManagementLinks links{};
    FlockManagementTimings timings{};
};

using FlockManagementServicesPtr = std::shared_ptr<const FlockManagementServices>;

/// The feature the farm's settings forms (tracked produce, item prices, measurement units) are gated by, as
/// the settings hub that lists them is.
inline constexpr qint64 FarmSettingsFeature = 110;

} // namespace tolvane::flocks
