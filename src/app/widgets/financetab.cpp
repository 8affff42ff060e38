/*
 * Gathers what the finance screens need from the application services and the session into one
 * shared, read-only bundle, with callbacks that open contacts, dashboard settings and the
 * assistant on demand.
 */
#include "app/widgets/financetab.h"

#include "app/widgets/selectorwiring.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/financesettingsrefresh.h"
#include "app/widgets/assistantentry.h"
#include "app/widgets/contactscreen.h"
#include "app/widgets/dashboardwiring.h"
#include "dashboard/screens/settings/dashboardsettingsscreen.h"
#include "database/farmdatabase.h"
#include "finance/labelstore.h"
#include "ui/screenpush.h"

using namespace Qt::StringLiterals;

namespace tolvane::app {

finance::FinanceServicesPtr financeScreenServices(AppServices &services, AppSession &session)
{
    // Only a store-backed source can supply the farm data store the bundle is built on; for
    // another kind of source the result is null, which callers must check.
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    if (!source)
        return nullptr;
    farm::FarmDataStore &store = source->store();
    const std::shared_ptr<const locale::Translations> translations = services.translations();
    // A lambda coroutine's captures live in the lambda object, not in the coroutine's frame.
    // `translations` is therefore read before the first suspension; code added after the
    // `co_await` must not use the capture.
    auto openContacts = [translations](QWidget *context) -> QCoro::Task<> {
        const std::any closed = co_await ui::pushScreenDynamic(context, new ContactScreen(*translations));
        Q_UNUSED(closed);
    };
    // The fields are filled by position, so their order here must match the struct's declaration;
    // the `{}` leaves one field at its default.
    return std::make_shared<const finance::FinanceScreenServices>(finance::FinanceScreenServices{
        store,
        session.access(),
        session.financeOperations(),
        translations,
        appSelectorServices(services, store, translations),
        std::make_shared<finance::LabelStore>(services.preferences()),
        std::move(openContacts),
        {},
        db::FarmDatabase::shared().options(),
        [&services, &session](QWidget *context) {
            // The dashboard context is made at each opening, not stored in the bundle; when there
            // is none, the click does nothing.
            if (ui::DashboardContextPtr dashboards = dashboardContext(services, session)) {
                QCoro::Task<std::any> pushed = ui::pushScreenDynamic(
                    context, new dashboard::DashboardSettingsScreen(std::move(dashboards), dashboard::CardListKind::finance));
                Q_UNUSED(pushed);
            }
        },
        session.dashboardData(),
        &services.clock(),
        [&services, &session](QWidget *context) { openAssistant(services, session, context); },
        [] { return refreshFinanceSettingsMenu(); }});
}

} // namespace tolvane::app
