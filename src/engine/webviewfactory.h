#pragma once

#include <QtCore/QUrl>

#include <functional>

class QWidget;

namespace tolvane::engine {

class WebView;

/// What an embedded page may do: load pages of `allowedOrigin` only (scheme, host and port), nothing else.
struct WebViewRules {
    QUrl allowedOrigin;
};

/// Makes a web view (the runner's, see `engine::WebView`), or returns nullptr where this build has none.
using WebViewFactory = std::function<WebView *(const WebViewRules &rules, QWidget *parent)>;

} // namespace tolvane::engine
