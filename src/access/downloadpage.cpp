/*
 * Builds the download page's URL from a web host and hands it to the platform's URL opener, asking
 * first whether the URL can be opened and launching it only on a yes.
 */
#include "access/downloadpage.h"

#include "engine/channels.h"
#include "engine/servicechannels.h"
#include "net/failurekind.h"
#include "access/logging.h"

#include <QtCore/QCborMap>

using namespace Qt::StringLiterals;
namespace launcher = tolvane::engine::services::urlLauncher;

namespace tolvane::access {

QUrl productWebHost()
{
    return QUrl(u"https://tolvane.app"_s);
}

QUrl downloadPageUrl(const QUrl &webHost)
{
    // Replaces the path alone; a scheme, host or port in `webHost` carries over.
    QUrl page = webHost;
    page.setPath(u"/download"_s);
    return page;
}

QCoro::Task<> openDownloadPage(engine::Channels &channels, QUrl page)
{
    const QCborMap argument{{u"url"_s, page.toString(QUrl::FullyEncoded)}};
    try {
        const QCborValue canOpen = co_await channels.invoke(launcher::Channel, launcher::CanLaunch, argument);
        // A reply that is not a boolean reads as false here, so it ends the call without a launch.
        if (!canOpen.toBool())
            co_return;
        co_await channels.invoke(launcher::Channel, launcher::Launch, argument);
    } catch (const std::exception &e) {
        qCDebug(lcAccess) << "download page not opened:" << net::failureKind(e);
    }
}

} // namespace tolvane::access
