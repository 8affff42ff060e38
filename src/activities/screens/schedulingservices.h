#pragma once

#include "database/farmdatabase.h"
#include "engine/stateholder.h"
#include "engine/timings.h"
#include "farm/farmdatastates.h"
#include "ui/selectors/selectorservices.h"

#include <QtCore/QDateTime>

class QWidget;

#include <functional>
#include <memory>
#include <optional>

namespace tolvane::access { class AccessController; }
namespace tolvane::engine { class Clock; }
namespace tolvane::locale { class Translations; }
namespace tolvane::settings { class SecureStorage; }
namespace tolvane::activities {

class ActivityOperationsController;

struct SchedulingTimings {
    /// How long the wizard waits for its request's outcome before it says so; the create button stays busy
    /// until the outcome arrives.
    engine::Duration outcomeNotice{std::chrono::seconds(30)};
    /// The slide from one page to the next.
    engine::Duration pageSlide{std::chrono::milliseconds(300)};
    /// Refusals and the success message.
    engine::Duration snack{std::chrono::seconds(4)};
    /// Failures of the submission.
    engine::Duration failureSnack{std::chrono::seconds(5)};
    /// Background taps of the scheduling hub closer together than this count towards closing it.
    engine::Duration hubTapWindow{std::chrono::milliseconds(500)};
};

/// What the scheduling screens work with, shared by every screen and sheet they open (they keep it alive).
struct SchedulingServices {
    engine::StateHolder<farm::FarmDataState> &farmData;
    access::AccessController &access;
    ActivityOperationsController &operations;
    std::shared_ptr<const locale::Translations> translations;
    /// The location selector's and the type pickers' services (over the same farm data).
    ui::SelectorServices selectors;
    /// Where the farm's time zone is kept.
    settings::SecureStorage &secure;
    const engine::Clock &clock;
    /// The local database file, which the conflict check reads in a background job.
    db::FarmDatabaseOptions database;
    SchedulingTimings timings{};
    /// Opens the farm's schedules over a context (the hub's "edit existing schedules"); empty: not offered.
    std::function<void(QWidget *context)> openSchedules{};
};

using SchedulingServicesPtr = std::shared_ptr<const SchedulingServices>;

/// What the wizard opens with: the activity type and, when a place was picked, its scope, start and end.
struct SchedulingRequest {
    QString activityType = QStringLiteral("Feeding");
    std::optional<QString> scopeType;
    std::optional<qint64> scopeId;
    std::optional<QString> scopeName;
    std::optional<QDateTime> start;
    std::optional<QDateTime> end;
};

} // namespace tolvane::activities
