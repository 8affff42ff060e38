#pragma once

#include "engine/webviewfactory.h"

#include <QtCore/QUrl>

namespace tolvane::runner {

/// Whether an embedded page may go to `url`: only pages of the allowed origin (same scheme, host and port), and
/// the blank page a view starts with. Inline: the web engine module, which has none of the runner's code, keeps
/// its pages to it too.
inline bool isAllowedNavigation(const QUrl &url, const engine::WebViewRules &rules)
{
    if (url == QUrl(QStringLiteral("about:blank")))
        return true;
    const QUrl &allowed = rules.allowedOrigin;
    return url.isValid() && !allowed.isEmpty() && url.scheme() == allowed.scheme()
           && url.host().compare(allowed.host(), Qt::CaseInsensitive) == 0
           && url.port(443) == allowed.port(443);
}

/// The web views of this build (Qt WebEngine, from the module beside the program, loaded when the first view is
/// made); an empty factory when the build has none. A factory whose module cannot be loaded makes no view.
engine::WebViewFactory webViewFactory();

} // namespace tolvane::runner
