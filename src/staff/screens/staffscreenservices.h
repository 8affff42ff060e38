#pragma once

#include "engine/stateholder.h"
#include "database/rows/tables.h"
#include "engine/timings.h"
#include "farm/farmdatastates.h"
#include "farm/farmoperationevents.h"
#include "farm/operationoutcome.h"
#include "net/authstates.h"
#include "staff/employmentclient.h"
#include "ui/selectors/selectorservices.h"

#include <functional>
#include <memory>

class QWidget;

namespace tolvane::access { class AccessController; }
namespace tolvane::locale { class Translations; }
namespace tolvane::net { class HttpTransport; }
namespace tolvane::staff {

struct StaffScreenTimings {
    /// Messages at the bottom of the staff and employment screens.
    engine::Duration snack{std::chrono::seconds(4)};
    /// A terminated member's screen closes this long after its message.
    engine::Duration closeAfterTermination{std::chrono::milliseconds(500)};
    /// The pause between asking the farm data for a reload and reading the member again.
    engine::Duration refreshSettle{std::chrono::milliseconds(500)};
    EmploymentTimings requests{};
};

/// What the staff and employment screens work with, shared by every screen they open (they keep it alive).
struct StaffScreenServices {
    engine::StateHolder<net::AuthState> &auth;
    access::AccessController &access;
    const engine::StateHolder<farm::FarmDataState> &farmData;
    net::HttpTransport &transport;
    std::shared_ptr<const locale::Translations> translations;
    /// The entity selector's services, over the same farm data.
    ui::SelectorServices selectors;
    /// The shell's coming-soon sheet for a feature key ("jobs"); empty shows nothing.
    std::function<void(QWidget *context, const QString &featureKey)> comingSoon;
    /// The staff row of the selected farm with this id, read from the local database; none when absent.
    std::function<std::optional<db::Staff>(qint64 staffId)> findStaffRow;
    /// Asks the farm data for a full reload.
    std::function<void()> refreshFarmData;
    /// Sends a staff change through the farm operations and hands back that request's own outcome.
    std::function<QCoro::Task<farm::OperationOutcome>(farm::UpdateStaffRequested)> updateStaff;
    std::function<QCoro::Task<farm::OperationOutcome>(farm::DeleteStaffRequested)> deleteStaff;
    StaffScreenTimings timings{};

    QString tr(const QString &key, const QList<std::pair<QString, QVariant>> &params = {}) const;
    EmploymentClient client() const { return EmploymentClient(transport, timings.requests); }
};

using StaffServicesPtr = std::shared_ptr<const StaffScreenServices>;

} // namespace tolvane::staff
