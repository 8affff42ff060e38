#pragma once

#include "farmdesign/screens/createfarmservices.h"

#include <functional>
#include <memory>

class QWidget;

namespace tolvane::farmdesign {

struct FarmDesign;

/// A location page that another feature provides (the map), with the lookup the wizard starts when it opens.
class LocationPages {
public:
    virtual ~LocationPages() = default;
    /// The wizard's own location lookup; only the first call starts it.
    virtual void startLookup() = 0;
    /// A new location page; the wizard builds one each time it shows the step.
    virtual QWidget *makeStep(std::function<void()> onNext, std::function<void()> onBack) = 0;
};
/// Makes the location pages of one wizard over its design (written in place) and its current step.
using LocationPagesFactory =
    std::function<std::unique_ptr<LocationPages>(FarmDesign &design, std::function<int()> currentStep)>;

/// Opens the farm creation wizard over the navigator of `context` with the location pages `locationPages`
/// makes (the typed step when it is empty).
void showCreateFarmScreen(QWidget *context, const CreateFarmServices &services, LocationPagesFactory locationPages);

} // namespace tolvane::farmdesign
