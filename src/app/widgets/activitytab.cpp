#include "app/widgets/activitytab.h"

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
    return std::make_shared<const activities::SchedulingServices>(activities::SchedulingServices{
        store, session.access(), session.activityOperations(), t,
        ui::SelectorServices{store, t, nullptr, nullptr, &services.secureStorage()}, services.secureStorage(),
        services.clock(), db::FarmDatabase::shared().options()});
}

void openSchedulingHub(AppServices &services, AppSession &session, QWidget *context)
{
    if (activities::SchedulingServicesPtr scheduling = schedulingServices(services, session))
        activities::showHelpSheet(context, std::move(scheduling));
}

} // namespace tolvane::app
