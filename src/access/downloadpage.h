#pragma once

#include <QtCore/QUrl>

#include <qcoro/qcorotask.h>

namespace tolvane::engine {
class Channels;
}

namespace tolvane::access {

/// The product's web host (a built-in setting, like the server address).
QUrl productWebHost();
/// The page "/download" on `webHost`.
QUrl downloadPageUrl(const QUrl &webHost = productWebHost());

/// Opens `page` in the browser when the URL opener says it can. Every failure is swallowed.
QCoro::Task<> openDownloadPage(engine::Channels &channels, QUrl page = downloadPageUrl());

} // namespace tolvane::access
