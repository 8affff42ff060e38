/*
 * Gathers what the staff screens need from the application and the signed-in session into one
 * shared object, and opens the employment screen with it. The callbacks hold the data store and
 * the operations controller through QPointer, so a call made after either is destroyed gives an
 * empty result, does nothing or returns a closed outcome.
 */
#include "app/widgets/staffentry.h"

#include "app/widgets/selectorwiring.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/comingsoonscreen.h"
#include "engine/widgets/look.h"
#include "farm/farmdatastore.h"
#include "farm/farmoperationscontroller.h"
#include "staff/screens/myemploymentscreen.h"
#include "ui/screenpush.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

/// The staff screens' own outcome of an event; a closed session ends it as a failure.
template<typename Event>
QCoro::Task<farm::OperationOutcome> runThrough(QPointer<farm::FarmOperationsController> operations, Event event)
{
    // The guard is a by-value parameter and so lives in the coroutine's own frame. It is tested
    // before the call only, because nothing touches the controller after the await.
    if (!operations)
        co_return farm::OperationController<farm::FarmOperationsState>::closedOutcome(0);
    farm::OperationOutcome outcome = co_await operations->run(std::move(event));
    co_return outcome;
}

} // namespace

staff::StaffServicesPtr staffScreenServices(AppServices &services, AppSession &session)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    if (!source)
        return nullptr;
    farm::FarmDataStore &store = source->store();
    const std::shared_ptr<const locale::Translations> translations = services.translations();
    // The shared pointer is captured by value, so the translations live at least as long as this
    // callback.
    auto comingSoon = [translations](QWidget *context, const QString &featureKey) {
        // Dropping a QCoro task does not cancel it: the sheet goes on after the callback has
        // returned.
        QCoro::Task<> showing = showComingSoonSheet(context, engine::look::Orange, featureKey, u"work"_s, translations);
        Q_UNUSED(showing);
    };
    QPointer<farm::FarmDataStore> farmData(&store);
    QPointer<farm::FarmOperationsController> operations(&session.farmOperations());
    // The values are matched by position, so a new or moved member of the services has to be
    // followed here in the same order.
    return std::make_shared<const staff::StaffScreenServices>(staff::StaffScreenServices{
        services.auth(),
        session.access(),
        store,
        services.transport(),
        translations,
        appSelectorServices(services, store, translations),
        std::move(comingSoon),
        [farmData](qint64 staffId) { return farmData ? farmData->findStaffRow(staffId) : std::nullopt; },
        [farmData] {
            if (farmData)
                farmData->add(farm::RefreshData{});
        },
        [operations](farm::UpdateStaffRequested event) { return runThrough(operations, std::move(event)); },
        [operations](farm::DeleteStaffRequested event) { return runThrough(operations, std::move(event)); },
        {}});
}

void openMyEmployment(AppServices &services, AppSession &session, QWidget *context)
{
    // Without a farm data store there are no services, and then no screen is made or pushed.
    if (staff::StaffServicesPtr staffServices = staffScreenServices(services, session)) {
        QCoro::Task<std::any> pushed = ui::pushScreenDynamic(context, new staff::MyEmploymentScreen(std::move(staffServices)));
        Q_UNUSED(pushed);
    }
}

} // namespace tolvane::app
