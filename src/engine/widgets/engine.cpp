#include "engine/widgets/engine.h"

#include <QtWidgets/QStackedLayout>

namespace tolvane::engine {

namespace {

// The host view: it fills whatever frame it gets and never pushes a preferred size up to the window.
class HostView final : public QWidget {
public:
    HostView()
    {
        setObjectName(QStringLiteral("EngineView"));
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setMinimumSize(0, 0);
        auto *layout = new QStackedLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    QSize sizeHint() const override { return {}; }
    QSize minimumSizeHint() const override { return {}; }
};

} // namespace

Engine::Engine(RunnerOptions options, Clock &clock, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_clock(clock), m_plugins(m_channels), m_view(new HostView)
{
}

Engine::~Engine()
{
    // The view belongs to the window once the runner placed it; delete it only if it never was.
    if (m_view && !m_view->parent())
        delete m_view;
}

void Engine::setContent(QWidget *content)
{
    auto *layout = static_cast<QStackedLayout *>(m_view->layout());
    if (m_content) {
        layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        // Content may prefer any size; the host's Ignored policy keeps that from reaching the window.
        layout->addWidget(content);
        layout->setCurrentWidget(content);
    }
}

int Engine::run(EntryPoint entryPoint)
{
    return entryPoint(*this);
}

} // namespace tolvane::engine
