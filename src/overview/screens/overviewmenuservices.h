#pragma once

#include "engine/stateholder.h"
#include "engine/timings.h"
#include "farm/farmdatastates.h"
#include "farm/operationoutcome.h"
#include "net/authstates.h"
#include "overview/farmswitch.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace tolvane::access { class AccessController; }
namespace tolvane::locale { class Translations; }
namespace tolvane::overview {

/// The screens the options menu opens that other features own. An unset entry opens the coming-soon
/// screen of its feature (its label key) instead, so the menu is complete before those features are.
struct OverviewMenuLinks {
    using Open = std::function<void(QWidget *context)>;
    using OpenFlock = std::function<void(QWidget *context, qint64 flockId)>;
    /// Opens a farm setting's screen over `context`; the screen calls `changed` after each saved change.
    using OpenSetting = std::function<void(QWidget *context, std::function<void()> changed)>;

    /// The coming-soon screen of a feature; what every unset entry opens.
    std::function<void(QWidget *context, const QString &feature)> comingSoon;

    Open createFarm;
    /// Structure management; it closes itself with the close callback it is given.
    Open structureManagement;
    Open qrManagement;
    /// Opened after the menu closed.
    Open activityScheduling;
    /// Opened after the menu closed.
    Open myEmployment;
    Open generalSettings;
    Open analyticsSettings;
    Open activitySettings;
    Open accounts;
    Open transactions;
    Open categories;
    Open labels;
    Open financeDashboardSettings;
    Open guide;
    Open journeyMap;
    Open manageStaff;
    Open addStaff;
    Open addFlock;
    OpenFlock addAnimals;
    OpenFlock removeAnimals;
    /// The flock feature's own picker (search, "ID:", the live count): shows `flocks` under `title` over
    /// `context` and hands the picked flock's id to `chosen`. Unset: the menu's plain list.
    std::function<void(QWidget *context, std::vector<farm::FlockSummary> flocks, QString title,
                       std::function<void(qint64 flockId)> chosen)>
        pickFlock;
    /// The content of the delete-flock sheet over the farm's flocks and animals.
    std::function<QWidget *(const std::vector<farm::FlockSummary> &flocks,
                            const std::vector<farm::AnimalSummary> &animals)>
        flockDeletion;
    OpenSetting trackedProduce;
    OpenSetting unitSettings;
    OpenSetting itemPrices;
};

struct OverviewMenuTimings {
    /// How long the deletion's progress dialog stays before it gives way to a notice; the flow keeps waiting
    /// for the deletion's own outcome after that.
    engine::Duration deletionProgress{std::chrono::seconds(10)};
    /// The longest wait for the farm selection that follows a deletion.
    engine::Duration selectionSettle{std::chrono::seconds(30)};
};

/// What the options menu, its sheets, the farm settings page and the deletion flow work with.
struct OverviewMenuServices {
    engine::StateHolder<net::AuthState> &auth;
    access::AccessController &access;
    const engine::StateHolder<farm::FarmDataState> &farmData;
    std::shared_ptr<const locale::Translations> translations;
    /// Deletes a farm (DeleteFarm through the farm operations controller) and hands back that request's own
    /// outcome.
    std::function<QCoro::Task<farm::OperationOutcome>(qint64 farmId)> deleteFarm;
    /// Notices on the application on screen (a deletion's follow-up replaces the application).
    Notify notify;
    OverviewMenuLinks links{};
    OverviewMenuTimings timings{};
};

using MenuServicesPtr = std::shared_ptr<const OverviewMenuServices>;

} // namespace tolvane::overview
