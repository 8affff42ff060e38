#pragma once

#include "engine/clock.h"

#include <qcoro/qcorotask.h>

#include "database/farmdatabase.h"
#include "engine/stateholder.h"
#include "engine/timings.h"
#include "farm/farmdatastates.h"
#include "ui/selectors/selectorservices.h"

#include <functional>
#include <memory>

class QWidget;

namespace tolvane::access { class AccessController; }
namespace tolvane::dashboard { class DashboardDataStore; }
namespace tolvane::locale { class Translations; }
namespace tolvane::finance {

class FinanceOperationsController;
class LabelStore;

struct FinanceScreenTimings {
    /// How long a screen waits for its request's outcome before it says so (its button stays disabled).
    engine::Duration outcomeNotice{std::chrono::seconds(120)};
    /// A counted backdrop tap of the create-account screen is forgotten after this.
    engine::Duration backdropTapReset{std::chrono::seconds(3)};
    /// How long the pull-to-refresh indicator turns.
    engine::Duration refreshHold{std::chrono::seconds(1)};
    /// After an account was created from the record-transaction screen, the default account is chosen again
    /// this much later (the farm data reloads meanwhile).
    engine::Duration reselectAccount{std::chrono::milliseconds(500)};
    /// Messages at the bottom of the finance screens.
    engine::Duration snack{std::chrono::seconds(4)};
    /// A search reloads the transactions list once its text stood this long.
    engine::Duration searchSettle{std::chrono::milliseconds(500)};
    /// How long the transactions list waits for every answer of a deletion.
    engine::Duration deleteWait{std::chrono::seconds(30)};
};

/// What the finance screens work with, shared by every screen and sheet they open (they keep it alive).
struct FinanceScreenServices {
    engine::StateHolder<farm::FarmDataState> &farmData;
    access::AccessController &access;
    FinanceOperationsController &operations;
    std::shared_ptr<const locale::Translations> translations;
    /// The type pickers' services (over the same farm data).
    ui::SelectorServices selectors;
    /// The device's labels; null leaves the labels entries out.
    std::shared_ptr<LabelStore> labels;
    /// Opens the contacts page over `context` and completes when it closes; empty leaves the contacts entries
    /// out.
    std::function<QCoro::Task<>(QWidget *context)> openContacts;
    FinanceScreenTimings timings{};
    /// The local database the screens read transactions from (the application's by default).
    db::FarmDatabaseOptions database{};
    /// Opens the finance dashboard's card settings over `context`; empty leaves that entry out.
    std::function<void(QWidget *context)> openDashboardSettings{};
    /// The dashboard figures the transactions list pages through; null leaves the list out.
    dashboard::DashboardDataStore *dashboardData = nullptr;
    /// What "now" and "today" are on the finance screens.
    const engine::Clock *clock = &engine::systemClock();
    /// Opens the assistant's chat over `context`; empty leaves the top bars' assistant action out.
    std::function<void(QWidget *context)> openAssistant{};
    /// What pulling the finance settings menu down does; completes when the indicator may stop. Empty
    /// leaves the refresh out.
    std::function<QCoro::Task<>()> refreshSettingsMenu{};
};

using FinanceServicesPtr = std::shared_ptr<const FinanceScreenServices>;

} // namespace tolvane::finance
