/*
 * Builds a frame whose only root screen is the update screen, and gives that screen the client
 * version, the sign-in services and a callback that opens the download page.
 */
#include "app/widgets/updaterequiredapp.h"

#include "app/appservices.h"
#include "engine/widgets/navigator.h"
#include "access/downloadpage.h"
#include "access/screens/updaterequiredscreen.h"

using namespace Qt::StringLiterals;

namespace tolvane::app {

UpdateRequiredApp::UpdateRequiredApp(AppServices &services, QString clientVersion, QWidget *parent)
    : ApplicationFrame(services, QString(), parent)
{
    setObjectName(u"UpdateRequiredApp"_s);
    // The callback keeps this pointer, so the channels must still exist whenever the screen calls
    // it.
    engine::Channels *channels = &services.channels();
    auto *screen = new access::UpdateRequiredScreen(
        std::move(clientVersion), services.auth(), services.session(),
        [channels]() -> QCoro::Task<> { return access::openDownloadPage(*channels); }, services.translations());
    navigator().setRoot(screen, u"/"_s);
}

} // namespace tolvane::app
