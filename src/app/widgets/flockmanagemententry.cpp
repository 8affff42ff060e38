/*
 * Wires the flock screens to the session's store and builds the farm tab's grid of buttons that
 * open them. The services for creating flocks and adding animals are made first, then passed into
 * the flock management services, whose links capture them. The button row takes the management
 * services in turn, and its click handlers keep them alive.
 */
#include "app/widgets/flockmanagemententry.h"

#include "app/widgets/selectorwiring.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/widgets/assistantentry.h"
#include "app/widgets/farmtab.h"
#include "app/widgets/reportservices.h"
#include "engine/widgets/look.h"
#include "farm/farmdatastore.h"
#include "flocks/screens/addanimalsscreen.h"
#include "flocks/screens/addflockscreen.h"
#include "flocks/screens/flockmanagementscreen.h"
#include "flocks/screens/removeanimalsscreen.h"
#include "flocks/screens/trackedproducescreen.h"
#include "flocks/screens/typepricesscreen.h"
#include "flocks/screens/unitpreferencesscreen.h"
#include "locale/translations.h"
#include "reports/screens/reportinghub.h"
#include "ui/screenpush.h"

#include <QtWidgets/QGridLayout>
#include <QtWidgets/QPushButton>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace look = engine::look;

// The returned bundle keeps references to the application services and the session in its
// callbacks, so both must outlive every screen that holds it.
flocks::FlockServicesPtr flockScreenServices(AppServices &services, AppSession &session, farm::FarmDataStore &store)
{
    return std::make_shared<const flocks::FlockScreenServices>(flocks::FlockScreenServices{
        store, session.access(), session.farmOperations(), services.translations(),
        appSelectorServices(services, store, services.translations()),
        services.clock(), {},
        // The no-farm page's way out: the farm creation wizard.
        [&services, &session](QWidget *context) { showCreateFarm(services, session, context); },
        // The success page shows the journey with the new flock's step done and the team's next.
        [&services, &session](QWidget *parent) -> QWidget * {
            // Asked for when the success page wants its panel; without journey services the result
            // is null and there is no panel.
            assistant::JourneyMapServicesPtr journey = journeyMapServices(services, session);
            if (!journey)
                return nullptr;
            return new assistant::JourneyMapPanel(std::move(journey), {u"population"_s, u"team"_s, false}, parent);
        }});
}

flocks::FlockManagementServicesPtr flockManagementServices(AppServices &services, AppSession &session,
                                                           farm::FarmDataStore &store,
                                                           flocks::FlockServicesPtr flockServices)
{
    flocks::FlockManagementLinks links;
    // Each link holds its own share of `flockServices`, so the bundle lives at least as long as
    // the management services do.
    links.addFlock = [flockServices](QWidget *context) {
        QCoro::Task<std::any> pushed = ui::pushScreenDynamic(context, new flocks::AddFlockScreen(flockServices));
        Q_UNUSED(pushed);
    };
    links.addAnimals = [flockServices](QWidget *context, const farm::FlockSummary &flock) {
        QCoro::Task<std::any> pushed =
            ui::pushScreenDynamic(context, new flocks::AddAnimalsScreen(flockServices, flock));
        Q_UNUSED(pushed);
    };
    links.reportingHub = [&services, &session](QWidget *context) {
        QCoro::Task<> showing = reports::showReportingHubSheet(context, reportScreenServices(services, session));
        Q_UNUSED(showing);
    };
    // Made as a non-const object because the removal link can only be added once the shared
    // pointer exists; callers receive it as a pointer to const.
    auto shared = std::make_shared<flocks::FlockManagementServices>(flocks::FlockManagementServices{
        store,
        session.access(),
        session.farmOperations(),
        services.translations(),
        appSelectorServices(services, store, services.translations()),
        std::move(links),
        {}});
    // The removal screen shares these services; it holds them only while it is open.
    std::weak_ptr<const flocks::FlockManagementServices> weak = shared;
    // The lambda is stored inside the very object it needs. A shared pointer captured here would
    // make that object own itself and never be freed, hence the weak one.
    shared->links.removeAnimals = [weak](QWidget *context, const farm::FlockSummary &flock,
                                         std::vector<farm::AnimalSummary> animals) {
        // Locking gives a real share for the new screen, which can then outlast the other holders.
        // If the services are already gone, nothing opens. Inside this lambda `services` means the
        // management services, not the application's.
        if (const flocks::FlockManagementServicesPtr services = weak.lock()) {
            QCoro::Task<std::any> pushed =
                ui::pushScreenDynamic(context, new flocks::RemoveAnimalsScreen(services, flock, std::move(animals)));
            Q_UNUSED(pushed);
        }
    };
    return shared;
}

// Expects non-null services, as they are dereferenced for the translations straight away.
QWidget *makeFlockEntryRow(flocks::FlockManagementServicesPtr services, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(u"FlockEntryRow"_s);
    auto *layout = new QGridLayout(row);
    layout->setContentsMargins(12, 8, 12, 0);
    layout->setSpacing(6);
    const locale::Translations &t = *services->translations;
    // Counts the buttons added so far and so gives the next free cell.
    int placed = 0;
    // Captures the surrounding locals by reference, which is fine only because it is called before
    // this function returns.
    const auto entry = [&](const QString &name, const QString &icon, const QString &label,
                           std::function<void(QWidget *)> open) {
        auto *button = new QPushButton(look::icon(icon, 16, look::OnSurface), label, row);
        // The farm tab looks up a button's access feature by this name and hides a button whose
        // name it does not know, so a new or renamed entry must be added to that lookup too.
        button->setObjectName(name);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(look::outlinedButtonStyle(look::Green));
        // The handler outlives this call, so it takes the button pointer and the opener by value.
        // The button itself serves as the context from which the screen is opened.
        QObject::connect(button, &QPushButton::clicked, row, [button, open = std::move(open)] { open(button); });
        // Two columns, filled row by row: the third button has `placed` 2 and lands in row 1,
        // column 0; the fourth goes to row 1, column 1.
        layout->addWidget(button, placed / 2, placed % 2);
        ++placed;
    };
    // The shared pointer captured in each opener keeps the management services alive while the row
    // exists, which also lets the removal link's weak pointer still find them.
    entry(u"FlockManagementEntry"_s, u"pets"_s, t.translate(u"overviewOptions.flockManagement.title"_s),
          [services](QWidget *context) {
              QCoro::Task<std::any> pushed = ui::pushScreenDynamic(context, new flocks::FlockManagementScreen(services));
              Q_UNUSED(pushed);
          });
    entry(u"TrackedProduceEntry"_s, u"egg"_s, t.translate(u"overviewOptions.farmSettings.trackedProduce"_s),
          [services](QWidget *context) { QCoro::Task<> shown = flocks::showTrackedProduceScreen(context, services); });
    entry(u"ItemPricesEntry"_s, u"sell"_s, t.translate(u"overviewOptions.farmSettings.itemPrices"_s),
          [services](QWidget *context) { QCoro::Task<> shown = flocks::showItemPricesScreen(context, services); });
    entry(u"UnitsEntry"_s, u"straighten"_s, t.translate(u"overviewOptions.farmSettings.measurementUnits"_s),
          [services](QWidget *context) { QCoro::Task<> shown = flocks::showUnitSettingsScreen(context, services); });
    return row;
}

} // namespace tolvane::app
