#include "app/widgets/applicationframe.h"

#include "app/appservices.h"
#include "engine/channels.h"
#include "engine/servicechannels.h"
#include "engine/widgets/navigator.h"

#include <QtCore/QCborMap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tolvane::app {

namespace {

QCoro::Task<> publishWindowTitle(engine::Channels &channels, QString title)
{
    namespace wm = engine::services::windowManager;
    try {
        QCborMap arguments;
        arguments.insert(u"title"_s, title);
        co_await channels.invoke(wm::Channel, wm::SetTitle, QCborValue(arguments));
    } catch (const std::exception &) {
        // A host without a window manager keeps its title.
    }
}

} // namespace

ApplicationFrame::ApplicationFrame(AppServices &services, QString title, QWidget *parent)
    : QWidget(parent),
      m_services(services),
      m_title(std::move(title)),
      m_frameSettings(frameSettingsFor(services.settings().state()))
{
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_navigator = new engine::Navigator(
        this, engine::NavigatorTimings{services.timings().sheetAnimation, engine::NavigatorTimings{}.snackBar});
    layout->addWidget(m_navigator);
    applyTheme();
    connect(&services.settings(), &engine::StateHolderBase::stateChanged, this, &ApplicationFrame::onSettingsState);
}

bool ApplicationFrame::isDark() const
{
    return isDarkTheme(m_frameSettings.themeMode);
}

void ApplicationFrame::settingsChanged(const FrameSettings &)
{
}

void ApplicationFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_titleSet) {
        m_titleSet = true;
        QCoro::Task<> setting = publishWindowTitle(m_services.channels(), m_title);
        Q_UNUSED(setting);
    }
}

void ApplicationFrame::applyTheme()
{
    // One application is on screen at a time: its theme is the program's, also for pages made before they
    // are placed and for scroll areas that do not pass the frame's palette on.
    const QPalette palette = themePalette(isDark());
    QApplication::setPalette(palette);
    setPalette(palette);
}

void ApplicationFrame::onSettingsState()
{
    const FrameSettings previous = m_frameSettings;
    m_frameSettings = frameSettingsFor(m_services.settings().state());
    applyTheme();
    settingsChanged(previous);
}

} // namespace tolvane::app
