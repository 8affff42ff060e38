#pragma once

#include "engine/channels.h"
#include "engine/clock.h"
#include "engine/pluginregistry.h"
#include "engine/runneroptions.h"
#include "engine/widgets/webview.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

namespace tolvane::engine {

class Engine;
/// The application library's entry point, run once the native services are registered.
using EntryPoint = int (*)(Engine &engine);

/// Hosts the application inside the runner's main window: owns the channels to the native services, the
/// registry they register with, the runner's options and the host view whose content the application sets.
class Engine final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Engine)
public:
    explicit Engine(RunnerOptions options = {}, Clock &clock = systemClock(), QObject *parent = nullptr);
    ~Engine() override;

    Channels &channels() { return m_channels; }
    PluginRegistry &plugins() { return m_plugins; }
    const RunnerOptions &options() const { return m_options; }
    Clock &clock() const { return m_clock; }

    /// The view the runner puts into its window. It never asks for a size of its own, so the window keeps
    /// the frame it was given.
    QWidget *view() const { return m_view; }
    /// Replaces what the view shows (the application's root widget). The engine's view takes ownership.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    /// The runner's embedded web views (none until it sets a factory).
    void setWebViewFactory(WebViewFactory factory) { m_webViews = std::move(factory); }
    const WebViewFactory &webViewFactory() const { return m_webViews; }

    /// Runs the application's entry point on the UI thread; returns its result.
    int run(EntryPoint entryPoint);

private:
    RunnerOptions m_options;
    Clock &m_clock;
    Channels m_channels;
    PluginRegistry m_plugins;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_content;
    WebViewFactory m_webViews;
};

} // namespace tolvane::engine
