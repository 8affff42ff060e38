#include "app/widgets/farmswitching.h"
#include "app/widgets/farmtab.h"

#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "app/widgets/applicationframe.h"
#include "engine/widgets/look.h"
#include "engine/widgets/navigator.h"

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

namespace tolvane::app {

namespace {

/// The visible application of the window on screen, or nullptr.
ApplicationFrame *applicationOnScreen()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (ApplicationFrame *frame : top->findChildren<ApplicationFrame *>()) {
            if (frame->isVisible())
                return frame;
        }
    }
    return nullptr;
}

/// Asks the server for the user's farms, then loads the farm selection again: a refresh keeps the owned-farm
/// list it started from, so the farms the answer wrote would not reach the switch-farm dialog otherwise.
QCoro::Task<> reloadFarmList(QPointer<farm::FarmOperationsController> operations, QPointer<farm::FarmDataStore> store)
{
    if (!operations)
        co_return;
    const farm::OperationOutcome outcome = co_await operations->run(farm::FarmsRequested{});
    if (outcome.serverApplied && store)
        co_await store->add(farm::FarmDataLoadEvent{});
}

engine::look::SnackKind snackKindOf(overview::NoticeKind kind)
{
    switch (kind) {
    case overview::NoticeKind::Success: return engine::look::SnackKind::Success;
    case overview::NoticeKind::Warning: return engine::look::SnackKind::Warning;
    case overview::NoticeKind::Failure: return engine::look::SnackKind::Error;
    }
    return engine::look::SnackKind::Info;
}

} // namespace

overview::Notify onScreenNotices()
{
    return [](const QString &text, overview::NoticeKind kind) {
        // After the event loop's turn: the gate builds the next application in the same turn as the new state.
        QTimer::singleShot(0, qApp, [text, kind] {
            if (ApplicationFrame *frame = applicationOnScreen()) {
                const engine::look::SnackTimings fourSeconds{std::chrono::seconds(4), std::chrono::seconds(4)};
                engine::look::showSnack(&frame->navigator(), text, snackKindOf(kind), fourSeconds);
            }
        });
    };
}

overview::FarmSwitchServices farmSwitchServices(AppServices &services, AppSession &session)
{
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    Q_ASSERT(source);
    QPointer<farm::FarmOperationsController> operations(&session.farmOperations());
    QPointer<farm::FarmDataStore> store(&source->store());
    return overview::FarmSwitchServices{
        source->store(),
        services.auth(),
        services.translations(),
        [operations, store] {
            QCoro::Task<> asking = reloadFarmList(operations, store);
            Q_UNUSED(asking);
        },
        // The farm creation wizard: the only door for a manager or worker who owns no farm.
        [&services, &session](QWidget *context) { showCreateFarm(services, session, context); },
        onScreenNotices(),
        std::chrono::seconds(30)};
}

void openFarmSwitcher(AppServices &services, AppSession &session, QWidget *context)
{
    if (!dynamic_cast<FarmDataStoreSource *>(&session.farmData()))
        return;
    QCoro::Task<> showing = overview::showFarmSwitcher(context, farmSwitchServices(services, session));
    Q_UNUSED(showing);
}

} // namespace tolvane::app
