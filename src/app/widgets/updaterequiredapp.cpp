#include "app/widgets/updaterequiredapp.h"

#include "app/appservices.h"
#include "engine/widgets/navigator.h"
#include "net/downloadpage.h"
#include "net/screens/updaterequiredscreen.h"

using namespace Qt::StringLiterals;

namespace tolvane::app {

UpdateRequiredApp::UpdateRequiredApp(AppServices &services, QString clientVersion, QWidget *parent)
    : ApplicationFrame(services, QString(), parent)
{
    setObjectName(u"UpdateRequiredApp"_s);
    engine::Channels *channels = &services.channels();
    auto *screen = new net::UpdateRequiredScreen(
        std::move(clientVersion), services.auth(), services.session(),
        [channels]() -> QCoro::Task<> { return net::openDownloadPage(*channels); }, services.translations());
    navigator().setRoot(screen, u"/"_s);
}

} // namespace tolvane::app
