/*
 * Opens the QR management screen with services gathered from the application and the session. The
 * store of saved codes hangs on the session object, so each opening within one session gets the
 * same store.
 */
#include "app/widgets/qrentry.h"

#include "app/widgets/selectorwiring.h"
#include "app/appservices.h"
#include "app/appsession.h"
#include "app/farmdatastoresource.h"
#include "engine/widgets/navigator.h"
#include "farm/farmdatastore.h"
#include "qr/savedqrcodestore.h"
#include "qr/widgets/qrmanagementscreen.h"
#include "ui/screenpush.h"

#include <QtCore/QPointer>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

/// Keeps the session's saved codes alive as long as the session: a batch that finishes after its screen
/// closed is saved into the same list the next screen shows.
class SavedQrCodesHolder final : public QObject {
public:
    SavedQrCodesHolder(AppServices &services, AppSession &session)
        : QObject(&session), store(std::make_shared<qr::SavedQrCodeStore>(services.preferences(), services.clock(),
                                                                          session.auth().userId().value_or(QString())))
    {
        setObjectName(u"savedQrCodesHolder"_s);
    }
    std::shared_ptr<qr::SavedQrCodeStore> store;
};

std::shared_ptr<qr::SavedQrCodeStore> sessionStore(AppServices &services, AppSession &session)
{
    auto *holder = session.findChild<SavedQrCodesHolder *>(u"savedQrCodesHolder"_s, Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new SavedQrCodesHolder(services, session);
    return holder->store;
}

} // namespace

void showQrManagement(AppServices &services, AppSession &session, QWidget *context)
{
    // Only a source backed by a farm data store can feed the screen; with another kind the call
    // does nothing.
    auto *source = dynamic_cast<FarmDataStoreSource *>(&session.farmData());
    if (!source)
        return;
    farm::FarmDataStore &store = source->store();
    auto qrServices = std::make_shared<const qr::QrManagementServices>(qr::QrManagementServices{
        session.access(),
        appSelectorServices(services, store, services.translations()),
        services.channels(),
        sessionStore(services, session),
        services.clock(),
        {}});
    // The close operation pops this page.
    auto page = std::make_shared<QPointer<QWidget>>();
    // The callback is needed before the screen exists, so it captures a shared slot that is filled
    // just afterwards. The QPointer in it becomes null when the screen is destroyed, and a late
    // close then does nothing.
    auto *screen = new qr::QrManagementScreen(qrServices, [page] {
        if (QWidget *shown = page->data())
            if (engine::Navigator *navigator = engine::Navigator::of(shown))
                navigator->finish(shown);
    });
    *page = screen;
    QCoro::Task<std::any> pushed = ui::pushScreenDynamic(context, screen);
    Q_UNUSED(pushed);
}

} // namespace tolvane::app
