#include "app/widgets/dashboardwiring.h"

#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/screentracker.h"

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

/// Keeps the session's context alive as long as the session, found again by its object name.
class ContextHolder final : public QObject {
public:
    ContextHolder(dashboard::DashboardContextPtr context, QObject *parent) : QObject(parent), context(std::move(context))
    {
        setObjectName(u"DashboardContextHolder"_s);
    }
    dashboard::DashboardContextPtr context;
};

} // namespace

dashboard::DashboardContextPtr dashboardContext(AppServices &services, AppSession &session)
{
    if (auto *holder = session.findChild<ContextHolder *>(u"DashboardContextHolder"_s, Qt::FindDirectChildrenOnly))
        return holder->context;
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    dashboard::DashboardDataStore *store = session.dashboardData();
    if (!source || !store)
        return nullptr;
    QPointer<access::AccessController> access(&session.access());
    ScreenTracker &tracker = services.screenTracker();
    auto context = std::make_shared<const dashboard::DashboardContext>(dashboard::DashboardContext{
        .farmData = source->store(),
        .dashboard = *store,
        .hasFeature = [access](qint64 code) { return access && !access->isClosed() && access->hasFeatureAccess(code); },
        .accessChanges = &session.access(),
        .preferenceChanges = &session.preferences(),
        .translations = services.translations(),
        .clock = services.clock(),
        .currentScreen = [&tracker] { return tracker.currentScreenId(); },
        .followScreen =
            [&tracker](QObject *receiver, std::function<void(int)> handler) {
                QObject::connect(&tracker, &ScreenTracker::screenChanged, receiver, std::move(handler));
            },
    });
    new ContextHolder(context, &session);
    return context;
}

} // namespace tolvane::app
