#pragma once

#include "engine/timings.h"
#include "farmdesign/creationsubmission.h"

#include <functional>
#include <memory>

class QWidget;

namespace tolvane::access { class AccessController; }
namespace tolvane::farm { class FarmOperationsController; }
namespace tolvane::locale { class Translations; }
namespace tolvane::net { class AuthController; }
namespace tolvane::settings { class SecureStorage; }

namespace tolvane::farmdesign {

struct CreateFarmTimings {
    /// The slide from one step to the next.
    engine::Duration pageSlide{std::chrono::milliseconds(300)};
    CreationSubmissionTimings submission{};
    /// The red message with Retry.
    engine::Duration errorSnack{std::chrono::seconds(5)};
    /// From choosing the new farm to leaving the wizard.
    engine::Duration selectWait{std::chrono::milliseconds(300)};
    /// How long a hint of the design step stays.
    engine::Duration hint{std::chrono::seconds(3)};
    /// The success badge's growth.
    engine::Duration badge{std::chrono::milliseconds(600)};
    /// The hint banner's and the structural-systems card's open and close.
    engine::Duration banner{std::chrono::milliseconds(300)};
};

/// What the farm creation wizard works with; everything outlives the wizard.
struct CreateFarmServices {
    access::AccessController &access;
    farm::FarmOperationsController &operations;
    net::AuthController &auth;
    settings::SecureStorage &secure;
    std::shared_ptr<const locale::Translations> translations;
    CreateFarmTimings timings{};
    /// A preview of the farm's set-up journey for the success step, made with `parent`; empty shows none.
    std::function<QWidget *(QWidget *parent)> journeyPanel{};
};

/// A new farm creation wizard, for a navigator's route "/create-farm".
QWidget *newCreateFarmScreen(const CreateFarmServices &services);

/// Opens the farm creation wizard over the navigator of `context` (route "/create-farm"). Does nothing
/// without a navigator.
void showCreateFarmScreen(QWidget *context, const CreateFarmServices &services);

} // namespace tolvane::farmdesign
