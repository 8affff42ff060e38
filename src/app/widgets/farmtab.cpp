#include "app/widgets/farmtab.h"

#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/comingsoonscreen.h"
#include "farmdesign/screens/createfarmservices.h"
#include "overview/screens/overviewpanel.h"
#include "qr/widgets/qrscannerservice.h"
#include "ui/appdialogs.h"
#include "engine/widgets/look.h"

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

/// The sheet of a screen that a later version brings.
void showComingSoon(AppServices &services, QWidget *context, const QString &topic)
{
    auto *screen = new ComingSoonScreen(topic, u"auto_awesome"_s, engine::look::Green, *services.translations());
    ui::AppDialogs::open(screen, context, 120);
}

} // namespace

void showCreateFarm(AppServices &services, AppSession &session, QWidget *context)
{
    farmdesign::showCreateFarmScreen(context, farmdesign::CreateFarmServices{session.access(), session.farmOperations(),
                                                                             services.auth(), services.secureStorage(),
                                                                             services.translations()});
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
            [&services](QWidget *context, const QString &, std::optional<qint64>, const QString &) {
                showComingSoon(services, context, u"default"_s);
            },
            [&services, &session](QWidget *context) { showCreateFarm(services, session, context); }, comingSoon,
            comingSoon},
        {}};
    auto *panel = new overview::OverviewPanel(std::move(overviewServices));
    // The scanner lives as long as the panel that points at it.
    QObject::connect(panel, &QObject::destroyed, panel, [scanner] { Q_UNUSED(scanner) });
    return panel;
}

} // namespace tolvane::app
