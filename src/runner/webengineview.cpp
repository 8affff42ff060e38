/*
 * Hands out a factory that makes web views through a function resolved by name from a separately
 * built module, so the runner itself does not link the browser engine. Building the factory loads
 * nothing; its first call does. Which of the two definitions is compiled depends on
 * TOLVANE_WEBENGINE_MODULE.
 */
#include "runner/webengineview.h"

#include "engine/widgets/webview.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLibrary>
#include <QtCore/QLoggingCategory>

using namespace Qt::StringLiterals;

namespace tolvane::runner {

Q_LOGGING_CATEGORY(lcWebView, "tolvane.runner.webview")

#ifdef TOLVANE_WEBENGINE_MODULE

namespace {

using MakeWebView = engine::WebView *(*)(const engine::WebViewRules &, QWidget *);

// The module is looked for beside the program only, never on a search path.
MakeWebView loadWebEngineModule()
{
    // Runs once per process and keeps its result, null included: after a failed load every later
    // view is refused without another try.
    static const MakeWebView make = [] {
        // Destroying a QLibrary does not unload the library, so the resolved pointer outlives this
        // local.
        QLibrary module(QCoreApplication::applicationDirPath() + u"/"_s + QStringLiteral(TOLVANE_WEBENGINE_MODULE));
        // The cast is unchecked: MakeWebView must match the exported function's signature exactly.
        const auto function = reinterpret_cast<MakeWebView>(module.resolve("tolvaneMakeWebView"));
        if (!function)
            qCWarning(lcWebView) << "the web view module could not be loaded:" << module.errorString();
        return function;
    }();
    return make;
}

} // namespace

engine::WebViewFactory webViewFactory()
{
    return [](const engine::WebViewRules &rules, QWidget *parent) -> engine::WebView * {
        const MakeWebView make = loadWebEngineModule();
        return make ? make(rules, parent) : nullptr;
    };
}

#else

engine::WebViewFactory webViewFactory()
{
    return {};
}

#endif

} // namespace tolvane::runner
