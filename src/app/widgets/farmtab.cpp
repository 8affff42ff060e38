#include "app/widgets/farmtab.h"

#include "dashboard/screens/overviewquadrant.h"
#include "app/widgets/mapsentry.h"
#include "farmdesign/screens/locationpages.h"

#include "app/widgets/staffentry.h"

#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/assistantentry.h"
#include "app/widgets/comingsoonscreen.h"
#include "app/widgets/dashboardwiring.h"
#include "dashboard/screens/farmhomedashboard.h"
#include "app/widgets/farmmenu.h"
#include "app/widgets/farmswitching.h"
#include "app/widgets/staffentry.h"
#include "farmdesign/screens/createfarmservices.h"
#include "farmdesign/screens/structuremanagementscreen.h"
#include "flocks/screens/flockmanagementscreen.h"
#include "flocks/screens/addflockscreen.h"
#include "flocks/screens/flockscreenservices.h"
#include "app/widgets/flockmanagemententry.h"
#include "overview/menufacts.h"
#include "overview/screens/overviewpanel.h"
#include "qr/widgets/qrscannerservice.h"
#include "ui/appdialogs.h"
#include "ui/screenpush.h"
#include "engine/widgets/look.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

/// The sheet of a screen that a later version brings.
void showComingSoon(AppServices &services, QWidget *context, const QString &topic)
{
    auto *screen = new ComingSoonScreen(topic, u"auto_awesome"_s, engine::look::Green, *services.translations());
    ui::AppDialogs::open(screen, context, 120);
}

/// The flock screens' and structure management's entry row, until the overview's options menu opens them.
QWidget *flockEntryRow(AppServices &services, AppSession &session, flocks::FlockServicesPtr flockServices, QWidget *parent)
{
    const locale::Translations &t = *services.translations();
    auto *row = new QWidget(parent);
    row->setObjectName(u"FlockCreationEntryRow"_s);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 0);
    layout->setSpacing(8);
    const auto entry = [&](const QString &icon, const QString &key, const QString &name) {
        auto *button = new QPushButton(engine::look::icon(icon, 18, engine::look::Primary), t.translate(key), row);
        button->setObjectName(name);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(u"QPushButton { background:transparent; color:%1; border:1px solid %2; border-radius:16px;"
                              " padding:6px 8px; font-family:Roboto; font-size:12px; font-weight:500; }"
                              " QPushButton:pressed { background:rgba(255,255,255,0.08); }"_s.arg(
                                  engine::look::OnSurface.name(), engine::look::Outline.name()));
        button->setMinimumHeight(34);
        layout->addWidget(button, 1);
        return button;
    };
    QPushButton *addFlock = entry(u"add"_s, u"farmTab.addFlock"_s, u"AddFlockEntry"_s);
    QObject::connect(addFlock, &QPushButton::clicked, row, [row, flockServices] {
        QCoro::Task<std::any> pushed = ui::pushScreenDynamic(row, new flocks::AddFlockScreen(flockServices));
        Q_UNUSED(pushed);
    });
    QPushButton *structures =
        entry(u"account_tree"_s, u"overviewOptions.structureManagement.title"_s, u"StructureManagementEntry"_s);
    QObject::connect(structures, &QPushButton::clicked, row,
                     [&services, &session, row] { showStructureManagement(services, session, row); });
    return row;
}

} // namespace

farmdesign::CreateFarmServices createFarmServices(AppServices &services, AppSession &session)
{
    farmdesign::CreateFarmServices created{session.access(), session.farmOperations(), services.auth(),
                                           services.secureStorage(), services.translations()};
    // The success step previews the journey: the farm is there, its animals come next.
    created.journeyPanel = [&services, &session](QWidget *parent) -> QWidget * {
        assistant::JourneyMapServicesPtr journey = journeyMapServices(services, session);
        if (!journey)
            return nullptr;
        return new assistant::JourneyMapPanel(std::move(journey), {u"farm"_s, u"population"_s, true}, parent);
    };
    return created;
}

void showCreateFarm(AppServices &services, AppSession &session, QWidget *context)
{
    farmdesign::showCreateFarmScreen(context, createFarmServices(services, session),
                                     mapLocationPages(services, session.access()));
}

void showStructureManagement(AppServices &services, AppSession &session, QWidget *context)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    if (!source)
        return;
    farm::FarmDataStore &store = source->store();
    farmdesign::StructureManagementServices screenServices{
        createFarmServices(services, session), store,
        [&services, &session, &store](QWidget *context) {
            QCoro::Task<std::any> pushed = ui::pushScreenDynamic(
                context, new flocks::FlockManagementScreen(flockManagementServices(
                             services, session, store, flockScreenServices(services, session, store))));
            Q_UNUSED(pushed);
        },
        {}};
    farmdesign::showStructureManagementScreen(context, screenServices);
}

QWidget *makeFarmTab(AppServices &services, AppSession &session)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    if (!source)
        return nullptr;
    farm::FarmDataStore &store = source->store();
    auto scanner = std::make_shared<qr::QrScannerService>(services.channels());
    ui::SelectorServices selectors{store, services.translations(), scanner.get(), nullptr, &services.secureStorage()};
    const auto comingSoon = [&services](QWidget *context) { showComingSoon(services, context, u"default"_s); };
    overview::OverviewServices overviewServices{
        std::move(selectors),
        [&store](qint64 animalId) { return store.findAnimalRow(animalId); },
        [&services] {
            return overview::viewerRole(std::get_if<net::Authenticated>(&services.auth().state()));
        },
        services.clock(),
        overview::OverviewLinks{
            [&services, &session](QWidget *context, const QString &type, std::optional<qint64> id, const QString &name) {
                openFarmMenu(services, session, context, type, id, name);
            },
            [&services, &session](QWidget *context) { showCreateFarm(services, session, context); },
            [&services, &session](QWidget *context) { openMyEmployment(services, session, context); },
            [&services, &session](QWidget *context) { openFarmSwitcher(services, session, context); }},
        {}};
    flocks::FlockServicesPtr flockServices = flockScreenServices(services, session, store, scanner.get());
    auto *tab = new QWidget();
    tab->setObjectName(u"FarmTab"_s);
    auto *column = new QVBoxLayout(tab);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    QWidget *shortcuts = flockEntryRow(services, session, flockServices, tab);
    QWidget *settingsShortcuts = makeFlockEntryRow(flockManagementServices(services, session, store, flockServices), tab);
    column->addWidget(shortcuts);
    column->addWidget(settingsShortcuts);
    // The shortcuts open the owner's and manager's editing screens (flocks, structures, produce, prices, units):
    // a worker, who may change none of them, does not get offered them. They follow the signed-in role.
    const auto offerForRole = [&services, shortcuts, settingsShortcuts] {
        const bool manages = overview::menuFactsFor(services.auth().state(), farm::FarmDataState{}).isOwnerOrManager;
        shortcuts->setVisible(manages);
        settingsShortcuts->setVisible(manages);
    };
    offerForRole();
    QObject::connect(&services.auth(), &engine::StateHolderBase::stateChanged, shortcuts, offerForRole);
    dashboard::DashboardContextPtr context = dashboardContext(services, session);
    // The overview card shows its scope's figures in the quadrant around the Visual page.
    if (context)
        overviewServices.cardContent = [context](const QString &type, qint64 id, const QDateTime &start,
                                                 const QDateTime &end, QWidget *visualPage, QWidget *parent) -> QWidget * {
            return new dashboard::OverviewQuadrant(context, type, id, start, end, visualPage, parent);
        };
    auto *panel = new overview::OverviewPanel(std::move(overviewServices), tab);
    column->addWidget(panel, 1);
    // The scanner lives as long as the panel that points at it.
    QObject::connect(panel, &QObject::destroyed, panel, [scanner] { Q_UNUSED(scanner) });
    if (context)
        return new dashboard::FarmHomeDashboard(std::move(context), tab);
    return tab;
}

} // namespace tolvane::app
