#pragma once

#include "engine/webviewfactory.h"

#include <QtWidgets/QWidget>

namespace tolvane::engine {

/// An embedded web page, implemented by the runner (the application library has no browser engine). Pages run
/// scripts but open no windows, reach no files, run no plugins, download nothing, get every permission request
/// refused and leave `WebViewRules::allowedOrigin` never; certificates are those the process trusts.
class WebView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    ~WebView() override = default;

    virtual void load(const QUrl &url) = 0;
    /// Runs `script` in the page that is shown; its result is not wanted.
    virtual void runScript(const QString &script) = 0;

Q_SIGNALS:
    void loadStarted();
    void loadFinished();
    /// The page could not be loaded; `description` says why.
    void loadFailed(const QString &description);
};

} // namespace tolvane::engine
