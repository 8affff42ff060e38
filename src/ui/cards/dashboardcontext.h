#pragma once

// What every dashboard card works with, handed in once by the shell: one instance per signed-in session,
// shared by every card of the four dashboards.

#include "dashboard/data/activitylists.h"
#include "dashboard/data/dashboarddatastore.h"
#include "engine/clock.h"
#include "engine/stateholder.h"
#include "farm/farmdatastates.h"
#include "farm/operationoutcome.h"
#include "ui/selectors/selectorservices.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace tolvane::locale { class Translations; }
namespace tolvane::settings { class SettingsStore; }
namespace tolvane::dashboard {
class CardRegistry;
class DashboardSettingsNotifier;
struct AnalyticsTopic;
} // namespace tolvane::dashboard
namespace tolvane::ui {

struct DashboardContext {
    /// The farm data the cards follow.
    const engine::StateHolder<farm::FarmDataState> &farmData;
    /// The dashboard figures: the cards send their requests here and read its state.
    dashboard::DashboardDataStore &dashboard;
    /// The role gate by feature code, and the holder whose states change it (a redraw trigger).
    std::function<bool(qint64)> hasFeature{};
    const engine::StateHolderBase *accessChanges = nullptr;
    /// Whether the signed-in role may delete or reverse a recorded report or sale (the cards offer no such
    /// action otherwise); false when unset.
    std::function<bool()> mayChangeRecords{};
    /// Whether the signed-in member sees the farm's money (farm::hasFinanceRight; the overview's money rows need
    /// it); true when unset.
    std::function<bool()> financeRight{};
    /// The user's preferences (units, language): a redraw trigger.
    const engine::StateHolderBase *preferenceChanges = nullptr;
    std::shared_ptr<const locale::Translations> translations{};
    const engine::Clock &clock = engine::systemClock();
    /// The screen shown now (none before the home shell published one) and a way to follow its changes while
    /// `receiver` lives.
    std::function<std::optional<int>()> currentScreen{};
    std::function<void(QObject *receiver, std::function<void(int)> handler)> followScreen{};

    /// The user's card lists: where they are stored, whose they are, and who tells of a change.
    settings::SettingsStore *settingsStore = nullptr;
    std::function<std::optional<QString>()> userId{};
    dashboard::DashboardSettingsNotifier *settingsNotifier = nullptr;
    /// The cards of the list dashboards and their fixed first items.
    std::shared_ptr<const dashboard::CardRegistry> cards{};
    /// Pull to refresh: a full farm data refresh tagged `source`, done when the store showed it (at least
    /// half a second, at most ten).
    std::function<QCoro::Task<>(QString source)> refreshFarmData{};
    /// The connection status holder, and whether it answered yet (the farm home's title brightens then).
    const engine::StateHolderBase *connectionChanges = nullptr;
    std::function<bool()> connectionAnswered{};
    /// The header's ways out: the reporting hub, the assistant, an analytics topic's coming-soon screen.
    std::function<void(QWidget *context)> openReportingHub{};
    std::function<void(QWidget *context)> openAssistant{};
    /// A card's insight strip or assistant button: hands the card's insight key and long insight to the
    /// assistant's chat (then `openAssistant` opens its sheet).
    std::function<void(QWidget *context, const QString &insightKey, const QString &longInsight)> explainCard{};
    std::function<void(QWidget *context, const dashboard::AnalyticsTopic &topic)> openTopic{};

    /// Deletes a data report through the data-report operations and completes with that request's own outcome.
    std::function<QCoro::Task<farm::OperationOutcome>(qint64 reportId, qint64 farmId)> deleteReport{};
    /// The full lists the list cards open with "View all"; a card shows no such button while its hook is empty.
    std::function<void(QWidget *context)> openAllReports{};
    std::function<void(QWidget *context)> openAllVisits{};
    std::function<void(QWidget *context)> openAllSales{};
    std::function<void(QWidget *context)> openAllActivities{};
    /// The farm's schedules (the active schedules card's "View all"), and the deletion of one: its
    /// confirmation, then the request, completing with true once that request succeeded.
    std::function<void(QWidget *context)> openActiveSchedules{};
    std::function<QCoro::Task<bool>(QWidget *context, const dashboard::ActivitySchedule &schedule)> deleteSchedule{};
    /// The place pickers' services, with the scanner and the cameras of the application.
    std::function<SelectorServices()> selectorServices{};

    /// The cards' place pickers: the shell's services, or the farm data and the texts alone (no QR pick).
    SelectorServices selectors() const
    {
        return selectorServices ? selectorServices() : SelectorServices{farmData, translations};
    }
};

using DashboardContextPtr = std::shared_ptr<const DashboardContext>;

} // namespace tolvane::ui
