#pragma once

#include "engine/webviewfactory.h"

#include <QtCore/QUrl>

namespace tolvane::runner {

/// Whether an embedded page may go to `url`: only pages of the allowed origin (same scheme, host and port), and
/// the blank page a view starts with.
bool isAllowedNavigation(const QUrl &url, const engine::WebViewRules &rules);

/// The web views of this build (Qt WebEngine); an empty factory when the build has none.
engine::WebViewFactory webViewFactory();

} // namespace tolvane::runner
