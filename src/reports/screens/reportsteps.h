#pragma once

// The pages of the data report wizard and what they work with.
//
// A page is found by its step id (the ids of `reports::steps`, placed in order by `buildSteps`). Each id has
// one factory in a `ReportStepRegistry`; a factory builds the page from the wizard's current state each time
// the wizard shows that step, and the page talks to the wizard only through `ReportWizardContext`:
//   - it reads and writes the fields of `context.state()`;
//   - after a change the top bar or the page list depends on (a count, a type of report) it calls
//     `context.stateChanged()`;
//   - when its value is stored it calls `context.nextStep()`, which checks the page and moves on (or shows
//     the warning and stays).
// A group of pages registers its factories in a function of its own (`registerTypeSteps`, ...), which
// `builtInReportSteps` calls. The hub offers a kind only when every page the kind can come to
// (`possibleSteps`) has a factory, so adding a kind's last page is what turns its tile on.

#include "reports/networkfailureanswers.h"
#include "reports/reportwizardstate.h"
#include "ui/selectors/selectorservices.h"

#include "database/farmdatabase.h"
#include "engine/clock.h"
#include "engine/timings.h"
#include "farm/operationoutcome.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

namespace tolvane::access { class AccessController; }
namespace tolvane::dashboard { class DashboardDataStore; }
namespace tolvane::farm { class FarmOperationsController; }
namespace tolvane::net { class AuthController; }
namespace tolvane::reports {

class DataReportOperationsController;
class ReportStepRegistry;

struct ReportScreenTimings {
    /// How long a submit waits for its report's outcome before it says so.
    engine::Duration submitWait{std::chrono::seconds(30)};
    /// The page view's move to another step.
    engine::Duration pageMove{std::chrono::milliseconds(300)};
    engine::Duration warning{std::chrono::seconds(4)};
    engine::Duration success{std::chrono::seconds(3)};
    engine::Duration failure{std::chrono::seconds(5)};
    /// The list views: asking for the list again after a deletion was sent, the produce sales view's
    /// next-page flag, and the step of the pending deletions' countdown.
    engine::Duration listReRequest{std::chrono::milliseconds(500)};
    engine::Duration pageLoading{std::chrono::seconds(1)};
    engine::Duration countdownStep{std::chrono::minutes(1)};
};

/// What the user chose when a report could not reach the server.
using NetworkFailureChoice = NetworkFailureAnswer;

/// What the hub, the wizard and its pages work with. Everything but the hooks must outlive the screens.
struct ReportScreenServices {
    ReportScreenServices(engine::StateHolder<farm::FarmDataState> &farmData, access::AccessController &access,
                         DataReportOperationsController &operations, net::AuthController &auth,
                         std::shared_ptr<const locale::Translations> translations, ui::SelectorServices selectors,
                         std::shared_ptr<const ReportStepRegistry> steps)
        : farmData(farmData), access(access), operations(operations), auth(auth),
          translations(std::move(translations)), selectors(std::move(selectors)), steps(std::move(steps))
    {
    }

    engine::StateHolder<farm::FarmDataState> &farmData;
    access::AccessController &access;
    DataReportOperationsController &operations;
    net::AuthController &auth;
    std::shared_ptr<const locale::Translations> translations;
    ui::SelectorServices selectors;
    std::shared_ptr<const ReportStepRegistry> steps;
    /// Saves a type made in a picker's create tab before a report names it; none leaves such a type unsaved.
    farm::FarmOperationsController *farmOperations = nullptr;
    /// The local database (stock amounts, pending sales).
    db::FarmDatabaseOptions database{};
    /// The computed lists of the recent reports, farm visits and produce sales views; none hides the hub's way
    /// to the recent reports.
    dashboard::DashboardDataStore *dashboard = nullptr;
    const engine::Clock *clock = nullptr;
    /// The user's time format ("HH:mm" or "h:mm a"); 24-hour when unset.
    std::function<QString()> timeFormat;
    /// Opens the record-transaction screen over `context`; unset hides the hub's button.
    std::function<void(QWidget *context)> openRecordTransaction;
    /// Asks the user what to do with a report that got no answer (request `id`); unset ends the wait at once.
    std::function<QCoro::Task<NetworkFailureChoice>(QWidget *context, farm::RequestId id)> networkFailureChoice;
    ReportScreenTimings timings{};

    const engine::Clock &clockOrSystem() const { return clock ? *clock : engine::systemClock(); }
};

/// The wizard as its pages see it.
class ReportWizardContext {
public:
    virtual ~ReportWizardContext() = default;

    virtual DataReportWizardState &state() = 0;
    virtual const ReportScreenServices &services() const = 0;
    const locale::Translations &translations() const { return *services().translations; }
    /// What the page list reads of the farm (whether it has finance accounts).
    virtual WizardFarmFacts farmFacts() const = 0;
    /// Checks the shown page and moves to the next one; a failed check shows its warning and stays.
    virtual void nextStep() = 0;
    /// Redraws the top bar (step count, title) after a field changed.
    virtual void stateChanged() = 0;
    /// Starts the submission of the report (the review page's button).
    virtual void submit() = 0;
    /// The widget sheets and snack bars open over.
    virtual QWidget *widget() = 0;
};

using ReportStepFactory = std::function<QWidget *(ReportWizardContext &context)>;

/// The actions of an inventory report, in the order its first page offers them.
inline constexpr const char16_t *kInventoryActions[] = {u"add", u"remove", u"transfer", u"update_transfer_status"};

/// The page factory of each step id.
class ReportStepRegistry {
public:
    /// Adds or replaces the factory of `stepId`.
    void add(const QString &stepId, ReportStepFactory factory);
    /// The factory of `stepId`; nullptr when none is registered.
    const ReportStepFactory *find(const QString &stepId) const;
    bool has(const QString &stepId) const { return find(stepId) != nullptr; }
    /// Every page a report of `kind` can come to has a factory (for an inventory report: of one action).
    bool offers(WizardKind kind) const;
    /// Every page an inventory report with `action` can come to has a factory.
    bool offersInventoryAction(const QString &action) const;

private:
    QHash<QString, ReportStepFactory> m_factories;
};

/// The pages built so far: every group's registration in one registry.
std::shared_ptr<const ReportStepRegistry> builtInReportSteps();

// The registrations of the page groups.
void registerTypeSteps(ReportStepRegistry &registry);
void registerQuantitySteps(ReportStepRegistry &registry);
void registerHealthSteps(ReportStepRegistry &registry);
void registerProductSteps(ReportStepRegistry &registry);
void registerReviewSteps(ReportStepRegistry &registry);
void registerVisitorSteps(ReportStepRegistry &registry);
void registerInventorySteps(ReportStepRegistry &registry);
void registerTransferStatusSteps(ReportStepRegistry &registry);
void registerTransferSteps(ReportStepRegistry &registry);

} // namespace tolvane::reports
