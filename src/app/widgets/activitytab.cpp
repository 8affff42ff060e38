/*
 * Gathers what the activity screens need from the application services and the session, and opens
 * those screens. The scheduling bundle is the base; the full activity views add the dashboard
 * store to it. Each opening builds a fresh bundle, and when a needed store is absent the builders
 * return null and the open functions do nothing.
 */
#include "app/widgets/activitytab.h"

#include "app/widgets/selectorwiring.h"
#include "activities/screens/activityfullviews.h"
#include "activities/screens/activityschedulingscreen.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "database/farmdatabase.h"
#include "locale/translations.h"

namespace tolvane::app {

activities::SchedulingServicesPtr schedulingServices(AppServices &services, AppSession &session)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    if (!source)
        return nullptr;
    farm::FarmDataStore &store = source->store();
    const std::shared_ptr<const locale::Translations> t = services.translations();
    // The initializers are positional and must follow the member order of the struct. The callback
    // holds the services and the session by reference, so both must outlive every use of it.
    return std::make_shared<const activities::SchedulingServices>(activities::SchedulingServices{
        store, session.access(), session.activityOperations(), t,
        appSelectorServices(services, store, t), services.secureStorage(),
        services.clock(), db::FarmDatabase::shared().options(), {},
        [&services, &session](QWidget *context) { openActiveSchedules(services, session, context); }});
}

namespace {

activities::ActivityViewServicesPtr activityViewServices(AppServices &services, AppSession &session)
{
    activities::SchedulingServicesPtr scheduling = schedulingServices(services, session);
    dashboard::DashboardDataStore *store = session.dashboardData();
    // The dashboard store is dereferenced below, so its absence has to end here, even when
    // scheduling is available.
    if (!scheduling || !store)
        return nullptr;
    return std::make_shared<const activities::ActivityViewServices>(
        activities::ActivityViewServices{std::move(scheduling), *store});
}

} // namespace

void openActiveSchedules(AppServices &services, AppSession &session, QWidget *context)
{
    if (activities::ActivityViewServicesPtr view = activityViewServices(services, session))
        activities::showActiveSchedules(context, std::move(view));
}

void openTodayActivities(AppServices &services, AppSession &session, QWidget *context)
{
    if (activities::ActivityViewServicesPtr view = activityViewServices(services, session))
        activities::showScheduledActivities(context, std::move(view));
}

void openSchedulingHub(AppServices &services, AppSession &session, QWidget *context)
{
    // Needs the scheduling bundle alone, so it also opens in a session without dashboard data.
    if (activities::SchedulingServicesPtr scheduling = schedulingServices(services, session))
        activities::showHelpSheet(context, std::move(scheduling));
}

} // namespace tolvane::app
