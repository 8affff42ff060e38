/*
 * Gathers what the reporting screens need from the application and the session into one bundle,
 * and opens three report views with it. Each opening builds a new bundle, but the data behind it
 * is the session's own, so the session must outlive the screens that use it.
 */
#include "app/widgets/reportservices.h"

#include "app/widgets/selectorwiring.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/financetab.h"
#include "finance/screens/recordtransactionscreen.h"
#include "reports/screens/allreportssheet.h"
#include "reports/screens/farmvisitsview.h"
#include "reports/screens/producesalesview.h"

namespace tolvane::app {

reports::ReportScreenServices reportScreenServices(AppServices &services, AppSession &session)
{
    // The cast is to a reference, so a session whose source has no farm data store ends in
    // std::bad_cast, not in a null to test for.
    farm::FarmDataStore &store = dynamic_cast<FarmDataStoreSource &>(session.farmData()).store();
    const std::shared_ptr<const reports::ReportStepRegistry> steps = reports::builtInReportSteps();
    settings::PreferencesController *preferences = &session.preferences();
    reports::ReportScreenServices screens{store,
                                          session.access(),
                                          session.dataReports(),
                                          services.auth(),
                                          services.translations(),
                                          appSelectorServices(services, store, services.translations()),
                                          steps};
    screens.farmOperations = &session.farmOperations();
    screens.dashboard = session.dashboardData();
    screens.clock = &services.clock();
    // The network-failure prompt of the role application answers the wizard by its request id.
    QPointer<reports::NetworkFailureAnswers> answers(&session.networkFailureAnswers());
    // The QPointer is captured in place of a plain pointer, so it reads as null once the session's
    // answers object is destroyed.
    screens.networkFailureChoice = [answers](QWidget *, farm::RequestId id) { return reports::answerOn(answers, id); };
    // Looked up at each call, so a changed preference takes effect without a new bundle; the text
    // is empty until the preferences have loaded.
    screens.timeFormat = [preferences] {
        const auto *loaded = std::get_if<settings::PreferencesLoaded>(&preferences->state());
        return loaded ? loaded->timeFormat : QString();
    };
    // The hub's record-transaction tile opens the finance feature's screen over the same session.
    if (finance::FinanceServicesPtr finance = financeScreenServices(services, session)) {
        // The function keeps its own copy of the finance pointer. Without finance services it
        // stays unset.
        screens.openRecordTransaction = [finance](QWidget *context) {
            QCoro::Task<std::optional<bool>> recording = finance::showRecordTransactionScreen(context, finance);
            Q_UNUSED(recording);
        };
    }
    return screens;
}

void openAllReports(AppServices &services, AppSession &session, QWidget *context)
{
    // The view is not awaited: the coroutine runs on after the task object is dropped, and its end
    // is not reported to the caller.
    QCoro::Task<> showing = reports::showAllReportsSheet(context, reportScreenServices(services, session));
    Q_UNUSED(showing);
}

void openFarmVisits(AppServices &services, AppSession &session, QWidget *context)
{
    QCoro::Task<> showing = reports::showFarmVisitsFullView(context, reportScreenServices(services, session));
    Q_UNUSED(showing);
}

void openProduceSales(AppServices &services, AppSession &session, QWidget *context)
{
    QCoro::Task<> showing = reports::showProduceSalesFullView(context, reportScreenServices(services, session));
    Q_UNUSED(showing);
}

} // namespace tolvane::app
